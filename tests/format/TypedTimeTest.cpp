#include <gtest/gtest.h>

#include "CaseName.h"
#include "TypedTime.h"

namespace corvilen {
namespace {

using testing_support::CaseName;

struct TypedRow {
  const char* name;
  const char* text;
  TypedTimeStatus status;
  TimeDigits digits;  // checked when Valid
};

void PrintTo(const TypedRow& row, std::ostream* out) { *out << row.name; }

class TypedTimeTable : public ::testing::TestWithParam<TypedRow> {};

TEST_P(TypedTimeTable, ReadsTheTime) {
  const TypedTime typed = parseTypedTime(GetParam().text);
  EXPECT_EQ(typed.status, GetParam().status);
  if (GetParam().status == TypedTimeStatus::Valid) {
    EXPECT_EQ(typed.digits, GetParam().digits);
  }
}

constexpr auto V = TypedTimeStatus::Valid;
constexpr auto N = TypedTimeStatus::NotATime;
constexpr auto P = TypedTimeStatus::PastLimit;

INSTANTIATE_TEST_SUITE_P(
    TypedTime, TypedTimeTable,
    ::testing::Values(
        TypedRow{"Plain", "0:01:23.45", V, {0, 0, 1, 2, 3, 4, 5}},
        TypedRow{"Last", "9:59:59.99", V, {9, 5, 9, 5, 9, 9, 9}},
        TypedRow{"SpacesAround", "  1:00:00.00 ", V, {1, 0, 0, 0, 0, 0, 0}},
        TypedRow{"LeadingZeroHour", "01:02:03.04", V, {1, 0, 2, 0, 3, 0, 4}},
        TypedRow{"TenHours", "10:00:00.00", P, {}}, TypedRow{"ManyHours", "123:00:00.00", P, {}},
        TypedRow{"SixtyMinutes", "0:60:00.00", N, {}},
        TypedRow{"SixtySeconds", "0:00:60.00", N, {}}, TypedRow{"NoHundredths", "0:00:01.5", N, {}},
        TypedRow{"NoHours", ":00:01.50", N, {}}, TypedRow{"Letters", "a:bc:de.fg", N, {}},
        TypedRow{"CommaForPoint", "0:00:01,50", N, {}}, TypedRow{"Empty", "", N, {}},
        TypedRow{"SignedHour", "-1:00:00.00", N, {}}),
    CaseName());

}  // namespace
}  // namespace corvilen
