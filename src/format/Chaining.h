// Chaining an event to the one before it: both its times become the earlier
// event's end time.
#pragma once

#include <string>
#include <string_view>

namespace corvilen {

// The line with its start and end time both replaced by the end time of
// previousLine; every other column stays as it is.
std::string chainedLine(std::string_view line, std::string_view previousLine);

// The display entry with both its times replaced by endTime; its prefix and
// everything after its end time (" > " and the shown text) stay as they are.
std::string chainedEntry(std::string_view entry, std::string_view endTime);

}  // namespace corvilen
