// The position radio buttons and the colour, size, emphasis and font combo boxes.
#include "Codes.h"
#include "EventLine.h"
#include "Unit1.h"

using namespace corvilen;

void TForm1::RadioButton1Click() {
  for (std::size_t i = 0; i < positionButtons.size(); ++i) {
    if (positionButtons[i]->isChecked())
      PositionCode = std::string(codeOfChoice(Vocabulary::Position, static_cast<int>(i)));
  }
  report(editing_.setPosition(PositionCode));
}

void TForm1::ComboBox1Click() {
  // The step is named after the box the user picked from.
  TComboBox* picked = pickedBox_ ? pickedBox_ : ComboBox1;
  pickedBox_ = nullptr;
  const StepName name = picked == ComboBox2   ? StepName::Size
                        : picked == ComboBox3 ? StepName::Emphasis
                        : picked == ComboBox4 ? StepName::Font
                                              : StepName::Colour;
  const auto unknown = [this](Vocabulary vocabulary) -> bool& {
    return unknownCode_[static_cast<std::size_t>(vocabulary)];
  };
  FontBoxes boxes{{{ComboBox1->ItemIndex(), ColorCode, unknown(Vocabulary::Color)},
                   {ComboBox2->ItemIndex(), SizeCode, unknown(Vocabulary::Size)},
                   {ComboBox3->ItemIndex(), EmphasisCode, unknown(Vocabulary::Emphasis)},
                   {ComboBox4->ItemIndex(), FontCode, unknown(Vocabulary::Font)}}};
  EventEditor::takeColourCode(boxes);
  // Without a current event the pick ends here, with the list's error.
  currentLine();
  if (!loadedFromCurrentEvent(loaded_.attributes, "font attributes", "choice")) return;
  report(editing_.pickFontCodes(boxes, name));
}
