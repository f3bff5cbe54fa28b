#include "TimeCode.h"

namespace corvilen {

namespace {

enum Digit { kHours, kMinuteTens, kMinuteOnes, kSecondTens, kSecondOnes };

bool isDigit(char character) { return character >= '0' && character <= '9'; }

}  // namespace

std::optional<TimeCodeReading> readTimeCode(std::string_view text) {
  // The fixed tail ":MM:SS.cc" is nine characters; the hours come before it.
  constexpr std::size_t kTail = 9;
  if (text.size() < kTail + 1) return std::nullopt;
  const std::string_view hours = text.substr(0, text.size() - kTail);
  const std::string_view tail = text.substr(text.size() - kTail);
  if (tail[0] != ':' || tail[3] != ':' || tail[6] != '.') return std::nullopt;
  for (const std::size_t i : {1U, 2U, 4U, 5U, 7U, 8U})
    if (!isDigit(tail[i])) return std::nullopt;
  for (const char character : hours)
    if (!isDigit(character)) return std::nullopt;
  if (tail[1] > '5' || tail[4] > '5') return std::nullopt;
  const auto pair = [&](std::size_t at) { return (tail[at] - '0') * 10 + (tail[at + 1] - '0'); };
  return TimeCodeReading{hours, pair(1), pair(4), pair(7)};
}

std::string_view TimeCodeReading::significantHours() const {
  std::size_t first = 0;
  while (first + 1 < hours.size() && hours[first] == '0') ++first;
  return hours.substr(first);
}

long long TimeCodeReading::milliseconds() const {
  long long hourValue = 0;
  for (const char digit : significantHours()) hourValue = hourValue * 10 + (digit - '0');
  return ((hourValue * 60 + minutes) * 60 + seconds) * 1000 + hundredths * 10;
}

namespace {

// The time code of the event line: exactly one hour digit.
constexpr std::size_t kTimeCodeLength = 10;

}  // namespace

bool isTimeCode(std::string_view text) {
  return text.size() == kTimeCodeLength && readTimeCode(text).has_value();
}

std::optional<int> centisecondsOf(std::string_view code) {
  // What isTimeCode accepts, tested column by column: every event's two
  // times are read here by the checks and the batch commands.
  if (code.size() != kTimeCodeLength || code[1] != ':' || code[4] != ':' || code[7] != '.')
    return std::nullopt;
  const auto below = [&](std::size_t i, unsigned bound) {
    return static_cast<unsigned>(static_cast<unsigned char>(code[i]) - '0') < bound;
  };
  if (!below(0, 10) || !below(2, 6) || !below(3, 10) || !below(5, 6) || !below(6, 10) ||
      !below(8, 10) || !below(9, 10))
    return std::nullopt;
  auto digit = [&](std::size_t i) { return code[i] - '0'; };
  const int minutes = digit(2) * 10 + digit(3);
  const int seconds = digit(5) * 10 + digit(6);
  return ((digit(0) * 60 + minutes) * 60 + seconds) * 100 + digit(8) * 10 + digit(9);
}

std::string timeCodeOf(int centiseconds) {
  std::string code = "0:00:00.00";
  writeTimeCode(centiseconds, code.data());
  return code;
}

void writeTimeCode(int centiseconds, char* code) {
  code[1] = ':';
  code[4] = ':';
  code[7] = '.';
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
