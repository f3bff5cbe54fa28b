// Small video files written with FFmpeg's libraries for the preview's tests
// and benchmarks.
#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

namespace testvideo {

struct VideoShape {
  const char* codec = "mpeg4";  // encoder name, e.g. "mpeg4", "ffv1", "libx264"
  int width = 160;
  int height = 120;
  int frames = 10;
  int framesPerSecond = 25;
  int keyFrameInterval = 12;
  // Frames between two reference frames that no frame refers to (libx264).
  int bFrames = 0;
  // Frame i shows this colour with a light square that moves by frame.
  QColor colour = QColor(0, 0, 255);
};

// Writes the file (the container follows the name's extension); empty on
// success, otherwise the reason.
QString write(const QString& path, const VideoShape& shape);

// Runs the ffmpeg program with these arguments (quiet, overwriting the
// output); empty on success, otherwise its last words.
QString ffmpeg(const QStringList& arguments);

}  // namespace testvideo
