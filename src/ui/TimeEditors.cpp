// The start and end time digits.
#include <exception>

#include "Errors.h"
#include "EventLine.h"
#include "TimeCode.h"
#include "Unit1.h"

using namespace corvilen;

void TForm1::UpDown1Click() { timeDigitsClicked(true); }

void TForm1::UpDown8Click() { timeDigitsClicked(false); }

void TForm1::timeDigitsClicked(bool startTime) {
  auto& spinners = startTime ? startSpinners : endSpinners;
  auto& labels = startTime ? startDigits : endDigits;
  const auto columnOf = startTime ? startDigitColumn : endDigitColumn;
  // Refusals are said, unlike the failures below: the user stepped a digit
  // and must learn why the event did not change.
  const QString name = startTime ? "start time" : "end time";
  if (document_.eventSelection() >= 0 && document_.eventSelection() < document_.eventCount()) {
    if (!currentLineHolds(startTime ? columns::kStartTime : columns::kEndTime, name)) return;
    if (!loadedFromCurrentEvent(startTime ? loaded_.startTime : loaded_.endTime, name, "step"))
      return;
  }
  TimeDigits digits{};
  for (int digit = 0; digit < kTimeDigitCount; ++digit)
    digits[static_cast<std::size_t>(digit)] = spinners[static_cast<std::size_t>(digit)]->Position();
  const Outcome outcome = editing_.putTimeDigits(startTime ? TimeOf::Start : TimeOf::End, digits);
  // A digit spinner reports nothing: a failure (no current event) ends the
  // step quietly, the digits showing the carried time that was not written.
  if (outcome.kind == Outcome::Kind::Failed) {
    const CarryResult carried = carryPass(digits);
    if (carried.refused) return;
    for (std::size_t digit = 0; digit < digits.size(); ++digit) {
      spinners[digit]->setPosition(carried.digits[digit]);
      labels[digit]->setText(QString::number(carried.digits[digit]));
    }
    return;
  }
  if (outcome.kind == Outcome::Kind::Refused) {
    report(outcome);
    return;
  }
  // The spinners show the time the line now holds (the carried digits, or
  // the digits the line kept when the carry was refused).
  try {
    const std::string_view line = currentLine();
    for (int digit = 0; digit < kTimeDigitCount; ++digit)
      spinners[static_cast<std::size_t>(digit)]->setPosition(
          toInteger(readColumn(line, columnOf(digit))));
    if (outcome.done()) {
      for (int digit = 0; digit < kTimeDigitCount; ++digit)
        labels[static_cast<std::size_t>(digit)]->setText(
            QString::number(spinners[static_cast<std::size_t>(digit)]->Position()));
    }
  } catch (const std::exception&) {
  }
}
