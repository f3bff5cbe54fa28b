// Between the text field and the editor's lines.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace corvilen {

// The most bytes an event's text field may hold. The longest real subtitle
// is a few hundred bytes, a karaoke or drawing event some tens of
// kilobytes; a paste beyond this is a mistake, and a text box, a list row
// or a renderer handed hundreds of megabytes stops answering.
inline constexpr std::size_t kMaxEventTextBytes = 256 * 1024;

// The editor text for a text field: every "\N" becomes a line break ('\n').
std::string editorTextOf(std::string_view textField);
// The editor's lines joined by "\N". An editor text ending with a line break
// has no trailing empty line, so it adds no "\N".
std::string joinEditorText(std::string_view editorText);

// What a reader sees of an SSA text: override blocks left out, "\N" and
// "\n" as line breaks ('\n'), "\h" as a space, blanks at either end
// dropped. The bytes are left as they are, so it serves UTF-8 and a code
// page alike.
std::string visibleText(std::string_view ssaText);
// The same appended to out (many texts into one buffer).
void appendVisibleText(std::string& out, std::string_view ssaText);

}  // namespace corvilen
