// The preview panel: the frame, what the export had to change for the events
// on screen, and the time controls (play/pause, a slider over the current
// event with a margin each side, the time as H:MM:SS.cc, the background).
#pragma once

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include "Preview.h"
#include "PreviewScene.h"

namespace corvilen::preview {

class PreviewPanel : public QWidget {
  Q_OBJECT
 public:
  explicit PreviewPanel(QWidget* parent = nullptr);

  // The slider reaches this far before and after the current event.
  static constexpr long long kMarginMs = 1000;

  PreviewScene& scene() { return scene_; }
  Preview* frame() const { return frame_; }
  QSlider* slider() const { return slider_; }
  QLabel* timeLabel() const { return timeLabel_; }
  QLabel* notesLabel() const { return notes_; }
  QToolButton* playButton() const { return play_; }
  QComboBox* backgroundBox() const { return backgroundBox_; }

  void setSource(const ScriptSource* source);
  // The whole script was replaced (opened, applied, new).
  void scriptReplaced();
  // Some edit happened: follow the current event and draw again.
  void scriptEdited();

  long long time() const { return frame_->time(); }
  void setTime(long long milliseconds);
  void setPlaying(bool playing);
  bool isPlaying() const { return timer_.isActive(); }
  // Frames per second of playing: the video's, else 25.
  double frameRate() const;

  // Opens a video under the subtitles; on failure the preview goes on
  // without one and errorText says why.
  bool openVideo(const QString& path, QString* errorText);
  void closeVideo();

 private:
  void followCurrentEvent();
  void setRangeFor(const EventTimes& times);
  // Shows a moment without moving where playing counts from.
  void showAt(long long milliseconds);
  void showTime();
  void showNotes();
  void step();

  PreviewScene scene_;
  Preview* frame_ = nullptr;
  QLabel* notes_ = nullptr;
  QSlider* slider_ = nullptr;
  QLabel* timeLabel_ = nullptr;
  QToolButton* play_ = nullptr;
  QComboBox* backgroundBox_ = nullptr;
  QTimer timer_;
  QElapsedTimer clock_;  // since playing started (or wrapped)
  long long playedFrom_ = 0;
  int shownEvent_ = -1;
  EventTimes shownTimes_;
  bool settingSlider_ = false;
};

}  // namespace corvilen::preview
