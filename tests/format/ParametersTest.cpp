/*
 * Runs typed speeds, Y positions, box edges and key characters through the functions of
 * Parameters.h and compares the outcome with fixed values. Each test stands alone, without shared
 * state or order.
 */
#include <gtest/gtest.h>

#include <string>

#include "Parameters.h"

namespace corvilen {
namespace {

TEST(Parameters, SpeedIsClampedAndPaddedToTwoDigits) {
  const struct {
    int typed;
    const char* shown;
  } rows[] = {{0, "01"},  {-3, "01"}, {1, "01"},   {9, "09"},
              {10, "10"}, {99, "99"}, {100, "99"}, {12345, "99"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.typed);
    EXPECT_EQ(padSpeed(clampSpeed(row.typed)), row.shown);
  }
}

TEST(Parameters, YIsPaddedToThreeDigits) {
  EXPECT_EQ(padY(0), "000");
  EXPECT_EQ(padY(5), "005");
  EXPECT_EQ(padY(50), "050");
  EXPECT_EQ(padY(999), "999");
}

// The rule is y2 - y1 >= 5: 45 and 50 pass, 46 and 50 break it, and so does a y1 greater than y2.
TEST(Parameters, BoxMustBeAtLeastFivePixelsHigh) {
  const struct {
    int y1;
    int y2;
    bool breaks;
  } rows[] = {{0, 5, false},     {0, 4, true},     {45, 50, false}, {46, 50, true},
              {994, 999, false}, {995, 999, true}, {100, 50, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.y1 << " / " << row.y2);
    EXPECT_EQ(breaksBoxRule(row.y1, row.y2), row.breaks);
    // highestY1 must give the exact limit: for a y2 of 50 that is 45, which passes, while 46
    // breaks the rule.
    EXPECT_FALSE(breaksBoxRule(highestY1(row.y2), row.y2));
    EXPECT_TRUE(breaksBoxRule(highestY1(row.y2) + 1, row.y2));
  }
}

TEST(Parameters, Y2IsBroughtIntoItsRange) {
  EXPECT_EQ(clampY2(0), 5);
  EXPECT_EQ(clampY2(4), 5);
  EXPECT_EQ(clampY2(5), 5);
  EXPECT_EQ(clampY2(500), 500);
  EXPECT_EQ(clampY2(999), 999);
  EXPECT_EQ(clampY2(1000), 999);
}

TEST(Parameters, KeyFilter) {
  for (const char accepted : std::string("0123456789,.\b")) {
    EXPECT_TRUE(acceptedParameterKey(accepted)) << int(accepted);
  }
  for (const char refused : std::string("aZ -+/:\t\r")) {
    EXPECT_FALSE(acceptedParameterKey(refused)) << int(refused);
  }
  // Checked apart from the loop, because a string built from a literal ends at its first NUL.
  EXPECT_FALSE(acceptedParameterKey('\0'));
  EXPECT_FALSE(acceptedParameterKey('\xB2'));  // superscript two is no digit
}

}  // namespace
}  // namespace corvilen
