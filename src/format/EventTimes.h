// An event's start and end time, the one reading of them. The event line
// keeps its times at fixed columns (20-29 and 31-40), and the editor shows,
// steps and writes exactly those columns; so the checks, the batch timing,
// the preview and the audio panel read them there too, and a line whose
// columns hold no whole time code has no time for any of them, whatever
// its commas say.
#pragma once

#include <optional>
#include <string_view>

#include "EventLine.h"
#include "TimeCode.h"

namespace corvilen {

namespace detail {
inline std::optional<int> timeAtColumns(std::string_view line, Field field) {
  const auto first = static_cast<std::size_t>(field.firstColumn - 1);
  const auto width = static_cast<std::size_t>(field.width);
  if (line.size() < first + width) return std::nullopt;
  return centisecondsOf(line.substr(first, width));
}
}  // namespace detail

// The start time in centiseconds; nullopt when columns 20-29 hold no whole
// H:MM:SS.cc (the line ends earlier, a digit is out of range...).
inline std::optional<int> eventStart(std::string_view line) {
  return detail::timeAtColumns(line, columns::kStartTime);
}

// The end time in centiseconds, from columns 31-40, read as the start is.
inline std::optional<int> eventEnd(std::string_view line) {
  return detail::timeAtColumns(line, columns::kEndTime);
}

}  // namespace corvilen
