#include "AudioPanel.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "PeakCache.h"

namespace corvilen::preview {

AudioPanel::AudioPanel(QWidget* parent) : QWidget(parent) {
  setObjectName("AudioPanel");
  cacheFolder_ = audio::defaultCacheFolder();
  waveform_ = new Waveform(this);
  scroll_ = new QScrollBar(Qt::Horizontal, this);
  scroll_->setObjectName("WaveformScroll");
  scaleBox_ = new QComboBox(this);
  scaleBox_->setObjectName("FrequencyScale");
  // Reached with Tab; a click leaves the keys with the text box.
  scroll_->setFocusPolicy(Qt::NoFocus);
  scaleBox_->setFocusPolicy(Qt::TabFocus);
  scaleBox_->addItems({"Linear", "Logarithmic"});
  scaleBox_->setToolTip("Frequency scale of the spectrogram");
  scaleBox_->setVisible(false);
  notes_ = new QLabel(this);
  notes_->setObjectName("AudioNotes");
  notes_->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(0, 0, 0, 0);
  bar->addWidget(notes_, 1);
  bar->addWidget(scaleBox_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(2);
  layout->addWidget(waveform_, 1);
  layout->addWidget(scroll_);
  layout->addLayout(bar);

  connect(waveform_, &Waveform::viewChanged, this, &AudioPanel::viewChanged);
  connect(scroll_, &QScrollBar::valueChanged, this, [this](int value) {
    if (!syncing_) waveform_->setVisibleStart(value);
  });
  connect(scaleBox_, &QComboBox::currentIndexChanged, this, [this](int index) {
    waveform_->setFrequencyScale(index == 1 ? audio::FrequencyScale::Logarithmic
                                            : audio::FrequencyScale::Linear);
  });
}

AudioPanel::~AudioPanel() {
  // The workers stop before the widgets they post to go.
  finder_.reset();
  spectrogram_.reset();
  builder_.reset();
}

void AudioPanel::setMedia(const QString& path) {
  if (path == path_ && (builder_ || path.isEmpty())) return;
  path_ = path;
  waveform_->setSpectrogram(nullptr);
  spectrogram_.reset();
  builder_.reset();
  finder_.reset();
  shots_.reset();
  waveform_->setShotChanges({});
  waveform_->setSpeech({});
  audioNote_.clear();
  shotNote_.clear();
  // News from the old workers that is still on its way is for them only.
  newsPosted_ = std::make_shared<std::atomic<bool>>(false);
  waveform_->setPeaks(nullptr);
  waveform_->setMessage(QString());
  waveform_->setProgress(1);
  notes_->clear();
  if (path.isEmpty()) {
    waveform_->setMessage("No media: open a video or an audio file.");
    return;
  }
  auto posted = newsPosted_;
  const auto notify = [this, posted] {
    // One posted event at a time, however fast the worker publishes.
    if (posted->exchange(true)) return;
    QMetaObject::invokeMethod(
        this,
        [this, posted] {
          if (posted != newsPosted_) return;
          posted->store(false);
          workerNews();
        },
        Qt::QueuedConnection);
  };
  builder_ = std::make_unique<audio::PeakBuilder>(
      path, cacheFolder_, notify, static_cast<std::int64_t>(waveform_->visibleStartMs()),
      static_cast<std::int64_t>(waveform_->visibleEndMs()));
  waveform_->setPeaks(builder_->peaks());
  waveform_->setProgress(0);
  if (waveform_->spectrogramShown()) setSpectrogramShown(true);
  startShotChanges();
  emit shotChangesChanged();
}

void AudioPanel::startShotChanges() {
  finder_.reset();
  if (path_.isEmpty()) return;
  auto posted = newsPosted_;
  auto shotPosted = std::make_shared<std::atomic<bool>>(false);
  finder_ = std::make_unique<audio::ShotChangeFinder>(path_, cacheFolder_, sensitivity_,
                                                      [this, posted, shotPosted] {
                                                        if (shotPosted->exchange(true)) return;
                                                        QMetaObject::invokeMethod(
                                                            this,
                                                            [this, posted, shotPosted] {
                                                              shotPosted->store(false);
                                                              if (posted == newsPosted_) shotNews();
                                                            },
                                                            Qt::QueuedConnection);
                                                      });
}

void AudioPanel::setShotSensitivity(int sensitivity) {
  sensitivity = std::clamp(sensitivity, 0, 100);
  if (sensitivity == sensitivity_) return;
  sensitivity_ = sensitivity;
  if (finder_) startShotChanges();
}

void AudioPanel::shotNews() {
  if (!finder_) return;
  if (!finder_->finished()) {
    shotNote_ =
        QString("Finding shot changes: %1%").arg(static_cast<int>(finder_->progress() * 100));
    showNotes();
    return;
  }
  const audio::FoundShotChanges found = finder_->result();
  using Status = audio::ShotChangeResult::Status;
  if (found.status == Status::Done) {
    shots_ = found.changes;
    const std::size_t count = shots_->cuts().size();
    shotNote_ = QString("%1 shot change%2").arg(count).arg(count == 1 ? "" : "s");
  } else {
    shots_.reset();
    // A sound file has no shots: nothing to say.
    shotNote_ = found.status == Status::NoVideo ? QString() : found.errorText;
  }
  showShotChanges();
  showNotes();
}

void AudioPanel::showShotChanges() {
  std::vector<double> times;
  if (shots_)
    for (long long frame : shots_->cuts())
      times.push_back(static_cast<double>(firstCentisecondOfFrame(frame, shots_->rate)));
  waveform_->setShotChanges(std::move(times));
  emit shotChangesChanged();
}

bool AudioPanel::addShotChange(long long frame, QString* why) {
  if (!shots_) {
    *why = "The shot changes are not known yet.";
    return false;
  }
  if (!shots_->add(frame)) {
    *why = QString("There is a shot change at frame %1 already.").arg(frame);
    return false;
  }
  audio::saveShotChanges(path_, cacheFolder_, *shots_, why);
  showShotChanges();
  return true;
}

bool AudioPanel::removeShotChange(long long frame, QString* why) {
  if (!shots_) {
    *why = "The shot changes are not known yet.";
    return false;
  }
  if (!shots_->remove(frame)) {
    *why = QString("There is no shot change at frame %1.").arg(frame);
    return false;
  }
  audio::saveShotChanges(path_, cacheFolder_, *shots_, why);
  showShotChanges();
  return true;
}

std::vector<SpeechStretch> AudioPanel::speech() const {
  return builder_ && builder_->state() == audio::PeakBuilder::State::Done
             ? builder_->speech()
             : std::vector<SpeechStretch>{};
}

void AudioPanel::showNotes() {
  QStringList parts;
  if (!audioNote_.isEmpty()) parts << audioNote_;
  if (!shotNote_.isEmpty()) parts << shotNote_;
  notes_->setText(parts.join(" \u2014 "));
}

void AudioPanel::setSpectrogramShown(bool shown) {
  scaleBox_->setVisible(shown);
  if (shown && !spectrogram_ && builder_ &&
      builder_->state() != audio::PeakBuilder::State::NoAudio &&
      builder_->state() != audio::PeakBuilder::State::Failed) {
    auto posted = newsPosted_;
    spectrogram_ = std::make_unique<audio::Spectrogram>(path_, [this, posted] {
      QMetaObject::invokeMethod(
          this,
          [this, posted] {
            if (posted == newsPosted_) waveform_->update();
          },
          Qt::QueuedConnection);
    });
    waveform_->setSpectrogram(spectrogram_.get());
  }
  waveform_->setSpectrogramShown(shown);
}

void AudioPanel::workerNews() {
  if (!builder_) return;
  using State = audio::PeakBuilder::State;
  const State state = builder_->state();
  if (state == State::NoAudio || state == State::Failed) {
    waveform_->setMessage(builder_->errorText());
    waveform_->setProgress(1);
    audioNote_ = builder_->errorText();
    showNotes();
    waveform_->setSpectrogram(nullptr);
    spectrogram_.reset();
    return;
  }
  const auto peaks = builder_->peaks();
  waveform_->setDurationMs(peaks->durationMs());
  waveform_->setProgress(state == State::Done ? 1 : builder_->progress());
  const auto gaps = peaks->gaps();
  QString note;
  if (!gaps.empty())
    note = QString(
               "The audio could not be decoded in %1 place%2 (first at %3); the waveform "
               "leaves %4 empty.")
               .arg(gaps.size())
               .arg(gaps.size() == 1 ? "" : "s")
               .arg(audio::clockText(gaps.front().fromMs))
               .arg(gaps.size() == 1 ? "it" : "them");
  else if (state == State::Done)
    note = QString("%1 \u2014 %2")
               .arg(QFileInfo(path_).fileName(),
                    audio::clockText(static_cast<std::int64_t>(peaks->durationMs())));
  audioNote_ = note;
  showNotes();
  if (state == State::Done) waveform_->setSpeech(builder_->speech());
  syncScrollBar();
  waveform_->update();
}

void AudioPanel::viewChanged() {
  if (builder_)
    builder_->setView(static_cast<std::int64_t>(waveform_->visibleStartMs()),
                      static_cast<std::int64_t>(waveform_->visibleEndMs()));
  syncScrollBar();
}

void AudioPanel::syncScrollBar() {
  syncing_ = true;
  const double span = waveform_->msPerPixel() * waveform_->width();
  scroll_->setRange(0, static_cast<int>(std::max(0.0, waveform_->durationMs() - span)));
  scroll_->setPageStep(static_cast<int>(span));
  scroll_->setSingleStep(static_cast<int>(std::max(1.0, span / 10)));
  scroll_->setValue(static_cast<int>(waveform_->visibleStartMs()));
  syncing_ = false;
}

}  // namespace corvilen::preview
