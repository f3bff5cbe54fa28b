// The look over the kept times counts what a pass over every event counts,
// whichever way its times are sorted (digit by digit for many, by comparison
// for few or for times past the digits' reach), in one piece or in steps
// with a change on the way.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "CaseName.h"
#include "ScreenTimes.h"

namespace corvilen::preview {
using corvilen::testing_support::CaseName;
namespace {

struct Case {
  std::string name;
  int events;
  std::int32_t latestStart;  // some times reach past 26 bits when large
  bool inSteps;
};
CORVILEN_PRINT_ROW_NAME(Case)

class ScreenTimesTest : public ::testing::TestWithParam<Case> {};

KeptTimes randomTimes(std::mt19937& random, std::int32_t latestStart) {
  const int roll = std::uniform_int_distribution<int>(0, 99)(random);
  if (roll == 0) return {};  // unreadable
  const std::int32_t start = std::uniform_int_distribution<std::int32_t>(0, latestStart)(random);
  // Some end before they start.
  const std::int32_t length = std::uniform_int_distribution<std::int32_t>(-2000, 60'000)(random);
  return {start, std::max(0, start + length)};
}

TEST_P(ScreenTimesTest, CountsWhatAPassCounts) {
  const Case& row = GetParam();
  std::mt19937 random(row.events);
  ScreenTimes kept;
  kept.reset(row.events);
  for (int index = 0; index < row.events; ++index)
    kept.fill(index, randomTimes(random, row.latestStart));
  if (row.inSteps) {
    kept.beginIndex();
    int steps = 0;
    while (!kept.indexStep()) {
      // A change between two steps begins the sorting again.
      if (++steps == 2) {
        kept.fill(7, {5, 6'000'000});
        kept.beginIndex();
      }
    }
  } else {
    kept.indexAll();
  }
  // Then changes kept up to date one by one.
  for (int change = 0; change < 50; ++change)
    kept.set(std::uniform_int_distribution<int>(0, row.events - 1)(random),
             randomTimes(random, row.latestStart));
  kept.insert(3, 2);
  kept.set(3, {0, 100});
  kept.erase(10, 5);

  long long latestEnd = -1;
  for (int index = 0; index < kept.size(); ++index)
    if (kept[index].start >= 0) latestEnd = std::max<long long>(latestEnd, kept[index].end);
  EXPECT_EQ(kept.latestEnd(), latestEnd);
  for (int look = 0; look < 40; ++look) {
    const long long moment = std::uniform_int_distribution<long long>(0, row.latestStart)(random);
    std::vector<int> onScreen;
    for (int index = 0; index < kept.size(); ++index)
      if (ScreenTimes::onScreen(kept[index], moment)) onScreen.push_back(index);
    ASSERT_EQ(kept.countAt(moment), static_cast<int>(onScreen.size())) << "at " << moment;
    std::vector<int> found;
    kept.collect(0, moment, onScreen.size(), found);
    ASSERT_EQ(found, onScreen) << "at " << moment;
  }
}

INSTANTIATE_TEST_SUITE_P(Sorts, ScreenTimesTest,
                         ::testing::Values(Case{"FewByComparison", 5'000, 36'000'000, false},
                                           Case{"ManyByDigits", 200'000, 36'000'000, false},
                                           Case{"ManyByDigitsInSteps", 200'000, 36'000'000, true},
                                           Case{"PastTheDigitsByComparison", 200'000, 2'000'000'000,
                                                true}),
                         CaseName());

}  // namespace
}  // namespace corvilen::preview
