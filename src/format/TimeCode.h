// The digit carry of the time code editors.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "EventLine.h"

namespace corvilen {

// Spinner range of each digit, hours first. The ones of minutes and seconds
// reach 10 and their tens 6 only as overflow values that the carry removes.
inline constexpr std::array<int, kTimeDigitCount> kTimeDigitMax{9, 6, 10, 6, 10, 9, 9};

using TimeDigits = std::array<int, kTimeDigitCount>;

struct CarryResult {
  TimeDigits digits;
  // The step would have carried into the hours at 9: the time would jump
  // back by almost an hour, so the step is refused.
  bool refused = false;
};

// True for a whole H:MM:SS.cc time code: ten characters, digits where the
// editor keeps digits, minute and second tens 0 to 5.
bool isTimeCode(std::string_view text);

// A time code read from text: H:MM:SS.cc with one or more hour digits,
// minutes and seconds 00 to 59. The one reader of times: the event line's
// checks, the export, the preview and typed times all read through it.
struct TimeCodeReading {
  std::string_view hours;  // the hour digits as written, leading zeros included
  int minutes = 0;
  int seconds = 0;
  int hundredths = 0;

  // The hour digits without their leading zeros ("0" for none).
  std::string_view significantHours() const;
  // Milliseconds from zero; call only when significantHours() has at most 9 digits.
  long long milliseconds() const;
};
std::optional<TimeCodeReading> readTimeCode(std::string_view text);

// Times as whole centiseconds, the time code's own unit. The code reaches
// from 0:00:00.00 to 9:59:59.99.
inline constexpr int kLastCentisecond = 3599999;
// The centiseconds of a whole time code; nullopt for anything else.
std::optional<int> centisecondsOf(std::string_view code);
// The time code of 0 to kLastCentisecond centiseconds.
std::string timeCodeOf(int centiseconds);
// The same ten characters written at at (a batch writes every event's two).
void writeTimeCode(int centiseconds, char* at);

// One carry pass: second ones, second tens, minute ones, minute tens, in this
// order. Tenths and hundredths take no part.
CarryResult carryPass(TimeDigits digits);

}  // namespace corvilen
