#include "Checks.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>

#include "EventLine.h"
#include "TimeCode.h"

namespace corvilen {
namespace {

constexpr std::string_view kKindNames[kCheckKindCount] = {
    "ends-before-start", "overlap",     "too-short", "too-long",
    "reading-speed",     "line-length", "gap",       "unplayable",
};

// "0.83" for 83 centiseconds.
std::string seconds(double centiseconds) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2f", centiseconds / 100.0);
  return buffer;
}

std::string number(double value) {
  char buffer[32];
  if (value == std::floor(value))
    std::snprintf(buffer, sizeof buffer, "%.0f", value);
  else
    std::snprintf(buffer, sizeof buffer, "%.1f", value);
  return buffer;
}

std::optional<int> startOf(std::string_view line) {
  if (line.size() <
      static_cast<std::size_t>(columns::kStartTime.firstColumn - 1 + columns::kStartTime.width))
    return std::nullopt;
  return centisecondsOf(
      line.substr(columns::kStartTime.firstColumn - 1, columns::kStartTime.width));
}

std::optional<int> endOf(std::string_view line) {
  if (line.size() <
      static_cast<std::size_t>(columns::kEndTime.firstColumn - 1 + columns::kEndTime.width))
    return std::nullopt;
  return centisecondsOf(line.substr(columns::kEndTime.firstColumn - 1, columns::kEndTime.width));
}

std::string_view textFieldOf(std::string_view line) {
  return line.size() < static_cast<std::size_t>(columns::kTextColumn)
             ? std::string_view()
             : line.substr(columns::kTextColumn - 1);
}

// True when the export would warn about the event. The warnings are only
// made for an event that has them, so most events cost no allocation.
bool assEventWarns(std::string_view line, const ExportContext& context) {
  ExportWarnings warnings;
  assEventWarnings(line, context, warnings);
  return !warnings.empty();
}

int visibleCount(const std::vector<int>& lines) {
  int total = 0;
  for (int length : lines) total += length;
  return total;
}

// What the own rules measured, for their sentences.
struct Measures {
  std::optional<int> start, end;
  std::vector<int> lineLengths;
  ExportWarnings exportWarnings;
};

// What the own rules need of the text, counted as visibleLineLengths counts
// but without keeping each line.
struct VisibleCounts {
  int total = 0;
  int longest = 0;
};

// Walks the visible characters of a text field: onCharacter() for each one
// that counts (override blocks do not; "\h" and "\n" count as one),
// onBreak() at each "\N".
template <typename OnCharacter, typename OnBreak>
void walkVisible(std::string_view text, OnCharacter onCharacter, OnBreak onBreak) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '{') {
      const std::size_t close = text.find('}', i + 1);
      if (close != std::string_view::npos) {
        i = close;
        continue;
      }
    }
    if (c == '\\' && i + 1 < text.size()) {
      if (text[i + 1] == 'N') {
        onBreak();
        ++i;
        continue;
      }
      if (text[i + 1] == 'h' || text[i + 1] == 'n') ++i;
    }
    onCharacter();
  }
}

VisibleCounts visibleCounts(std::string_view text) {
  VisibleCounts counts;
  int current = 0;
  walkVisible(
      text,
      [&] {
        ++current;
        ++counts.total;
      },
      [&] {
        counts.longest = std::max(counts.longest, current);
        current = 0;
      });
  counts.longest = std::max(counts.longest, current);
  return counts;
}

CheckKinds ownKinds(std::optional<int> start, std::optional<int> end, VisibleCounts visible,
                    bool unplayable, const CheckProfile& profile) {
  CheckKinds kinds = 0;
  if (start && end) {
    const int duration = *end - *start;
    if (duration <= 0) {
      kinds |= bitOf(CheckKind::EndsBeforeStart);
    } else {
      if (duration < profile.minDuration) kinds |= bitOf(CheckKind::TooShort);
      if (duration > profile.maxDuration) kinds |= bitOf(CheckKind::TooLong);
      if (visible.total * 100.0 > profile.maxCharsPerSecond * duration)
        kinds |= bitOf(CheckKind::ReadingSpeed);
    }
  }
  if (visible.longest > profile.maxLineLength) kinds |= bitOf(CheckKind::LineLength);
  if (unplayable) kinds |= bitOf(CheckKind::Unplayable);
  return kinds;
}

Measures measure(std::string_view line, const CheckContext& context) {
  Measures m{startOf(line), endOf(line), visibleLineLengths(textFieldOf(line)), {}};
  assEventWarnings(line, context.exportContext, m.exportWarnings);
  return m;
}

}  // namespace

std::string_view checkKindName(CheckKind kind) { return kKindNames[static_cast<int>(kind)]; }

Severity severityOf(CheckKind kind) {
  return kind == CheckKind::EndsBeforeStart ? Severity::Error : Severity::Warning;
}

std::optional<CheckKind> worstOf(CheckKinds kinds) {
  if (kinds == 0) return std::nullopt;
  return static_cast<CheckKind>(std::countr_zero(static_cast<unsigned>(kinds)));
}

std::string findingLine(const Finding& finding) {
  return "event " + std::to_string(finding.event) + ": " + finding.kind + ": " + finding.sentence;
}

void sortByEvent(std::vector<Finding>& findings) {
  std::stable_sort(findings.begin(), findings.end(),
                   [](const Finding& a, const Finding& b) { return a.event < b.event; });
}

const std::vector<CheckProfile>& builtInProfiles() {
  static const std::vector<CheckProfile> profiles = {
      {"Default", 83, 700, 20, 42, 8, 0},
      {"Broadcast", 100, 700, 17, 42, 8, 2},
  };
  return profiles;
}

double gapLimit(const CheckProfile& profile, double framesPerSecond) {
  if (profile.gapFrames <= 0) return profile.minGap;
  if (!(framesPerSecond > 0)) framesPerSecond = kDefaultFrameRate;
  return profile.gapFrames * 100.0 / framesPerSecond;
}

std::vector<int> visibleLineLengths(std::string_view text) {
  std::vector<int> lines{0};
  walkVisible(
      text, [&] { ++lines.back(); }, [&] { lines.push_back(0); });
  return lines;
}

CheckKinds ownKindsOf(std::string_view line, const CheckContext& context) {
  return ownKinds(startOf(line), endOf(line), visibleCounts(textFieldOf(line)),
                  assEventWarns(line, context.exportContext), context.profile);
}

std::vector<Finding> checkScript(const Lines& header, LineList events, const CheckProfile& profile,
                                 double framesPerSecond) {
  CheckContext context{profile, framesPerSecond, exportContextOf(header)};
  ScriptChecker checker;
  checker.reset(header, events, context);
  return checker.allFindings(events);
}

// --- ScriptChecker ---------------------------------------------------------

bool ScriptChecker::before(int a, int b) const {
  const Row& x = rows_[a];
  const Row& y = rows_[b];
  return x.start != y.start ? x.start < y.start : a < b;
}

void ScriptChecker::readRow(LineList events, int event) {
  Row& row = rows_[event];
  const std::string_view line = events[event];
  const std::optional<int> start = startOf(line);
  const std::optional<int> end = endOf(line);
  row.start = start && end ? *start : kNoTime;
  row.end = start && end ? *end : kNoTime;
  row.own = ownKinds(start, end, visibleCounts(textFieldOf(line)),
                     assEventWarns(line, context_.exportContext), context_.profile);
  ++lastChecked_;
}

void ScriptChecker::setKinds(int event, CheckKinds kinds, std::vector<int>* changedEvents) {
  Row& row = rows_[event];
  if (row.kinds == kinds) return;
  findingCount_ +=
      std::popcount(static_cast<unsigned>(kinds)) - std::popcount(static_cast<unsigned>(row.kinds));
  const CheckKinds error = bitOf(CheckKind::EndsBeforeStart);
  errorCount_ += ((kinds & error) != 0) - ((row.kinds & error) != 0);
  row.kinds = kinds;
  if (changedEvents) changedEvents->push_back(event);
}

CheckKinds ScriptChecker::relationalKinds(int place) const {
  const Row& row = rows_[order_[place]];
  CheckKinds kinds = 0;
  if (latestBefore_[place].end > row.start) kinds |= bitOf(CheckKind::Overlap);
  if (place + 1 < static_cast<int>(order_.size())) {
    const Row& next = rows_[order_[place + 1]];
    const int gap = next.start - row.end;
    if (row.end > row.start && next.end > next.start && gap >= 0 && gap < gapLimit_)
      kinds |= bitOf(CheckKind::Gap);
  }
  return kinds;
}

void ScriptChecker::renumberPlaces(int from, int to) {
  for (int place = from; place <= to; ++place) rows_[order_[place]].place = place;
}

void ScriptChecker::leaveOrder(int event) {
  const int place = rows_[event].place;
  order_.erase(order_.begin() + place);
  latestBefore_.erase(latestBefore_.begin() + place);
  rows_[event].place = -1;
  renumberPlaces(place, static_cast<int>(order_.size()) - 1);
}

void ScriptChecker::enterOrder(int event) {
  const auto at = std::lower_bound(order_.begin(), order_.end(), event,
                                   [this](int a, int b) { return before(a, b); });
  const int place = static_cast<int>(at - order_.begin());
  order_.insert(at, event);
  latestBefore_.insert(latestBefore_.begin() + place, LatestEnd{});
  renumberPlaces(place, static_cast<int>(order_.size()) - 1);
}

void ScriptChecker::settle(int low, int high, std::vector<int>& changedEvents) {
  const int count = static_cast<int>(order_.size());
  if (count == 0) return;
  low = std::clamp(low, 0, count - 1);
  high = std::clamp(high, low, count - 1);
  int place = low;
  for (; place < count; ++place) {
    LatestEnd latest;
    if (place > 0) {
      latest = latestBefore_[place - 1];
      const int previous = order_[place - 1];
      if (rows_[previous].end > latest.end) latest = {rows_[previous].end, previous};
    }
    if (place > high && latest == latestBefore_[place]) break;
    latestBefore_[place] = latest;
  }
  const int last = std::min(place, count - 1);
  for (int p = std::max(low - 1, 0); p <= last; ++p) {
    const int event = order_[p];
    setKinds(event, rows_[event].own | relationalKinds(p), &changedEvents);
    ++lastChecked_;
  }
}

void ScriptChecker::reset(const Lines& header, LineList events, const CheckContext& context) {
  (void)header;
  context_ = context;
  gapLimit_ = gapLimit(context_.profile, context_.framesPerSecond);
  const int count = static_cast<int>(events.size());
  rows_.assign(count, Row{});
  order_.clear();
  findingCount_ = errorCount_ = lastChecked_ = 0;
  for (int event = 0; event < count; ++event) readRow(events, event);
  relateAll(false);
}

void ScriptChecker::relateAll(bool keepOrder) {
  const auto inOrder = [this](int a, int b) { return before(a, b); };
  // A batch that moves every event alike (a shift) leaves the order as it was.
  if (!keepOrder || !std::is_sorted(order_.begin(), order_.end(), inOrder)) {
    // Sorted as start and index in one number, which is quicker than
    // comparing through the rows.
    std::vector<std::uint64_t> keys;
    keys.reserve(rows_.size());
    for (int event = 0; event < eventCount(); ++event) {
      rows_[event].place = -1;
      if (rows_[event].start != kNoTime)
        keys.push_back(static_cast<std::uint64_t>(static_cast<std::uint32_t>(rows_[event].start))
                           << 32 |
                       static_cast<std::uint32_t>(event));
    }
    std::sort(keys.begin(), keys.end());
    order_.clear();
    order_.reserve(keys.size());
    for (const std::uint64_t key : keys) order_.push_back(static_cast<std::int32_t>(key));
  }
  latestBefore_.assign(order_.size(), LatestEnd{});
  renumberPlaces(0, static_cast<int>(order_.size()) - 1);
  LatestEnd latest;
  for (std::size_t place = 0; place < order_.size(); ++place) {
    latestBefore_[place] = latest;
    const int event = order_[place];
    if (rows_[event].end > latest.end) latest = {rows_[event].end, event};
  }
  for (int event = 0; event < eventCount(); ++event) {
    const Row& row = rows_[event];
    setKinds(event, row.place >= 0 ? row.own | relationalKinds(row.place) : row.own, nullptr);
  }
}

std::vector<int> ScriptChecker::changed(LineList events, int first, int last) {
  std::vector<int> changedEvents;
  lastChecked_ = 0;
  first = std::max(first, 0);
  last = std::min(last, eventCount() - 1);
  if (first > last) return changedEvents;
  // Many events at once (a batch command): the lines are read again and the
  // order in time and the relations are made afresh, which is cheaper than
  // following each line.
  if (last - first + 1 > std::max(64, eventCount() / 8)) {
    std::vector<CheckKinds> before(rows_.size());
    for (std::size_t i = 0; i < rows_.size(); ++i) before[i] = rows_[i].kinds;
    bool sameEvents = true;
    for (int event = first; event <= last; ++event) {
      const bool timed = rows_[event].start != kNoTime;
      readRow(events, event);
      sameEvents = sameEvents && timed == (rows_[event].start != kNoTime);
    }
    relateAll(sameEvents);
    for (std::size_t i = 0; i < rows_.size(); ++i)
      if (before[i] != rows_[i].kinds) changedEvents.push_back(static_cast<int>(i));
    return changedEvents;
  }
  for (int event = first; event <= last; ++event) {
    const Row old = rows_[event];
    readRow(events, event);
    Row& row = rows_[event];
    const bool hasTimes = row.start != kNoTime;
    if (old.place < 0 && !hasTimes) {
      setKinds(event, row.own, &changedEvents);
      continue;
    }
    if (old.place >= 0 && !hasTimes) {
      leaveOrder(event);
      setKinds(event, row.own, &changedEvents);
      settle(old.place, old.place, changedEvents);
      continue;
    }
    if (old.place < 0) {
      enterOrder(event);
      settle(row.place, row.place, changedEvents);
      continue;
    }
    if (old.start == row.start && old.end == row.end) {
      setKinds(event, row.own | relationalKinds(row.place), &changedEvents);
      continue;
    }
    // Move the event to its new place by rotating the places between.
    const int place = row.place;
    int target = place;
    if (place > 0 && before(event, order_[place - 1])) {
      target = static_cast<int>(std::lower_bound(order_.begin(), order_.begin() + place, event,
                                                 [this](int a, int b) { return before(a, b); }) -
                                order_.begin());
      std::rotate(order_.begin() + target, order_.begin() + place, order_.begin() + place + 1);
    } else if (place + 1 < static_cast<int>(order_.size()) && before(order_[place + 1], event)) {
      target = static_cast<int>(std::lower_bound(order_.begin() + place + 1, order_.end(), event,
                                                 [this](int a, int b) { return before(a, b); }) -
                                order_.begin()) -
               1;
      std::rotate(order_.begin() + place, order_.begin() + place + 1, order_.begin() + target + 1);
    }
    const int low = std::min(place, target);
    const int high = std::max(place, target);
    renumberPlaces(low, high);
    settle(low, high, changedEvents);
  }
  std::sort(changedEvents.begin(), changedEvents.end());
  changedEvents.erase(std::unique(changedEvents.begin(), changedEvents.end()), changedEvents.end());
  return changedEvents;
}

std::vector<int> ScriptChecker::inserted(LineList events, int first, int count) {
  if (count <= 0) return {};
  rows_.insert(rows_.begin() + first, count, Row{});
  for (std::int32_t& event : order_)
    if (event >= first) event += count;
  for (LatestEnd& latest : latestBefore_)
    if (latest.event >= first) latest.event += count;
  return changed(events, first, first + count - 1);
}

std::vector<int> ScriptChecker::removed(LineList events, int first, int count) {
  (void)events;
  std::vector<int> changedEvents;
  lastChecked_ = 0;
  if (count <= 0) return changedEvents;
  for (int event = first; event < first + count; ++event) {
    Row& row = rows_[event];
    const int place = row.place;
    row.start = row.end = kNoTime;
    row.own = 0;
    setKinds(event, 0, &changedEvents);
    if (place >= 0) {
      leaveOrder(event);
      settle(place, place, changedEvents);
    }
  }
  rows_.erase(rows_.begin() + first, rows_.begin() + first + count);
  for (std::int32_t& event : order_)
    if (event >= first + count) event -= count;
  for (LatestEnd& latest : latestBefore_)
    if (latest.event >= first + count) latest.event -= count;
  std::vector<int> shifted;
  for (int event : changedEvents) {
    if (event >= first + count)
      shifted.push_back(event - count);
    else if (event < first)
      shifted.push_back(event);
  }
  std::sort(shifted.begin(), shifted.end());
  shifted.erase(std::unique(shifted.begin(), shifted.end()), shifted.end());
  return shifted;
}

std::vector<Finding> ScriptChecker::findingsOf(LineList events, int event) const {
  std::vector<Finding> findings;
  const Row& row = rows_[event];
  if (row.kinds == 0) return findings;
  const Measures m = measure(events[event], context_);
  const CheckProfile& profile = context_.profile;
  for (int k = 0; k < kCheckKindCount; ++k) {
    const auto kind = static_cast<CheckKind>(k);
    if (!(row.kinds & bitOf(kind))) continue;
    std::string sentence;
    const int duration = row.end - row.start;
    switch (kind) {
      case CheckKind::EndsBeforeStart:
        sentence =
            "ends at " + timeCodeOf(row.end) + ", not after its start at " + timeCodeOf(row.start);
        break;
      case CheckKind::Overlap: {
        const LatestEnd& latest = latestBefore_[row.place];
        sentence = "starts at " + timeCodeOf(row.start) + ", before event " +
                   std::to_string(latest.event + 1) + " ends at " + timeCodeOf(latest.end);
        break;
      }
      case CheckKind::TooShort:
        sentence = "lasts " + seconds(duration) + " s, under the minimum of " +
                   seconds(profile.minDuration) + " s";
        break;
      case CheckKind::TooLong:
        sentence = "lasts " + seconds(duration) + " s, over the maximum of " +
                   seconds(profile.maxDuration) + " s";
        break;
      case CheckKind::ReadingSpeed: {
        const int characters = visibleCount(m.lineLengths);
        sentence = std::to_string(characters) + " characters in " + seconds(duration) + " s, " +
                   number(std::round(characters * 1000.0 / duration) / 10.0) + " a second, over " +
                   number(profile.maxCharsPerSecond);
        break;
      }
      case CheckKind::LineLength: {
        const auto longest = std::max_element(m.lineLengths.begin(), m.lineLengths.end());
        sentence = "line " + std::to_string(longest - m.lineLengths.begin() + 1) + " has " +
                   std::to_string(*longest) + " characters, over " +
                   std::to_string(profile.maxLineLength);
        break;
      }
      case CheckKind::Gap: {
        const int next = order_[row.place + 1];
        sentence = "ends " + seconds(rows_[next].start - row.end) + " s before event " +
                   std::to_string(next + 1) + " starts, under the gap of " + seconds(gapLimit_) +
                   " s";
        break;
      }
      case CheckKind::Unplayable:
        for (const std::string& warning : m.exportWarnings) {
          if (!sentence.empty()) sentence += "; ";
          sentence += warning;
        }
        break;
    }
    findings.push_back(
        {event + 1, std::string(checkKindName(kind)), std::move(sentence), severityOf(kind)});
  }
  return findings;
}

std::size_t ScriptChecker::memoryBytes() const {
  return rows_.capacity() * sizeof(Row) + order_.capacity() * sizeof(std::int32_t) +
         latestBefore_.capacity() * sizeof(LatestEnd);
}

std::vector<Finding> ScriptChecker::allFindings(LineList events) const {
  std::vector<Finding> findings;
  for (int event = 0; event < eventCount(); ++event) {
    if (rows_[event].kinds == 0) continue;
    std::vector<Finding> own = findingsOf(events, event);
    findings.insert(findings.end(), std::make_move_iterator(own.begin()),
                    std::make_move_iterator(own.end()));
  }
  return findings;
}

}  // namespace corvilen
