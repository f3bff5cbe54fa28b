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

std::optional<int> centisecondsOf(std::string_view code) {
  if (!isTimeCode(code)) return std::nullopt;
  auto digit = [&](std::size_t i) { return code[i] - '0'; };
  const int minutes = digit(2) * 10 + digit(3);
  const int seconds = digit(5) * 10 + digit(6);
  return ((digit(0) * 60 + minutes) * 60 + seconds) * 100 + digit(8) * 10 + digit(9);
}

std::string timeCodeOf(int centiseconds) {
  std::string code = "0:00:00.00";
  auto put = [&](std::size_t i, int value) { code[i] = static_cast<char>('0' + value); };
  put(9, centiseconds % 10);
  put(8, centiseconds / 10 % 10);
  const int seconds = centiseconds / 100;
  put(6, seconds % 10);
  put(5, seconds / 10 % 6);
  const int minutes = seconds / 60;
  put(3, minutes % 10);
  put(2, minutes / 10 % 6);
  put(0, minutes / 60 % 10);
  return code;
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
