// The audio timing panel's commands: View, "Audio" (F4) and "Spectrogram";
// times chosen on the waveform; "Commit and go to next event". Menus and
// keys come from the command table.
#include <QStatusBar>
#include <QTextCursor>
#include <algorithm>

#include "AssExport.h"
#include "AudioLink.h"
#include "ChecksLink.h"
#include "PreviewLink.h"
#include "TimeCode.h"
#include "TypedTime.h"
#include "Unit1.h"

using namespace corvilen;

void TForm1::createAudioCommands() {
  audioLink_ = new AudioLink({.window = *this,
                              .document = document_,
                              .preview = *previewLink_,
                              .entry = Audio1,
                              .spectrogramEntry = Spectrogram1,
                              .locked = [this] { return LockFlag != 0; },
                              .setTime =
                                  [this](bool startTime, int centiseconds) {
                                    guarded([&] { setTimeFromAudio(startTime, centiseconds); });
                                  }});
  connect(this, &TForm1::handlerFinished, audioLink_, &AudioLink::windowHandled);
  // The shot changes the panel found (and the user edited) are the ones the
  // crosses-cut check and the timing commands use.
  connect(audioLink_->panel(), &preview::AudioPanel::shotChangesChanged, this, [this] {
    TimingMarks marks;
    if (const auto& shots = audioLink_->panel()->shotChanges()) {
      marks.rate = shots->rate;
      marks.cuts = shots->cuts();
    }
    checksLink_->setTimingMarks(std::move(marks));
  });
  connect(previewLink_, &PreviewLink::mediaChanged, audioLink_, &AudioLink::setMedia);
  if (AudioLink::spectrogramWasShown()) audioLink_->setSpectrogramShown(true);
  if (AudioLink::wasOpen()) audioLink_->setOpen(true);
}

void TForm1::Audio1Click() { audioLink_->setOpen(Audio1->isChecked()); }

void TForm1::Spectrogram1Click() { audioLink_->setSpectrogramShown(Spectrogram1->isChecked()); }

void TForm1::setTimeFromAudio(bool startTime, int centiseconds) {
  // Like the spinners: nothing to set while locked or with no event.
  const int event = document_.eventSelection();
  if (LockFlag != 0 || event < 0 || event >= document_.eventCount()) return;
  cancelTypedTime();
  // The typed time's way: the editing operation writes the line and
  // rebuilds the display entry, then the digits show the line; past
  // 9:59:59.99 it is refused with the typed time's sentence.
  putTime(startTime, typedTimeOfCentiseconds(std::max(0, centiseconds)));
}

void TForm1::playAroundEvent(audio::Listening part) {
  long long start = 0, end = 0;
  const int event = document_.eventSelection();
  if (event < 0 || event >= document_.eventCount()) return;
  if (!preview::eventTimes(currentLine(), start, end)) return;
  const audio::PlayedRange range = audio::listeningRange(part, start, end);
  preview().panel()->player().playRange(range.startMs, range.endMs);
}

void TForm1::PlayBeforeStart1Click() { playAroundEvent(audio::Listening::BeforeStart); }

void TForm1::PlayStartOfEvent1Click() { playAroundEvent(audio::Listening::StartOfEvent); }

void TForm1::PlayEndOfEvent1Click() { playAroundEvent(audio::Listening::EndOfEvent); }

void TForm1::PlayAfterEnd1Click() { playAroundEvent(audio::Listening::AfterEnd); }

void TForm1::NextEvent1Click() {
  if (LockFlag != 0) return;
  // A new event after the last joins event selection in its step, as New
  // event does.
  const auto scope = step(StepName::NewEvent);
  const int count = document_.eventCount();
  const Outcome outcome = editing_.goToNextEvent();
  if (outcome.kind == Outcome::Kind::Unchanged || !report(outcome)) return;
  // The new event's times replace what a time field over the digits held.
  if (document_.eventCount() > count) cancelTypedTime();
  selectDisplayRow(document_.displaySelection());
  ListBox3Click();
  // Typing goes on in the next event's text at once.
  RichEdit1->moveCursor(QTextCursor::End);
  RichEdit1->setFocus(Qt::OtherFocusReason);
}
