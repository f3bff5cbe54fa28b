// The colouring of override tags in the text editor.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace corvilen {

enum class TagColour { Blue, Silver, WindowText };

struct ColourSpan {
  int start;
  int length;
  TagColour colour;
};

struct Highlighting {
  // Non-overlapping, in text order; characters outside every span keep the
  // colour they had.
  std::vector<ColourSpan> spans;
  // Where the caret ends, nothing selected; nullopt leaves it where it was.
  std::optional<int> caret;
};

// The pass-by-pass colouring: the k-th "{\" and the k-th "}" are handled in
// the same pass. Offsets are characters of text, one per line break.
Highlighting highlightTags(std::string_view text);
// The same on UTF-16 text, whose offsets are those of a Qt text document.
Highlighting highlightTags(std::u16string_view text);

}  // namespace corvilen
