// The start and end time digits, and the one way every time the user sets
// (a digit stepped, a time typed, taken from the video or chosen on the
// waveform) reaches the event: the editing operation writes it, and the
// digits are shown again from the line.
#include <stdexcept>

#include "Errors.h"
#include "EventTimes.h"
#include "Frames.h"
#include "PreviewLink.h"
#include "Unit1.h"

using namespace corvilen;

namespace {

TimeOf timeOf(bool startTime) { return startTime ? TimeOf::Start : TimeOf::End; }

}  // namespace

void TForm1::UpDown1Click() { timeDigitsClicked(true); }

void TForm1::UpDown8Click() { timeDigitsClicked(false); }

void TForm1::timeDigitsClicked(bool startTime) {
  // The spinner stepped itself; the positions hold the stepped digits.
  const auto& spinners = startTime ? startSpinners : endSpinners;
  TimeDigits digits{};
  for (std::size_t digit = 0; digit < digits.size(); ++digit)
    digits[digit] = spinners[digit]->Position();
  writeTime(startTime, digits, [&] { return editing_.putTimeDigits(timeOf(startTime), digits); });
}

bool TForm1::putTime(bool startTime, const TypedTime& typed) {
  // A time past 9:59:59.99 is told in the status bar before anything else.
  if (typed.status != TypedTimeStatus::Valid) {
    report(editing_.putTime(timeOf(startTime), typed));
    return false;
  }
  writeTime(startTime, typed.digits, [&] { return editing_.putTime(timeOf(startTime), typed); });
  return true;
}

void TForm1::writeTime(bool startTime, const TimeDigits& digits,
                       const std::function<Outcome()>& edit) {
  // Refusals are said, unlike the failures below: the user set a time and
  // must learn why the event did not change.
  const QString name = startTime ? "start time" : "end time";
  if (document_.eventSelection() >= 0 && document_.eventSelection() < document_.eventCount()) {
    if (!report(editing_.holdsTime(timeOf(startTime)))) return;
    if (!loadedFromCurrentEvent(startTime ? loaded_.startTime : loaded_.endTime, name, "step"))
      return;
  }
  const Outcome outcome = edit();
  // A time editor reports nothing when there is no event to write to: the
  // digits show the carried time that was not written.
  if (outcome.kind == Outcome::Kind::Failed) {
    const std::optional<TimeDigits> carried = EventEditor::carriedDigits(digits);
    if (!carried) return;
    auto& spinners = startTime ? startSpinners : endSpinners;
    auto& labels = startTime ? startDigits : endDigits;
    for (std::size_t digit = 0; digit < carried->size(); ++digit) {
      spinners[digit]->setPosition((*carried)[digit]);
      labels[digit]->setText(QString::number((*carried)[digit]));
    }
    return;
  }
  if (!report(outcome) && outcome.kind == Outcome::Kind::Refused) return;
  // Done or unchanged (a refused carry): the digits show what the line holds.
  showTime(startTime);
}

void TForm1::loadTimeDigits() {
  showTime(true);
  showTime(false);
}

void TForm1::showTime(bool startTime) {
  // The spinners are the digits a step starts from, so each position must
  // hold the digit its label shows.
  auto& spinners = startTime ? startSpinners : endSpinners;
  auto& labels = startTime ? startDigits : endDigits;
  for (int digit = 0; digit < kTimeDigitCount; ++digit) {
    const auto index = static_cast<std::size_t>(digit);
    const std::string character = editing_.timeCharacter(timeOf(startTime), digit);
    labels[index]->setText(toDisplay(character));
    try {
      spinners[index]->setPosition(toInteger(character));
    } catch (const InvalidIntegerError& error) {
      // The platform's text first, then which event and field it is about.
      throw std::runtime_error(
          QString("%1\n\n%2")
              .arg(QString::fromLatin1(error.what()), editing_.invalidTimeNote(timeOf(startTime)))
              .toLocal8Bit()
              .toStdString());
    }
  }
  (startTime ? loaded_.startTime : loaded_.endTime) = true;
  showTimeFrame(startTime);
}

void TForm1::showTimeFrame(bool startTime) {
  QGroupBox* group = startTime ? GroupBox1 : GroupBox3;
  QString hint = startTime ? kStartTimeHint : kEndTimeHint;
  const int event = document_.eventSelection();
  if (ShowFrames1 && ShowFrames1->isChecked() && event >= 0 && event < document_.eventCount()) {
    const std::string_view line = document_.line(event);
    if (const std::optional<int> time = startTime ? eventStart(line) : eventEnd(line)) {
      // The rate the checks and the post-processor count frames at.
      const FrameRate rate =
          previewLink_ ? frameRateOfNumber(previewLink_->panel()->frameRate()).value_or(FrameRate{})
                       : FrameRate{};
      hint = QString("%1 falls in frame %2 at %3 frames a second\n%4")
                 .arg(QString::fromStdString(timeCodeOf(*time)))
                 .arg(frameOfMs(10LL * *time, rate))
                 .arg(QString::fromStdString(frameRateName(rate)))
                 .arg(hint);
    }
  }
  group->setToolTip(hint);
}
