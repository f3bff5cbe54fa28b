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

}  // namespace corvilen
