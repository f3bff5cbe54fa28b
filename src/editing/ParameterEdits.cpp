// What the speed, Y1 and Y2 edits show after each input, beside the write.
#include <algorithm>

#include "EventEditor.h"
#include "Parameters.h"

namespace corvilen {

ParameterEdit EventEditor::editSpeed(int speed, ParameterInput input) {
  // The spinner stops at 99, so a step can only reach the lower bound.
  const int kept = input == ParameterInput::Typed ? speed : std::max(speed, kSpeedMin);
  ParameterEdit edit;
  edit.speed = padSpeed(input == ParameterInput::Typed ? clampSpeed(kept) : kept);
  edit.outcome = setSpeed(kept, input);
  return edit;
}

ParameterEdit EventEditor::editBoxTop(int y1, int y2, ParameterInput input) {
  ParameterEdit edit;
  edit.outcome = setBoxTop(y1, y2, input);
  if (input == ParameterInput::Typed)
    edit.y1 = padY(boxTop(y1, y2));
  else if (edit.outcome.kind == Outcome::Kind::Refused)
    // A step never writes a box that breaks the rule; it lowers the Y1 edit.
    edit.y1 = std::to_string(highestY1(y2));
  else
    edit.y1 = padY(y1);
  return edit;
}

ParameterEdit EventEditor::editBoxBottom(int y1, int y2, ParameterInput input) {
  ParameterEdit edit;
  if (input == ParameterInput::Typed) y2 = clampY2(y2);
  edit.outcome = setBoxBottom(y1, y2, input);
  if (input == ParameterInput::Typed) {
    if (breaksBoxRule(y1, y2)) edit.y1 = std::to_string(highestY1(y2));
    edit.y2 = padY(y2);
  } else if (edit.outcome.kind == Outcome::Kind::Refused) {
    // A refused step leaves the stepped Y2 in its edit and lowers the Y1 edit.
    edit.y1 = std::to_string(highestY1(y2));
  } else {
    edit.y2 = padY(y2);
  }
  return edit;
}

}  // namespace corvilen
