#include <gtest/gtest.h>

#include <string>

#include "Listening.h"

using corvilen::audio::Listening;
using corvilen::audio::listeningRange;

namespace {

struct Case {
  std::string name;
  Listening part;
  long long start, end;
  long long playedFrom, playedTo;
};

void PrintTo(const Case& row, std::ostream* out) { *out << row.name; }

class ListeningRangeTest : public ::testing::TestWithParam<Case> {};

TEST_P(ListeningRangeTest, PlaysTheStretchAroundTheEvent) {
  const Case& row = GetParam();
  const auto range = listeningRange(row.part, row.start, row.end);
  EXPECT_EQ(range.startMs, row.playedFrom);
  EXPECT_EQ(range.endMs, row.playedTo);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ListeningRangeTest,
    ::testing::Values(
        Case{"BeforeStart", Listening::BeforeStart, 5000, 9000, 4500, 5000},
        Case{"BeforeStartAtTheFilesStart", Listening::BeforeStart, 200, 9000, 0, 200},
        Case{"StartOfEvent", Listening::StartOfEvent, 5000, 9000, 5000, 5500},
        Case{"StartOfShortEventPlaysItWhole", Listening::StartOfEvent, 5000, 5300, 5000, 5300},
        Case{"EndOfEvent", Listening::EndOfEvent, 5000, 9000, 8500, 9000},
        Case{"EndOfShortEventPlaysItWhole", Listening::EndOfEvent, 5000, 5300, 5000, 5300},
        Case{"AfterEnd", Listening::AfterEnd, 5000, 9000, 9000, 9500},
        Case{"InvertedStartOfEvent", Listening::StartOfEvent, 5000, 4200, 5000, 5500},
        Case{"InvertedEndOfEvent", Listening::EndOfEvent, 5000, 4200, 3700, 4200},
        Case{"EndNearTheFilesStart", Listening::EndOfEvent, 0, 0, 0, 0}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
