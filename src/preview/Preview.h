// The frame widget: the picture (the video as shown, else the play area)
// scaled to the widget with its aspect ratio kept, rendered at the size it
// is shown so that text stays sharp.
#pragma once

#include <QImage>
#include <QWidget>

#include "PreviewScene.h"

namespace corvilen::preview {

class Preview : public QWidget {
  Q_OBJECT
 public:
  explicit Preview(PreviewScene& scene, QWidget* parent = nullptr);

  void setTime(long long milliseconds);
  long long time() const { return time_; }
  void setBackground(Background background);
  Background background() const { return background_; }

  // Draws the moment again (the script or the video changed).
  void refresh();
  // Where the play area lies inside the widget.
  QRect frameRect() const;
  // The last picture drawn, at frameRect()'s size.
  const QImage& frame() const { return frame_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  void rendered();
  // The play area's size in the widget changed (the window was resized).
  void frameSizeChanged(QSize size);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  PreviewScene& scene_;
  long long time_ = 0;
  Background background_ = Background::Checkerboard;
  QImage frame_;
  bool stale_ = true;
};

}  // namespace corvilen::preview
