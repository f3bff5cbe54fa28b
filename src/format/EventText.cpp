#include "EventText.h"

namespace corvilen {

namespace {

constexpr std::string_view kLineBreakMarker = "\\N";

}  // namespace

std::string editorTextOf(std::string_view textField) {
  std::string text;
  text.reserve(textField.size());
  std::size_t position = 0;
  while (true) {
    const std::size_t found = textField.find(kLineBreakMarker, position);
    if (found == std::string_view::npos) break;
    text.append(textField.substr(position, found - position));
    text += '\n';
    position = found + kLineBreakMarker.size();
  }
  text.append(textField.substr(position));
  return text;
}

std::string joinEditorText(std::string_view editorText) {
  // A last empty line is not a line of the editor.
  if (!editorText.empty() && editorText.back() == '\n') editorText.remove_suffix(1);
  std::string joined;
  joined.reserve(editorText.size() + editorText.size() / 8);
  for (const char character : editorText) {
    if (character == '\n') {
      joined += kLineBreakMarker;
    } else {
      joined += character;
    }
  }
  return joined;
}

}  // namespace corvilen
