// A pick in the colour, size, emphasis or font box: which fields it writes.
#include "Codes.h"
#include "EventEditor.h"

namespace corvilen {

namespace {

// Must keep the order of FontBoxes, because pickFontCodes uses one index for both; a swap would
// look up an item in another box's vocabulary.
constexpr std::array<Vocabulary, 4> kBoxVocabularies{Vocabulary::Color, Vocabulary::Size,
                                                     Vocabulary::Emphasis, Vocabulary::Font};

}  // namespace

void EventEditor::takeColourCode(FontBoxes& boxes) {
  FontBox& colour = boxes[0];
  if (colour.item >= 0) colour.code = std::string(codeOfChoice(Vocabulary::Color, colour.item));
}

Outcome EventEditor::pickFontCodes(FontBoxes& boxes, StepName name) {
  FontCodes codes;
  const std::array<std::optional<std::string>*, 4> written{&codes.color, &codes.size,
                                                           &codes.emphasis, &codes.font};
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    FontBox& box = boxes[i];
    if (box.item >= 0) box.unknownCode = false;
    // Tested after a shown item has cleared the flag, so such a box is written. With item -1, a
    // remembered code is written again, while an empty one leaves the field nullopt.
    if (box.unknownCode || (box.item < 0 && box.code.empty())) continue;
    *written[i] =
        box.item >= 0 ? std::string(codeOfChoice(kBoxVocabularies[i], box.item)) : box.code;
  }
  Outcome outcome = setFontCodes(codes, name);
  // Returning here keeps the boxes' remembered codes as they were when the line did not take the
  // new ones.
  if (!outcome.done()) return outcome;
  for (std::size_t i = 0; i < boxes.size(); ++i)
    if (*written[i]) boxes[i].code = **written[i];
  return outcome;
}

}  // namespace corvilen
