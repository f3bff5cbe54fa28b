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

// Times from the picture: frame n of a video at num/den frames per second
// starts at n * den / num seconds (in the video's own time base, exactly),
// given to the window in whole microseconds rounded down.
struct FrameRow {
  const char* name;
  long long rateNumerator;
  long long rateDenominator;
  long long frame;
  const char* start;  // typed form of the start taken from the frame
  const char* end;    // and of the end
};
CORVILEN_PRINT_ROW_NAME(FrameRow)

long long frameStartUs(long long frame, long long numerator, long long denominator) {
  return frame * denominator * 1000000 / numerator;  // rounded down
}

std::string typedText(const TypedTime& typed) {
  if (typed.status != TypedTimeStatus::Valid) return "refused";
  const TimeDigits& d = typed.digits;
  std::string text = std::to_string(d[0]) + ":" + std::to_string(d[1]) + std::to_string(d[2]) +
                     ":" + std::to_string(d[3]) + std::to_string(d[4]) + "." +
                     std::to_string(d[5]) + std::to_string(d[6]);
  return text;
}

class FrameTimeTable : public ::testing::TestWithParam<FrameRow> {};

TEST_P(FrameTimeTable, StartAndEndCoverTheFrame) {
  const FrameRow& row = GetParam();
  const long long start = frameStartUs(row.frame, row.rateNumerator, row.rateDenominator);
  const long long next = frameStartUs(row.frame + 1, row.rateNumerator, row.rateDenominator);
  EXPECT_EQ(typedText(typedTimeOfCentiseconds(startCentisecondsForFrame(start))), row.start);
  EXPECT_EQ(typedText(typedTimeOfCentiseconds(endCentisecondsForFrame(next))), row.end);
}

INSTANTIATE_TEST_SUITE_P(
    FrameTimes, FrameTimeTable,
    ::testing::Values(FrameRow{"At25FpsFrameAt9s", 25, 1, 225, "0:00:09.00", "0:00:09.04"},
                      FrameRow{"At25FpsFirstFrame", 25, 1, 0, "0:00:00.00", "0:00:00.04"},
                      FrameRow{"At25FpsOneHourIn", 25, 1, 90000, "1:00:00.00", "1:00:00.04"},
                      FrameRow{"At23976Frame240", 24000, 1001, 240, "0:00:10.01", "0:00:10.05"},
                      FrameRow{"At23976Frame1", 24000, 1001, 1, "0:00:00.04", "0:00:00.08"},
                      FrameRow{"At23976Frame24", 24000, 1001, 24, "0:00:01.00", "0:00:01.04"},
                      // 10.0517 s: the end is the centisecond before the next frame, never after.
                      FrameRow{"At23976Frame241", 24000, 1001, 241, "0:00:10.05", "0:00:10.09"},
                      FrameRow{"At2997Frame1", 30000, 1001, 1, "0:00:00.03", "0:00:00.06"},
                      FrameRow{"At25FpsLastFrameInRange", 25, 1, 899999, "9:59:59.96", "refused"},
                      FrameRow{"At25FpsPastTheLimit", 25, 1, 900000, "refused", "refused"}),
    CaseName());

}  // namespace
}  // namespace corvilen
