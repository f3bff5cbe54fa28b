// The audio around the current event: its waveform (or spectrogram), the
// event's start and end as two markers over the shaded range, the
// neighbouring events' boundaries, key frames, shot changes, the stretches
// of speech shaded, and the playhead. A left click chooses the start, a
// right click the end, a marker can be dragged; with Shift a boundary snaps
// to a key frame, a shot change or a neighbour's boundary within
// kSnapPixels, and without it to a speech start or end within the distance
// set. The widget only says what was chosen; the window writes it.
#pragma once

#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "AudioPeaks.h"
#include "FrequencyTiles.h"
#include "TimingMarks.h"

namespace corvilen::preview {

class Waveform : public QWidget {
  Q_OBJECT
  // The times at x = 0 and x = width() - 1, and the playhead (-1: none).
  Q_PROPERTY(double visibleStartMs READ visibleStartMs)
  Q_PROPERTY(double visibleEndMs READ visibleEndMs)
  Q_PROPERTY(double playheadMs READ playheadMs)

 public:
  static constexpr int kSnapPixels = 8;
  static constexpr int kRulerHeight = 16;
  static constexpr int kMaximumZoomStep = 24;  // about 10 s per pixel
  static constexpr int kDefaultZoomStep = 4;   // 10 ms per pixel

  explicit Waveform(QWidget* parent = nullptr);

  // What is drawn: the peaks (null: none), the spectrogram (null: none).
  void setPeaks(std::shared_ptr<const audio::AudioPeaks> peaks);
  void setSpectrogram(audio::Spectrogram* spectrogram);
  void setSpectrogramShown(bool shown);
  bool spectrogramShown() const { return spectrogramShown_; }
  void setFrequencyScale(audio::FrequencyScale scale);
  // A sentence in the middle ("No audio in <file>."); empty for none.
  void setMessage(const QString& message);
  QString message() const { return message_; }
  // How far the peaks are (0 to 1); 1 hides the bar.
  void setProgress(double progress);
  // The track's length (the scroll range).
  void setDurationMs(double ms);
  double durationMs() const { return durationMs_; }

  // The event's boundaries (nullopt: no event), the neighbours' boundaries,
  // the key frames, all in milliseconds.
  void setEventRange(std::optional<std::pair<double, double>> range);
  void setNeighbourBoundaries(std::vector<double> times);
  void setKeyFrames(std::vector<double> times);
  // The first moment of each new shot, ascending, in milliseconds.
  void setShotChanges(std::vector<double> times);
  void setSpeech(const std::vector<SpeechStretch>& stretches);
  // A boundary chosen this near a speech start or end moves onto it; 0: never.
  void setSpeechSnapMs(double ms);
  void setPlayhead(double ms);

  double visibleStartMs() const { return visibleStart_; }
  double visibleEndMs() const { return timeAt(width() - 1); }
  double playheadMs() const { return playhead_; }
  const std::vector<double>& keyFrames() const { return keyFrames_; }
  const std::vector<double>& shotChanges() const { return shotChanges_; }
  // Starts and ends of speech, alternating, ascending.
  const std::vector<double>& speechEdges() const { return speechEdges_; }
  double msPerPixel() const;
  int zoomStep() const { return zoomStep_; }
  void setZoomStep(int step, std::optional<int> anchorX = std::nullopt);
  void setVisibleStart(double ms);
  // Scrolls so that the range is in view, centred, when it is not already.
  void showRange(double fromMs, double toMs);

  double timeAt(double x) const { return visibleStart_ + x * msPerPixel(); }
  double xAt(double ms) const { return (ms - visibleStart_) / msPerPixel(); }

 signals:
  // A boundary chosen with the mouse, in whole centiseconds.
  void startChosen(int centiseconds);
  void endChosen(int centiseconds);
  // The view scrolled or zoomed.
  void viewChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  enum class Drag { None, Start, End, Scroll };
  // The time under x, snapped when asked, as whole centiseconds.
  int chosenAt(double x, bool snap) const;
  void drawWaveform(QPainter& painter, const QRect& area);
  void drawSpectrogram(QPainter& painter, const QRect& area);
  void drawRuler(QPainter& painter);

  std::shared_ptr<const audio::AudioPeaks> peaks_;
  audio::Spectrogram* spectrogram_ = nullptr;
  bool spectrogramShown_ = false;
  audio::FrequencyScale scale_ = audio::FrequencyScale::Linear;
  QString message_;
  double progress_ = 1;
  double durationMs_ = 0;
  std::optional<std::pair<double, double>> range_;
  std::vector<double> neighbours_;
  std::vector<double> keyFrames_;
  std::vector<double> shotChanges_;
  std::vector<double> speechEdges_;
  double speechSnapMs_ = 0;
  double playhead_ = -1;
  double visibleStart_ = 0;
  int zoomStep_ = kDefaultZoomStep;
  Drag drag_ = Drag::None;
  double dragMs_ = 0;       // where the dragged marker is
  double dragOriginX_ = 0;  // a ruler drag: where it began
  double dragOriginStart_ = 0;
  std::vector<audio::Peak> columns_;
};

}  // namespace corvilen::preview
