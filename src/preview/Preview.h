// The frame widget: the picture (the video as shown, else the play area)
// scaled to the widget with its aspect ratio kept. The pictures are made on
// the player's picture thread at the size they are shown, so that text stays
// sharp; this widget only paints the last one finished.
#pragma once

#include <QImage>
#include <QWidget>

#include "PreviewScene.h"

namespace corvilen::preview {

class Preview : public QWidget {
  Q_OBJECT
 public:
  explicit Preview(PreviewScene& scene, QWidget* parent = nullptr);

  // The moment the panel shows (the picture follows when it is made).
  void setTime(long long milliseconds) { time_ = milliseconds; }
  long long time() const { return time_; }
  void setBackground(Background background) { background_ = background; }
  Background background() const { return background_; }

  // A finished picture to show.
  void setPicture(const QImage& picture);
  // Where the play area lies inside the widget.
  QRect frameRect() const;
  // The last picture shown (at frameRect()'s size once the picture thread
  // has caught up with a resize).
  const QImage& frame() const { return frame_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  // The play area's size in the widget changed (the window was resized, or
  // the picture's shape changed).
  void frameSizeChanged(QSize size);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  PreviewScene& scene_;
  long long time_ = 0;
  Background background_ = Background::Checkerboard;
  QImage frame_;
};

}  // namespace corvilen::preview
