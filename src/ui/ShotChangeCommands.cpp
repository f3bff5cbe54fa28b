// The Video menu's shot change rows: a cut added at the frame shown or the
// one nearest it removed (kept in the cache beside the peaks), the
// sensitivity they are found at, and the distance at which a boundary
// chosen on the waveform moves onto a speech start or end.
#include <QStatusBar>
#include <cstdlib>

#include "AudioLink.h"
#include "Dialogs.h"
#include "TimingMarkSettings.h"
#include "Unit1.h"

using namespace corvilen;

namespace {

// Remove takes the nearest cut this many frames either side of the frame shown.
constexpr long long kRemoveReachFrames = 5;

}  // namespace

void TForm1::AddShotChange1Click() {
  preview::AudioPanel* panel = audioLink_->panel();
  const long long frame = audioLink_->frameShown();
  QString why;
  if (panel->addShotChange(frame, &why))
    statusBar()->showMessage(QString("Shot change added at frame %1.").arg(frame));
  else
    statusBar()->showMessage(why);
}

void TForm1::RemoveShotChange1Click() {
  preview::AudioPanel* panel = audioLink_->panel();
  const long long frame = audioLink_->frameShown();
  QString why = "The shot changes are not known yet.";
  if (const auto& shots = panel->shotChanges()) {
    const std::vector<long long> cuts = shots->cuts();
    long long nearest = -1;
    for (long long cut : cuts)
      if (std::llabs(cut - frame) <= kRemoveReachFrames &&
          (nearest < 0 || std::llabs(cut - frame) < std::llabs(nearest - frame)))
        nearest = cut;
    if (nearest >= 0 && panel->removeShotChange(nearest, &why)) {
      statusBar()->showMessage(QString("Shot change at frame %1 removed.").arg(nearest));
      return;
    }
    if (nearest < 0)
      why = QString("There is no shot change within %1 frames of frame %2.")
                .arg(kRemoveReachFrames)
                .arg(frame);
  }
  statusBar()->showMessage(why);
}

void TForm1::ShotSensitivity1Click() {
  const std::optional<double> chosen = dialogs().askNumber(
      this, "Shot change sensitivity",
      "How readily a change of picture counts as a new shot, from 0 (only the starkest cuts) "
      "to 100 (any change):",
      shotSensitivitySetting(), 0, 100, 0);
  if (chosen) audioLink_->setShotSensitivity(static_cast<int>(*chosen));
}

void TForm1::SnapToSpeech1Click() {
  const std::optional<double> chosen = dialogs().askNumber(
      this, "Snap to speech",
      "A start or end chosen on the waveform this many milliseconds from where speech starts or "
      "ends moves onto it (0: never):",
      speechSnapSetting(), 0, kLargestSpeechSnapMs, 0);
  if (chosen) audioLink_->setSpeechSnapMs(static_cast<int>(*chosen));
}
