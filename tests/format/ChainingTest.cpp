/*
 * Checks chaining, which sets both times of an event to the end of the event before it. A full
 * event line is compared with one built by the same helper with the expected times, so a change in
 * another column fails too. The shorter list entry is tested separately and takes the new time
 * directly instead of a previous line.
 */
#include <gtest/gtest.h>

#include <string>

#include "CaseName.h"
#include "Chaining.h"
#include "EventLine.h"

namespace corvilen {
namespace {

using testing_support::CaseName;

// Times are given in the ten-character form 0:00:00.00 so that the columns after them keep their
// place.
std::string lineWithTimes(std::string_view start, std::string_view end, std::string_view text) {
  std::string line = templateLine(TemplateEnd::TenSeconds);
  line = replaceField(line, columns::kStartTime, start);
  line = replaceField(line, columns::kEndTime, end);
  return replaceText(line, text);
}

struct ChainRow {
  const char* name;
  std::string previousEnd;
  std::string start;
  std::string end;
};
CORVILEN_PRINT_ROW_NAME(ChainRow)

class ChainedLine : public ::testing::TestWithParam<ChainRow> {};

TEST_P(ChainedLine, TakesThePreviousEndForBothTimesAndKeepsEverythingElse) {
  const ChainRow& row = GetParam();
  const std::string previous = lineWithTimes("0:00:01.00", row.previousEnd, "before");
  // The text holds a comma, an override block and a line break code, which must pass through
  // unsplit and unchanged.
  const std::string line = lineWithTimes(row.start, row.end, "a, {\\i1}text\\Nsecond");
  const std::string chained = chainedLine(line, previous);
  EXPECT_EQ(chained, lineWithTimes(row.previousEnd, row.previousEnd, "a, {\\i1}text\\Nsecond"));
  EXPECT_EQ(chained.size(), line.size());
  // Chaining twice against the same previous line must give the same result as once.
  EXPECT_EQ(chainedLine(chained, previous), chained);
}

INSTANTIATE_TEST_SUITE_P(
    Chaining, ChainedLine,
    ::testing::Values(ChainRow{"EarlierEnd", "0:00:12.34", "0:00:20.00", "0:00:25.00"},
                      ChainRow{"LaterEnd", "1:02:03.45", "0:00:20.00", "0:00:25.00"},
                      ChainRow{"SameTimes", "0:00:10.00", "0:00:10.00", "0:00:10.00"}),
    CaseName{});

TEST(ChainedLine, KeepsALineWithoutText) {
  const std::string previous = lineWithTimes("0:00:00.00", "0:00:12.34", "");
  const std::string line = lineWithTimes("0:00:20.00", "0:00:25.00", "");
  EXPECT_EQ(chainedLine(line, previous), lineWithTimes("0:00:12.34", "0:00:12.34", ""));
}

struct EntryRow {
  const char* name;
  std::string entry;
  std::string expected;
};
CORVILEN_PRINT_ROW_NAME(EntryRow)

class ChainedEntry : public ::testing::TestWithParam<EntryRow> {};

TEST_P(ChainedEntry, ReplacesOnlyTheTimes) {
  EXPECT_EQ(chainedEntry(GetParam().entry, "0:00:12.34"), GetParam().expected);
}

// Numbers of one, two and four digits shift where the times begin in an entry, and the empty text
// leaves a trailing space after the arrow that must survive.
INSTANTIATE_TEST_SUITE_P(
    Chaining, ChainedEntry,
    ::testing::Values(EntryRow{"OneDigitNumber", "[T]#2   0:00:20.00-0:00:25.00 > hello // world",
                               "[T]#2   0:00:12.34-0:00:12.34 > hello // world"},
                      EntryRow{"LongNumber", "[S]#1234   0:00:20.00-0:00:25.00 > x",
                               "[S]#1234   0:00:12.34-0:00:12.34 > x"},
                      EntryRow{"EmptyText", "[B]#10   0:00:20.00-0:00:25.00 > ",
                               "[B]#10   0:00:12.34-0:00:12.34 > "}),
    CaseName{});

}  // namespace
}  // namespace corvilen
