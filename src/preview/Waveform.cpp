/*
 * Draws an event's timing over a waveform or spectrogram and turns mouse presses into boundary
 * times. The drawing and the picking share one mapping between pixels and milliseconds, set by
 * visibleStart_ and zoomStep_, so setVisibleStart and setZoomStep are where the view changes. The
 * setters store what they are given and ask for a repaint where the picture depends on it. A
 * press, its moves and its release go through drag_: a marker drag keeps a provisional time in
 * dragMs_, which paintEvent draws in place of the stored boundary, and the release emits the
 * choice without touching range_. The owner must answer with setEventRange for the marker to stay
 * where it was dropped.
 */
#include "Waveform.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "Snapping.h"

namespace corvilen::preview {

namespace {

// At zoom step 0 one pixel covers exactly one bucket of the peaks, so zooming in further would
// show no more detail.
constexpr double kFinestMsPerPixel = 1000.0 / audio::AudioPeaks::kBucketsPerSecond;
// A press this close to a marker takes the marker.
constexpr double kGrabPixels = 4;

const QColor kBackground(16, 20, 24);
const QColor kWave(110, 200, 120);
// The fourth number, here and below, is opacity: the shades lie over the waveform and must let it
// show through.
const QColor kRange(60, 100, 160, 90);
const QColor kBackwards(190, 40, 40, 120);  // start after end
const QColor kStartMarker(240, 70, 70);
const QColor kEndMarker(80, 150, 255);
const QColor kNeighbour(210, 210, 210, 110);
const QColor kKeyFrame(230, 120, 230, 200);
const QColor kShotChange(255, 176, 32);
const QColor kSpeech(240, 210, 90, 38);
const QColor kSpeechBar(240, 210, 90, 170);
const QColor kGap(200, 60, 60, 70);
const QColor kRuler(40, 46, 54);
const QColor kText(225, 225, 225);

}  // namespace

Waveform::Waveform(QWidget* parent) : QWidget(parent) {
  setObjectName("Waveform");
  setMinimumHeight(80);
  setMouseTracking(false);
  // Timing is click, type, click: the keys stay with the text box.
  setFocusPolicy(Qt::NoFocus);
  // Qt no longer clears the widget before a paint, so paintEvent has to fill the whole rectangle
  // itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setToolTip(
      "Left click: start \u2022 right click: end \u2022 drag a marker to move it \u2022 "
      "Shift snaps to key frames, shot changes and neighbours \u2022 wheel zooms, drag the ruler "
      "to scroll");
}

void Waveform::setPeaks(std::shared_ptr<const audio::AudioPeaks> peaks) {
  peaks_ = std::move(peaks);
  update();
}

// The pointer is borrowed and never deleted here: the caller keeps the object alive for as long as
// it is set, or sets null first.
void Waveform::setSpectrogram(audio::Spectrogram* spectrogram) {
  spectrogram_ = spectrogram;
  update();
}

void Waveform::setSpectrogramShown(bool shown) {
  spectrogramShown_ = shown;
  update();
}

void Waveform::setFrequencyScale(audio::FrequencyScale scale) {
  scale_ = scale;
  update();
}

void Waveform::setMessage(const QString& message) {
  message_ = message;
  update();
}

void Waveform::setProgress(double progress) {
  progress_ = std::clamp(progress, 0.0, 1.0);
  update();
}

void Waveform::setDurationMs(double ms) {
  durationMs_ = std::max(0.0, ms);
  update();
}

void Waveform::setEventRange(std::optional<std::pair<double, double>> range) {
  range_ = range;
  update();
}

// The order does not matter: painting and snapping both walk the whole list, unlike the key frames
// and shot changes, which are sorted for binary search.
void Waveform::setNeighbourBoundaries(std::vector<double> times) {
  neighbours_ = std::move(times);
  update();
}

void Waveform::setKeyFrames(std::vector<double> times) {
  keyFrames_ = std::move(times);
  std::sort(keyFrames_.begin(), keyFrames_.end());
  update();
}

void Waveform::setShotChanges(std::vector<double> times) {
  shotChanges_ = std::move(times);
  std::sort(shotChanges_.begin(), shotChanges_.end());
  update();
}

// Flattens the stretches into one list where even indexes are starts and odd ones ends: 1000-2000
// and 3000-4500 become 1000, 2000, 3000, 4500. paintEvent relies on that parity and on ascending
// order, so the stretches must come in order and without overlap. Sorting here could break up the
// pairs.
void Waveform::setSpeech(const std::vector<SpeechStretch>& stretches) {
  speechEdges_.clear();
  speechEdges_.reserve(stretches.size() * 2);
  for (const SpeechStretch& stretch : stretches) {
    speechEdges_.push_back(static_cast<double>(stretch.startMs));
    speechEdges_.push_back(static_cast<double>(stretch.endMs));
  }
  update();
}

// No repaint is needed, since the distance only affects which time chosenAt picks.
void Waveform::setSpeechSnapMs(double ms) { speechSnapMs_ = std::max(0.0, ms); }

void Waveform::setPlayhead(double ms) {
  if (ms == playhead_) return;
  playhead_ = ms;
  update();
}

// Two steps double the time per pixel: step 4 is four times the finest scale, step 6 eight times.
double Waveform::msPerPixel() const { return kFinestMsPerPixel * std::pow(2.0, zoomStep_ / 2.0); }

void Waveform::setZoomStep(int step, std::optional<int> anchorX) {
  step = std::clamp(step, 0, kMaximumZoomStep);
  if (step == zoomStep_) return;
  const double x = anchorX.value_or(width() / 2);
  // Taken before zoomStep_ changes, because timeAt depends on it. With the view at 0 and the
  // pointer at x = 100, going from 10 to 5 ms per pixel keeps 1000 ms there by moving the start to
  // 500. Near either end of the track the clamp in setVisibleStart wins and the time under the
  // pointer shifts.
  const double anchor = timeAt(x);
  zoomStep_ = step;
  // The time under the pointer stays under it.
  setVisibleStart(anchor - x * msPerPixel());
  // setVisibleStart stays silent when the start comes out unchanged, yet the visible end has moved
  // with the scale, so the signal is sent here as well. One zoom may therefore emit it twice.
  emit viewChanged();
  update();
}

void Waveform::setVisibleStart(double ms) {
  const double span = msPerPixel() * width();
  // Before the track's length is known, any time may be scrolled to.
  const double latest = durationMs_ > 0 ? std::max(0.0, durationMs_ - span) : 36'000'000.0;
  // A track shorter than the view has a latest start of 0, which pins it to the left edge.
  ms = std::clamp(ms, 0.0, latest);
  if (ms == visibleStart_) return;
  visibleStart_ = ms;
  emit viewChanged();
  update();
}

void Waveform::showRange(double fromMs, double toMs) {
  if (fromMs > toMs) std::swap(fromMs, toMs);
  const double margin = msPerPixel() * 8;
  // A range already in view with 8 pixels to spare on both sides leaves the view alone, so it does
  // not jump between nearby events. A range wider than the view never passes this test and is
  // centred with both ends outside.
  if (fromMs >= visibleStart_ + margin && toMs <= visibleEndMs() - margin) return;
  const double span = msPerPixel() * width();
  // For 5000 to 7000 ms in a view 8000 ms wide the start becomes 6000 - 4000 = 2000 ms.
  setVisibleStart((fromMs + toMs) / 2 - span / 2);
}

// With snap, the neighbours, key frames and shot changes compete by distance in pixels and the
// closest wins; if none is near enough, the time under the pointer stands. Without it only speech
// edges attract, by a distance in milliseconds that does not change with the zoom.
int Waveform::chosenAt(double x, bool snap) const {
  double ms = timeAt(x);
  bool keyFrame = false;
  if (snap) {
    double best = kSnapPixels + 0.5;
    const auto consider = [&](double time, bool isKeyFrame) {
      const double distance = std::abs(xAt(time) - x);
      // The comparison is strict, so on a tie the first one considered stays. Neighbours come
      // first, and a neighbour's boundary lying on a key frame is therefore rounded as a
      // neighbour's.
      if (distance < best) {
        best = distance;
        ms = time;
        keyFrame = isKeyFrame;
      }
    };
    for (double time : neighbours_) consider(time, false);
    // Key frames and shot changes both begin a picture.
    const double reach = (kSnapPixels + 1) * msPerPixel();
    // The search reaches one pixel further than kSnapPixels, and consider then applies the same
    // 8.5 pixel limit as for the neighbours.
    for (const auto* frames : {&keyFrames_, &shotChanges_})
      if (const auto near = audio::nearestWithin(*frames, timeAt(x), reach)) consider(*near, true);
  } else if (speechSnapMs_ > 0) {
    if (const auto near = audio::nearestWithin(speechEdges_, ms, speechSnapMs_)) ms = *near;
  }
  // A drag past the left edge gives a negative x, and with it possibly a time before the track.
  ms = std::max(0.0, ms);
  // A key frame is shown from its own time on: a boundary snapped to it is
  // the last centisecond not after it, so that the change falls on that frame.
  const double centiseconds = keyFrame ? std::floor(ms / 10 + 1e-6) : std::round(ms / 10);
  // A key frame at 1007 ms gives 100, where rounding would give 101 and land after it. The 1e-6
  // keeps a quotient such as 99.9999999 from dropping a whole centisecond, and the upper bound
  // keeps the cast within int.
  return static_cast<int>(std::min(centiseconds, 2.0e9));
}

void Waveform::mousePressEvent(QMouseEvent* event) {
  const double x = event->position().x();
  if (event->position().y() < kRulerHeight && event->button() == Qt::LeftButton) {
    drag_ = Drag::Scroll;
    // Moves are measured from this fixed origin instead of from the previous move, so the ruler
    // stays with the pointer even after the view has been held at an end of the track.
    dragOriginX_ = x;
    dragOriginStart_ = visibleStart_;
    return;
  }
  const bool snap = event->modifiers() & Qt::ShiftModifier;
  if (event->button() == Qt::LeftButton) {
    drag_ = Drag::Start;
    // A press on a marker takes that marker, the end's included.
    if (range_) {
      const double toStart = std::abs(xAt(range_->first) - x);
      const double toEnd = std::abs(xAt(range_->second) - x);
      // The end is taken only when it is strictly nearer. Where both markers coincide a left press
      // takes the start, and the right button still reaches the end.
      if (toEnd <= kGrabPixels && toEnd < toStart) drag_ = Drag::End;
    }
  } else if (event->button() == Qt::RightButton) {
    drag_ = Drag::End;
  } else {
    return;
  }
  // Going through whole centiseconds puts the drawn marker exactly where a release at this point
  // would set it.
  dragMs_ = chosenAt(x, snap) * 10.0;
  update();
}

void Waveform::mouseMoveEvent(QMouseEvent* event) {
  const double x = event->position().x();
  if (drag_ == Drag::Scroll) {
    // Pulling the ruler 50 pixels to the left at 10 ms per pixel moves the start 500 ms later.
    setVisibleStart(dragOriginStart_ - (x - dragOriginX_) * msPerPixel());
    return;
  }
  if (drag_ == Drag::None) return;
  dragMs_ = chosenAt(x, event->modifiers() & Qt::ShiftModifier) * 10.0;
  update();
}

// The time is worked out afresh from the release position, so it is Shift at the release that
// decides about snapping. drag_ is cleared before the signal, so whatever the receiver repaints
// shows range_ and no longer dragMs_.
void Waveform::mouseReleaseEvent(QMouseEvent* event) {
  const Drag drag = drag_;
  drag_ = Drag::None;
  if (drag == Drag::None || drag == Drag::Scroll) return;
  const int centiseconds = chosenAt(event->position().x(), event->modifiers() & Qt::ShiftModifier);
  update();
  if (drag == Drag::Start)
    emit startChosen(centiseconds);
  else
    emit endChosen(centiseconds);
}

void Waveform::wheelEvent(QWheelEvent* event) {
  const QPoint angle = event->angleDelta();
  if (angle.x() != 0 || event->modifiers() & Qt::ShiftModifier) {
    const int delta = angle.x() != 0 ? angle.x() : angle.y();
    // One wheel notch is 120 units and scrolls an eighth of the width: 100 pixels in a view of
    // 800. The division by 120.0 comes first, so the whole product is in floating point and small
    // touchpad deltas still count.
    setVisibleStart(visibleStart_ - delta / 120.0 * width() / 8 * msPerPixel());
  } else if (angle.y() != 0) {
    // Each event moves one step whatever its size; turning the wheel up zooms in.
    setZoomStep(zoomStep_ + (angle.y() > 0 ? -1 : 1), static_cast<int>(event->position().x()));
  }
  event->accept();
}

void Waveform::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A wider view may now reach past the end of the track, so the start is clamped again. The
  // visible end changes even if the start does not, hence the signal below.
  setVisibleStart(visibleStart_);
  emit viewChanged();
}

void Waveform::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), kBackground);
  const QRect area = rect().adjusted(0, kRulerHeight, 0, 0);

  if (spectrogramShown_ && spectrogram_)
    drawSpectrogram(painter, area);
  else
    drawWaveform(painter, area);

  // Speech: shaded, with a bar along the foot that stays clear on the
  // spectrogram.
  {
    // The first edge after the view's start; an end means the stretch began
    // before it.
    auto i = static_cast<std::size_t>(
        std::upper_bound(speechEdges_.begin(), speechEdges_.end(), visibleStart_) -
        speechEdges_.begin());
    // An odd index is an end, so the view begins inside that stretch and its start is one back.
    // With edges 1000, 2000, 3000, 4500 and a view from 1500 the search gives 1, which becomes 0.
    if (i % 2 == 1) --i;
    for (; i + 1 < speechEdges_.size() && speechEdges_[i] <= visibleEndMs(); i += 2) {
      // Cut to just outside the widget, so that a long stretch at a fine zoom does not give a huge
      // rectangle.
      const double x0 = std::max(-1.0, xAt(speechEdges_[i]));
      const double x1 = std::min(width() + 1.0, xAt(speechEdges_[i + 1]));
      painter.fillRect(QRectF(x0, area.top(), x1 - x0, area.height()), kSpeech);
      painter.fillRect(QRectF(x0, area.bottom() - 3, x1 - x0, 4), kSpeechBar);
    }
  }

  // Decoding errors: the stretch stays empty, marked.
  if (peaks_) {
    for (const audio::Gap& gap : peaks_->gaps()) {
      const double x0 = xAt(static_cast<double>(gap.fromMs));
      // At least two pixels wide, so that a short gap can still be seen when zoomed out.
      const double x1 = std::max(x0 + 2, xAt(static_cast<double>(gap.toMs)));
      if (x1 < 0 || x0 > width()) continue;
      painter.fillRect(QRectF(x0, area.top(), x1 - x0, area.height()),
                       QBrush(kGap, Qt::BDiagPattern));
    }
  }

  // The event's range, with the marker being dragged where the pointer is.
  std::optional<std::pair<double, double>> range = range_;
  // Only this copy is changed; range_ keeps the stored boundaries until the owner sets new ones.
  if (range && drag_ == Drag::Start) range->first = dragMs_;
  if (range && drag_ == Drag::End) range->second = dragMs_;
  if (range) {
    const double x0 = xAt(range->first), x1 = xAt(range->second);
    // A start dragged past the end gives x0 > x1, so the rectangle is built from the smaller one
    // and the colour shows the reversal.
    painter.fillRect(QRectF(std::min(x0, x1), area.top(), std::abs(x1 - x0), area.height()),
                     x0 <= x1 ? kRange : kBackwards);
  }
  painter.setPen(QPen(kNeighbour, 1, Qt::DashLine));
  for (double time : neighbours_) {
    const double x = std::round(xAt(time));
    if (x >= 0 && x < width()) painter.drawLine(QLineF(x, area.top(), x, area.bottom()));
  }
  painter.setPen(QPen(kKeyFrame, 1));
  // The binary search needs the order that setKeyFrames establishes, and spares walking the whole
  // file's key frames at each paint.
  auto key = std::lower_bound(keyFrames_.begin(), keyFrames_.end(), visibleStart_);
  for (; key != keyFrames_.end() && *key <= visibleEndMs(); ++key) {
    const double x = std::round(xAt(*key));
    painter.drawLine(QLineF(x, area.top(), x, area.bottom()));
  }
  // Shot changes: wider than key frames, in their own colour, with a notch
  // under the ruler.
  painter.setPen(QPen(kShotChange, 2));
  auto cut = std::lower_bound(shotChanges_.begin(), shotChanges_.end(), visibleStart_);
  for (; cut != shotChanges_.end() && *cut <= visibleEndMs(); ++cut) {
    const double x = std::round(xAt(*cut));
    painter.drawLine(QLineF(x, area.top(), x, area.bottom()));
    const QPointF notch[] = {
        {x - 4, double(area.top())}, {x + 4, double(area.top())}, {x, area.top() + 5.0}};
    painter.setBrush(kShotChange);
    painter.drawPolygon(notch, 3);
    painter.setBrush(Qt::NoBrush);
  }
  // The markers come after the key frames and shot changes, so that one snapped onto such a line
  // is not hidden by it.
  if (range) {
    painter.setPen(QPen(kStartMarker, 2));
    const double start = std::round(xAt(range->first));
    painter.drawLine(QLineF(start, area.top(), start, area.bottom()));
    painter.setPen(QPen(kEndMarker, 2));
    const double end = std::round(xAt(range->second));
    painter.drawLine(QLineF(end, area.top(), end, area.bottom()));
  }
  if (playhead_ >= 0) {
    painter.setPen(QPen(Qt::white, 1));
    const double x = std::round(xAt(playhead_));
    painter.drawLine(QLineF(x, 0, x, height()));
  }
  drawRuler(painter);

  painter.setPen(kText);
  if (!message_.isEmpty()) painter.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, message_);
  if (progress_ < 1) {
    const int bar = static_cast<int>(progress_ * width());
    painter.fillRect(QRect(0, height() - 3, bar, 3), QColor(120, 170, 230));
    // The percentage is cut, not rounded: 0.999 reads 99%.
    painter.drawText(area.adjusted(4, 2, -4, -4), Qt::AlignRight | Qt::AlignTop,
                     QString("Reading the audio: %1%").arg(static_cast<int>(progress_ * 100)));
  }
}

void Waveform::drawWaveform(QPainter& painter, const QRect& area) {
  if (!peaks_) return;
  // One peak per pixel column; the buffer is a member so that repaints can reuse its memory.
  columns_.resize(static_cast<std::size_t>(std::max(0, width())));
  peaks_->columns(visibleStart_, msPerPixel(), columns_);
  const double middle = area.top() + area.height() / 2.0;
  const double half = area.height() / 2.0 - 1;
  painter.setPen(QPen(kWave, 1));
  QList<QLineF> lines;
  lines.reserve(static_cast<qsizetype>(columns_.size()));
  for (std::size_t x = 0; x < columns_.size(); ++x) {
    const audio::Peak peak = columns_[x];
    // Columns without a known peak stay blank, which sets them apart from silence.
    if (!peak.known()) continue;
    // A peak of 127 reaches the full half height. Screen y grows downwards, so the high value is
    // subtracted to give the top; the line is then kept at least one pixel long, so that silence
    // shows as a thin line.
    const double top = middle - peak.high / 127.0 * half;
    const double bottom = middle - peak.low / 127.0 * half;
    lines.append(QLineF(static_cast<double>(x) + 0.5, top, static_cast<double>(x) + 0.5,
                        std::max(bottom, top + 1)));
  }
  painter.drawLines(lines);
}

// Called only with spectrogram_ set. The visible tiles are asked for first and their neighbours
// after them, then whatever images are already there are drawn; a null one leaves the background
// showing.
void Waveform::drawSpectrogram(QPainter& painter, const QRect& area) {
  const double perPixel = msPerPixel();
  const audio::TileKey first = audio::Spectrogram::keyAt(perPixel, visibleStart_);
  const audio::TileKey last = audio::Spectrogram::keyAt(perPixel, visibleEndMs());
  std::vector<audio::TileKey> wanted;
  for (std::int64_t index = first.index; index <= last.index; ++index)
    wanted.push_back({first.microsecondsPerColumn, index});
  // The tiles either side next, for scrolling.
  wanted.push_back({first.microsecondsPerColumn, last.index + 1});
  if (first.index > 0) wanted.push_back({first.microsecondsPerColumn, first.index - 1});
  spectrogram_->want(wanted);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  // A tile's time per column need not match the zoom, so its image is stretched to fit: a column
  // of 8 ms at 10 ms per pixel is 0.8 pixels wide.
  const double tileWidth = audio::Spectrogram::kTileColumns *
                           (static_cast<double>(first.microsecondsPerColumn) / 1000.0) / perPixel;
  for (std::int64_t index = first.index; index <= last.index; ++index) {
    const audio::TileKey key{first.microsecondsPerColumn, index};
    const QImage image = spectrogram_->tile(key, scale_);
    if (image.isNull()) continue;
    const double x = xAt(audio::Spectrogram::tileStartMs(key));
    painter.drawImage(QRectF(x, area.top(), tileWidth, area.height()), image);
  }
}

void Waveform::drawRuler(QPainter& painter) {
  painter.fillRect(QRect(0, 0, width(), kRulerHeight), kRuler);
  // A tick every "nice" interval that leaves some 80 px between labels.
  static const double steps[] = {10,     20,     50,     100,     200,    500,   1000,
                                 2000,   5000,   10000,  15000,   30000,  60000, 120000,
                                 300000, 600000, 900000, 1800000, 3600000};
  // The longest interval stands if no candidate is wide enough. At 10 ms per pixel, 500 ms gives
  // only 50 pixels, so 1000 ms with 100 is taken.
  double step = steps[std::size(steps) - 1];
  for (double candidate : steps)
    if (candidate / msPerPixel() >= 80) {
      step = candidate;
      break;
    }
  painter.setPen(kText);
  QFont font = painter.font();
  font.setPixelSize(10);
  painter.setFont(font);
  // Begins on the multiple of step at or before the view's start, so the ticks stay on round times
  // while scrolling. From 2500 ms with a step of 1000 the first is 2000, off the left edge and
  // skipped below.
  for (double t = std::floor(visibleStart_ / step) * step; t <= visibleEndMs(); t += step) {
    const double x = std::round(xAt(t));
    if (x < 0) continue;
    painter.drawLine(QLineF(x, kRulerHeight - 5, x, kRulerHeight - 1));
    // Rounding to whole centiseconds first lets the label be split with integers: 83450 ms is
    // 8345, which gives 0:01:23.
    const auto cs = static_cast<long long>(std::llround(t / 10));
    QString label = QString("%1:%2:%3")
                        .arg(cs / 360000)
                        .arg(cs / 6000 % 60, 2, 10, QChar('0'))
                        .arg(cs / 100 % 60, 2, 10, QChar('0'));
    // Below one second per tick, neighbouring labels would otherwise read the same.
    if (step < 1000) label += QString(".%1").arg(cs % 100, 2, 10, QChar('0'));
    painter.drawText(QPointF(x + 3, kRulerHeight - 5), label);
  }
}

}  // namespace corvilen::preview
