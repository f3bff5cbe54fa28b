// Checks of a script's events: what a viewer cannot read in time, and what a
// player will not show. The rules are functions of the event lines; the
// checker keeps their results and, after a change, checks again only the
// events the change can affect.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Export.h"
#include "Script.h"

namespace corvilen {

enum class CheckKind : std::uint8_t {
  EndsBeforeStart,  // error: the end is not after the start
  Overlap,          // starts before an earlier event in time ends
  TooShort,
  TooLong,
  ReadingSpeed,
  LineLength,
  Gap,         // too little time before the next event, when they do not overlap
  Unplayable,  // what the export warns about for the event
  CrossesCut,  // shows on both sides of a shot change, on one of them only briefly
};
inline constexpr int kCheckKindCount = 9;
using CheckKinds = std::uint16_t;  // one bit per CheckKind
inline constexpr CheckKinds bitOf(CheckKind kind) {
  return static_cast<CheckKinds>(1u << static_cast<unsigned>(kind));
}

enum class Severity : std::uint8_t { Warning, Error };

// "ends-before-start", "overlap", ... as the command line prints them.
std::string_view checkKindName(CheckKind kind);
Severity severityOf(CheckKind kind);
// The worst kind among kinds (errors first, then in CheckKind order).
std::optional<CheckKind> worstOf(CheckKinds kinds);

// One finding as shown to the user: "event N: kind: sentence". Other
// producers of findings (spelling) use the same type with their own kind.
struct Finding {
  int event = 0;  // 1-based
  std::string kind;
  std::string sentence;
  Severity severity = Severity::Warning;

  bool operator==(const Finding&) const = default;
};
std::string findingLine(const Finding& finding);
// Findings sorted by event, the order of their kinds kept within an event.
void sortByEvent(std::vector<Finding>& findings);

// A named set of limits. Times are in centiseconds.
struct CheckProfile {
  std::string name;
  int minDuration = 83;   // too-short below this
  int maxDuration = 700;  // too-long above this
  double maxCharsPerSecond = 20;
  int maxLineLength = 42;  // visible characters in one line of the text
  double minGap = 8;       // centiseconds, used when gapFrames is 0
  int gapFrames = 0;       // a gap of this many frames at the video's rate
  // Timing to the picture and the speech (the post-processor, crosses-cut).
  int leadInMs = 0;         // a start moved this much earlier
  int leadOutMs = 0;        // an end moved this much later
  int closeGapFrames = 12;  // a gap shorter than this is closed to the minimum gap
  // A start or end this many frames or fewer from a shot change goes onto it;
  // an event showing fewer frames than this on one side of a cut crosses it.
  int snapFrames = 6;

  bool operator==(const CheckProfile&) const = default;
};
// "Default" and "Broadcast".
const std::vector<CheckProfile>& builtInProfiles();
// The gap limit in centiseconds at a frame rate.
double gapLimit(const CheckProfile& profile, double framesPerSecond);
inline constexpr double kDefaultFrameRate = 25;
// The minimum gap in whole frames at a rate (its frames, or its time rounded
// to frames).
int minGapFrames(const CheckProfile& profile, double framesPerSecond);

// What the rules of one event need besides its line.
struct CheckContext {
  CheckProfile profile = builtInProfiles().front();
  double framesPerSecond = kDefaultFrameRate;
  ExportContext exportContext;
  // The first frame of each new shot at framesPerSecond, ascending; none
  // without a video or before they are found.
  std::vector<long long> cuts = {};
};

// The shot change an event with these times (centiseconds) crosses, showing
// fewer than the profile's snapFrames on one side of it; nullopt when none.
struct CutCrossing {
  long long cut = 0;     // the first frame of the new shot
  long long before = 0;  // frames shown before it
  long long after = 0;   // frames shown from it on
};
std::optional<CutCrossing> crossedCut(int start, int end, const CheckContext& context);

// The visible characters of a text field: override blocks and line breaks
// ("\N") are not counted, spaces are ("\h" counts as one). Per line of the
// text.
std::vector<int> visibleLineLengths(std::string_view textField);

// The event's own findings (everything but overlap and gap), as kinds.
CheckKinds ownKindsOf(std::string_view line, const CheckContext& context);

// All findings of a whole script, in event order.
std::vector<Finding> checkScript(const Lines& header, LineList events, const CheckProfile& profile,
                                 double framesPerSecond = kDefaultFrameRate);

// Keeps the findings of a script and follows its changes. Per event it
// keeps one word: its start and the kinds found. Per place in time order it
// keeps the event there and the latest end among the events before it.
// Ends are read from the lines when needed; overlap and gap are read from
// the neighbours in time order and from the latest end before each place.
class ScriptChecker {
 public:
  // A full check.
  void reset(const Lines& header, LineList events, const CheckContext& context);
  const CheckContext& context() const { return context_; }

  // The lines [first, last] changed in place. Returns the events whose
  // findings changed, ascending. Lines changed but not yet passed here may
  // be read meanwhile; once every changed line has been passed here, the
  // findings are those of a full check.
  std::vector<int> changed(LineList events, int first, int last);
  // count lines were inserted at first / removed from first (events are the
  // lines after the insertion or removal).
  std::vector<int> inserted(LineList events, int first, int count);
  std::vector<int> removed(LineList events, int first, int count);

  int eventCount() const { return static_cast<int>(rows_.size()); }
  CheckKinds kindsOf(int event) const { return kindsIn(rows_[event]); }
  int findingCount() const { return findingCount_; }
  int errorCount() const { return errorCount_; }
  // The findings of one event (0-based index) with their sentences.
  std::vector<Finding> findingsOf(LineList events, int event) const;
  // Every finding, in event order.
  std::vector<Finding> allFindings(LineList events) const;
  // The bytes the checker keeps (its findings and the order in time).
  std::size_t memoryBytes() const;
  // How many events the last update checked again (for tests and benchmarks).
  int lastChecked() const { return lastChecked_; }

 private:
  // An event's word: the start in centiseconds in the low bits (kNoStart
  // when the line lacks either time, and the event then has no place in
  // time order), the kinds found above them.
  using Row = std::uint32_t;
  static constexpr int kStartBits = 22;
  static constexpr Row kNoStart = (Row{1} << kStartBits) - 1;
  static_assert(kCheckKindCount <= 32 - kStartBits, "the kinds fit above the start");
  static constexpr int kNoTime = -1;

  static Row rowOf(Row start, CheckKinds kinds) {
    return start | static_cast<Row>(kinds) << kStartBits;
  }
  static Row startIn(Row row) { return row & kNoStart; }
  static CheckKinds kindsIn(Row row) { return static_cast<CheckKinds>(row >> kStartBits); }
  bool timed(int event) const { return startIn(rows_[event]) != kNoStart; }
  int startAt(int event) const { return static_cast<int>(startIn(rows_[event])); }
  // The end as the line has it now, kNoTime when it has none.
  static int endAt(LineList events, int event);

  bool before(int a, int b) const;
  // The place of a timed event in time order.
  int placeOf(int event) const;
  int placeCount() const { return inEventOrder_ ? eventCount() : static_cast<int>(order_.size()); }
  int eventAt(int place) const { return inEventOrder_ ? place : order_[place]; }
  // Every event timed and in time order as they stand?
  bool eventsInTimeOrder() const;
  // Writes out the time order that inEventOrder_ stands for, before a change
  // that can move an event out of it.
  void spellOutOrder();
  // The event read from its line: its start and own kinds (and its end, or
  // kNoTime, in endRead when given).
  Row readRow(LineList events, int event, std::int32_t* endRead = nullptr);
  Row rowOfLine(std::string_view line, std::int32_t* endRead) const;
  // readRow for the events [first, last), into rows_ and ends.
  void readRows(LineList events, int first, int last, std::vector<std::int32_t>& ends);
  // The order in time, the latest ends and every event's relational kinds
  // from the starts and own kinds as kept and the ends (by event) as read;
  // keepOrder when the same events have times as before, so that an order
  // still sorted is kept.
  void relateAll(const std::vector<std::int32_t>& ends, bool keepOrder);
  // Sorts order_, which holds the timed events by index, by start, then index.
  void sortOrder();
  // Records the event in changedEvents (when given) if its kinds change.
  void setKinds(int event, CheckKinds kinds, std::vector<int>* changedEvents);
  // Sets the kinds of the event at each place from first to last, from its
  // own kinds and its neighbours.
  void relatePlaces(LineList events, int first, int last, std::vector<int>& changedEvents);
  // Puts a timed event into time order by its start; returns its place.
  int enterOrder(int event);
  void leaveOrder(int place);
  // After events moved in time order between places [low, high]: the latest
  // ends again from low until they agree with what they were, and the
  // relational kinds of every place whose neighbours or latest end changed.
  void settle(LineList events, int low, int high, std::vector<int>& changedEvents);
  void changedOne(LineList events, int event, std::vector<int>& changedEvents);

  CheckContext context_;
  double gapLimit_ = 8;
  std::vector<Row> rows_;
  std::vector<std::int32_t> order_;         // events with times, by start then index
  std::vector<std::int32_t> latestBefore_;  // per place: the latest end before it
  // Every event has times and they stand in time order, as in most scripts:
  // each event's place is its index, and order_ is kept empty.
  bool inEventOrder_ = false;
  int findingCount_ = 0;
  int errorCount_ = 0;
  int lastChecked_ = 0;
};

}  // namespace corvilen
