#include "DocumentChecks.h"

#include <algorithm>

#include "ScriptDocument.h"

namespace corvilen {

DocumentChecks::DocumentChecks(ScriptDocument& document, QObject* parent)
    : QObject(parent), document_(document) {
  // Rows waiting to be checked are checked before an insertion or removal
  // moves them.
  connect(&document, &ScriptDocument::aboutToChange, this, [this](Change kind, int, int) {
    // A whole check that is due covers the rows waiting.
    if ((kind == Change::Inserted || kind == Change::Removed) && !wholeCheckDue_) flush();
  });
  connect(&document, &ScriptDocument::changed, this, &DocumentChecks::follow);
  checkAll();
}

DocumentChecks::~DocumentChecks() {
  for (std::thread& worker : workers_) worker.join();
}

void DocumentChecks::checkWholeInBackgroundIfDue() {
  if (!wholeCheckDue_ || running_ > 0) return;
  // Workers that have ended are joined here, so that they do not pile up.
  ++running_;
  ++generation_;
  staleWhileRunning_ = false;
  changedWhileRunning_.clear();
  CheckContext context = context_;
  context.exportContext = exportContextOf(document_.header());
  // The copy shares the file's bytes and copies only the index (8 bytes an
  // event) and the lines changed since the open.
  std::thread worker([this, generation = generation_, header = document_.header(),
                      events = document_.events(), context]() mutable {
    ScriptChecker checker;
    checker.reset(header, events, context);
    QMetaObject::invokeMethod(
        this,
        [this, generation, checker = std::move(checker), context]() mutable {
          takeBackgroundCheck(generation, std::move(checker), std::move(context));
        },
        Qt::QueuedConnection);
  });
  workers_.push_back(std::move(worker));
}

void DocumentChecks::takeBackgroundCheck(unsigned generation, ScriptChecker checker,
                                         CheckContext context) {
  --running_;
  // The worker that sent this has ended or is about to.
  for (std::thread& worker : workers_) worker.join();
  workers_.clear();
  if (!wholeCheckDue_) return;
  if (generation != generation_ || staleWhileRunning_) {
    checkWholeInBackgroundIfDue();
    return;
  }
  checker_ = std::move(checker);
  context_ = std::move(context);
  wholeCheckDue_ = false;
  waiting_ = std::exchange(changedWhileRunning_, {});
  emit checkedAll();
  if (!waiting_.empty()) emit rowsWaiting();
}

void DocumentChecks::setLimits(const CheckProfile& profile, double framesPerSecond) {
  context_.profile = profile;
  context_.framesPerSecond = framesPerSecond;
  checkAll();
}

void DocumentChecks::setCuts(std::vector<long long> cuts) {
  context_.cuts = std::move(cuts);
  checkAll();
}

void DocumentChecks::checkAll() {
  // A background check still running is overtaken.
  ++generation_;
  waiting_.clear();
  wholeCheckDue_ = false;
  context_.exportContext = exportContextOf(document_.header());
  checker_.reset(document_.header(), document_.events(), context_);
  emit checkedAll();
}

void DocumentChecks::checkWholeIfDue() {
  if (wholeCheckDue_) checkAll();
}

void DocumentChecks::follow(Change kind, int first, int last) {
  // The whole check that is due covers every change until it runs; one that
  // runs in the background covers the lines as they were when it started.
  if (wholeCheckDue_ && kind != Change::Header && kind != Change::Replaced) {
    if (running_ > 0) {
      if (kind == Change::Lines && first <= last)
        changedWhileRunning_.push_back({first, last});
      else
        staleWhileRunning_ = true;
    }
    return;
  }
  switch (kind) {
    case Change::Lines: {
      const bool wasEmpty = waiting_.empty();
      if (first <= last) waiting_.push_back({first, last});
      if (wasEmpty && !waiting_.empty()) emit rowsWaiting();
      break;
    }
    case Change::Inserted: {
      const std::vector<int> events =
          checker_.inserted(document_.events(), first, last - first + 1);
      if (!events.empty()) emit updated(events);
      break;
    }
    case Change::Removed: {
      const std::vector<int> events = checker_.removed(document_.events(), first, last - first + 1);
      if (!events.empty()) emit updated(events);
      break;
    }
    case Change::Header:
    case Change::Replaced: {
      if (!deferred_) {
        checkAll();
        break;
      }
      waiting_.clear();
      checker_ = ScriptChecker();
      // A background check of the script before is of no use any more.
      ++generation_;
      const bool wasDue = wholeCheckDue_;
      wholeCheckDue_ = true;
      emit checkedAll();
      if (!wasDue) emit wholeCheckWaiting();
      break;
    }
  }
}

void DocumentChecks::flush() {
  if (wholeCheckDue_) {
    checkAll();
    return;
  }
  if (waiting_.empty()) return;
  const int count = checker_.eventCount();
  int first = count;
  int last = -1;
  std::size_t spanned = 0;
  for (const auto& [from, to] : waiting_) {
    first = std::min(first, from);
    last = std::max(last, std::min(to, count - 1));
    spanned += static_cast<std::size_t>(to - from + 1);
  }
  if (first > last) {
    waiting_.clear();
    return;
  }
  const EventLines& events = document_.events();
  std::vector<int> changed;
  // Many rows at once (a batch command sends one range for all it changed)
  // are cheaper checked in one sweep over their range.
  if (spanned > static_cast<std::size_t>(std::max(64, count / 8))) {
    changed = checker_.changed(events, first, last);
  } else {
    std::vector<int> rows;
    for (const auto& [from, to] : waiting_) {
      for (int row = from; row <= std::min(to, count - 1); ++row) rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (const int row : rows) {
      const std::vector<int> one = checker_.changed(events, row, row);
      changed.insert(changed.end(), one.begin(), one.end());
    }
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
  }
  waiting_.clear();
  if (!changed.empty()) emit updated(changed);
}

}  // namespace corvilen
