// The position radio buttons and the colour, size, emphasis and font combo boxes.
#include <array>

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
  struct Box {
    const TComboBox& box;
    Vocabulary vocabulary;
    std::string& code;
    std::optional<std::string>& written;
  };
  FontCodes codes;
  const std::array<Box, 4> boxes{{{*ComboBox1, Vocabulary::Color, ColorCode, codes.color},
                                  {*ComboBox2, Vocabulary::Size, SizeCode, codes.size},
                                  {*ComboBox3, Vocabulary::Emphasis, EmphasisCode, codes.emphasis},
                                  {*ComboBox4, Vocabulary::Font, FontCode, codes.font}}};
  // The first step takes the colour box's code before it reads the line.
  if (ComboBox1->ItemIndex() >= 0)
    ColorCode = std::string(codeOfChoice(Vocabulary::Color, ComboBox1->ItemIndex()));
  // Without a current event the pick ends here, with the list's error.
  currentLine();
  if (!loadedFromCurrentEvent(loaded_.attributes, "font attributes", "choice")) return;
  // A field whose unknown code the box could not show stays as it is until
  // the user picks for it; so does one never chosen since start-up.
  for (const Box& entry : boxes) {
    const auto index = static_cast<std::size_t>(entry.vocabulary);
    if (entry.box.ItemIndex() >= 0) unknownCode_[index] = false;
    if (unknownCode_[index] || (entry.box.ItemIndex() < 0 && entry.code.empty())) continue;
    entry.written = entry.box.ItemIndex() >= 0
                        ? std::string(codeOfChoice(entry.vocabulary, entry.box.ItemIndex()))
                        : entry.code;
  }
  if (!report(editing_.setFontCodes(codes, name))) return;
  for (const Box& entry : boxes)
    if (entry.written) entry.code = *entry.written;
}
