#include "Preview.h"

#include <QPainter>

namespace corvilen::preview {

Preview::Preview(PreviewScene& scene, QWidget* parent) : QWidget(parent), scene_(scene) {
  setObjectName("Preview");
  setAttribute(Qt::WA_OpaquePaintEvent);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void Preview::setPicture(const QImage& picture) {
  frame_ = picture;
  update();
}

QRect Preview::frameRect() const {
  const QSize play = scene_.pictureSize();
  QSize shown = play.scaled(size(), Qt::KeepAspectRatio);
  if (shown.isEmpty()) shown = QSize(1, 1);
  return QRect(QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
}

QSize Preview::sizeHint() const { return {400, 300}; }
QSize Preview::minimumSizeHint() const { return {160, 120}; }

void Preview::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  emit frameSizeChanged(frameRect().size());
}

void Preview::paintEvent(QPaintEvent*) {
  const QRect target = frameRect();
  QPainter painter(this);
  // Around the play area: the window's dark surround, as players show it.
  const QRegion around = QRegion(rect()).subtracted(target);
  for (const QRect& part : around) painter.fillRect(part, QColor(0x20, 0x20, 0x20));
  if (frame_.isNull()) {
    painter.fillRect(target, Qt::black);
    return;
  }
  // Until the picture of the new size arrives, the last one stretched.
  if (frame_.size() == target.size())
    painter.drawImage(target.topLeft(), frame_);
  else
    painter.drawImage(target, frame_);
}

}  // namespace corvilen::preview
