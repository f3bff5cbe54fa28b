// Between the text field and the editor's lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvilen {

// The editor text for a text field: every "\N" becomes a line break ('\n').
std::string editorTextOf(std::string_view textField);
// The editor's lines joined by "\N". An editor text ending with a line break
// has no trailing empty line, so it adds no "\N".
std::string joinEditorText(std::string_view editorText);

}  // namespace corvilen
