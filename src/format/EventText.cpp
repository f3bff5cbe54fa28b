/*
 * Rewrites line breaks between the text field and the editor, and strips markup for display.
 * visibleText only sizes a string and leaves the work to appendVisibleText, which copies plain
 * runs in whole pieces and may add to a buffer that already holds text.
 */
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
  // An eighth more leaves room for the two-byte markers: 800 bytes with up to 100 line breaks fit
  // without growing.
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

void appendVisibleText(std::string& out, std::string_view ssaText) {
  const std::size_t begin = out.size();
  // Once no "}" follows a "{", none follows a later one: the text is read once.
  bool closeAhead = true;
  std::size_t run = 0;  // start of the plain run not yet copied
  // Copies the plain text between the last marker and end; the calls inside the loop then move run
  // past the marker they handled.
  const auto flush = [&](std::size_t end) { out.append(ssaText.substr(run, end - run)); };
  for (std::size_t i = 0; i < ssaText.size(); ++i) {
    const char c = ssaText[i];
    if (c == '{' && closeAhead) {
      const std::size_t close = ssaText.find('}', i + 1);
      if (close != std::string_view::npos) {
        flush(i);
        i = close;
        run = close + 1;
        continue;
      }
      closeAhead = false;
    }
    if (c == '\\' && i + 1 < ssaText.size()) {
      const char next = ssaText[i + 1];
      if (next == 'N' || next == 'n' || next == 'h') {
        flush(i);
        out += next == 'h' ? ' ' : '\n';
        ++i;
        run = i + 1;
      }
    }
  }
  flush(ssaText.size());
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  // Blanks are trimmed only from begin on, so text already in out stays untouched. The tail is cut
  // first, because erasing the front would shift last.
  std::size_t first = begin, last = out.size();
  while (first < last && blank(out[first])) ++first;
  while (last > first && blank(out[last - 1])) --last;
  out.resize(last);
  out.erase(begin, first - begin);
}

std::string visibleText(std::string_view ssaText) {
  std::string text;
  text.reserve(ssaText.size());
  appendVisibleText(text, ssaText);
  return text;
}

}  // namespace corvilen
