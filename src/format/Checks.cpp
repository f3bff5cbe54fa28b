/*
 * Finds timing and layout problems in events and keeps the result current while the script is
 * edited. An event is packed into one row, its start and a set of kinds: its own kinds come from
 * its line and the shot changes, while overlap and gap come from its neighbours in time order.
 * ScriptChecker needs reset() first; changed(), inserted() and removed() are then called with the
 * lines as they are after the edit. They share the rows, the time order and the latest end before
 * each place. Sentences are made only on request, by measuring the line again.
 */
#include "Checks.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <utility>

#include "EventLine.h"
#include "EventTimes.h"
#include "Frames.h"
#include "Stretches.h"
#include "TimeCode.h"

namespace corvilen {
namespace {

// Indexed by the value of CheckKind, so the names have to stand in the order of its values.
constexpr std::string_view kKindNames[kCheckKindCount] = {
    "ends-before-start", "overlap", "too-short",  "too-long",    "reading-speed",
    "line-length",       "gap",     "unplayable", "crosses-cut",
};

// "0.83" for 83 centiseconds.
std::string seconds(double centiseconds) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2f", centiseconds / 100.0);
  return buffer;
}

std::string number(double value) {
  char buffer[32];
  // Whole values lose the decimal: 17 is written "17" and 17.5 "17.5".
  if (value == std::floor(value))
    std::snprintf(buffer, sizeof buffer, "%.0f", value);
  else
    std::snprintf(buffer, sizeof buffer, "%.1f", value);
  return buffer;
}

std::string_view textFieldOf(std::string_view line) {
  // Columns count from 1, hence the minus one; a line that ends before the text column has an
  // empty text.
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
    // A "{" that is never closed is no block and counts as a character itself. "a{\i1}b\Nc" gives
    // two characters, a break and one character.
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
      // Steps over the letter so that the pair counts once. With other letters the backslash and
      // the letter count separately, and a backslash at the very end counts as one.
      if (text[i + 1] == 'h' || text[i + 1] == 'n') ++i;
    }
    onCharacter();
  }
}

// What walkVisible counts, found a stretch at a time: the runs of plain
// characters between the bytes that start a block or an escape are counted
// whole, and the next of each such byte is looked for only once it has been
// passed, so the text is read at memchr speed in one pass.
VisibleCounts visibleCounts(std::string_view text) {
  const char* data = text.data();
  const std::size_t size = text.size();
  const auto next = [&](char c, std::size_t from) {
    const void* found = from < size ? std::memchr(data + from, c, size - from) : nullptr;
    // "Not found" is given as the text's size, so the smaller of two positions is right without a
    // special case and the last run simply reaches the end.
    return found ? static_cast<std::size_t>(static_cast<const char*>(found) - data) : size;
  };
  VisibleCounts counts;
  int current = 0;
  std::size_t nextBrace = next('{', 0);
  std::size_t nextEscape = next('\\', 0);
  std::size_t nextClose = 0;  // the first '}' at or after a place already passed
  bool closeKnown = false;
  std::size_t i = 0;
  while (i < size) {
    const std::size_t special = std::min(nextBrace, nextEscape);
    const auto run = static_cast<int>(special - i);
    current += run;
    counts.total += run;
    i = special;
    if (i >= size) break;
    if (data[i] == '{') {
      // A "}" found earlier is used again while it still lies ahead. When there is none, nextClose
      // stays at the size, so a text full of unclosed "{" is searched to its end just once.
      if (!closeKnown || nextClose < i + 1) {
        nextClose = next('}', i + 1);
        closeKnown = true;
      }
      if (nextClose < size) {
        i = nextClose + 1;
      } else {
        ++current;
        ++counts.total;
        ++i;
      }
    } else if (i + 1 < size && data[i + 1] == 'N') {
      // A break closes the line but adds nothing to the total. These counts decide the kinds while
      // visibleLineLengths supplies the sentences, so both have to follow the same rules.
      counts.longest = std::max(counts.longest, current);
      current = 0;
      i += 2;
    } else {
      i += i + 1 < size && (data[i + 1] == 'h' || data[i + 1] == 'n') ? 2 : 1;
      ++current;
      ++counts.total;
    }
    // A skipped block may have held further braces and escapes, so both positions may now lie
    // behind and have to be found again from here.
    if (nextBrace < i) nextBrace = next('{', i);
    if (nextEscape < i) nextEscape = next('\\', i);
  }
  // The last line has no break after it, so it is compared here.
  counts.longest = std::max(counts.longest, current);
  return counts;
}

CheckKinds ownKinds(std::optional<int> start, std::optional<int> end, VisibleCounts visible,
                    bool unplayable, const CheckProfile& profile) {
  CheckKinds kinds = 0;
  if (start && end) {
    // An event that does not last gets the one kind for that; its length and reading speed would
    // mean nothing. Line length and playability do not need times and are checked even when those
    // are missing.
    const int duration = *end - *start;
    if (duration <= 0) {
      kinds |= bitOf(CheckKind::EndsBeforeStart);
    } else {
      if (duration < profile.minDuration) kinds |= bitOf(CheckKind::TooShort);
      if (duration > profile.maxDuration) kinds |= bitOf(CheckKind::TooLong);
      // Multiplied out rather than divided. At a limit of 20 a second, 200 centiseconds allow
      // 4000: 40 characters give 4000 and pass, 42 give 4200 and are flagged. Meeting a limit
      // exactly is no finding.
      if (visible.total * 100.0 > profile.maxCharsPerSecond * duration)
        kinds |= bitOf(CheckKind::ReadingSpeed);
    }
  }
  if (visible.longest > profile.maxLineLength) kinds |= bitOf(CheckKind::LineLength);
  if (unplayable) kinds |= bitOf(CheckKind::Unplayable);
  return kinds;
}

Measures measure(std::string_view line, const CheckContext& context) {
  Measures m{eventStart(line), eventEnd(line), visibleLineLengths(textFieldOf(line)), {}};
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
  // Takes the lowest bit set, so the values of CheckKind must run from worst to mildest. With bits
  // 1 and 2 set, the answer is kind 1.
  return static_cast<CheckKind>(std::countr_zero(static_cast<unsigned>(kinds)));
}

std::string findingLine(const Finding& finding) {
  return "event " + std::to_string(finding.event) + ": " + finding.kind + ": " + finding.sentence;
}

void sortByEvent(std::vector<Finding>& findings) {
  // Stable, so the findings of one event keep the order they had among themselves.
  std::stable_sort(findings.begin(), findings.end(),
                   [](const Finding& a, const Finding& b) { return a.event < b.event; });
}

const std::vector<CheckProfile>& builtInProfiles() {
  // The values are given by position and so follow the order of CheckProfile's fields. The list is
  // made once, and references to it stay good while the program runs.
  static const std::vector<CheckProfile> profiles = {
      {"Default", 83, 700, 20, 42, 8, 0, 0, 0, 12, 6},
      // Netflix-style timing: a two-frame gap, gaps under half a second
      // closed, starts and ends within 12 frames of a shot change put on it.
      {"Broadcast", 100, 700, 17, 42, 8, 2, 0, 0, 12, 12},
  };
  return profiles;
}

// The limit in centiseconds. A gap given in frames goes before minGap: 2 frames at 25 a second are
// 8 centiseconds.
double gapLimit(const CheckProfile& profile, double framesPerSecond) {
  if (profile.gapFrames <= 0) return profile.minGap;
  // Written as "not greater than" so that a rate that is not a number gets the default as well.
  if (!(framesPerSecond > 0)) framesPerSecond = kDefaultFrameRate;
  return profile.gapFrames * 100.0 / framesPerSecond;
}

std::vector<int> visibleLineLengths(std::string_view text) {
  // Starts with one line of length 0, so there is a line to count into from the beginning. An
  // empty text gives one line of 0, and "a\Nbc" gives 1 and 2.
  std::vector<int> lines{0};
  walkVisible(
      text, [&] { ++lines.back(); }, [&] { lines.push_back(0); });
  return lines;
}

// Crossing a shot change is one of the event's own kinds: it needs only its
// times and the cuts.
CheckKinds cutKinds(std::optional<int> start, std::optional<int> end, const CheckContext& context) {
  if (!start || !end || context.cuts.empty()) return 0;
  return crossedCut(*start, *end, context) ? bitOf(CheckKind::CrossesCut) : 0;
}

CheckKinds ownKindsOf(std::string_view line, const CheckContext& context) {
  // Has to combine the same parts as ScriptChecker::rowOfLine, or a single line asked about here
  // would be judged differently from the same line in the script.
  return ownKinds(eventStart(line), eventEnd(line), visibleCounts(textFieldOf(line)),
                  assEventWarns(line, context.exportContext), context.profile) |
         cutKinds(eventStart(line), eventEnd(line), context);
}

int minGapFrames(const CheckProfile& profile, double framesPerSecond) {
  if (profile.gapFrames > 0) return profile.gapFrames;
  if (!(framesPerSecond > 0)) framesPerSecond = kDefaultFrameRate;
  // The other way round from gapLimit, to the nearest whole frame: 8 centiseconds at 24 frames a
  // second are 1.92 frames, so 2.
  return static_cast<int>(std::lround(profile.minGap * framesPerSecond / 100.0));
}

std::optional<CutCrossing> crossedCut(int start, int end, const CheckContext& context) {
  const long long limit = context.profile.snapFrames;
  // A snapFrames of 0 turns the check off, and an event that does not last shows no frame on
  // either side of a cut.
  if (limit <= 0 || context.cuts.empty() || end <= start) return std::nullopt;
  const FrameRate rate = frameRateOfNumber(context.framesPerSecond).value_or(FrameRate{25, 1});
  // Times are in centiseconds and the frame lookup takes milliseconds, hence the factor 10.
  const long long first = frameOfMs(start * 10LL, rate);
  const long long last = frameOfMs(end * 10LL, rate);  // the frame after the last shown
  // Every cut the event shows both sides of: first < cut < last.
  for (auto cut = std::upper_bound(context.cuts.begin(), context.cuts.end(), first);
       cut != context.cuts.end() && *cut < last; ++cut) {
    // With frames 100 up to 150 and a limit of 12, a cut at 105 leaves 5 before it and is
    // returned; one at 125 leaves 25 on both sides and is passed over. The first cut that is too
    // near wins. The cuts must be ascending for the search above.
    const CutCrossing crossing{*cut, *cut - first, last - *cut};
    if (crossing.before < limit || crossing.after < limit) return crossing;
  }
  return std::nullopt;
}

std::vector<Finding> checkScript(const Lines& header, LineList events, const CheckProfile& profile,
                                 double framesPerSecond) {
  CheckContext context{profile, framesPerSecond, exportContextOf(header)};
  ScriptChecker checker;
  checker.reset(header, events, context);
  return checker.allFindings(events);
}

// --- ScriptChecker ---------------------------------------------------------

namespace {

// How many kinds: a table, since the build's target has no popcount
// instruction and every event's kinds are counted after a whole check.
int countOf(CheckKinds kinds) {
  // Filled in at compile time, with one entry for each possible set of kinds; set 5, bits 0 and 2,
  // has the count 2. The mask below keeps the index inside the table.
  static constexpr auto kCounts = [] {
    std::array<std::uint8_t, 1u << kCheckKindCount> counts{};
    for (std::size_t k = 0; k < counts.size(); ++k)
      counts[k] = static_cast<std::uint8_t>(std::popcount(static_cast<unsigned>(k)));
    return counts;
  }();
  return kCounts[kinds & ((1u << kCheckKindCount) - 1)];
}

constexpr CheckKinds kRelationalKinds = bitOf(CheckKind::Overlap) | bitOf(CheckKind::Gap);
// Whatever is not overlap or gap counts as an event's own, so a kind added later falls on this
// side unless it is named above.
constexpr CheckKinds kOwnKinds = static_cast<CheckKinds>(~kRelationalKinds);

// Overlap and gap of an event from the latest end before it in time order
// and the event after it there (hasNext false at the last place).
CheckKinds relational(int latestBefore, int start, int end, bool hasNext, int nextStart,
                      int nextEnd, double gapLimit) {
  CheckKinds kinds = 0;
  // Compares with the latest end of all earlier events, not just the one before. After ends at 500
  // and 300, a start at 400 overlaps although its direct neighbour is over.
  if (latestBefore > start) kinds |= bitOf(CheckKind::Overlap);
  if (hasNext) {
    const int gap = nextStart - end;
    // Both events must last, and the gap must be from 0 up to, but not including, the limit: with
    // 8, gaps of 0 to 7 are flagged. A negative gap is left to the overlap of the later event.
    if (end > start && nextEnd > nextStart && gap >= 0 && gap < gapLimit)
      kinds |= bitOf(CheckKind::Gap);
  }
  return kinds;
}

}  // namespace

int ScriptChecker::endAt(LineList events, int event) {
  // Ends are not kept in the rows, so this reads the line again; callers carry the value along
  // where they can.
  return eventEnd(events[event]).value_or(kNoTime);
}

bool ScriptChecker::before(int a, int b) const {
  const Row x = startIn(rows_[a]);
  const Row y = startIn(rows_[b]);
  // Equal starts fall back on the event's index, so no two events tie and a binary search can land
  // on exactly one place.
  return x != y ? x < y : a < b;
}

// Searches by the start held in the event's row, so it must be asked before that start is
// overwritten. Gives -1 for an event that is not in the order.
int ScriptChecker::placeOf(int event) const {
  if (inEventOrder_) return event;
  const auto at = std::lower_bound(order_.begin(), order_.end(), event,
                                   [this](int a, int b) { return before(a, b); });
  return at != order_.end() && *at == event ? static_cast<int>(at - order_.begin()) : -1;
}

bool ScriptChecker::eventsInTimeOrder() const {
  for (std::size_t event = 0; event < rows_.size(); ++event) {
    // One event without times is enough to say no, because place and index are then no longer the
    // same number. Equal starts are in order.
    if (startIn(rows_[event]) == kNoStart) return false;
    if (event > 0 && startIn(rows_[event]) < startIn(rows_[event - 1])) return false;
  }
  return true;
}

// While inEventOrder_ is set, order_ is empty and the place is the index. Whatever inserts,
// removes or moves a single place calls this first, so that there is a list to edit.
void ScriptChecker::spellOutOrder() {
  if (!inEventOrder_) return;
  order_.resize(rows_.size());
  std::iota(order_.begin(), order_.end(), 0);
  inEventOrder_ = false;
}

ScriptChecker::Row ScriptChecker::rowOfLine(std::string_view line, std::int32_t* endRead) const {
  static_assert(kLastCentisecond < static_cast<int>(kNoStart), "a start fits below the kinds");
  const std::optional<int> start = eventStart(line);
  const std::optional<int> end = eventEnd(line);
  const CheckKinds own = ownKinds(start, end, visibleCounts(textFieldOf(line)),
                                  assEventWarns(line, context_.exportContext), context_.profile) |
                         cutKinds(start, end, context_);
  if (endRead) *endRead = end.value_or(kNoTime);
  // An event lacking either time counts as untimed: it gets kNoStart and stays out of the time
  // order, but keeps the kinds its text earned.
  return rowOf(start && end ? static_cast<Row>(*start) : kNoStart, own);
}

// Returns the new row without storing it, so changedOne can still compare it with the old one.
ScriptChecker::Row ScriptChecker::readRow(LineList events, int event, std::int32_t* endRead) {
  ++lastChecked_;
  return rowOfLine(events[event], endRead);
}

void ScriptChecker::readRows(LineList events, int first, int last,
                             std::vector<std::int32_t>& ends) {
  const auto count = static_cast<std::size_t>(std::max(last - first, 0));
  lastChecked_ += static_cast<int>(count);
  // Each stretch writes only the elements of its own events, and the count of checked lines is
  // raised beforehand, so the stretches share nothing they write. ends is indexed by event, not
  // from first, and must already be long enough.
  inStretches(count, stretchCount(count), [&](int, std::size_t from, std::size_t to) {
    for (auto event = static_cast<int>(from) + first; event < static_cast<int>(to) + first; ++event)
      rows_[event] = rowOfLine(events[event], &ends[event]);
  });
}

void ScriptChecker::setKinds(int event, CheckKinds kinds, std::vector<int>* changedEvents) {
  Row& row = rows_[event];
  const CheckKinds was = kindsIn(row);
  if (was == kinds) return;
  // The totals move by the difference, so a row's kinds have to change through here, or the totals
  // be counted afresh as relateAll does. An event may be listed more than once, or be changed back
  // later; the callers sort the list and drop the repeats.
  findingCount_ += countOf(kinds) - countOf(was);
  const CheckKinds error = bitOf(CheckKind::EndsBeforeStart);
  errorCount_ += ((kinds & error) != 0) - ((was & error) != 0);
  row = rowOf(startIn(row), kinds);
  if (changedEvents) changedEvents->push_back(event);
}

void ScriptChecker::relatePlaces(LineList events, int first, int last,
                                 std::vector<int>& changedEvents) {
  const int count = placeCount();
  // Each end is read once and handed on as the places advance. first and last are both included,
  // and latestBefore_ must already be right for them.
  int end = endAt(events, eventAt(first));
  for (int place = first; place <= last; ++place) {
    const int event = eventAt(place);
    const bool hasNext = place + 1 < count;
    const int nextStart = hasNext ? startAt(eventAt(place + 1)) : 0;
    const int nextEnd = hasNext ? endAt(events, eventAt(place + 1)) : 0;
    const CheckKinds kinds = relational(latestBefore_[place], startAt(event), end, hasNext,
                                        nextStart, nextEnd, gapLimit_);
    setKinds(event, (kindsOf(event) & kOwnKinds) | kinds, &changedEvents);
    ++lastChecked_;
    end = nextEnd;
  }
}

int ScriptChecker::enterOrder(int event) {
  spellOutOrder();
  // Finds the place by the row's start, which therefore has to be stored before this is called.
  // The kNoTime put into latestBefore_ only holds the place until settle works it out.
  const auto at = std::lower_bound(order_.begin(), order_.end(), event,
                                   [this](int a, int b) { return before(a, b); });
  const int place = static_cast<int>(at - order_.begin());
  order_.insert(at, event);
  latestBefore_.insert(latestBefore_.begin() + place, kNoTime);
  return place;
}

void ScriptChecker::leaveOrder(int place) {
  spellOutOrder();
  order_.erase(order_.begin() + place);
  latestBefore_.erase(latestBefore_.begin() + place);
}

void ScriptChecker::settle(LineList events, int low, int high, std::vector<int>& changedEvents) {
  const int count = placeCount();
  if (count == 0) return;
  // The place may have been the last one and be gone by now, so it is drawn back to the end of
  // what is left.
  low = std::clamp(low, 0, count - 1);
  high = std::clamp(high, low, count - 1);
  int place = low;
  for (; place < count; ++place) {
    int latest = kNoTime;
    // Follows from the place before alone: ends of 100, 300, 200 and any fourth give no time, 100,
    // 300 and 300.
    if (place > 0) latest = std::max(latestBefore_[place - 1], endAt(events, eventAt(place - 1)));
    // Past the places that changed, the first value found unchanged ends the walk, since the
    // values after it build on that one. An edit thus touches only as many places as its end
    // reaches.
    if (place > high && latest == latestBefore_[place]) break;
    latestBefore_[place] = latest;
  }
  // Begins one place earlier, because the gap of the event before low depends on the one that now
  // follows it.
  relatePlaces(events, std::max(low - 1, 0), std::min(place, count - 1), changedEvents);
}

void ScriptChecker::reset(const Lines& header, LineList events, const CheckContext& context) {
  (void)header;
  context_ = context;
  gapLimit_ = gapLimit(context_.profile, context_.framesPerSecond);
  const int count = static_cast<int>(events.size());
  // Blank rows, so nothing from an earlier script or profile can survive into the new check.
  rows_.assign(count, rowOf(kNoStart, 0));
  order_.clear();
  inEventOrder_ = false;
  lastChecked_ = 0;
  // The ends are kept while the events are put in time order, which then
  // needs no second look at the lines.
  std::vector<std::int32_t> ends(static_cast<std::size_t>(count));
  readRows(events, 0, count, ends);
  relateAll(ends, false);
}

// Rebuilds order, relations and totals from the rows' starts and the ends given by event.
// keepOrder may be true only when the same events have times as before, since otherwise order_
// would hold the wrong ones.
void ScriptChecker::relateAll(const std::vector<std::int32_t>& ends, bool keepOrder) {
  const auto inOrder = [this](int a, int b) { return before(a, b); };
  // A batch that moves every event alike (a shift) leaves the order as it
  // was; a script written in time order needs no order of its own.
  const bool kept =
      keepOrder &&
      (inEventOrder_ ? eventsInTimeOrder() : std::is_sorted(order_.begin(), order_.end(), inOrder));
  if (!kept && eventsInTimeOrder()) {
    // Swapping with an empty vector gives the memory back, which clear() would not do.
    std::vector<std::int32_t>().swap(order_);
    inEventOrder_ = true;
  } else if (!kept) {
    inEventOrder_ = false;
    std::size_t timedCount = 0;
    for (int event = 0; event < eventCount(); ++event) timedCount += timed(event);
    // Sized once: the order is kept for as long as the script.
    if (order_.capacity() > timedCount + timedCount / 4) std::vector<std::int32_t>().swap(order_);
    order_.clear();
    order_.reserve(timedCount);
    for (int event = 0; event < eventCount(); ++event)
      if (timed(event)) order_.push_back(event);
    if (!std::is_sorted(order_.begin(), order_.end(), inOrder)) sortOrder();
  }
  // Overlap and gap are only added in the loop below, so the old ones have to go first, also from
  // events without times, which that loop does not visit.
  for (Row& row : rows_) row = rowOf(startIn(row), kindsIn(row) & kOwnKinds);
  const int count = placeCount();
  if (latestBefore_.capacity() > static_cast<std::size_t>(count + count / 4))
    std::vector<std::int32_t>().swap(latestBefore_);
  latestBefore_.assign(count, kNoTime);
  int latest = kNoTime;
  int end = count > 0 ? ends[eventAt(0)] : 0;
  for (int place = 0; place < count; ++place) {
    latestBefore_[place] = latest;
    const int event = eventAt(place);
    const bool hasNext = place + 1 < count;
    const int nextStart = hasNext ? startAt(eventAt(place + 1)) : 0;
    const int nextEnd = hasNext ? ends[eventAt(place + 1)] : 0;
    const int start = startAt(event);
    rows_[event] = rowOf(
        static_cast<Row>(start),
        kindsOf(event) | relational(latest, start, end, hasNext, nextStart, nextEnd, gapLimit_));
    // Raised after the event's own relations are made, so an event is not compared with its own
    // end.
    latest = std::max(latest, end);
    end = nextEnd;
  }
  // The rows were written directly above, past setKinds, so the totals are counted again from
  // nothing.
  findingCount_ = errorCount_ = 0;
  for (const Row row : rows_) {
    findingCount_ += countOf(kindsIn(row));
    errorCount_ += (kindsIn(row) & bitOf(CheckKind::EndsBeforeStart)) != 0;
  }
}

void ScriptChecker::sortOrder() {
  // order_ holds the timed events by index, so sorting it stably by start
  // gives the order by start, then index. Starts have kStartBits bits: two
  // passes of a radix sort on eleven bits each, over the start and event in
  // one number so that the rows are read once.
  static_assert(kStartBits <= 22, "two passes of eleven bits");
  constexpr int kDigitBits = 11;
  constexpr std::size_t kDigits = std::size_t{1} << kDigitBits;
  std::vector<std::uint64_t> keys;
  keys.reserve(order_.size());
  for (const std::int32_t event : order_)
    keys.push_back(static_cast<std::uint64_t>(startAt(event)) << 32 |
                   static_cast<std::uint32_t>(event));
  std::vector<std::uint64_t> sorted(keys.size());
  std::vector<std::size_t> next(kDigits);
  // Sorts by the low eleven bits, then by the high ones; the second pass keeps the order of the
  // first among equal digits. A start of 5000 is 2 times 2048 plus 904, so it is placed by 904 and
  // then by 2.
  for (const int shift : {32, 32 + kDigitBits}) {
    const auto digitOf = [shift](std::uint64_t key) {
      return static_cast<std::size_t>(key >> shift) & (kDigits - 1);
    };
    std::fill(next.begin(), next.end(), 0);
    for (const std::uint64_t key : keys) ++next[digitOf(key)];
    std::size_t place = 0;
    // Turns the count of each digit into the first place for it: counts of 3, 0 and 2 become 0, 3
    // and 3.
    for (std::size_t& count : next) place += std::exchange(count, place);
    for (const std::uint64_t key : keys) sorted[next[digitOf(key)]++] = key;
    keys.swap(sorted);
  }
  // Narrowing a key to 32 bits drops the start and leaves the event.
  for (std::size_t place = 0; place < keys.size(); ++place)
    order_[place] = static_cast<std::int32_t>(keys[place]);
}

void ScriptChecker::changedOne(LineList events, int event, std::vector<int>& changedEvents) {
  const Row old = rows_[event];
  // Taken while the row still has its old start, because the search for the place goes by it.
  const int oldPlace = startIn(old) != kNoStart ? placeOf(event) : -1;
  const Row fresh = readRow(events, event);
  const bool hasTimes = startIn(fresh) != kNoStart;
  const CheckKinds own = kindsIn(fresh);
  // The own kinds first, the relational ones as they were until the event's
  // neighbours are looked at.
  setKinds(event, own | (kindsIn(old) & kRelationalKinds), &changedEvents);
  if (oldPlace < 0 && !hasTimes) return;
  if (!hasTimes) {
    // Without times there are no neighbours, so overlap and gap are dropped here, while setKinds
    // can still adjust the totals.
    setKinds(event, own, &changedEvents);
    rows_[event] = rowOf(kNoStart, own);
    leaveOrder(oldPlace);
    // The old place now belongs to the event that followed, and the walk starts from there.
    settle(events, oldPlace, oldPlace, changedEvents);
    return;
  }
  // The new start has to be in the row before the event is put into the order or moved in it, as
  // before() reads it from there.
  rows_[event] = rowOf(startIn(fresh), kindsOf(event));
  if (oldPlace < 0) {
    const int place = enterOrder(event);
    settle(events, place, place, changedEvents);
    return;
  }
  const int place = oldPlace;
  if (startIn(old) == startIn(fresh)) {
    // Only the end can have moved. The event before it in time order looks
    // at this one's end only to see whether it ends after it starts; the
    // events after it only through the latest end before them.
    const bool endsAfterStartAlike =
        ((kindsIn(old) ^ own) & bitOf(CheckKind::EndsBeforeStart)) == 0;
    const bool last = place + 1 == placeCount();
    const bool laterAlike =
        last || std::max(latestBefore_[place], endAt(events, event)) == latestBefore_[place + 1];
    // The common case of an end moved without effect on others: one going from 300 to 280 under an
    // earlier end of 400 leaves the latest end as it was. Only this event's own overlap and gap
    // are then made again.
    if (endsAfterStartAlike && laterAlike) {
      const bool hasNext = !last;
      const int next = hasNext ? eventAt(place + 1) : 0;
      setKinds(event,
               own | relational(latestBefore_[place], startAt(event), endAt(events, event), hasNext,
                                hasNext ? startAt(next) : 0, hasNext ? endAt(events, next) : 0,
                                gapLimit_),
               &changedEvents);
      return;
    }
    settle(events, place, place, changedEvents);
    return;
  }
  // Move the event to its new place by rotating the places between.
  int target = place;
  const auto inOrder = [this](int a, int b) { return before(a, b); };
  // Comparing with the two neighbours shows which way the event goes, if it goes at all. The
  // searches below leave out its own place, where the order does not hold at the moment.
  const bool movesBack = place > 0 && before(event, eventAt(place - 1));
  const bool movesOn = !movesBack && place + 1 < placeCount() && before(eventAt(place + 1), event);
  if (movesBack || movesOn) spellOutOrder();
  if (movesBack) {
    target = static_cast<int>(
        std::lower_bound(order_.begin(), order_.begin() + place, event, inOrder) - order_.begin());
    std::rotate(order_.begin() + target, order_.begin() + place, order_.begin() + place + 1);
  } else if (movesOn) {
    // Less one, because the event first leaves its old place. In a, b, c, d with a going after c,
    // the search gives 3, the target is 2 and the result is b, c, a, d.
    target = static_cast<int>(
                 std::lower_bound(order_.begin() + place + 1, order_.end(), event, inOrder) -
                 order_.begin()) -
             1;
    std::rotate(order_.begin() + place, order_.begin() + place + 1, order_.begin() + target + 1);
  }
  // Both places and those between them have new neighbours, so the whole range is settled.
  settle(events, std::min(place, target), std::max(place, target), changedEvents);
}

// first and last are both included and are cut to the script. Returns the events whose kinds
// differ now, ascending and without repeats; neighbours outside the range can be among them.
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
    const std::vector<Row> before = rows_;
    std::vector<std::int32_t> ends(rows_.size());
    // The rebuild needs the ends of untouched events as well, and since the rows hold only starts,
    // these are read from the lines.
    for (int event = 0; event < eventCount(); ++event)
      if (event < first || event > last)
        ends[event] = timed(event) ? endAt(events, event) : kNoTime;
    readRows(events, first, last + 1, ends);
    bool sameEvents = true;
    // If an event gained or lost its times, order_ no longer lists the right events and cannot be
    // kept.
    for (int event = first; event <= last && sameEvents; ++event)
      sameEvents = (startIn(before[event]) != kNoStart) == timed(event);
    relateAll(ends, sameEvents);
    for (std::size_t i = 0; i < rows_.size(); ++i)
      if (kindsIn(before[i]) != kindsIn(rows_[i])) changedEvents.push_back(static_cast<int>(i));
    return changedEvents;
  }
  for (int event = first; event <= last; ++event) changedOne(events, event, changedEvents);
  std::sort(changedEvents.begin(), changedEvents.end());
  changedEvents.erase(std::unique(changedEvents.begin(), changedEvents.end()), changedEvents.end());
  return changedEvents;
}

std::vector<int> ScriptChecker::inserted(LineList events, int first, int count) {
  if (count <= 0) return {};
  // The new rows have no times at first, so place and index would differ from here on.
  spellOutOrder();
  // Rows without times or kinds leave the totals alone, and changed() then treats the new events
  // as ones that have just gained their times.
  rows_.insert(rows_.begin() + first, count, rowOf(kNoStart, 0));
  for (std::int32_t& event : order_)
    if (event >= first) event += count;
  return changed(events, first, first + count - 1);
}

std::vector<int> ScriptChecker::removed(LineList events, int first, int count) {
  std::vector<int> changedEvents;
  lastChecked_ = 0;
  if (count <= 0) return changedEvents;
  // The places the events leave, taken out of time order all at once.
  std::vector<int> places;
  // The places are looked up while rows and order are whole, and the kinds are set to none so that
  // the totals fall with the events.
  for (int event = first; event < first + count; ++event) {
    if (timed(event)) places.push_back(placeOf(event));
    setKinds(event, 0, nullptr);
  }
  std::sort(places.begin(), places.end());
  // Events in time order stay so when some leave.
  if (!places.empty()) {
    std::size_t kept = places.front();
    auto leaving = places.begin();
    // Closes the holes in one pass. With places 2 and 4 of six leaving, 3 moves to 2 and 5 to 3,
    // and four remain. When the order is that of the events, only the latest ends have to move.
    for (std::size_t place = kept; place < latestBefore_.size(); ++place) {
      if (leaving != places.end() && static_cast<int>(place) == *leaving) {
        ++leaving;
        continue;
      }
      if (!inEventOrder_) order_[kept] = order_[place];
      latestBefore_[kept] = latestBefore_[place];
      ++kept;
    }
    if (!inEventOrder_) order_.resize(kept);
    latestBefore_.resize(kept);
  }
  rows_.erase(rows_.begin() + first, rows_.begin() + first + count);
  // Comes after the removed events have left order_, so the indexes still here are either below
  // first or past the removed range.
  for (std::int32_t& event : order_)
    if (event >= first + count) event -= count;
  // Each place left behind now holds the event that followed; the latest
  // ends and relations are settled from there, in time order.
  for (std::size_t i = 0; i < places.size(); ++i) {
    // Earlier removals have shifted each hole down: places 2 and 4 are now 2 and 3. Going upwards,
    // each walk can rely on the latest ends before it.
    const int place = places[i] - static_cast<int>(i);
    settle(events, place, place, changedEvents);
  }
  std::sort(changedEvents.begin(), changedEvents.end());
  changedEvents.erase(std::unique(changedEvents.begin(), changedEvents.end()), changedEvents.end());
  return changedEvents;
}

std::vector<Finding> ScriptChecker::findingsOf(LineList events, int event) const {
  std::vector<Finding> findings;
  const CheckKinds kinds = kindsOf(event);
  if (kinds == 0) return findings;
  // The rows say only which kinds apply, so the numbers for the sentences are taken from the line
  // again, which must be the one last checked.
  const Measures m = measure(events[event], context_);
  const CheckProfile& profile = context_.profile;
  const int start = m.start.value_or(0);
  const int end = m.end.value_or(0);
  const int duration = end - start;
  const int place = timed(event) ? placeOf(event) : -1;
  for (int k = 0; k < kCheckKindCount; ++k) {
    const auto kind = static_cast<CheckKind>(k);
    if (!(kinds & bitOf(kind))) continue;
    std::string sentence;
    switch (kind) {
      case CheckKind::EndsBeforeStart:
        sentence = "ends at " + timeCodeOf(end) + ", not after its start at " + timeCodeOf(start);
        break;
      case CheckKind::Overlap: {
        if (place < 0) continue;
        // The first place whose latest end before it is this one follows
        // the event that ends then.
        const int latest = latestBefore_[place];
        // The latest ends never fall from one place to the next, so they can be searched. With no
        // time, 100, 300 and 300 at places 0 to 3, the value 300 first stands at place 2, so the
        // event at place 1 is the one named.
        const auto reached =
            std::lower_bound(latestBefore_.begin(), latestBefore_.begin() + place + 1, latest);
        const int other = eventAt(
            static_cast<int>(std::max<std::ptrdiff_t>(reached - latestBefore_.begin() - 1, 0)));
        sentence = "starts at " + timeCodeOf(start) + ", before event " +
                   std::to_string(other + 1) + " ends at " + timeCodeOf(latest);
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
        // Rounded to one decimal: 42 characters in 200 centiseconds give 210, then 21 a second.
        // This kind is set only for events that last, so the duration is not zero.
        sentence = std::to_string(characters) + " characters in " + seconds(duration) + " s, " +
                   number(std::round(characters * 1000.0 / duration) / 10.0) + " a second, over " +
                   number(profile.maxCharsPerSecond);
        break;
      }
      case CheckKind::LineLength: {
        // Of several lines equally long the first is named, counting from 1.
        const auto longest = std::max_element(m.lineLengths.begin(), m.lineLengths.end());
        sentence = "line " + std::to_string(longest - m.lineLengths.begin() + 1) + " has " +
                   std::to_string(*longest) + " characters, over " +
                   std::to_string(profile.maxLineLength);
        break;
      }
      case CheckKind::Gap: {
        if (place < 0 || place + 1 >= placeCount()) continue;
        const int next = eventAt(place + 1);
        sentence = "ends " + seconds(startAt(next) - end) + " s before event " +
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
      case CheckKind::CrossesCut: {
        const std::optional<CutCrossing> crossing = crossedCut(start, end, context_);
        if (!crossing) continue;
        const FrameRate rate =
            frameRateOfNumber(context_.framesPerSecond).value_or(FrameRate{25, 1});
        const long long cutTime = firstCentisecondOfFrame(crossing->cut, rate) / 10;
        sentence = "shows " + std::to_string(crossing->before) +
                   " frames before the shot change at " + timeCodeOf(static_cast<int>(cutTime)) +
                   " and " + std::to_string(crossing->after) + " after it, under " +
                   std::to_string(profile.snapFrames) + " on one side";
        break;
      }
    }
    // Findings number events from 1, while the checker's indexes start at 0.
    findings.push_back(
        {event + 1, std::string(checkKindName(kind)), std::move(sentence), severityOf(kind)});
  }
  return findings;
}

std::size_t ScriptChecker::memoryBytes() const {
  // Counts the room reserved rather than used, which is why relateAll gives back vectors that have
  // grown too large.
  return rows_.capacity() * sizeof(Row) + order_.capacity() * sizeof(std::int32_t) +
         latestBefore_.capacity() * sizeof(std::int32_t);
}

std::vector<Finding> ScriptChecker::allFindings(LineList events) const {
  std::vector<Finding> findings;
  // Goes by event index, so the list is ascending by event and, within one event, in the order of
  // the kinds.
  for (int event = 0; event < eventCount(); ++event) {
    if (kindsOf(event) == 0) continue;
    std::vector<Finding> own = findingsOf(events, event);
    findings.insert(findings.end(), std::make_move_iterator(own.begin()),
                    std::make_move_iterator(own.end()));
  }
  return findings;
}

}  // namespace corvilen
