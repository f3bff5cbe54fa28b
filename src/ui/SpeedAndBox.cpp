// Speed, Y1 and Y2 of scroll texts and banners.
#include <algorithm>

#include "Errors.h"
#include "EventLine.h"
#include "Parameters.h"
#include "Unit1.h"

using namespace corvilen;

namespace {

int numberOf(const TEdit& edit) { return toInteger(edit.text().toStdString()); }

QString shown(const std::string& digits) { return QString::fromLatin1(digits); }

}  // namespace

bool TForm1::Edit1KeyPress(QChar key) {
  return key.unicode() < 0x80 && acceptedParameterKey(static_cast<char>(key.unicode()));
}

void TForm1::Edit1Exit() {
  const int speed = numberOf(*Edit1);
  Edit1->setText(shown(padSpeed(clampSpeed(speed))));
  report(editing_.setSpeed(speed));
}

void TForm1::UpDown15Click() {
  if (!loadedFromCurrentEvent(loaded_.type, "event type", "step")) return;
  // The spinner stops at 99, so only the lower bound can be reached.
  const int speed = std::max(numberOf(*Edit1), kSpeedMin);
  Edit1->setText(shown(padSpeed(speed)));
  report(editing_.setSpeed(speed, ParameterInput::Stepped));
}

void TForm1::Edit3Exit() {
  const int y1 = numberOf(*Edit3);
  const int y2 = numberOf(*Edit4);
  const Outcome outcome = editing_.setBoxTop(y1, y2);
  Edit3->setText(shown(padY(EventEditor::boxTop(y1, y2))));
  report(outcome);
}

void TForm1::UpDown16Click() {
  if (!loadedFromCurrentEvent(loaded_.type, "event type", "step")) return;
  const int y1 = numberOf(*Edit3);
  const int y2 = numberOf(*Edit4);
  const Outcome outcome = editing_.setBoxTop(y1, y2, ParameterInput::Stepped);
  // A step never writes a box that breaks the rule; it lowers the Y1 edit.
  Edit3->setText(outcome.kind == Outcome::Kind::Refused ? QString::number(highestY1(y2))
                                                        : shown(padY(y1)));
  report(outcome);
}

void TForm1::Edit4Exit() {
  // Y2 is kept inside its three columns before anything reads it.
  const int typed = numberOf(*Edit4);
  if (clampY2(typed) != typed) Edit4->setText(QString::number(clampY2(typed)));
  const int y1 = numberOf(*Edit3);
  const int y2 = numberOf(*Edit4);
  const Outcome outcome = editing_.setBoxBottom(y1, y2);
  if (breaksBoxRule(y1, y2)) Edit3->setText(QString::number(highestY1(y2)));
  Edit4->setText(shown(padY(y2)));
  report(outcome);
}

void TForm1::UpDown17Click() {
  if (!loadedFromCurrentEvent(loaded_.type, "event type", "step")) return;
  const int y1 = numberOf(*Edit3);
  const int y2 = numberOf(*Edit4);
  const Outcome outcome = editing_.setBoxBottom(y1, y2, ParameterInput::Stepped);
  // A stepped Y2 stays in its edit; the Y1 edit is lowered.
  if (outcome.kind == Outcome::Kind::Refused)
    Edit3->setText(QString::number(highestY1(y2)));
  else
    Edit4->setText(shown(padY(y2)));
  report(outcome);
}
