#include "Chaining.h"

#include <algorithm>

#include "EventLine.h"

namespace corvilen {

namespace {
std::string_view from(std::string_view text, std::size_t offset) {
  return offset < text.size() ? text.substr(offset) : std::string_view();
}
}  // namespace

std::string chainedLine(std::string_view line, std::string_view previousLine) {
  // The comma and end time travel together, so the piece fills the start time
  // and its separator, then the end time and its separator.
  const std::string commaAndEnd = readField(previousLine, columns::kCommaAndEndTime);
  std::string chained(
      line.substr(0, std::min<std::size_t>(line.size(), columns::kDialoguePrefixLength)));
  chained += commaAndEnd;
  chained += commaAndEnd;
  const Field end = columns::kEndTime;
  chained += from(line, static_cast<std::size_t>(end.firstColumn - 1 + end.width));
  return chained;
}

std::string chainedEntry(std::string_view entry, std::string_view endTime) {
  const std::string prefix = entryPrefix(entry);
  // Start time, "-", end time.
  const std::size_t timesWidth =
      static_cast<std::size_t>(columns::kStartTime.width + 1 + columns::kEndTime.width);
  return prefix + std::string(endTime) + "-" + std::string(endTime) +
         std::string(from(entry, prefix.size() + timesWidth));
}

}  // namespace corvilen
