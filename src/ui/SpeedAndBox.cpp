// Speed, Y1 and Y2 of scroll texts and banners.
#include "Errors.h"
#include "Parameters.h"
#include "Unit1.h"

using namespace corvilen;

namespace {

int numberOf(const TEdit& edit) { return toInteger(edit.text().toStdString()); }

QString shown(const std::string& digits) { return QString::fromLatin1(digits); }

}  // namespace

// The range test comes before the cast because a char would keep just the low byte: U+0131 would
// turn into 0x31, the digit 1.
bool TForm1::Edit1KeyPress(QChar key) {
  return key.unicode() < 0x80 && acceptedParameterKey(static_cast<char>(key.unicode()));
}

void TForm1::Edit1Exit() {
  showParameters(editing_.editSpeed(numberOf(*Edit1), ParameterInput::Typed));
}

void TForm1::UpDown15Click() {
  // A step needs the event type to be loaded from the current event; otherwise the handler stops
  // before any edit. The Exit handlers have no such condition.
  if (!loadedFromCurrentEvent(loaded_.type, "event type", "step")) return;
  showParameters(editing_.editSpeed(numberOf(*Edit1), ParameterInput::Stepped));
}

void TForm1::Edit3Exit() {
  const int y1 = numberOf(*Edit3);
  showParameters(editing_.editBoxTop(y1, numberOf(*Edit4), ParameterInput::Typed));
}

void TForm1::UpDown16Click() {
  if (!loadedFromCurrentEvent(loaded_.type, "event type", "step")) return;
  const int y1 = numberOf(*Edit3);
  showParameters(editing_.editBoxTop(y1, numberOf(*Edit4), ParameterInput::Stepped));
}

void TForm1::Edit4Exit() {
  // Y2 is kept inside its three columns before anything reads it.
  const int typed = numberOf(*Edit4);
  // The field is rewritten just when clamping changes the number, and the edit below gets the
  // clamped value too, so both agree.
  if (clampY2(typed) != typed) Edit4->setText(QString::number(clampY2(typed)));
  const int y1 = numberOf(*Edit3);
  showParameters(editing_.editBoxBottom(y1, clampY2(typed), ParameterInput::Typed));
}

void TForm1::UpDown17Click() {
  if (!loadedFromCurrentEvent(loaded_.type, "event type", "step")) return;
  const int y1 = numberOf(*Edit3);
  showParameters(editing_.editBoxBottom(y1, numberOf(*Edit4), ParameterInput::Stepped));
}

// Writes back the values the edit has set and leaves the other fields as typed. The outcome is
// reported last, when the fields already show the result.
void TForm1::showParameters(const ParameterEdit& edit) {
  if (edit.speed) Edit1->setText(shown(*edit.speed));
  if (edit.y1) Edit3->setText(shown(*edit.y1));
  if (edit.y2) Edit4->setText(shown(*edit.y2));
  report(edit.outcome);
}
