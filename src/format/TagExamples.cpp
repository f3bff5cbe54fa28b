#include "TagExamples.h"

#include "EventLine.h"

namespace corvilen {

namespace {

// The fixed text of each example; for font size and the colours only its
// opening, which the event's own value then closes.
std::string_view exampleOpening(TagExample example) {
  switch (example) {
    case TagExample::Italics:
      return " {\\i1} your text {\\i0} ";
    case TagExample::Bold:
      return " {\\b1} your text {\\b0} ";
    case TagExample::FontSize:
      return " {\\fs100} your text {";
    case TagExample::Karaoke:
      return " {\\K100} your text";
    case TagExample::White:
      return " {\\c&HFFFFFF;} your white text {";
    case TagExample::Black:
      return " {\\c&H000000;} your black text {";
    case TagExample::Red:
      return " {\\c&H0000FF;} your red text {";
    case TagExample::Green:
      return " {\\c&H008000;} your green text {";
    case TagExample::Blue:
      return " {\\c&HFF0000;} your blue text {";
    case TagExample::Gray:
      return " {\\c&H808080;} your gray text {";
    case TagExample::Yellow:
      return " {\\c&H00FFFF;} your yellow text {";
  }
  return {};
}

}  // namespace

bool exampleReadsLine(TagExample example) {
  switch (example) {
    case TagExample::Italics:
    case TagExample::Bold:
    case TagExample::Karaoke:
      return false;
    default:
      return true;
  }
}

std::string tagExampleText(TagExample example, std::string_view eventLine) {
  std::string text(exampleOpening(example));
  if (!exampleReadsLine(example)) return text;
  const Field restored =
      example == TagExample::FontSize ? columns::kSizeExampleClose : columns::kColor;
  text += readField(eventLine, restored);
  text += "} ";
  return text;
}

}  // namespace corvilen
