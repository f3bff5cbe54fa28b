#include "DocumentChecks.h"

#include <algorithm>

#include "ScriptDocument.h"

namespace corvilen {

DocumentChecks::DocumentChecks(ScriptDocument& document, QObject* parent)
    : QObject(parent), document_(document) {
  // Rows waiting to be checked are checked before an insertion or removal
  // moves them.
  connect(&document, &ScriptDocument::aboutToChange, this, [this](Change kind, int, int) {
    if (kind == Change::Inserted || kind == Change::Removed) flush();
  });
  connect(&document, &ScriptDocument::changed, this, &DocumentChecks::follow);
  checkAll();
}

void DocumentChecks::setLimits(const CheckProfile& profile, double framesPerSecond) {
  context_.profile = profile;
  context_.framesPerSecond = framesPerSecond;
  checkAll();
}

void DocumentChecks::checkAll() {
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
  // The whole check that is due covers every change until it runs.
  if (wholeCheckDue_ && kind != Change::Header && kind != Change::Replaced) return;
  switch (kind) {
    case Change::Lines: {
      const bool wasEmpty = waiting_.empty();
      for (int row = first; row <= last; ++row) waiting_.push_back(row);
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
  std::sort(waiting_.begin(), waiting_.end());
  waiting_.erase(std::unique(waiting_.begin(), waiting_.end()), waiting_.end());
  while (!waiting_.empty() && waiting_.back() >= checker_.eventCount()) waiting_.pop_back();
  const EventLines& events = document_.events();
  std::vector<int> changed;
  // Many rows at once are cheaper checked in one sweep over their range.
  if (static_cast<int>(waiting_.size()) > std::max(64, checker_.eventCount() / 8)) {
    changed = checker_.changed(events, waiting_.front(), waiting_.back());
  } else {
    for (const int row : waiting_) {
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
