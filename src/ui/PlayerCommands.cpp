/*
 * Turns menu commands into calls on the preview panel and its player. Playing, stepping and
 * seeking go through shownPanel, which opens a hidden preview first. The two time commands go the
 * other way: they read the frame at the player's position and hand a typed time to the window
 * through the host.
 */
#include "PlayerCommands.h"

#include <QAction>
#include <algorithm>

#include "PreviewLink.h"

namespace corvilen {

namespace {

// The player's commands act on the preview; a command given while it is
// hidden shows it, so that the user sees what plays.
preview::PreviewPanel& shownPanel(QAction& previewEntry, PreviewLink& link) {
  if (!previewEntry.isChecked()) previewEntry.trigger();
  return *link.panel();
}

}  // namespace

void PlayerCommands::PlayPause1Click() {
  preview::PreviewPanel& panel = shownPanel(host_.previewEntry, host_.preview());
  panel.setPlaying(!panel.isPlaying());
}

void PlayerCommands::PlayEvent1Click() {
  shownPanel(host_.previewEntry, host_.preview()).playCurrentEvent();
}

void PlayerCommands::FrameForward1Click() {
  shownPanel(host_.previewEntry, host_.preview()).stepFrames(1);
}

void PlayerCommands::FrameBack1Click() {
  shownPanel(host_.previewEntry, host_.preview()).stepFrames(-1);
}

void PlayerCommands::SeekForward1Click() {
  shownPanel(host_.previewEntry, host_.preview()).seekBy(preview::PreviewPanel::kSeekStepMs);
}

void PlayerCommands::SeekBack1Click() {
  shownPanel(host_.previewEntry, host_.preview()).seekBy(-preview::PreviewPanel::kSeekStepMs);
}

void PlayerCommands::SetStartFromVideo1Click() {
  // Reads the panel directly, so taking a time does not open a hidden preview. A negative startUs
  // or a set lock flag leaves the event untouched.
  const auto span = host_.preview().panel()->player().frameAtPosition();
  if (span.startUs < 0 || host_.locked()) return;
  host_.putTime(true,
                typedTimeOfCentiseconds(startCentisecondsForFrame(std::max(0LL, span.startUs))));
}

void PlayerCommands::SetEndFromVideo1Click() {
  const auto span = host_.preview().panel()->player().frameAtPosition();
  // The end is taken from nextUs with its own conversion, so the two commands are not
  // interchangeable.
  if (span.nextUs < 0 || host_.locked()) return;
  host_.putTime(false,
                typedTimeOfCentiseconds(endCentisecondsForFrame(std::max(0LL, span.nextUs))));
}

}  // namespace corvilen
