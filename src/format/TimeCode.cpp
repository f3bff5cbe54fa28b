#include "TimeCode.h"

namespace corvilen {

namespace {

enum Digit { kHours, kMinuteTens, kMinuteOnes, kSecondTens, kSecondOnes };

}  // namespace

bool isTimeCode(std::string_view text) {
  static constexpr std::string_view kShape = "0:00:00.00";
  if (text.size() != kShape.size()) return false;
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (kShape[i] == '0' ? !digit : text[i] != kShape[i]) return false;
  }
  return text[2] <= '5' && text[5] <= '5';
}

CarryResult carryPass(TimeDigits digits) {
  CarryResult result{digits};
  TimeDigits& d = result.digits;
  // Each test may be fed by the one before it, so one pass settles a ripple
  // from the second ones up to the hours.
  if (d[kSecondOnes] == 10) {
    d[kSecondOnes] = 0;
    ++d[kSecondTens];
  }
  if (d[kSecondTens] == 6) {
    d[kSecondTens] = 0;
    ++d[kMinuteOnes];
  }
  if (d[kMinuteOnes] == 10) {
    d[kMinuteOnes] = 0;
    ++d[kMinuteTens];
  }
  if (d[kMinuteTens] == 6) {
    d[kMinuteTens] = 0;
    if (d[kHours] >= kTimeDigitMax[kHours]) {
      result.refused = true;
    } else {
      ++d[kHours];
    }
  }
  return result;
}

}  // namespace corvilen
