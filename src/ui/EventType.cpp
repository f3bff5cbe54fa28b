// The event type selector: subtitle, scroll text, banner.
#include <QSignalBlocker>

#include "Codes.h"
#include "EventLine.h"
#include "Unit1.h"

using namespace corvilen;

// Any release re-applies the checked type, so its defaults come back even
// when the type stays the same.
void TForm1::RadioButton13MouseUp(Qt::MouseButton) {
  EventType type;
  if (RadioButton13->isChecked())
    type = EventType::Subtitle;
  else if (RadioButton11->isChecked())
    type = EventType::Scroll;
  else if (RadioButton12->isChecked())
    type = EventType::Banner;
  else
    return;

  // The step stays open while the controls follow, so that nothing they
  // start makes a step of its own.
  const auto scope = step(StepName::EventType);
  if (const std::vector<int> several = severalChosen(); !several.empty()) {
    const Outcome outcome = editing_.setEventTypeOf(several, type);
    reportForSeveral(outcome);
    if (!outcome.done()) return;
  } else if (!report(editing_.setEventType(type))) {
    return;
  }
  // The line now holds the type's default parameters.
  showTypeControls(type, currentLine());
  // The parameter controls now hold this event's own (default) values.
  loaded_.type = true;
  // The operation has written the type's position; its button shows it
  // without writing it again.
  PositionCode = std::string(EventEditor::defaultPosition(type));
  {
    TRadioButton* position = type == EventType::Scroll ? RadioButton2 : RadioButton1;
    const QSignalBlocker quiet(position);
    position->setChecked(true);
  }
  enablePositionButtons(type);
}

void TForm1::checkTypeButton(EventType type) {
  RadioButton13->setChecked(type == EventType::Subtitle);
  RadioButton11->setChecked(type == EventType::Scroll);
  RadioButton12->setChecked(type == EventType::Banner);
}

void TForm1::showTypeControls(EventType type, std::string_view line) {
  const bool speed = type != EventType::Subtitle;
  const bool box = type == EventType::Scroll;
  const EffectParameters parameters = effectParameters(line, type);
  StaticText8->setEnabled(speed);
  Edit1->setEnabled(speed);
  Edit1->setText(QString::fromLatin1(parameters.speed));
  UpDown15->setEnabled(speed);
  StaticText9->setEnabled(box);
  StaticText10->setEnabled(box);
  Edit3->setEnabled(box);
  Edit3->setText(QString::fromLatin1(parameters.y1));
  UpDown16->setEnabled(box);
  StaticText11->setEnabled(box);
  Edit4->setEnabled(box);
  Edit4->setText(QString::fromLatin1(parameters.y2));
  UpDown17->setEnabled(box);
}

void TForm1::enablePositionButtons(EventType type) {
  for (std::size_t i = 0; i < positionButtons.size(); ++i)
    positionButtons[i]->setEnabled(typeOffersPosition(type, static_cast<int>(i)));
}
