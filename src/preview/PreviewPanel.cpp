#include "PreviewPanel.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QVBoxLayout>
#include <climits>
#include <cmath>

#include "AssExport.h"
#include "Frames.h"

namespace corvilen::preview {

KeyFrameBar::KeyFrameBar(const QSlider& slider, QWidget* parent)
    : QWidget(parent), slider_(slider) {
  setObjectName("PreviewKeyFrames");
  setFixedHeight(5);
  setToolTip("Key frames");
}

void KeyFrameBar::setTimes(std::vector<long long> times) {
  times_ = std::move(times);
  update();
}

void KeyFrameBar::setShotChanges(std::vector<long long> times) {
  shotChanges_ = std::move(times);
  setToolTip(shotChanges_.empty() ? "Key frames" : "Key frames, and shot changes in orange");
  update();
}

void KeyFrameBar::paintEvent(QPaintEvent*) {
  if (times_.empty() && shotChanges_.empty()) return;
  // The ticks stand where the slider's handle centre stands at that time.
  QStyleOptionSlider option;
  option.initFrom(&slider_);
  option.orientation = slider_.orientation();
  option.minimum = slider_.minimum();
  option.maximum = slider_.maximum();
  const QRect handle = slider_.style()->subControlRect(QStyle::CC_Slider, &option,
                                                       QStyle::SC_SliderHandle, &slider_);
  const int span = slider_.width() - handle.width();
  const int offset = slider_.x() - x() + handle.width() / 2;
  const double range = std::max(1, slider_.maximum() - slider_.minimum());
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  const auto ticks = [&](const std::vector<long long>& times) {
    int last = -1;
    for (long long time : times) {
      const int at =
          offset + static_cast<int>(std::lround((time - slider_.minimum()) / range * span));
      if (at == last) continue;  // many in one pixel draw once
      painter.drawLine(at, 0, at, height());
      last = at;
    }
  };
  ticks(times_);
  painter.setPen(QColor(255, 150, 0));
  ticks(shotChanges_);
}

PreviewPanel::PreviewPanel(QWidget* parent) : QWidget(parent) {
  setObjectName("PreviewPanel");
  // Pictures are made once the panel shows.
  player_.setPicturesWanted(false);
  scene_.setTimesKept(false);
  frame_ = new Preview(scene_, this);
  notes_ = new QLabel(this);
  notes_->setObjectName("PreviewNotes");
  notes_->setWordWrap(true);
  notes_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  notes_->setFixedWidth(150);
  notes_->setTextFormat(Qt::PlainText);
  notes_->hide();

  play_ = new QToolButton(this);
  play_->setObjectName("PreviewPlay");
  play_->setCheckable(true);
  play_->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
  play_->setToolTip("Play / pause");
  play_->setFocusPolicy(Qt::NoFocus);
  slider_ = new QSlider(Qt::Horizontal, this);
  slider_->setObjectName("PreviewSlider");
  // Reached with Tab; a click or drag leaves the keys with the text box.
  slider_->setFocusPolicy(Qt::TabFocus);
  slider_->setSingleStep(10);
  slider_->setPageStep(1000);
  keyFrames_ = new KeyFrameBar(*slider_, this);
  timeLabel_ = new QLabel(timeText(0), this);
  timeLabel_->setObjectName("PreviewTime");
  fitTimeLabel();
  // The time, the slider and the frame change with every new position: each
  // fills its own background, so that the panel and the dock behind them
  // are not drawn again with them.
  timeLabel_->setAutoFillBackground(true);
  slider_->setAutoFillBackground(true);
  notes_->setAutoFillBackground(true);
  mute_ = new QToolButton(this);
  mute_->setObjectName("VolumeMute");
  mute_->setCheckable(true);
  mute_->setIcon(style()->standardIcon(QStyle::SP_MediaVolume));
  mute_->setToolTip("Mute");
  mute_->setFocusPolicy(Qt::NoFocus);
  volume_ = new QSlider(Qt::Horizontal, this);
  volume_->setObjectName("Volume");
  volume_->setRange(0, 100);
  volume_->setValue(100);
  volume_->setFixedWidth(70);
  volume_->setToolTip("Volume");
  volume_->setFocusPolicy(Qt::TabFocus);
  backgroundBox_ = new QComboBox(this);
  backgroundBox_->setObjectName("PreviewBackground");
  backgroundBox_->addItems({"Checkerboard", "Black", "Video"});
  backgroundBox_->setFocusPolicy(Qt::TabFocus);
  audioStreamBox_ = new QComboBox(this);
  audioStreamBox_->setObjectName("AudioStream");
  audioStreamBox_->setToolTip("Sound stream");
  audioStreamBox_->setFocusPolicy(Qt::TabFocus);
  audioStreamBox_->hide();

  auto* top = new QHBoxLayout;
  top->setContentsMargins(0, 0, 0, 0);
  top->addWidget(frame_, 1);
  top->addWidget(notes_, 0, Qt::AlignTop);
  auto* position = new QVBoxLayout;
  position->setContentsMargins(0, 0, 0, 0);
  position->setSpacing(0);
  position->addWidget(slider_);
  position->addWidget(keyFrames_);
  auto* controls = new QHBoxLayout;
  controls->setContentsMargins(0, 0, 0, 0);
  controls->addWidget(play_);
  controls->addLayout(position, 1);
  controls->addWidget(timeLabel_);
  controls->addWidget(mute_);
  controls->addWidget(volume_);
  auto* choices = new QHBoxLayout;
  choices->setContentsMargins(0, 0, 0, 0);
  choices->addStretch(1);
  choices->addWidget(audioStreamBox_);
  choices->addWidget(backgroundBox_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addLayout(top, 1);
  layout->addLayout(controls);
  layout->addLayout(choices);

  connect(slider_, &QSlider::valueChanged, this, [this](int value) {
    if (!settingSlider_) sliderMoved(value);
  });
  connect(play_, &QToolButton::clicked, this, [this](bool checked) { setPlaying(checked); });
  connect(backgroundBox_, &QComboBox::currentIndexChanged, this, [this](int index) {
    frame_->setBackground(static_cast<Background>(index));
    player_.setBackground(static_cast<Background>(index));
  });
  connect(volume_, &QSlider::valueChanged, this,
          [this](int value) { player_.setVolume(value / 100.0); });
  connect(mute_, &QToolButton::toggled, this, [this](bool muted) {
    player_.setMuted(muted);
    mute_->setIcon(
        style()->standardIcon(muted ? QStyle::SP_MediaVolumeMuted : QStyle::SP_MediaVolume));
  });
  connect(audioStreamBox_, &QComboBox::activated, this,
          [this](int index) { player_.setAudioStream(audioStreamBox_->itemData(index).toInt()); });
  connect(frame_, &Preview::frameSizeChanged, &player_, &Player::setFrameSize);
  // The subtitles are read here, on the window's thread, for each picture
  // the player asks its picture thread for.
  player_.setSubtitles([this](long long milliseconds) { return scene_.subtitlesAt(milliseconds); });
  connect(&player_, &Player::positionChanged, this, &PreviewPanel::showAt);
  connect(&player_, &Player::playingChanged, this, [this](bool playing) {
    play_->setIcon(style()->standardIcon(playing ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
    play_->setChecked(playing);
  });
  connect(&player_, &Player::frameReady, this, &PreviewPanel::frameArrived);
  connect(&player_, &Player::keyFramesReady, this,
          [this] { keyFrames_->setTimes(player_.keyFrames()); });
  connect(&player_, &Player::note, this, &PreviewPanel::note);
  connect(&player_, &Player::opened, this, &PreviewPanel::openingEnded);
  updateRange();
}

void PreviewPanel::setSource(const ScriptSource* source) {
  scene_.setSource(source);
  shownEvent_ = -1;
  shownTimes_ = {};
  scriptEdited();
}

void PreviewPanel::scriptReplaced() {
  scene_.reset();
  scriptRead();
}

void PreviewPanel::scriptRead() {
  shownEvent_ = -1;
  // Another play area may change the picture's shape.
  player_.setFrameSize(frame_->frameRect().size());
  scriptEdited();
}

void PreviewPanel::timesRead() {
  updateRange();
  refreshPicture();
}

void PreviewPanel::scriptEdited() {
  if (!player_.isOpen()) updateRange();
  if (followCurrentEvent()) return;  // the move asked for the new picture
  refreshPicture();
}

void PreviewPanel::refreshPicture() {
  // A hidden panel draws nothing until it shows.
  if (!isVisible()) {
    pictureOutdated_ = true;
    return;
  }
  pictureOutdated_ = false;
  player_.refreshPicture();
}

void PreviewPanel::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The times first: a picture asked for before would read every line.
  scene_.setTimesKept(true);
  player_.setPicturesWanted(true);
  if (scene_.reading()) emit timesWanted();
  if (rangeOutdated_) updateRange();
  if (pictureOutdated_) refreshPicture();
}

void PreviewPanel::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  player_.setPicturesWanted(false);
  // A minimized window shows the panel again as it was; a closed panel lets
  // its times go.
  if (!event->spontaneous()) scene_.setTimesKept(false);
}

bool PreviewPanel::followCurrentEvent() {
  const ScriptSource* source = scene_.source();
  const int current = source ? source->currentEvent() : -1;
  const EventTimes times = scene_.times(current);
  if (current == shownEvent_ && times.start == shownTimes_.start && times.end == shownTimes_.end)
    return false;
  const bool otherEvent = current != shownEvent_;
  shownEvent_ = current;
  shownTimes_ = times;
  if (times.start < 0) return false;
  // Another event is shown at a moment its text is in view. An edit of the
  // times keeps the position: a time just taken from the picture leaves the
  // picture where it was, and playing goes on undisturbed.
  if (!otherEvent || isPlaying()) return false;
  setTime(scene_.showingMoment(current));
  return true;
}

void PreviewPanel::updateRange() {
  long long end = player_.duration();
  if (!player_.isOpen()) {
    // Without a file the slider reaches past the last event's end. A hidden
    // panel keeps no times and finds it when it shows and has read them.
    if (!scene_.timesKept() || scene_.reading()) {
      rangeOutdated_ = true;
      return;
    }
    end = std::max<long long>(kEmptyLengthMs, scene_.latestEnd() + kMarginMs);
  }
  rangeOutdated_ = false;
  const int maximum = static_cast<int>(std::min<long long>(end, INT_MAX));
  // Most edits leave the range as it was: the slider and the key frames
  // under it are not drawn again for them.
  if (slider_->minimum() == 0 && slider_->maximum() == maximum) return;
  settingSlider_ = true;
  slider_->setRange(0, maximum);
  slider_->setValue(static_cast<int>(time()));
  settingSlider_ = false;
  keyFrames_->update();
}

void PreviewPanel::setTime(long long milliseconds) {
  heldSeek_ = -1;
  player_.seek(milliseconds);
}

void PreviewPanel::sliderMoved(long long milliseconds) {
  // A seek takes a while on a long video. While the picture of the last one
  // is still being made, the newest slider position waits for it rather
  // than passing it (which would drop it): a dragged slider shows a picture
  // after each one made, the last position always among them.
  if (player_.hasVideo() && !player_.frameIsCurrent() && !player_.isPlaying()) {
    heldSeek_ = milliseconds;
    timeLabel_->setText(timeText(milliseconds));
    return;
  }
  setTime(milliseconds);
}

void PreviewPanel::showAt(long long milliseconds) {
  // While another file opens, the moment to show in it follows this one.
  if (player_.isOpening()) openingFrom_ = milliseconds;
  // Without a file nothing ends the clock but the slider's end.
  if (!player_.isOpen() && player_.isPlaying() && milliseconds >= slider_->maximum()) {
    player_.pause();
    return;
  }
  frame_->setTime(std::max(0LL, milliseconds));
  settingSlider_ = true;
  slider_->setValue(static_cast<int>(time()));
  settingSlider_ = false;
  showTime();
}

void PreviewPanel::showTime() { timeLabel_->setText(timeText(time())); }

QString PreviewPanel::timeText(long long milliseconds) const {
  const QString time = QString::fromStdString(timeCode(milliseconds));
  if (!showFrames_) return time;
  const FrameRate rate = frameRateOfNumber(frameRate()).value_or(FrameRate{});
  return QString("%1  frame %2").arg(time).arg(frameOfMs(milliseconds, rate));
}

void PreviewPanel::fitTimeLabel() {
  // Of a fixed size, so that a new time repaints the label alone instead of
  // laying the panel out again; room for frames of a long video at 120 fps.
  const QString widest = showFrames_ ? "0:00:00.00  frame 0000000 " : "0:00:00.00 ";
  timeLabel_->setFixedSize(timeLabel_->fontMetrics().horizontalAdvance(widest),
                           timeLabel_->sizeHint().height());
}

void PreviewPanel::setShowFrames(bool show) {
  if (show == showFrames_) return;
  showFrames_ = show;
  fitTimeLabel();
  showTime();
}

void PreviewPanel::showNotes() {
  QStringList lines;
  if (const auto& subtitles = player_.frameSubtitles()) {
    // Nothing on screen goes unsaid; this comes first, above the notes of
    // the events drawn.
    if (subtitles->onScreen > static_cast<int>(subtitles->events.size()))
      lines << QString(
                   "%L1 events are on screen at once; the preview draws %L2 of them "
                   "(the first in the script and the current one).")
                   .arg(subtitles->onScreen)
                   .arg(subtitles->events.size());
    for (const TrackEvent& event : subtitles->events)
      for (const std::string& note : event.event->notes)
        lines << QString::fromUtf8(note.data(), static_cast<qsizetype>(note.size()));
  }
  const QString text = lines.join('\n');
  if (text != notes_->text()) {
    notes_->setText(text);
    // Of a fixed height for its text (at most the frame's), so that a new
    // count in the same lines draws the label alone instead of laying out
    // the panel and the window again.
    const int wanted = notes_->heightForWidth(notes_->width());
    notes_->setFixedHeight(std::max(1, std::min(wanted, std::max(frame_->height(), 100))));
  }
  notes_->setVisible(!lines.isEmpty());
}

void PreviewPanel::setPlaying(bool playing) {
  heldSeek_ = -1;
  player_.setPlaying(playing);
  play_->setChecked(player_.isPlaying());
}

void PreviewPanel::playCurrentEvent() {
  const ScriptSource* source = scene_.source();
  const EventTimes times = scene_.times(source ? source->currentEvent() : -1);
  if (times.start < 0) return;
  heldSeek_ = -1;
  player_.playRange(times.start, std::max(times.start, times.end));
}

void PreviewPanel::stepFrames(int count) {
  heldSeek_ = -1;
  player_.stepFrames(count);
}

void PreviewPanel::seekBy(long long milliseconds) { setTime(player_.position() + milliseconds); }

void PreviewPanel::frameArrived() {
  frame_->setPicture(player_.frame());
  showNotes();
  if (heldSeek_ >= 0 && player_.frameIsCurrent()) setTime(heldSeek_);
}

void PreviewPanel::mediaChanged() {
  scene_.setVideo(player_.storageSize(), player_.displaySize());
  keyFrames_->setTimes({});
  audioStreamBox_->clear();
  for (const AudioStreamInfo& stream : player_.audioStreams())
    audioStreamBox_->addItem(stream.label, stream.index);
  audioStreamBox_->setVisible(audioStreamBox_->count() > 1);
  updateRange();
  // The picture's shape may have changed with the file, and the frames'
  // rate.
  player_.setFrameSize(frame_->frameRect().size());
  showTime();
}

bool PreviewPanel::openVideo(const QString& path, QString* errorText) {
  const long long at = time();
  if (!player_.open(path, errorText)) return false;
  mediaOpened(at);
  return true;
}

void PreviewPanel::openVideoInBackground(const QString& path) {
  openingFrom_ = time();
  player_.openInBackground(path);
}

void PreviewPanel::openingEnded(const QString& path, const QString& errorText) {
  if (errorText.isEmpty()) mediaOpened(openingFrom_);
  emit videoOpened(path, errorText);
}

void PreviewPanel::mediaOpened(long long at) {
  mediaChanged();
  // A video is shown under the subtitles; a sound file plays over black.
  backgroundBox_->setCurrentIndex(
      static_cast<int>(player_.hasVideo() ? Background::Video : Background::Black));
  // The moment shown stays where it was, inside the new file.
  setTime(at);
}

void PreviewPanel::closeVideo() {
  player_.close();
  mediaChanged();
  if (backgroundBox_->currentIndex() == static_cast<int>(Background::Video))
    backgroundBox_->setCurrentIndex(static_cast<int>(Background::Checkerboard));
  // Closing passes the picture asked for before; without a new request the
  // frame stayed black until the next edit or click (a script opened with
  // the preview shown, as every launch with it remembered open does).
  refreshPicture();
}

}  // namespace corvilen::preview
