#include "PreviewScene.h"

#include <QPainter>

#include "AssExport.h"

namespace corvilen::preview {

PreviewScene::PreviewScene() {
  checkerTile_ = QImage(16, 16, QImage::Format_RGB32);
  QPainter painter(&checkerTile_);
  painter.fillRect(0, 0, 16, 16, QColor(0x66, 0x66, 0x66));
  painter.fillRect(0, 0, 8, 8, QColor(0x99, 0x99, 0x99));
  painter.fillRect(8, 8, 8, 8, QColor(0x99, 0x99, 0x99));
}

PreviewScene::~PreviewScene() = default;

void PreviewScene::setSource(const ScriptSource* source) {
  source_ = source;
  reset();
}

void PreviewScene::reset() {
  times_.clear();
  if (!source_) return;
  const int count = source_->eventCount();
  times_.resize(count);
  for (int index = 0; index < count; ++index) readTimes(index);
}

void PreviewScene::readTimes(int index) {
  EventTimes& times = times_[index];
  if (!eventTimes(source_->eventLine(index), times.start, times.end)) times = EventTimes{};
}

void PreviewScene::eventsChanged(int first, int last) {
  if (!source_) return;
  for (int index = std::max(0, first); index <= last && index < eventCount(); ++index)
    readTimes(index);
}

void PreviewScene::eventsInserted(int first, int count) {
  if (!source_ || first < 0 || first > eventCount() || count <= 0) return reset();
  times_.insert(times_.begin() + first, count, EventTimes{});
  for (int index = first; index < first + count; ++index) readTimes(index);
}

void PreviewScene::eventsRemoved(int first, int count) {
  if (!source_ || first < 0 || count <= 0 || first + count > eventCount()) return reset();
  times_.erase(times_.begin() + first, times_.begin() + first + count);
}

EventTimes PreviewScene::times(int index) const {
  if (index < 0 || index >= eventCount()) return {};
  return times_[index];
}

std::vector<int> PreviewScene::eventsAt(long long milliseconds) const {
  // A plain pass over two numbers per event: at 100,000 events it costs a
  // fraction of a millisecond, and it cannot go stale the way a sorted
  // index would after each time edit.
  std::vector<int> shown;
  const int count = eventCount();
  for (int index = 0; index < count; ++index) {
    const EventTimes& times = times_[index];
    if (times.start >= 0 && times.start <= milliseconds && milliseconds < times.end)
      shown.push_back(index);
  }
  return shown;
}

long long PreviewScene::showingMoment(int index) const {
  const EventTimes shown = times(index);
  if (!source_ || shown.start < 0) return -1;
  const AssEvent event =
      assEvent(source_->headerLines(), source_->eventLine(index), index + 1, source_->codePage());
  return preview::showingMoment(event.dialogue, shown.start, shown.end);
}

QSize PreviewScene::playResolution() const { return renderer_.playResolution(); }

QSize PreviewScene::pictureSize() const {
  return videoDisplay_.isEmpty() ? playResolution() : videoDisplay_;
}

void PreviewScene::setVideo(QSize storage, QSize display) {
  videoStorage_ = storage;
  videoDisplay_ = display;
  videoFrame_ = QImage();
}

void PreviewScene::feedRenderer(long long milliseconds) {
  notes_.clear();
  if (!source_) {
    renderer_.setEvents({});
    return;
  }
  const Lines& header = source_->headerLines();
  renderer_.setHeader(assHeader(header, source_->codePage()));
  std::vector<std::string> dialogue;
  for (int index : eventsAt(milliseconds)) {
    AssEvent event = assEvent(header, source_->eventLine(index), index + 1, source_->codePage());
    for (std::string& note : event.notes) notes_.push_back(std::move(note));
    if (!event.dialogue.empty()) dialogue.push_back(std::move(event.dialogue));
  }
  renderer_.setEvents(dialogue);
}

QImage PreviewScene::render(long long milliseconds, QSize size, Background background) {
  feedRenderer(milliseconds);
  if (size.isEmpty()) size = playResolution();
  QImage frame;
  QSize storage;  // the play area, or the video's own size under it
  if (hasVideo()) storage = videoStorage_;
  if (background == Background::Video && !videoFrame_.isNull()) {
    frame = videoFrame_.size() == size
                ? videoFrame_.copy()
                : videoFrame_.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  }
  if (frame.isNull()) {
    frame = QImage(size, QImage::Format_RGB32);
    if (background == Background::Checkerboard) {
      QPainter painter(&frame);
      painter.fillRect(frame.rect(), QBrush(checkerTile_));
    } else {
      frame.fill(Qt::black);
    }
  }
  renderer_.renderOnto(frame, milliseconds, storage);
  return frame;
}

}  // namespace corvilen::preview
