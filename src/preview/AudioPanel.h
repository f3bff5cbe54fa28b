// The audio timing panel: the waveform (or spectrogram) of the media's
// audio, a scroll bar over the whole track, the frequency scale and a line of
// notes. It owns the workers that compute the peaks (with the speech), the
// spectrogram and the shot changes, and hands their news to the window's
// thread.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QScrollBar>
#include <QWidget>
#include <atomic>
#include <memory>

#include "FrequencyTiles.h"
#include "PeakBuilder.h"
#include "ShotChangeFinder.h"
#include "Waveform.h"

namespace corvilen::preview {

class AudioPanel : public QWidget {
  Q_OBJECT
 public:
  explicit AudioPanel(QWidget* parent = nullptr);
  ~AudioPanel() override;

  Waveform* waveform() const { return waveform_; }
  QScrollBar* scrollBar() const { return scroll_; }
  QComboBox* scaleBox() const { return scaleBox_; }
  QLabel* notesLabel() const { return notes_; }
  const audio::PeakBuilder* peakBuilder() const { return builder_.get(); }
  audio::Spectrogram* spectrogram() const { return spectrogram_.get(); }

  // Where peaks are cached; empty: none (the default is the XDG cache).
  void setCacheFolder(const QString& folder) { cacheFolder_ = folder; }
  // Reads the audio of path (empty: none) for the waveform.
  void setMedia(const QString& path);
  QString media() const { return path_; }
  void setSpectrogramShown(bool shown);

  // Shot changes are looked for in the media's video at this sensitivity
  // (found again when it changes).
  void setShotSensitivity(int sensitivity);
  int shotSensitivity() const { return sensitivity_; }
  // The list as the user edited it; nullopt until it is known.
  const std::optional<audio::CachedShotChanges>& shotChanges() const { return shots_; }
  // A cut added or removed by the user at frame, kept in the cache; false
  // with the reason when nothing changed.
  bool addShotChange(long long frame, QString* why);
  bool removeShotChange(long long frame, QString* why);
  std::vector<SpeechStretch> speech() const;

  QSize sizeHint() const override { return {640, 170}; }

 signals:
  // The shot changes became known, or the user changed them.
  void shotChangesChanged();

 private:
  void startShotChanges();
  void shotNews();
  void showShotChanges();
  void showNotes();
  void workerNews();
  void viewChanged();
  void syncScrollBar();

  Waveform* waveform_ = nullptr;
  QScrollBar* scroll_ = nullptr;
  QComboBox* scaleBox_ = nullptr;
  QLabel* notes_ = nullptr;
  QString path_;
  QString cacheFolder_;
  std::unique_ptr<audio::PeakBuilder> builder_;
  std::unique_ptr<audio::Spectrogram> spectrogram_;
  std::unique_ptr<audio::ShotChangeFinder> finder_;
  std::optional<audio::CachedShotChanges> shots_;
  int sensitivity_ = audio::kDefaultShotSensitivity;
  QString audioNote_;
  QString shotNote_;
  std::shared_ptr<std::atomic<bool>> newsPosted_ = std::make_shared<std::atomic<bool>>(false);
  bool syncing_ = false;
};

}  // namespace corvilen::preview
