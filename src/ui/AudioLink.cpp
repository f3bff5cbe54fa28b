/*
 * Joins the audio panel to the player, the document and the settings. A time chosen on the
 * waveform goes out through the host's setTime, and windowHandled brings the result back by
 * reading the current event's line again. The media path is kept even while the dock is hidden,
 * and the panel gets it when the dock opens. Key frames and the playhead come from the preview's
 * player, and shot changes go from the panel to the preview's slider.
 */
#include "AudioLink.h"

#include "AppSettings.h"
#include "AssExport.h"
#include "Player.h"
#include "PreviewLink.h"
#include "ScriptDocument.h"
#include "TimingMarkSettings.h"

namespace corvilen {

namespace {

const char* const kOpenKey = "Audio/open";
const char* const kSpectrogramKey = "Audio/spectrogram";
const char* const kScaleKey = "Audio/logarithmicScale";

// An event's start and end in milliseconds; nullopt when its line holds no
// times.
std::optional<std::pair<double, double>> timesOf(std::string_view line) {
  long long start = 0, end = 0;
  if (!preview::eventTimes(line, start, end)) return std::nullopt;
  return std::pair<double, double>(static_cast<double>(start), static_cast<double>(end));
}

}  // namespace

// The base class reads the window before host is moved from; form_ then reads it from host_, which
// is declared first and so is already filled.
AudioLink::AudioLink(Host host)
    : QObject(&host.window), host_(std::move(host)), form_(host_.window) {
  QMainWindow& form = form_;
  dock_ = new QDockWidget("Audio", &form);
  dock_->setObjectName("AudioDock");
  dock_->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                     QDockWidget::DockWidgetFloatable);
  panel_ = new preview::AudioPanel(dock_);
  dock_->setWidget(panel_);
  form.addDockWidget(Qt::BottomDockWidgetArea, dock_);
  // Hidden before visibilityChanged is connected, so starting closed does not overwrite the stored
  // choice that wasOpen reads afterwards.
  dock_->hide();

  preview::Waveform* waveform = panel_->waveform();
  connect(waveform, &preview::Waveform::startChosen, this,
          [this](int centiseconds) { host_.setTime(true, centiseconds); });
  connect(waveform, &preview::Waveform::endChosen, this,
          [this](int centiseconds) { host_.setTime(false, centiseconds); });
  // The playhead follows the player, and the key frames it reads are the
  // ones the panel snaps to.
  preview::Player& player = host_.preview.panel()->player();
  connect(&player, &preview::Player::positionChanged, waveform, [waveform](long long milliseconds) {
    waveform->setPlayhead(static_cast<double>(milliseconds));
  });
  connect(&player, &preview::Player::keyFramesReady, this, [this] { takeKeyFrames(); });
  // Closed with its own button, or shown or closed from the window's menu of
  // panels (a right-click on a panel's title): the View entry and the
  // setting follow, as if the entry had been clicked.
  connect(dock_, &QDockWidget::visibilityChanged, this, [this](bool) {
    if (form_.isHidden() || !host_.entry) return;
    // The signal's own argument is also false when the dock is merely tabbed behind another;
    // isHidden tells whether it was really closed.
    const bool open = !dock_->isHidden();
    if (host_.entry->isChecked() != open) setOpen(open);
  });
  panel_->setShotSensitivity(shotSensitivitySetting());
  waveform->setSpeechSnapMs(speechSnapSetting());
  connect(panel_, &preview::AudioPanel::shotChangesChanged, this,
          &AudioLink::showShotChangesOnSlider);
  auto settings = openSettings();
  // Set before the connection below, so restoring the scale does not write it back. Index 1 is the
  // logarithmic scale.
  panel_->scaleBox()->setCurrentIndex(settings->value(kScaleKey, false).toBool() ? 1 : 0);
  connect(panel_->scaleBox(), &QComboBox::currentIndexChanged, this,
          [](int index) { openSettings()->setValue(kScaleKey, index == 1); });
}

void AudioLink::windowHandled() {
  const ScriptDocument& document = host_.document;
  const int current = document.eventSelection();
  preview::Waveform* waveform = panel_->waveform();
  if (current < 0 || current >= document.eventCount() || host_.locked()) {
    waveform->setEventRange(std::nullopt);
    waveform->setNeighbourBoundaries({});
    // No event is shown now, so the next one scrolls the panel even if it is the same event as
    // before.
    shownEvent_ = -1;
    return;
  }
  const auto range = timesOf(document.line(current));
  waveform->setEventRange(range);
  std::vector<double> neighbours;
  // Both times of the previous and the next event count as boundaries. With the first of three
  // events current, only the second event's start and end are passed.
  for (int other : {current - 1, current + 1}) {
    if (other < 0 || other >= document.eventCount()) continue;
    if (const auto times = timesOf(document.line(other))) {
      neighbours.push_back(times->first);
      neighbours.push_back(times->second);
    }
  }
  waveform->setNeighbourBoundaries(std::move(neighbours));
  // Another event scrolls the panel to it; an edit of this one does not.
  if (current != shownEvent_ && range) waveform->showRange(range->first, range->second);
  // Kept even when the line has no times: giving this event times later draws its range but does
  // not scroll to it.
  shownEvent_ = current;
}

void AudioLink::setOpen(bool open) {
  // Asked before setVisible, after which the dock no longer counts as hidden.
  const bool opening = open && dock_->isHidden();
  dock_->setVisible(open);
  // The window makes room for the panel rather than squeezing the editor.
  if (opening && !dock_->isFloating() &&
      !(form_.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
    // A window 700 high with a hint of 160 grows to 860, and the dock is given the 160.
    const int wanted = dock_->sizeHint().height();
    form_.resize(form_.width(), form_.height() + wanted);
    form_.resizeDocks({dock_}, {wanted}, Qt::Vertical);
  }
  if (host_.entry && host_.entry->isChecked() != open) host_.entry->setChecked(open);
  openSettings()->setValue(kOpenKey, open);
  if (open) {
    panel_->setMedia(media_);
    // windowHandled also runs while the dock is hidden, so the current event may already count as
    // shown; resetting it makes the opened panel scroll there.
    shownEvent_ = -1;
    windowHandled();
  }
}

void AudioLink::setSpectrogramShown(bool shown) {
  panel_->setSpectrogramShown(shown);
  if (host_.spectrogramEntry && host_.spectrogramEntry->isChecked() != shown)
    host_.spectrogramEntry->setChecked(shown);
  openSettings()->setValue(kSpectrogramKey, shown);
}

void AudioLink::takeKeyFrames() {
  const preview::Player& player = host_.preview.panel()->player();
  std::vector<double> times;
  // The player may still hold another file; its key frames are left out, and the empty list clears
  // the waveform's old ones.
  if (player.isOpen() && player.path() == media_) {
    times.reserve(player.keyFrames().size());
    for (long long time : player.keyFrames()) times.push_back(static_cast<double>(time));
  }
  panel_->waveform()->setKeyFrames(std::move(times));
}

void AudioLink::setMedia(const QString& path) {
  // Stored first, because takeKeyFrames compares the player's path with it.
  media_ = path;
  takeKeyFrames();
  if (!dock_->isHidden()) panel_->setMedia(path);
}

void AudioLink::showShotChangesOnSlider() {
  // Stays empty when the panel has no shot changes, which clears the slider's marks.
  std::vector<long long> times;
  if (const auto& shots = panel_->shotChanges())
    for (long long frame : shots->cuts())
      times.push_back(firstCentisecondOfFrame(frame, shots->rate));
  host_.preview.panel()->keyFrameBar()->setShotChanges(std::move(times));
}

long long AudioLink::frameShown() const {
  // Without shot changes the default frame rate is used.
  const FrameRate rate = panel_->shotChanges() ? panel_->shotChanges()->rate : FrameRate{};
  return frameOfMs(host_.preview.panel()->player().position(), rate);
}

void AudioLink::setShotSensitivity(int sensitivity) {
  openSettings()->setValue(kShotSensitivityKey, sensitivity);
  panel_->setShotSensitivity(sensitivity);
}

void AudioLink::setSpeechSnapMs(int ms) {
  openSettings()->setValue(kSpeechSnapKey, ms);
  panel_->waveform()->setSpeechSnapMs(ms);
}

bool AudioLink::wasOpen() { return openSettings()->value(kOpenKey, false).toBool(); }

bool AudioLink::spectrogramWasShown() {
  return openSettings()->value(kSpectrogramKey, false).toBool();
}

}  // namespace corvilen
