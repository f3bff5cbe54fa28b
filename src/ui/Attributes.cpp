// The position radio buttons and the colour, size, emphasis and font combo boxes.
#include "Codes.h"
#include "EventLine.h"
#include "Unit1.h"

using namespace corvilen;

void TForm1::RadioButton1Click() {
  const auto scope = step(StepName::Position);
  for (std::size_t i = 0; i < positionButtons.size(); ++i) {
    if (positionButtons[i]->isChecked())
      PositionCode = std::string(codeOfChoice(Vocabulary::Position, static_cast<int>(i)));
  }
  const std::string& line = currentLine();
  if (PositionCode.empty()) return;
  setCurrentLine(replaceField(line, fieldOf(Vocabulary::Position), PositionCode));
}

void TForm1::ComboBox1Click() {
  // The step is named after the box the user picked from.
  TComboBox* picked = pickedBox_ ? pickedBox_ : ComboBox1;
  pickedBox_ = nullptr;
  const StepName name = picked == ComboBox2   ? StepName::Size
                        : picked == ComboBox3 ? StepName::Emphasis
                        : picked == ComboBox4 ? StepName::Font
                                              : StepName::Colour;
  const auto scope = step(name);
  // All four fields, in this order, whichever box was used; each reads the
  // line the one before stored.
  const auto writeField = [this](const TComboBox& box, Vocabulary vocabulary, std::string& code) {
    if (box.ItemIndex() >= 0) code = std::string(codeOfChoice(vocabulary, box.ItemIndex()));
    const std::string& line = currentLine();
    // Nothing chosen for this field since start-up: its columns keep what they hold.
    if (code.empty()) return;
    setCurrentLine(replaceField(line, fieldOf(vocabulary), code));
  };
  writeField(*ComboBox1, Vocabulary::Color, ColorCode);
  writeField(*ComboBox2, Vocabulary::Size, SizeCode);
  writeField(*ComboBox3, Vocabulary::Emphasis, EmphasisCode);
  writeField(*ComboBox4, Vocabulary::Font, FontCode);
}
