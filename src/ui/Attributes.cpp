// The position radio buttons and the colour, size, emphasis and font combo
// boxes, for the current event or every selected one.
#include "Codes.h"
#include "EventLine.h"
#include "Unit1.h"

using namespace corvilen;

std::vector<int> TForm1::severalChosen() const {
  // One row alone is the current event, or the entry a right-click chose,
  // which the design's edits leave to the current event.
  std::vector<int> rows = ListBox3->selectedRows();
  if (rows.size() < 2) return {};
  return rows;
}

void TForm1::reportForSeveral(const Outcome& outcome) {
  report(outcome);
  // The control that was changed shows the current event's line again.
  if (outcome.kind == Outcome::Kind::Refused) loadLook();
}

void TForm1::RadioButton1Click() {
  for (std::size_t i = 0; i < positionButtons.size(); ++i) {
    if (positionButtons[i]->isChecked())
      PositionCode = std::string(codeOfChoice(Vocabulary::Position, static_cast<int>(i)));
  }
  // Only the user's own click (the outermost handler) places every selected
  // event; event selection checking the button writes the current one alone.
  if (handlerDepth_ == 1 && !loadingLook_) {
    if (const std::vector<int> several = severalChosen(); !several.empty()) {
      reportForSeveral(editing_.setPositionOf(several, PositionCode));
      return;
    }
  }
  report(editing_.setPosition(PositionCode));
}

void TForm1::positionClickedAgain() {
  // One event already stands there; several may not all do.
  const std::vector<int> several = severalChosen();
  if (several.empty()) return;
  reportForSeveral(editing_.setPositionOf(several, PositionCode));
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
  if (const std::vector<int> several = severalChosen(); !several.empty())
    reportForSeveral(editing_.pickFontCodesOf(several, boxes, name));
  else
    report(editing_.pickFontCodes(boxes, name));
}
