#include "PreviewPanel.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QVBoxLayout>
#include <cmath>

#include "AssExport.h"

namespace corvilen::preview {

PreviewPanel::PreviewPanel(QWidget* parent) : QWidget(parent) {
  setObjectName("PreviewPanel");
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
  slider_ = new QSlider(Qt::Horizontal, this);
  slider_->setObjectName("PreviewSlider");
  slider_->setSingleStep(10);
  slider_->setPageStep(1000);
  timeLabel_ = new QLabel(QString::fromStdString(timeCode(0)), this);
  timeLabel_->setObjectName("PreviewTime");
  timeLabel_->setMinimumWidth(timeLabel_->fontMetrics().horizontalAdvance("0:00:00.00 "));
  backgroundBox_ = new QComboBox(this);
  backgroundBox_->setObjectName("PreviewBackground");
  backgroundBox_->addItems({"Checkerboard", "Black", "Video"});

  auto* top = new QHBoxLayout;
  top->setContentsMargins(0, 0, 0, 0);
  top->addWidget(frame_, 1);
  top->addWidget(notes_);
  auto* controls = new QHBoxLayout;
  controls->setContentsMargins(0, 0, 0, 0);
  controls->addWidget(play_);
  controls->addWidget(slider_, 1);
  controls->addWidget(timeLabel_);
  controls->addWidget(backgroundBox_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addLayout(top, 1);
  layout->addLayout(controls);

  connect(slider_, &QSlider::valueChanged, this, [this](int value) {
    if (!settingSlider_) setTime(value);
  });
  connect(play_, &QToolButton::toggled, this, &PreviewPanel::setPlaying);
  connect(backgroundBox_, &QComboBox::currentIndexChanged, this,
          [this](int index) { frame_->setBackground(static_cast<Background>(index)); });
  connect(frame_, &Preview::rendered, this, &PreviewPanel::showNotes);
  connect(&timer_, &QTimer::timeout, this, &PreviewPanel::step);
  timer_.setTimerType(Qt::PreciseTimer);
  setRangeFor({});
}

void PreviewPanel::setSource(const ScriptSource* source) {
  scene_.setSource(source);
  shownEvent_ = -1;
  shownTimes_ = {};
  scriptEdited();
}

void PreviewPanel::scriptReplaced() {
  scene_.reset();
  shownEvent_ = -1;
  scriptEdited();
}

void PreviewPanel::scriptEdited() {
  followCurrentEvent();
  frame_->refresh();
}

void PreviewPanel::followCurrentEvent() {
  const ScriptSource* source = scene_.source();
  const int current = source ? source->currentEvent() : -1;
  const EventTimes times = scene_.times(current);
  if (current == shownEvent_ && times.start == shownTimes_.start && times.end == shownTimes_.end)
    return;
  const bool otherEvent = current != shownEvent_;
  shownEvent_ = current;
  shownTimes_ = times;
  setRangeFor(times);
  if (times.start < 0) return;
  // A new event is shown at a moment its text is in view; an edit of the
  // times keeps the moment while it stays inside the event.
  if (otherEvent || time() < times.start || time() >= times.end)
    setTime(scene_.showingMoment(current));
}

void PreviewPanel::setRangeFor(const EventTimes& times) {
  settingSlider_ = true;
  if (times.start < 0) {
    slider_->setRange(0, 10000);
  } else {
    const long long first = std::max(0LL, times.start - kMarginMs);
    const long long last = std::max(times.end, times.start) + kMarginMs;
    slider_->setRange(static_cast<int>(first), static_cast<int>(last));
  }
  slider_->setValue(static_cast<int>(time()));
  settingSlider_ = false;
}

void PreviewPanel::setTime(long long milliseconds) {
  showAt(milliseconds);
  // Playing goes on from the moment put here.
  playedFrom_ = time();
  clock_.restart();
}

void PreviewPanel::showAt(long long milliseconds) {
  frame_->setTime(std::max(0LL, milliseconds));
  settingSlider_ = true;
  slider_->setValue(static_cast<int>(time()));
  settingSlider_ = false;
  showTime();
}

void PreviewPanel::showTime() { timeLabel_->setText(QString::fromStdString(timeCode(time()))); }

void PreviewPanel::showNotes() {
  QStringList lines;
  for (const std::string& note : scene_.notes())
    lines << QString::fromUtf8(note.data(), static_cast<qsizetype>(note.size()));
  notes_->setText(lines.join('\n'));
  notes_->setVisible(!lines.isEmpty());
}

double PreviewPanel::frameRate() const {
  return scene_.video().isOpen() ? scene_.video().frameRate() : 25.0;
}

void PreviewPanel::setPlaying(bool playing) {
  if (playing == timer_.isActive()) return;
  if (playing) {
    playedFrom_ = time();
    clock_.start();
    timer_.start(static_cast<int>(std::lround(1000.0 / frameRate())));
  } else {
    timer_.stop();
  }
  play_->setIcon(style()->standardIcon(playing ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
  if (play_->isChecked() != playing) play_->setChecked(playing);
}

void PreviewPanel::step() {
  // The time follows the clock, so that a slow frame does not slow the
  // text down; each frame shows the frame period it falls in.
  const double period = 1000.0 / frameRate();
  const long long elapsed = clock_.elapsed();
  long long next = playedFrom_ + static_cast<long long>(std::floor(elapsed / period) * period);
  if (next <= time()) return;
  if (next > slider_->maximum()) return setTime(slider_->minimum());
  showAt(next);
}

bool PreviewPanel::openVideo(const QString& path, QString* errorText) {
  const bool opened = scene_.openVideo(path);
  if (opened) {
    backgroundBox_->setCurrentIndex(static_cast<int>(Background::Video));
  } else {
    if (errorText) *errorText = scene_.video().errorText();
    if (backgroundBox_->currentIndex() == static_cast<int>(Background::Video))
      backgroundBox_->setCurrentIndex(static_cast<int>(Background::Checkerboard));
  }
  if (isPlaying()) timer_.setInterval(static_cast<int>(std::lround(1000.0 / frameRate())));
  frame_->refresh();
  return opened;
}

void PreviewPanel::closeVideo() {
  scene_.closeVideo();
  if (backgroundBox_->currentIndex() == static_cast<int>(Background::Video))
    backgroundBox_->setCurrentIndex(static_cast<int>(Background::Checkerboard));
  frame_->refresh();
}

}  // namespace corvilen::preview
