// Frames of a video file through FFmpeg's libraries: the frame shown at a
// given time, found by seeking to the key frame before it and decoding
// forward. A file can be anything, so opening checks what it can and every
// read is bounded.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <memory>

namespace corvilen::preview {

class VideoSource {
 public:
  VideoSource();
  ~VideoSource();
  VideoSource(const VideoSource&) = delete;
  VideoSource& operator=(const VideoSource&) = delete;

  // Opens the file's best video stream; false with errorText() set when the
  // file cannot be read as a video.
  bool open(const QString& path);
  void close();
  bool isOpen() const;
  QString errorText() const { return error_; }
  QString path() const { return path_; }

  // Frames per second of the stream (25 when the file does not say).
  double frameRate() const;
  QSize frameSize() const;
  long long durationMilliseconds() const;

  // The frame on screen at that time, scaled to size (the video's own size
  // when size is empty). Null when the time lies past the last frame or
  // the file fails to decode there.
  QImage frameAt(long long milliseconds, QSize size = {});

 private:
  struct State;
  std::unique_ptr<State> state_;
  QString error_;
  QString path_;
};

}  // namespace corvilen::preview
