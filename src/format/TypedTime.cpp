#include "TypedTime.h"

#include <cctype>

namespace corvilen {

namespace {

bool isDigit(char character) { return character >= '0' && character <= '9'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
    text.remove_suffix(1);
  return text;
}

}  // namespace

TypedTime parseTypedTime(std::string_view text) {
  text = trimmed(text);
  // The fixed tail ":MM:SS.cc" is nine characters; the hours come before it.
  constexpr std::size_t kTail = 9;
  if (text.size() < kTail + 1) return {};
  const std::string_view hours = text.substr(0, text.size() - kTail);
  const std::string_view tail = text.substr(text.size() - kTail);
  if (tail[0] != ':' || tail[3] != ':' || tail[6] != '.') return {};
  for (std::size_t i : {1u, 2u, 4u, 5u, 7u, 8u})
    if (!isDigit(tail[i])) return {};
  if (tail[1] > '5' || tail[4] > '5') return {};
  // Leading zeros are harmless; anything else that is not a digit is not a time.
  std::size_t firstSignificant = 0;
  for (char character : hours)
    if (!isDigit(character)) return {};
  while (firstSignificant + 1 < hours.size() && hours[firstSignificant] == '0') ++firstSignificant;
  if (hours.size() - firstSignificant > 1) return {TypedTimeStatus::PastLimit, {}};

  TypedTime result{TypedTimeStatus::Valid, {}};
  result.digits = {hours.back() - '0', tail[1] - '0', tail[2] - '0', tail[4] - '0',
                   tail[5] - '0',      tail[7] - '0', tail[8] - '0'};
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
