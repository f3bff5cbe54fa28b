/*
 * Checks how text becomes an int and what the error types say. Each row holds either the expected
 * number or no value, and the parameterized test chooses its check from that: compare the result,
 * or require InvalidIntegerError. The messages are tested separately, on exceptions built
 * directly.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "CaseName.h"
#include "Errors.h"

namespace corvilen {
namespace {

using testing_support::CaseName;

struct IntegerRow {
  const char* name;
  std::string text;
  std::optional<int> expected;  // nullopt: InvalidIntegerError
};
CORVILEN_PRINT_ROW_NAME(IntegerRow)

class ToIntegerTable : public ::testing::TestWithParam<IntegerRow> {};

TEST_P(ToIntegerTable, ConvertsOrThrows) {
  const IntegerRow& row = GetParam();
  // Asks whether a value is present, not whether it is nonzero, so the Zero row still compares
  // against 0.
  if (row.expected) {
    EXPECT_EQ(toInteger(row.text), *row.expected);
  } else {
    EXPECT_THROW(toInteger(row.text), InvalidIntegerError);
  }
}

// Smallest is written as -2147483647 - 1 because 2147483648 does not fit in a 32-bit int, and
// negating it would give a wider type.
INSTANTIATE_TEST_SUITE_P(
    Errors, ToIntegerTable,
    ::testing::Values(
        IntegerRow{"Plain", "42", 42}, IntegerRow{"LeadingZeros", "007", 7},
        IntegerRow{"ManyLeadingZeros", "0000000000000000000012", 12}, IntegerRow{"Zero", "0", 0},
        IntegerRow{"Plus", "+5", 5}, IntegerRow{"Minus", "-5", -5},
        IntegerRow{"Largest", "2147483647", 2147483647},
        IntegerRow{"Smallest", "-2147483648", -2147483647 - 1},
        IntegerRow{"Empty", "", std::nullopt}, IntegerRow{"SignOnly", "-", std::nullopt},
        IntegerRow{"LeadingSpace", " 5", std::nullopt},
        IntegerRow{"TrailingSpace", "5 ", std::nullopt}, IntegerRow{"Comma", "1,5", std::nullopt},
        IntegerRow{"FullStop", "1.5", std::nullopt}, IntegerRow{"Letters", "abc", std::nullopt},
        IntegerRow{"TwoSigns", "+-5", std::nullopt},
        IntegerRow{"AboveRange", "2147483648", std::nullopt},
        IntegerRow{"BelowRange", "-2147483649", std::nullopt},
        IntegerRow{"FarAboveRange", "99999999999999999999999", std::nullopt}),
    CaseName{});

TEST(Errors, MessagesNameTheCulprit) {
  EXPECT_STREQ(InvalidIntegerError("abc").what(), "'abc' is not a valid integer value");
  EXPECT_STREQ(ListIndexError(-1).what(), "List index out of bounds (-1)");
  EXPECT_STREQ(ListIndexError(5).what(), "List index out of bounds (5)");
}

}  // namespace
}  // namespace corvilen
