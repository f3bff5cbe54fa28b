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
  // A digit spinner reports nothing: whatever fails here ends the step quietly.
  try {
    // Steps of one spinner on one event follow each other as one undo step;
    // the stepped spinner is the one that no longer shows the line's digit.
    int stepped = 0;
    const int current = document_.eventSelection();
    const bool hasLine = current >= 0 && current < document_.eventCount();
    for (int digit = 0; hasLine && digit < kTimeDigitCount && stepped == 0; ++digit) {
      const std::string character = readColumn(document_.line(current), columnOf(digit));
      if (character.size() != 1 || spinners[digit]->Position() != character[0] - '0')
        stepped = digit + 1;
    }
    const StepName name = startTime ? StepName::StartTime : StepName::EndTime;
    const auto scope = step(name, ScriptDocument::mergeKey(name, current, stepped));
    TimeDigits digits{};
    for (int digit = 0; digit < kTimeDigitCount; ++digit)
      digits[digit] = spinners[digit]->Position();
    const CarryResult carried = carryPass(digits);
    if (carried.refused) {
      // The spinners go back to the time the line holds; it stays as it was.
      const std::string& line = currentLine();
      for (int digit = 0; digit < kTimeDigitCount; ++digit)
        spinners[digit]->setPosition(toInteger(readColumn(line, columnOf(digit))));
      return;
    }
    for (int digit = 0; digit < kTimeDigitCount; ++digit)
      spinners[digit]->setPosition(carried.digits[digit]);
    for (int digit = 0; digit < kTimeDigitCount; ++digit)
      labels[digit]->setText(QString::number(spinners[digit]->Position()));
    for (int digit = 0; digit < kTimeDigitCount; ++digit) {
      const char character = static_cast<char>('0' + spinners[digit]->Position());
      setCurrentLine(replaceColumn(currentLine(), columnOf(digit), character));
    }
    // The edited event's own entry, which may not be the one under a right-click.
    document_.rebuildDisplayEntry(document_.eventSelection());
  } catch (const std::exception&) {
  }
}
