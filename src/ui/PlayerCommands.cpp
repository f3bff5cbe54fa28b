// The player's commands of the Video menu: play and pause, play the current
// event, one frame or a second forward and back, and the start or end time
// of the current event taken from the frame on screen.
#include <QStatusBar>

#include "PreviewLink.h"
#include "TypedTime.h"
#include "Unit1.h"

using namespace corvilen;

namespace {

// The player's commands act on the preview; a command given while it is
// hidden shows it, so that the user sees what plays.
preview::PreviewPanel& shownPanel(QAction* previewEntry, PreviewLink& link) {
  if (!previewEntry->isChecked()) previewEntry->trigger();
  return *link.panel();
}

}  // namespace

void TForm1::PlayPause1Click() {
  preview::PreviewPanel& panel = shownPanel(Preview1, preview());
  panel.setPlaying(!panel.isPlaying());
}

void TForm1::PlayEvent1Click() { shownPanel(Preview1, preview()).playCurrentEvent(); }

void TForm1::FrameForward1Click() { shownPanel(Preview1, preview()).stepFrames(1); }

void TForm1::FrameBack1Click() { shownPanel(Preview1, preview()).stepFrames(-1); }

void TForm1::SeekForward1Click() {
  shownPanel(Preview1, preview()).seekBy(preview::PreviewPanel::kSeekStepMs);
}

void TForm1::SeekBack1Click() {
  shownPanel(Preview1, preview()).seekBy(-preview::PreviewPanel::kSeekStepMs);
}

void TForm1::SetStartFromVideo1Click() {
  const auto span = preview().panel()->player().frameAtPosition();
  if (span.startUs < 0 || LockFlag != 0) return;
  putTime(true, typedTimeOfCentiseconds(startCentisecondsForFrame(std::max(0LL, span.startUs))));
}

void TForm1::SetEndFromVideo1Click() {
  const auto span = preview().panel()->player().frameAtPosition();
  if (span.nextUs < 0 || LockFlag != 0) return;
  putTime(false, typedTimeOfCentiseconds(endCentisecondsForFrame(std::max(0LL, span.nextUs))));
}

bool TForm1::playerCommandAllowed(const QAction* entry) const {
  if (entry != SetStartFromVideo1 && entry != SetEndFromVideo1) return true;
  return previewLink_ && previewLink_->panel()->player().hasVideo();
}

void TForm1::updatePlayerCommands() { updateCommandStates(); }
