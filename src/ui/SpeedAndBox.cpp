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
  const auto scope = step(StepName::Speed);
  const std::string digits = padSpeed(clampSpeed(numberOf(*Edit1)));
  Edit1->setText(shown(digits));
  writeParameter(digits, columns::kScrollSpeed, columns::kBannerSpeed);
}

void TForm1::UpDown15Click() {
  const auto scope = step(
      StepName::Speed, ScriptDocument::mergeKey(StepName::Speed, document_.eventSelection(), 15));
  if (!loadedFromCurrentEvent(loaded_.type, "event type", "step")) return;
  // The spinner stops at 99, so only the lower bound can be reached.
  const std::string digits = padSpeed(std::max(numberOf(*Edit1), kSpeedMin));
  Edit1->setText(shown(digits));
  writeParameter(digits, columns::kScrollSpeed, columns::kBannerSpeed);
}

void TForm1::Edit3Exit() {
  const auto scope = step(StepName::Box);
  int y1 = numberOf(*Edit3);
  const int y2 = numberOf(*Edit4);
  if (breaksBoxRule(y1, y2)) {
    warnBoxTooLow();
    y1 = highestY1(y2);
  }
  // A pasted minus sign would otherwise reach the three columns.
  y1 = std::max(y1, kY1Min);
  const std::string digits = padY(y1);
  Edit3->setText(shown(digits));
  writeParameter(digits, columns::kScrollY1, std::nullopt);
}

void TForm1::UpDown16Click() {
  const auto scope =
      step(StepName::Box, ScriptDocument::mergeKey(StepName::Box, document_.eventSelection(), 16));
  if (!loadedFromCurrentEvent(loaded_.type, "event type", "step")) return;
  if (stepBreaksBox()) return;
  const std::string digits = padY(numberOf(*Edit3));
  Edit3->setText(shown(digits));
  writeParameter(digits, columns::kScrollY1, std::nullopt);
}

void TForm1::Edit4Exit() {
  const auto scope = step(StepName::Box);
  // Y2 is kept inside its three columns before anything reads it.
  const int typed = numberOf(*Edit4);
  if (clampY2(typed) != typed) Edit4->setText(QString::number(clampY2(typed)));
  const int y1 = numberOf(*Edit3);
  const int y2 = numberOf(*Edit4);
  if (breaksBoxRule(y1, y2)) {
    warnBoxTooLow();
    Edit3->setText(QString::number(highestY1(y2)));
    writeParameter(padY(highestY1(y2)), columns::kScrollY1, std::nullopt);
  }
  const std::string digits = padY(y2);
  Edit4->setText(shown(digits));
  writeParameter(digits, columns::kScrollY2, std::nullopt);
}

void TForm1::UpDown17Click() {
  const auto scope =
      step(StepName::Box, ScriptDocument::mergeKey(StepName::Box, document_.eventSelection(), 17));
  if (!loadedFromCurrentEvent(loaded_.type, "event type", "step")) return;
  if (stepBreaksBox()) return;
  const std::string digits = padY(numberOf(*Edit4));
  Edit4->setText(shown(digits));
  writeParameter(digits, columns::kScrollY2, std::nullopt);
}

void TForm1::writeParameter(const std::string& digits, Field scrollField,
                            std::optional<Field> bannerField) {
  const std::string tag = currentTypeTag();
  const auto write = [&](Field field) {
    if (currentLineHolds(field, "effect field"))
      setCurrentLine(replaceField(currentLine(), field, digits));
  };
  if (tag == kScrollTag)
    write(scrollField);
  else if (tag == kBannerTag && bannerField)
    write(*bannerField);
}

bool TForm1::stepBreaksBox() {
  const int y1 = numberOf(*Edit3);
  const int y2 = numberOf(*Edit4);
  if (!breaksBoxRule(y1, y2)) return false;
  // A step never writes a box that breaks the rule; it lowers the Y1 edit,
  // and a stepped Y2 stays in its edit.
  warnBoxTooLow();
  Edit3->setText(QString::number(highestY1(y2)));
  return true;
}

void TForm1::warnBoxTooLow() {
  dialogs().warning(this, "Value Y2 hast to be at least 5 Pixel higher then Y1", "Caution!");
}
