// Frames of a video file through FFmpeg's libraries: the frame shown at a
// given time, found by seeking to the key frame before it and decoding
// forward. A file can be anything, so opening checks what it can and every
// read is bounded.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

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
  // The picture as stored, and as shown: its width stretched by the sample
  // aspect ratio (an anamorphic 720 x 576 at 64:45 shows as 1024 x 576).
  QSize frameSize() const;
  QSize displaySize() const;
  long long durationMilliseconds() const;

  // When the frame last returned by frameAt starts and when the next one
  // starts, in microseconds from the start of the stream (rounded down), so
  // that centiseconds taken from them are exact. Both -1 before any frame.
  struct FrameSpan {
    long long startUs = -1;
    long long nextUs = -1;
  };
  FrameSpan shownFrame() const;

  // The start times of the key frames in milliseconds, in order, from the
  // file's index or, without one, from its packets. Reading stops early,
  // with what was found, when stop() turns true.
  static std::vector<long long> keyFrameTimes(const QString& path,
                                              const std::function<bool()>& stop);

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
