/*
 * Moves the times of events through a map and checks the outcome, first by a table of small cases
 * and then over 40000 events at once. Helpers build event lines from centiseconds and read the
 * times back, so the rows can state plain numbers. Further tests cover the building of maps, the
 * message for refused events and the reading of typed times and rates. retime returns changed
 * lines by index and leaves putting them in place to its caller.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CaseName.h"
#include "EventLine.h"
#include "Retiming.h"
#include "TimeCode.h"

namespace corvilen {
namespace {

using testing_support::CaseName;

std::string event(int start, int end) {
  std::string line = templateLine(TemplateEnd::TenSeconds);
  line = replaceField(line, columns::kStartTime, timeCodeOf(start));
  return replaceField(line, columns::kEndTime, timeCodeOf(end));
}

// Both reads are dereferenced without a check, so each line must hold two readable time codes; a
// comment line may not be passed.
std::vector<std::pair<int, int>> timesOf(const Lines& events) {
  std::vector<std::pair<int, int>> times;
  for (const std::string& line : events)
    times.emplace_back(*centisecondsOf(readField(line, columns::kStartTime)),
                       *centisecondsOf(readField(line, columns::kEndTime)));
  return times;
}

// Takes the events by value, so the caller still has the lines before the change to compare with.
Lines applied(Lines events, const Retimed& retimed) {
  for (const auto& [index, line] : retimed.lines) events[index] = line;
  return events;
}

struct RetimeRow {
  const char* name;
  std::vector<std::pair<int, int>> times;  // centiseconds, before
  std::vector<int> chosen;
  TimeMap map;
  TimesToMove which;
  std::vector<std::pair<int, int>> expected;  // after; empty when refused
  // Indices of the events that would leave the range, in rising order; empty when the move is
  // accepted.
  std::vector<int> outOfRange;
};
CORVILEN_PRINT_ROW_NAME(RetimeRow)

class RetimeTable : public ::testing::TestWithParam<RetimeRow> {};

TEST_P(RetimeTable, MovesTheChosenTimesOrRefuses) {
  const RetimeRow& row = GetParam();
  Lines events;
  for (auto [start, end] : row.times) events.push_back(event(start, end));
  const Retimed retimed = retime(events, row.chosen, row.map, row.which);
  EXPECT_EQ(retimed.outOfRange, row.outOfRange);
  if (row.outOfRange.empty()) {
    EXPECT_EQ(timesOf(applied(events, retimed)), row.expected);
    // Only the fields of the times change; the line keeps its length.
    for (const auto& [index, line] : retimed.lines) {
      EXPECT_EQ(line.size(), events[index].size());
      EXPECT_EQ(readText(line), readText(events[index]));
    }
  } else {
    // A refusal is whole: no line comes back, not even for an event that would have fitted.
    EXPECT_TRUE(retimed.lines.empty());
  }
}

// Centiseconds, so 1.5 seconds each way. Defined above the table because its rows copy them while
// static objects are being initialised, in the order of this file.
const TimeMap kForward = shiftBy(150);
const TimeMap kBack = shiftBy(-150);

// In the refused shift back, 149 - 150 is -1 and 100 - 150 is -50, so events 1 and 2 are named
// while event 0 would fit. The sync maps 1000 to 1100 and 9000 to 9900, a factor of 8800 / 8000 =
// 1.1, so 1200 becomes 1100 + 200 * 1.1 = 1320. From 25 to 23.976 frames the factor is 25 /
// 23.976, so 2500 gives 2606.8, rounded to 2607. Two frames at 25 a second are 8 centiseconds, so
// 100 becomes 92.
INSTANTIATE_TEST_SUITE_P(
    Retiming, RetimeTable,
    ::testing::Values(
        RetimeRow{"ShiftAllForward",
                  {{100, 300}, {400, 600}},
                  {0, 1},
                  kForward,
                  TimesToMove::StartAndEnd,
                  {{250, 450}, {550, 750}},
                  {}},
        RetimeRow{"ShiftBackOnlyTheChosen",
                  {{200, 300}, {400, 600}},
                  {1},
                  kBack,
                  TimesToMove::StartAndEnd,
                  {{200, 300}, {250, 450}},
                  {}},
        RetimeRow{"StartOnly", {{200, 300}}, {0}, kBack, TimesToMove::StartOnly, {{50, 300}}, {}},
        RetimeRow{"EndOnly", {{200, 300}}, {0}, kForward, TimesToMove::EndOnly, {{200, 450}}, {}},
        RetimeRow{"BackToExactlyZero",
                  {{150, 300}},
                  {0},
                  kBack,
                  TimesToMove::StartAndEnd,
                  {{0, 150}},
                  {}},
        RetimeRow{"OneCentisecondBeforeZeroIsRefused",
                  {{500, 600}, {149, 300}, {100, 200}},
                  {0, 1, 2},
                  kBack,
                  TimesToMove::StartAndEnd,
                  {},
                  {1, 2}},
        RetimeRow{"ForwardToTheLastTimeCode",
                  {{100, kLastCentisecond - 150}},
                  {0},
                  kForward,
                  TimesToMove::StartAndEnd,
                  {{250, kLastCentisecond}},
                  {}},
        RetimeRow{"PastTheLastTimeCodeIsRefused",
                  {{100, kLastCentisecond - 149}},
                  {0},
                  kForward,
                  TimesToMove::StartAndEnd,
                  {},
                  {0}},
        RetimeRow{"RefusalOfAnEndOnlyMoveChecksOnlyTheEnd",
                  {{0, 100}},
                  {0},
                  kBack,
                  TimesToMove::EndOnly,
                  {},
                  {0}},
        RetimeRow{"SyncThroughTwoPoints",
                  {{1000, 1200}, {5000, 5300}, {9000, 9100}},
                  {0, 1, 2},
                  *syncThrough(1000, 1100, 9000, 9900),
                  TimesToMove::StartAndEnd,
                  {{1100, 1320}, {5500, 5830}, {9900, 10010}},
                  {}},
        RetimeRow{"PalSpeedUp",
                  {{2500, 5000}},
                  {0},
                  *changeFrameRate(25, 23.976),
                  TimesToMove::StartAndEnd,
                  {{2607, 5214}},
                  {}},
        RetimeRow{"FramesAtARate",
                  {{100, 200}},
                  {0},
                  shiftByFrames(-2, 25),
                  TimesToMove::StartAndEnd,
                  {{92, 192}},
                  {}}),
    CaseName{});

TEST(Retiming, FrameRateRoundTripDriftsAtMostOneCentisecond) {
  const TimeMap there = *changeFrameRate(23.976, 25);
  const TimeMap back = *changeFrameRate(25, 23.976);
  // Rounding costs up to half a centisecond on the way there, which the way back stretches by 25 /
  // 23.976 to about 0.52; rounding again can then make it 1, but not 2. Steps of 7 sample the
  // range and keep the loop short.
  for (int time = 0; time <= kLastCentisecond * 23.976 / 25; time += 7) {
    ASSERT_LE(std::abs(back(there(time)) - time), 1) << timeCodeOf(time);
  }
}

// Many events are retimed in stretches side by side: the lines come out in
// order, each as retiming it alone gives, and an event out of range in any
// stretch refuses the whole change, naming every such event in order.
TEST(Retiming, ManyEventsComeOutAsEachAloneGives) {
  Lines events;
  std::vector<int> chosen;
  for (int i = 0; i < 40000; ++i) {
    // Every seventh has no times to move; the others, some unmoved by the map.
    events.push_back(i % 7 == 3 ? "; a comment" : event(i * 10 + 100, i * 10 + 300));
    if (i % 5 != 4) chosen.push_back(i);
  }
  // The first event starts at 100, so this shift brings it to exactly 0, which is still in range.
  const TimeMap map = shiftBy(-100);
  const Retimed retimed = retime(events, chosen, map);
  ASSERT_TRUE(retimed.outOfRange.empty());
  std::vector<std::pair<int, std::string>> alone;
  for (const int event : chosen) {
    Retimed one = retime(events, {event}, map);
    for (auto& line : one.lines) alone.push_back(std::move(line));
  }
  EXPECT_EQ(retimed.lines, alone);

  // Moved out of range near the start, in the middle and at the end.
  for (const int late : {1, 20001, 39998})
    events[late] = event(kLastCentisecond - 50, kLastCentisecond);
  // The three late events would end 100 past the last time code. Their indices are among the
  // chosen ones, as none leaves a remainder of 4 when divided by five.
  const Retimed refused = retime(events, chosen, shiftBy(100));
  EXPECT_TRUE(refused.lines.empty());
  EXPECT_EQ(refused.outOfRange, (std::vector<int>{1, 20001, 39998}));
}

TEST(Retiming, RefusesWhatCannotMap) {
  // Two points with the same time before, 500, fix no factor, and a rate must be above zero.
  EXPECT_EQ(syncThrough(500, 600, 500, 900), std::nullopt);
  EXPECT_EQ(changeFrameRate(0, 25), std::nullopt);
  EXPECT_EQ(changeFrameRate(25, -1), std::nullopt);
}

TEST(Retiming, NamesTheFirstEventsItRefuses) {
  EXPECT_EQ(outOfRangeMessage({2}),
            "Event 3 would move before 0:00:00.00 or past 9:59:59.99; nothing was changed.");
  EXPECT_EQ(outOfRangeMessage({0, 1, 4}),
            "Events 1, 2 and 5 would move before 0:00:00.00 or past 9:59:59.99; nothing was "
            "changed.");
  // Indices count from 0 and the message from 1. Of seven events, five are named and the other 7 -
  // 5 = 2 are counted.
  EXPECT_EQ(outOfRangeMessage({0, 1, 2, 3, 4, 5, 6}),
            "Events 1, 2, 3, 4, 5 and 2 more would move before 0:00:00.00 or past 9:59:59.99; "
            "nothing was changed.");
}

struct ParseRow {
  const char* name;
  const char* text;
  std::optional<long long> centiseconds;
};
CORVILEN_PRINT_ROW_NAME(ParseRow)

class SignedTimeTable : public ::testing::TestWithParam<ParseRow> {};

TEST_P(SignedTimeTable, Reads) {
  EXPECT_EQ(parseSignedTime(GetParam().text), GetParam().centiseconds);
}

// The sign applies to the whole time: -0:01:00.05 is -(60 * 100 + 5) = -6005. Seconds stop at 59,
// so 60 is refused rather than carried into the minutes.
INSTANTIATE_TEST_SUITE_P(Retiming, SignedTimeTable,
                         ::testing::Values(ParseRow{"Plain", "0:00:01.50", 150},
                                           ParseRow{"Plus", "+1:00:00.00", 360000},
                                           ParseRow{"Minus", "-0:01:00.05", -6005},
                                           ParseRow{"SpacesAround", " -0:00:02.00 ", -200},
                                           ParseRow{"SignOnly", "-", std::nullopt},
                                           ParseRow{"TwoSigns", "--0:00:01.00", std::nullopt},
                                           ParseRow{"SixtySeconds", "0:00:60.00", std::nullopt},
                                           ParseRow{"Seconds", "1.5", std::nullopt}),
                         CaseName{});

TEST(Retiming, ReadsFrameRates) {
  EXPECT_EQ(parseFrameRate("23.976"), 23.976);
  EXPECT_EQ(parseFrameRate(" 25 "), 25.0);
  EXPECT_EQ(parseFrameRate("0"), std::nullopt);
  EXPECT_EQ(parseFrameRate("-25"), std::nullopt);
  EXPECT_EQ(parseFrameRate("25fps"), std::nullopt);
  EXPECT_EQ(parseFrameRate("1e9"), std::nullopt);
}

}  // namespace
}  // namespace corvilen
