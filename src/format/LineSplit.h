// The one way bytes split into lines, shared by the script's readers and the
// subtitle readers of import:
// CR LF, lone LF and lone CR each end a line, and a line end at the very end
// adds no empty line.
#pragma once

#include <cstring>
#include <string_view>

namespace corvilen {

// Calls line(std::string_view) for each line of text, in order. Both ends
// are looked for at memchr speed, and the next LF is remembered, so that a
// file whose lines end in a lone CR is read in linear time too.
template <typename OnLine>
void forEachLine(std::string_view text, OnLine&& line) {
  const char* const last = text.data() + text.size();
  const char* start = text.data();
  const char* lineFeed = nullptr;  // the next LF at or after start, or last for none
  while (start < last) {
    if (!lineFeed || lineFeed < start) {
      const void* found = std::memchr(start, '\n', static_cast<std::size_t>(last - start));
      lineFeed = found ? static_cast<const char*>(found) : last;
    }
    const auto* carriageReturn = static_cast<const char*>(
        std::memchr(start, '\r', static_cast<std::size_t>(lineFeed - start)));
    if (carriageReturn) {
      line(std::string_view(start, static_cast<std::size_t>(carriageReturn - start)));
      start = carriageReturn + (carriageReturn + 1 < last && carriageReturn[1] == '\n' ? 2 : 1);
    } else {
      line(std::string_view(start, static_cast<std::size_t>(lineFeed - start)));
      start = lineFeed + 1;
    }
  }
}

}  // namespace corvilen
