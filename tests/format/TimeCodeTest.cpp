#include <gtest/gtest.h>

#include <string>

#include "CaseName.h"
#include "TimeCode.h"

namespace corvilen {
namespace {

using testing_support::CaseName;

struct CarryRow {
  const char* name;
  TimeDigits stepped;  // the digits right after one spinner step
  TimeDigits expected;
  bool refused;
};
CORVILEN_PRINT_ROW_NAME(CarryRow)

class CarryPassTable : public ::testing::TestWithParam<CarryRow> {};

TEST_P(CarryPassTable, SettlesOneStep) {
  const CarryResult result = carryPass(GetParam().stepped);
  EXPECT_EQ(result.refused, GetParam().refused);
  if (!GetParam().refused) {
    EXPECT_EQ(result.digits, GetParam().expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    TimeCode, CarryPassTable,
    ::testing::Values(
        CarryRow{"NoCarry", {1, 2, 3, 4, 5, 6, 7}, {1, 2, 3, 4, 5, 6, 7}, false},
        CarryRow{"SecondOnes", {0, 0, 0, 0, 10, 0, 0}, {0, 0, 0, 1, 0, 0, 0}, false},
        CarryRow{"SecondTens", {0, 0, 0, 6, 0, 0, 0}, {0, 0, 1, 0, 0, 0, 0}, false},
        CarryRow{"MinuteOnes", {0, 0, 10, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0, 0}, false},
        CarryRow{"MinuteTens", {0, 6, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 0}, false},
        CarryRow{"RippleToMinuteTens", {0, 0, 9, 5, 10, 0, 0}, {0, 1, 0, 0, 0, 0, 0}, false},
        CarryRow{"RippleToHours", {0, 5, 9, 5, 10, 0, 0}, {1, 0, 0, 0, 0, 0, 0}, false},
        CarryRow{"RippleToHourNine", {8, 5, 9, 5, 10, 3, 4}, {9, 0, 0, 0, 0, 3, 4}, false},
        CarryRow{
            "TenthsAndHundredthsNeverCarry", {0, 0, 0, 0, 9, 9, 9}, {0, 0, 0, 0, 9, 9, 9}, false},
        CarryRow{"HoursAtNineRefuseTheCarry", {9, 5, 9, 5, 10, 5, 0}, {}, true},
        CarryRow{"MinuteTensAtNineHoursRefused", {9, 6, 0, 0, 0, 0, 0}, {}, true}),
    CaseName{});

TEST(CarryPass, AtNineHoursWithoutCarryIsAccepted) {
  const CarryResult result = carryPass({9, 5, 9, 5, 9, 9, 9});
  EXPECT_FALSE(result.refused);
  EXPECT_EQ(result.digits, (TimeDigits{9, 5, 9, 5, 9, 9, 9}));
}

struct TimeCodeRow {
  const char* name;
  std::string text;
  bool valid;
};
CORVILEN_PRINT_ROW_NAME(TimeCodeRow)

class IsTimeCodeTable : public ::testing::TestWithParam<TimeCodeRow> {};

TEST_P(IsTimeCodeTable, AcceptsOnlyTheWholeShape) {
  EXPECT_EQ(isTimeCode(GetParam().text), GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(TimeCode, IsTimeCodeTable,
                         ::testing::Values(TimeCodeRow{"Zero", "0:00:00.00", true},
                                           TimeCodeRow{"Largest", "9:59:59.99", true},
                                           TimeCodeRow{"CutShort", "0:00", false},
                                           TimeCodeRow{"Empty", "", false},
                                           TimeCodeRow{"LetterForDigit", "0:0x:00.00", false},
                                           TimeCodeRow{"SpaceForDigit", "0:00: 0.00", false},
                                           TimeCodeRow{"SecondTensSix", "0:00:60.00", false},
                                           TimeCodeRow{"MinuteTensSix", "0:60:00.00", false},
                                           TimeCodeRow{"CommaForPoint", "0:00:00,00", false},
                                           TimeCodeRow{"TwoHourDigits", "10:00:00.0", false}),
                         CaseName{});

}  // namespace
}  // namespace corvilen
