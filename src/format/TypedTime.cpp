#include "TypedTime.h"

#include <cctype>

namespace corvilen {

namespace {

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
    text.remove_suffix(1);
  return text;
}

}  // namespace

TypedTime parseTypedTime(std::string_view text) {
  const std::optional<TimeCodeReading> time = readTimeCode(trimmed(text));
  if (!time || time->hours.empty()) return {};
  // Leading zeros are harmless; a second significant hour digit is past the
  // last time a time code holds.
  const std::string_view hours = time->significantHours();
  if (hours.size() > 1) return {TypedTimeStatus::PastLimit, {}};
  TypedTime result{TypedTimeStatus::Valid, {}};
  result.digits = {hours.front() - '0',  time->minutes / 10, time->minutes % 10,
                   time->seconds / 10,   time->seconds % 10, time->hundredths / 10,
                   time->hundredths % 10};
  return result;
}

TypedTime typedTimeOfCentiseconds(long long centiseconds) {
  if (centiseconds < 0) return {};
  constexpr long long kLimit = ((9 * 60 + 59) * 60 + 59) * 100 + 99;
  if (centiseconds > kLimit) return {TypedTimeStatus::PastLimit, {}};
  const long long seconds = centiseconds / 100;
  const int hours = static_cast<int>(seconds / 3600);
  const int minutes = static_cast<int>(seconds / 60 % 60);
  const int secondsOfMinute = static_cast<int>(seconds % 60);
  const int hundredths = static_cast<int>(centiseconds % 100);
  return {TypedTimeStatus::Valid,
          {hours, minutes / 10, minutes % 10, secondsOfMinute / 10, secondsOfMinute % 10,
           hundredths / 10, hundredths % 10}};
}

namespace {

long long floorDiv(long long value, long long by) {
  return value >= 0 ? value / by : -((-value + by - 1) / by);
}

}  // namespace

long long startCentisecondsForFrame(long long frameStartUs) {
  return floorDiv(frameStartUs, 10000);
}

long long endCentisecondsForFrame(long long nextFrameStartUs) {
  return floorDiv(nextFrameStartUs, 10000);
}

}  // namespace corvilen
