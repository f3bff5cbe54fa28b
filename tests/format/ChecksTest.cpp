/*
 * Checks the rules that find timing, length and export problems in a script, and the checker that
 * keeps those findings up to date while the script is edited. A table of small scripts pins the
 * exact sentences at the limits and just past them. The incremental checker is then driven through
 * random edits and compared with a new checker that reads all lines again, and on a large script
 * with a plain restatement of the rules. The event list is changed first and the checker told
 * afterwards, with the list as it now stands.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "CaseName.h"
#include "Checks.h"
#include "EventLine.h"
#include "EventTimes.h"
#include "Retiming.h"
#include "Script.h"
#include "TimeCode.h"

namespace corvilen {
namespace {

using testing_support::CaseName;

// An event line of the editor's layout with these times and text.
std::string event(std::string_view start, std::string_view end, std::string_view text = "Hello") {
  std::string line = templateLine(TemplateEnd::TenSeconds);
  line = replaceField(line, columns::kStartTime, start);
  line = replaceField(line, columns::kEndTime, end);
  return replaceText(line, text);
}

std::string scrollEvent(std::string_view y1, std::string_view y2) {
  std::string line = event("0:00:01.00", "0:00:03.00");
  // Overwrites 21 characters from column 63 with 21 new ones: " Scroll Up;30;" is 14 long and
  // "000;900" is 7. Both values need three digits, or the fields after this one would shift.
  return line.replace(63, 21, " Scroll Up;30;" + std::string(y1) + ";" + std::string(y2));
}

// The template's colour tag made unreadable, the columns kept.
std::string badColour(std::string line) {
  // Both strings are ten characters long, so nothing after the tag moves. The line must still hold
  // the template's white tag: without it find gives npos and replace throws.
  const std::size_t at = line.find("c&HFFFFFF;");
  return line.replace(at, 10, "c&Hnothex;");
}

std::vector<std::string> linesOf(const std::vector<Finding>& findings) {
  std::vector<std::string> lines;
  for (const Finding& finding : findings) lines.push_back(findingLine(finding));
  return lines;
}

struct ScriptRow {
  const char* name;
  Lines events;
  std::vector<std::string> findings;  // as "event N: kind: sentence"
  const char* profile = "Default";
};
CORVILEN_PRINT_ROW_NAME(ScriptRow)

class CheckScriptTable : public ::testing::TestWithParam<ScriptRow> {};

TEST_P(CheckScriptTable, FindsExactlyThese) {
  const ScriptRow& row = GetParam();
  const CheckProfile* profile = nullptr;
  for (const CheckProfile& candidate : builtInProfiles())
    if (candidate.name == row.profile) profile = &candidate;
  ASSERT_NE(profile, nullptr);
  // Whole lists are compared, so an extra finding or a different order fails as much as a missing
  // one.
  EXPECT_EQ(linesOf(checkScript(headerTemplate(), row.events, *profile)), row.findings);
}

// 40 characters shown for 2.00 s make exactly 20 a second, the Default limit; at 1.99 s they make
// 20.1 and are reported.
const std::string k40 = std::string(40, 'x');  // 40 visible characters
const std::string k42 = std::string(42, 'x');

// The duration, speed, length and gap limits come as pairs of rows, one at the limit and one just
// past it: 1.83 - 1.00 = 0.83 s is long enough, 0.82 s is not. An overlap belongs to the later
// event in time order and names the event whose end reaches past its start, even when that is not
// the neighbour: the third event at 4.00 collides with the first, which ends at 6.00. A gap
// belongs to the earlier event of the two.
INSTANTIATE_TEST_SUITE_P(
    Checks, CheckScriptTable,
    ::testing::Values(
        ScriptRow{
            "Clean", {event("0:00:01.00", "0:00:03.00"), event("0:00:04.00", "0:00:06.00")}, {}},
        ScriptRow{"EndsBeforeStart",
                  {event("0:00:50.00", "0:00:42.47")},
                  {"event 1: ends-before-start: ends at 0:00:42.47, not after its start at "
                   "0:00:50.00"}},
        ScriptRow{"EndsAtItsStart",
                  {event("0:00:05.00", "0:00:05.00")},
                  {"event 1: ends-before-start: ends at 0:00:05.00, not after its start at "
                   "0:00:05.00"}},
        ScriptRow{"Overlap",
                  {event("0:00:01.00", "0:00:03.00"), event("0:00:02.50", "0:00:04.00")},
                  {"event 2: overlap: starts at 0:00:02.50, before event 1 ends at 0:00:03.00"}},
        ScriptRow{"OverlapWithALongEventTwoBefore",
                  {event("0:00:01.00", "0:00:06.00"), event("0:00:02.00", "0:00:03.00"),
                   event("0:00:04.00", "0:00:05.00")},
                  {"event 2: overlap: starts at 0:00:02.00, before event 1 ends at 0:00:06.00",
                   "event 3: overlap: starts at 0:00:04.00, before event 1 ends at 0:00:06.00"}},
        ScriptRow{"OverlapInTimeOrderNotListOrder",
                  {event("0:00:02.50", "0:00:04.00"), event("0:00:01.00", "0:00:03.00")},
                  {"event 1: overlap: starts at 0:00:02.50, before event 2 ends at 0:00:03.00"}},
        ScriptRow{"TooShortAtTheLimit", {event("0:00:01.00", "0:00:01.83", "Hi")}, {}},
        ScriptRow{"TooShortOneCentisecondUnder",
                  {event("0:00:01.00", "0:00:01.82", "Hi")},
                  {"event 1: too-short: lasts 0.82 s, under the minimum of 0.83 s"}},
        ScriptRow{"TooLongAtTheLimit", {event("0:00:01.00", "0:00:08.00")}, {}},
        ScriptRow{"TooLongOneCentisecondOver",
                  {event("0:00:01.00", "0:00:08.01")},
                  {"event 1: too-long: lasts 7.01 s, over the maximum of 7.00 s"}},
        ScriptRow{"ReadingSpeedAtTheLimit", {event("0:00:01.00", "0:00:03.00", k40)}, {}},
        ScriptRow{"ReadingSpeedOneCentisecondShort",
                  {event("0:00:01.00", "0:00:02.99", k40)},
                  {"event 1: reading-speed: 40 characters in 1.99 s, 20.1 a second, over 20"}},
        ScriptRow{
            "ReadingSpeedSkipsTagsAndBreaksCountsSpaces",
            {event("0:00:01.00", "0:00:03.00",
                   "{\\i1}" + std::string(20, 'x') + "\\N{\\b1}" + std::string(19, 'x') + " ")},
            {}},
        ScriptRow{"ReadingSpeedBroadcast",
                  {event("0:00:01.00", "0:00:03.00", k40)},
                  {"event 1: reading-speed: 40 characters in 2.00 s, 20 a second, over 17"},
                  "Broadcast"},
        ScriptRow{"LineLengthAtTheLimit", {event("0:00:01.00", "0:00:04.00", k42)}, {}},
        ScriptRow{"LineLengthOneOver",
                  {event("0:00:01.00", "0:00:04.00", "short\\N" + k42 + "x")},
                  {"event 1: line-length: line 2 has 43 characters, over 42"}},
        ScriptRow{"LineLengthIgnoresTags",
                  {event("0:00:01.00", "0:00:04.00", "{\\c&H0000FF;}" + k42)},
                  {}},
        ScriptRow{"GapAtTheLimit",
                  {event("0:00:01.00", "0:00:03.00"), event("0:00:03.08", "0:00:05.00")},
                  {}},
        ScriptRow{"GapOneCentisecondUnder",
                  {event("0:00:01.00", "0:00:03.00"), event("0:00:03.07", "0:00:05.00")},
                  {"event 1: gap: ends 0.07 s before event 2 starts, under the gap of 0.08 s"}},
        ScriptRow{"GapOfTwoFramesAt25",
                  {event("0:00:01.00", "0:00:03.00"), event("0:00:03.07", "0:00:05.00")},
                  {"event 1: gap: ends 0.07 s before event 2 starts, under the gap of 0.08 s"},
                  "Broadcast"},
        ScriptRow{"BroadcastMinimumIsOneSecond",
                  {event("0:00:01.00", "0:00:01.99", "Hi")},
                  {"event 1: too-short: lasts 0.99 s, under the minimum of 1.00 s"},
                  "Broadcast"},
        ScriptRow{"UnplayableScrollBox",
                  {scrollEvent("000", "900")},
                  {"event 1: unplayable: scroll box 0-900 lies outside the play area 0-480; "
                   "exported as 0-480"}},
        // A block the export cannot read warns each time, also after a quiet one.
        ScriptRow{"UnplayableBlockEveryTime",
                  {event("0:00:01.00", "0:00:03.00"), badColour(event("0:00:04.00", "0:00:06.00")),
                   event("0:00:07.00", "0:00:09.00"), badColour(event("0:00:10.00", "0:00:12.00"))},
                  {"event 2: unplayable: colour \\c&Hnothex; is no colour; left out",
                   "event 4: unplayable: colour \\c&Hnothex; is no colour; left out"}},
        // A line break or NUL is found wherever it stands in the line.
        ScriptRow{"UnplayableLineBreakOrNul",
                  {event("0:00:01.00", "0:00:03.00", "\r"),
                   event("0:00:04.00", "0:00:06.00", "Hello\nthere"),
                   event("0:00:07.00", "0:00:09.00", std::string("x\0y", 3)),
                   event("0:00:10.00", "0:00:12.00", "Hello there")},
                  {"event 1: unplayable: a line break or NUL inside the line became a space",
                   "event 2: unplayable: a line break or NUL inside the line became a space",
                   "event 3: unplayable: a line break or NUL inside the line became a space"}},
        ScriptRow{"EveryFindingOfOneEventInKindOrder",
                  {event("0:00:01.00", "0:00:01.50", k42 + "x")},
                  {"event 1: too-short: lasts 0.50 s, under the minimum of 0.83 s",
                   "event 1: reading-speed: 43 characters in 0.50 s, 86 a second, over 20",
                   "event 1: line-length: line 1 has 43 characters, over 42"}}),
    CaseName{});

TEST(Checks, WorstKindPutsTheErrorFirst) {
  // Kinds are single bits joined in one mask, and worstOf picks the most serious one that is set.
  EXPECT_EQ(worstOf(bitOf(CheckKind::Gap) | bitOf(CheckKind::EndsBeforeStart)),
            CheckKind::EndsBeforeStart);
  EXPECT_EQ(worstOf(bitOf(CheckKind::Gap) | bitOf(CheckKind::LineLength)), CheckKind::LineLength);
  EXPECT_EQ(worstOf(0), std::nullopt);
  EXPECT_EQ(severityOf(CheckKind::EndsBeforeStart), Severity::Error);
  EXPECT_EQ(severityOf(CheckKind::Overlap), Severity::Warning);
}

// Limits are in centiseconds. Two frames last 2 / 25 s = 8 at 25 frames a second and 2 / 23.976 s
// = 8.34 at 23.976, so the gap of 8 between 3.00 and 3.08 passes at the first rate and is reported
// at the second.
TEST(Checks, GapOfTwoFramesFollowsTheVideosRate) {
  const CheckProfile& broadcast = builtInProfiles()[1];
  EXPECT_DOUBLE_EQ(gapLimit(broadcast, 25), 8);
  EXPECT_NEAR(gapLimit(broadcast, 23.976), 8.34, 0.01);
  const Lines events{event("0:00:01.00", "0:00:03.00"), event("0:00:03.08", "0:00:05.00")};
  EXPECT_TRUE(checkScript(headerTemplate(), events, broadcast, 25).empty());
  EXPECT_EQ(checkScript(headerTemplate(), events, broadcast, 23.976).size(), 1u);
}

// Random edits, insertions and removals: after each, the incremental checker
// holds what a full check of the same lines finds.
TEST(ScriptChecker, FollowsRandomEditsAsAFullCheckWould) {
  // The fixed seed repeats the same run of edits each time, so a failing round can be reproduced.
  std::mt19937 random(19);
  Lines events;
  auto randomLine = [&]() {
    int start = std::uniform_int_distribution<int>(0, 3000)(random);
    // Some start as another ends, so that gaps are short.
    if (!events.empty() && std::uniform_int_distribution<int>(0, 3)(random) == 0) {
      const std::string& other =
          events[std::uniform_int_distribution<std::size_t>(0, events.size() - 1)(random)];
      // A comment line is too short to have an end column, and an end that cannot be read falls
      // back to the random start.
      if (other.size() >= static_cast<std::size_t>(columns::kTextColumn))
        start = centisecondsOf(readField(other, columns::kEndTime)).value_or(start);
    }
    const int length = std::uniform_int_distribution<int>(-100, 900)(random);
    // A negative length gives events that end before they start; the clamp keeps the end a time
    // that can be written, such as 0 for start 40 and length -100.
    const int end = std::clamp(start + length, 0, kLastCentisecond);
    const int chars = std::uniform_int_distribution<int>(0, 90)(random);
    std::string line = event(timeCodeOf(start), timeCodeOf(end), std::string(chars, 'a'));
    // About one line in 21 becomes a scroll event whose box leaves the play area, and one in 31 a
    // comment without times, which still counts as an event but has no place in the time order.
    if (std::uniform_int_distribution<int>(0, 20)(random) == 0) line = scrollEvent("000", "999");
    if (std::uniform_int_distribution<int>(0, 30)(random) == 0) line = "; a comment";
    return line;
  };
  // Half the edits keep the start: a new end, or new text.
  auto edited = [&](const std::string& line) {
    const int what = std::uniform_int_distribution<int>(0, 3)(random);
    // 0 and 1 draw a whole new line, 2 a new end, 3 a new text. A comment has no columns to
    // overwrite, so it is replaced whole as well.
    if (what < 2 || line.size() < static_cast<std::size_t>(columns::kTextColumn))
      return randomLine();
    if (what == 2) {
      const int end = std::uniform_int_distribution<int>(0, 3900)(random);
      return replaceField(line, columns::kEndTime, timeCodeOf(end));
    }
    return replaceText(line, std::string(std::uniform_int_distribution<int>(0, 90)(random), 'b'));
  };
  // Every line timed and the lines sorted by start, as most scripts are.
  auto putInTimeOrder = [&]() {
    auto startOfLine = [](const std::string& line) {
      return line.size() < static_cast<std::size_t>(columns::kTextColumn)
                 ? std::nullopt
                 : centisecondsOf(readField(line, columns::kStartTime));
    };
    for (std::string& line : events) {
      // Draws again until both times can be read, because the sort below dereferences each start
      // without testing it.
      while (!startOfLine(line) || !centisecondsOf(readField(line, columns::kEndTime)))
        line = randomLine();
    }
    std::stable_sort(events.begin(), events.end(), [&](const std::string& a, const std::string& b) {
      return *startOfLine(a) < *startOfLine(b);
    });
  };
  for (int i = 0; i < 70; ++i) events.push_back(randomLine());
  const CheckContext context{builtInProfiles()[1], 23.976, exportContextOf(headerTemplate())};
  ScriptChecker checker;
  checker.reset(headerTemplate(), events, context);
  for (int round = 0; round < 3000; ++round) {
    const int action = std::uniform_int_distribution<int>(0, 9)(random);
    const int count = static_cast<int>(events.size());
    // Up to four lines at a time, the way a batch command or several
    // keystrokes before the next check bring them.
    const int many = std::uniform_int_distribution<int>(1, 4)(random);
    // Action 2 sorts in every third round. In its other rounds, and when the list is too long to
    // grow or too short to lose lines, the round falls through to the edits at the end.
    if (action == 2 && round % 3 == 0) {
      putInTimeOrder();
      checker.changed(events, 0, count - 1);
    } else if (action == 0 && count < 100) {
      const int at = std::uniform_int_distribution<int>(0, count)(random);
      // Inserting each line at the same index puts the last one drawn first; together they fill
      // rows at to at + many - 1, the block named to the checker. at may equal count, which
      // appends.
      for (int i = 0; i < many; ++i) events.insert(events.begin() + at, randomLine());
      checker.inserted(events, at, many);
    } else if (action == 1 && count > many) {
      // count > many leaves at least one line, so later draws from 0 to count - 1 have a valid
      // range.
      const int at = std::uniform_int_distribution<int>(0, count - many)(random);
      events.erase(events.begin() + at, events.begin() + at + many);
      checker.removed(events, at, many);
    } else {
      // Every line changes before the checker hears of any of them; it is
      // then told of each, or of the span that holds them all.
      std::vector<int> rows;
      for (int i = 0; i < many; ++i) {
        const int at = std::uniform_int_distribution<int>(0, count - 1)(random);
        events[at] = edited(events[at]);
        rows.push_back(at);
      }
      std::sort(rows.begin(), rows.end());
      if (action % 2 == 0) {
        checker.changed(events, rows.front(), rows.back());
      } else {
        // While the first rows are reported, later ones already differ from what the checker was
        // last told, and the end state must still be right.
        for (const int row : rows) checker.changed(events, row, row);
      }
    }
    ScriptChecker full;
    full.reset(headerTemplate(), events, context);
    ASSERT_EQ(checker.eventCount(), full.eventCount());
    for (int i = 0; i < full.eventCount(); ++i)
      ASSERT_EQ(checker.kindsOf(i), full.kindsOf(i)) << "event " << i << " after round " << round;
    // The sentences name the events an overlap or a gap is with.
    if (round % 50 == 0) {
      ASSERT_EQ(linesOf(checker.allFindings(events)), linesOf(full.allFindings(events)))
          << "after round " << round;
    }
    ASSERT_EQ(checker.findingCount(), full.findingCount());
    ASSERT_EQ(checker.errorCount(), full.errorCount());
  }
}

// The kinds of every event as the rules say them, event by event: its own
// kinds from its line alone, overlap and gap from the events in time order
// (start, then place in the script).
std::vector<CheckKinds> kindsByTheRules(const Lines& events, const CheckContext& context) {
  struct Timed {
    int event, start, end;
  };
  std::vector<CheckKinds> kinds;
  std::vector<Timed> timed;
  for (std::size_t i = 0; i < events.size(); ++i) {
    kinds.push_back(ownKindsOf(events[i], context));
    const std::optional<int> start = eventStart(events[i]);
    const std::optional<int> end = eventEnd(events[i]);
    // Lines without two readable times have only their own kinds and neither overlap nor make a
    // gap.
    if (start && end) timed.push_back({static_cast<int>(i), *start, *end});
  }
  std::stable_sort(timed.begin(), timed.end(),
                   [](const Timed& a, const Timed& b) { return a.start < b.start; });
  const double gap = gapLimit(context.profile, context.framesPerSecond);
  // -1 lies before the earliest possible start, so the first event in time order cannot overlap.
  int latest = -1;
  for (std::size_t place = 0; place < timed.size(); ++place) {
    const Timed& at = timed[place];
    // latest is the furthest end of all events before this one, not just the neighbour's. With
    // 1.00-6.00, 2.00-3.00 and 4.00-5.00 it stays 600, so the third event overlaps too. A start
    // equal to latest is no overlap.
    if (latest > at.start) kinds[at.event] |= bitOf(CheckKind::Overlap);
    latest = std::max(latest, at.end);
    if (place + 1 == timed.size()) continue;
    const Timed& next = timed[place + 1];
    // Looks only at the next event in time order, and only if both last longer than zero. The bit
    // goes to the earlier event. Touching events, at distance 0, count as a gap under the limit; a
    // negative distance is left to the overlap rule.
    if (at.end > at.start && next.end > next.start && next.start - at.end >= 0 &&
        next.start - at.end < gap)
      kinds[at.event] |= bitOf(CheckKind::Gap);
  }
  return kinds;
}

// A script large enough to be read in stretches side by side, with every
// kind of line and a tenth of the events out of time order: each event has
// the kinds the rules give it, after a whole check and after a batch change
// of every line (a shift, then a sync that moves events past each other).
TEST(ScriptChecker, ALargeMixedScriptHasTheKindsTheRulesGiveEachEvent) {
  std::mt19937 random(29);
  const auto roll = [&](int below) {
    return std::uniform_int_distribution<int>(0, below - 1)(random);
  };
  Lines events;
  for (int i = 0; i < 36000; ++i) {
    // Starts step by 40 with up to 29 added, so they rise strictly until the next line moves one
    // in ten elsewhere. Lengths run from -100 to 899, so one end can reach over some twenty events
    // after it.
    int start = i * 40 + roll(30);
    if (roll(10) == 0) start = roll(kLastCentisecond / 2);
    // Ends stay in the lower half of the time range, which leaves room for the shift and the sync
    // below to move events without passing the last time.
    const int end = std::clamp(start + roll(1000) - 100, 0, kLastCentisecond / 2);
    std::string line = event(timeCodeOf(start), timeCodeOf(end),
                             std::string(static_cast<std::size_t>(roll(120)), 'a'));
    switch (roll(40)) {
      case 0:
        line = scrollEvent(roll(2) ? "000" : "100", "999");
        break;
      case 1:
        line = badColour(line);
        break;
      case 2:
        line = "; a comment";
        break;
      case 3:
        line = replaceField(line, columns::kEndTime, "0:0x:00.00");
        break;
      case 4:
        line = replaceText(line, "{\\i1}long{\\i0} words\\Nand\\hmore " + std::string(50, 'b'));
        break;
      default:
        break;
    }
    events.push_back(std::move(line));
  }
  const CheckContext context{
      builtInProfiles()[1], 23.976, exportContextOf(headerTemplate()), {100, 5000, 77777, 400000}};
  ScriptChecker checker;
  // The expected kinds are built anew from the current lines at each call. A failed ASSERT inside
  // the lambda returns from the lambda alone, not from the test.
  const auto expectTheRules = [&](const char* when) {
    const std::vector<CheckKinds> expected = kindsByTheRules(events, context);
    int findings = 0;
    for (int i = 0; i < checker.eventCount(); ++i) {
      ASSERT_EQ(checker.kindsOf(i), expected[i]) << "event " << i << " " << when;
      // One finding per kind and event: the set bits of all masks add up to the checker's total.
      findings += std::popcount(static_cast<unsigned>(expected[i]));
    }
    EXPECT_EQ(checker.findingCount(), findings) << when;
  };
  checker.reset(headerTemplate(), events, context);
  // The helper indexes the expected kinds by the checker's count, so the counts must agree before
  // it runs.
  ASSERT_EQ(checker.eventCount(), static_cast<int>(events.size()));
  expectTheRules("after the whole check");

  std::vector<int> all(events.size());
  std::iota(all.begin(), all.end(), 0);
  // The second map works on lines the first has already shifted, with the same checker still
  // carrying its state from the reset.
  for (const TimeMap map : {shiftBy(1234), *syncThrough(0, 500, 100000, 90000)}) {
    const Retimed retimed = retime(events, all, map);
    ASSERT_TRUE(retimed.outOfRange.empty());
    for (const auto& [index, line] : retimed.lines) events[index] = line;
    checker.changed(events, 0, static_cast<int>(events.size()) - 1);
    expectTheRules("after a batch change");
  }
  // The sentences name the events an overlap or a gap is with.
  ScriptChecker fresh;
  fresh.reset(headerTemplate(), events, context);
  EXPECT_EQ(linesOf(checker.allFindings(events)), linesOf(fresh.allFindings(events)));
}

TEST(ScriptChecker, ReportsTheEventsWhoseFindingsChangedAndChecksOnlyThose) {
  Lines events;
  // Events last 2.00 s and start 3.00 s apart, which leaves gaps of 1.00 s and no findings to
  // begin with.
  for (int i = 0; i < 1000; ++i)
    events.push_back(event(timeCodeOf(i * 300), timeCodeOf(i * 300 + 200), "Hello"));
  ScriptChecker checker;
  checker.reset(headerTemplate(), events, CheckContext{});
  EXPECT_EQ(checker.findingCount(), 0);

  // Typing in one event checks that one again.
  events[500] = replaceText(events[500], "Hello there");
  // changed returns the events whose findings differ afterwards, not the events edited: 11
  // characters in 2.00 s break no rule, so the list is empty.
  EXPECT_TRUE(checker.changed(events, 500, 500).empty());
  EXPECT_EQ(checker.lastChecked(), 1);

  // Stretching its end over the next event's start.
  events[500] = replaceField(events[500], columns::kEndTime, timeCodeOf(501 * 300 + 10));
  // Event 500 now ends at 150310 while event 501 starts at 150300. The overlap belongs to the
  // later one, so only 501 is returned; lastChecked may cover a few neighbours but not the script.
  EXPECT_EQ(checker.changed(events, 500, 500), (std::vector<int>{501}));
  EXPECT_LE(checker.lastChecked(), 5);
  EXPECT_EQ(checker.findingCount(), 1);

  events.erase(events.begin() + 500);
  // The old event 501 has moved up to index 500 and lost its overlap, so the result uses indices
  // after the removal.
  EXPECT_EQ(checker.removed(events, 500, 1), (std::vector<int>{500}));
  EXPECT_EQ(checker.findingCount(), 0);
}

}  // namespace
}  // namespace corvilen
