// The position radio buttons and the colour, size, emphasis and font combo boxes.
#include <array>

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
  if (!currentLineHolds(fieldOf(Vocabulary::Position), "position field")) return;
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
  struct Box {
    const TComboBox& box;
    Vocabulary vocabulary;
    std::string& code;
    const char* name;
  };
  const std::array<Box, 4> boxes{
      {{*ComboBox1, Vocabulary::Color, ColorCode, "color field"},
       {*ComboBox2, Vocabulary::Size, SizeCode, "size field"},
       {*ComboBox3, Vocabulary::Emphasis, EmphasisCode, "emphasis field"},
       {*ComboBox4, Vocabulary::Font, FontCode, "font field"}}};
  // A field whose unknown code the box could not show stays as it is until
  // the user picks for it.
  const auto keeps = [this](const Box& entry) {
    const auto index = static_cast<std::size_t>(entry.vocabulary);
    if (entry.box.ItemIndex() >= 0) unknownCode_[index] = false;
    return unknownCode_[index] ||
           (entry.box.ItemIndex() < 0 && entry.code.empty());  // never chosen since start-up
  };
  // The first step takes the colour box's code before it reads the line.
  if (ComboBox1->ItemIndex() >= 0)
    ColorCode = std::string(codeOfChoice(Vocabulary::Color, ComboBox1->ItemIndex()));
  // Either every field this pick writes fits the line, or none is written.
  currentLine();
  if (!loadedFromCurrentEvent(loaded_.attributes, "font attributes", "choice")) return;
  for (const Box& entry : boxes) {
    if (!keeps(entry) && !currentLineHolds(fieldOf(entry.vocabulary), entry.name)) return;
  }
  // All four fields, in this order, whichever box was used; each reads the
  // line the one before stored.
  const auto writeField = [&](const Box& entry) {
    if (keeps(entry)) return;
    if (entry.box.ItemIndex() >= 0)
      entry.code = std::string(codeOfChoice(entry.vocabulary, entry.box.ItemIndex()));
    setCurrentLine(replaceField(currentLine(), fieldOf(entry.vocabulary), entry.code));
  };
  for (const Box& entry : boxes) writeField(entry);
}
