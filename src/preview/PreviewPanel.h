// The preview panel: the frame, what the export had to change for the events
// on screen, and the player's controls (play/pause, a slider over the whole
// file with the key frames marked under it, the time as H:MM:SS.cc, the
// background, the volume, the sound's stream).
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QSlider>
#include <QToolButton>
#include <QWidget>

#include "Player.h"
#include "Preview.h"
#include "PreviewScene.h"

namespace corvilen::preview {

// The key frames as ticks under the slider, at the slider's scale.
class KeyFrameBar : public QWidget {
  Q_OBJECT
 public:
  KeyFrameBar(const QSlider& slider, QWidget* parent = nullptr);
  void setTimes(std::vector<long long> times);
  const std::vector<long long>& times() const { return times_; }
  // Shot changes, in milliseconds: drawn over the key frames in their own
  // colour.
  void setShotChanges(std::vector<long long> times);
  const std::vector<long long>& shotChanges() const { return shotChanges_; }
  QSize sizeHint() const override { return {100, 5}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const QSlider& slider_;
  std::vector<long long> times_;
  std::vector<long long> shotChanges_;
};

class PreviewPanel : public QWidget {
  Q_OBJECT
 public:
  explicit PreviewPanel(QWidget* parent = nullptr);

  // Without a media file the slider reaches this far past the last event,
  // and at least to kEmptyLengthMs.
  static constexpr long long kMarginMs = 1000;
  static constexpr long long kEmptyLengthMs = 10000;
  // A seek step (SeekForward1 / SeekBack1).
  static constexpr long long kSeekStepMs = 1000;

  PreviewScene& scene() { return scene_; }
  Player& player() { return player_; }
  Preview* frame() const { return frame_; }
  QSlider* slider() const { return slider_; }
  KeyFrameBar* keyFrameBar() const { return keyFrames_; }
  QLabel* timeLabel() const { return timeLabel_; }
  QLabel* notesLabel() const { return notes_; }
  QToolButton* playButton() const { return play_; }
  QComboBox* backgroundBox() const { return backgroundBox_; }
  QSlider* volumeSlider() const { return volume_; }
  QToolButton* muteButton() const { return mute_; }
  QComboBox* audioStreamBox() const { return audioStreamBox_; }

  void setSource(const ScriptSource* source);
  // The whole script was replaced (opened, applied, new).
  void scriptReplaced();
  // The same once the scene has read the new script itself (in slices).
  void scriptRead();
  // The same script's times read again (the panel shown again): the
  // slider's range and the picture, the position kept.
  void timesRead();
  // Some edit happened: follow the current event and draw again.
  void scriptEdited();

  long long time() const { return frame_->time(); }
  void setTime(long long milliseconds);
  void setPlaying(bool playing);
  bool isPlaying() const { return player_.isPlaying(); }
  // Plays the current event from its start to its end, then stops.
  void playCurrentEvent();
  void stepFrames(int count);
  void seekBy(long long milliseconds);
  // Frames per second of the video, else 25.
  double frameRate() const { return player_.frameRate(); }
  // The time label shows the frame the time falls in beside it (frames at
  // frameRate()).
  void setShowFrames(bool show);
  bool showsFrames() const { return showFrames_; }

  // Opens a video or sound file under the subtitles; on failure the preview
  // goes on with what it had and errorText says why.
  bool openVideo(const QString& path, QString* errorText);
  // The same off the window's thread: returns at once, and videoOpened says
  // how it went. What was open plays on meanwhile.
  void openVideoInBackground(const QString& path);
  bool isOpeningVideo() const { return player_.isOpening(); }
  void closeVideo();

 signals:
  // A sentence for the status bar (no sound device, device lost).
  void note(const QString& sentence);
  // An openVideoInBackground ended: errorText is empty when the file is
  // open now, else the sentence saying why not.
  void videoOpened(const QString& path, const QString& errorText);
  // Shown again, the scene reads every event's times: the owner gives it
  // slices of time (PreviewScene::readMoreTimes) until it has them all.
  void timesWanted();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  // True when it moved the position (which asks for the new picture).
  bool followCurrentEvent();
  void refreshPicture();
  void sliderMoved(long long milliseconds);
  void openingEnded(const QString& path, const QString& errorText);
  void mediaOpened(long long at);
  void updateRange();
  // Shows the player's position without moving it.
  void showAt(long long milliseconds);
  void showTime();
  QString timeText(long long milliseconds) const;
  void fitTimeLabel();
  void showNotes();
  void mediaChanged();
  void frameArrived();

  PreviewScene scene_;
  Player player_;
  Preview* frame_ = nullptr;
  QLabel* notes_ = nullptr;
  QSlider* slider_ = nullptr;
  KeyFrameBar* keyFrames_ = nullptr;
  QLabel* timeLabel_ = nullptr;
  QToolButton* play_ = nullptr;
  QComboBox* backgroundBox_ = nullptr;
  QSlider* volume_ = nullptr;
  QToolButton* mute_ = nullptr;
  QComboBox* audioStreamBox_ = nullptr;
  int shownEvent_ = -1;
  EventTimes shownTimes_;
  bool settingSlider_ = false;
  bool showFrames_ = false;
  bool pictureOutdated_ = false;  // the script changed while the panel was hidden
  bool rangeOutdated_ = false;    // the slider's range waits for the panel to show
  long long heldSeek_ = -1;       // a slider position waiting for the picture in making
  long long openingFrom_ = 0;     // the moment to show in a file being opened
};

}  // namespace corvilen::preview
