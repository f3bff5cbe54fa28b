// The sound of the open media played through Qt Multimedia's QAudioSink. It
// lives on the sound thread: a timer there pushes decoded samples into the
// sink as it has room, so a busy window never starves it. Its clock (the time of the sample
// being heard) is published for the window's thread to read.
#pragma once

#include <QAudioDevice>
#include <QIODevice>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

#include "AudioDecoder.h"

class QAudioSink;

namespace corvilen::preview {

// What the sound thread tells the window's thread about its clock.
struct AudioClockReading {
  unsigned long long generation = 0;  // the start() this reading belongs to
  bool running = false;               // playing has started
  bool heard = false;                 // the first sample has been heard
  bool ended = false;                 // the range or the file has been heard to its end
  long long milliseconds = 0;
  std::chrono::steady_clock::time_point at{};
};

class AudioClock {
 public:
  void publish(const AudioClockReading& reading) {
    std::lock_guard lock(mutex_);
    reading_ = reading;
  }
  AudioClockReading read() const {
    std::lock_guard lock(mutex_);
    return reading_;
  }

 private:
  mutable std::mutex mutex_;
  AudioClockReading reading_;
};

// The decoder's samples for the sink, stopping at the end of a range.
class AudioFeed {
 public:
  explicit AudioFeed(AudioDecoder& decoder) : decoder_(decoder) {}
  void setLimit(long long bytes) {
    left_ = bytes;
    given_ = 0;
  }
  // Up to maxSize bytes of samples; 0 once the range or the file is done.
  long long read(char* data, long long maxSize);
  bool exhausted() const { return left_ == 0; }
  long long given() const { return given_; }

 private:
  AudioDecoder& decoder_;
  long long left_ = -1;  // bytes still to give; -1 without a limit
  long long given_ = 0;
};

class AudioOutput : public QObject {
  Q_OBJECT
 public:
  AudioOutput(AudioClock& clock, QObject* parent = nullptr);
  ~AudioOutput() override;

  // All of these run on the sound thread.
  // Opens a stream of the file; the note (empty on success) says why there
  // will be no sound.
  QString open(const QString& path, int stream);
  void close();
  // Plays from the time until the end time (-1: the end of the file).
  void start(long long fromMs, long long untilMs, unsigned long long generation);
  void stop();
  void setVolume(float volume);

 signals:
  // The device stopped with an error while playing (unplugged, server gone).
  void deviceLost(const QString& sentence);
  // The range or the file has been heard to its end.
  void finished();

 private:
  void publish();
  void sinkStateChanged();
  void lose();

  AudioClock& clock_;
  AudioDecoder decoder_;
  void pump();

  AudioFeed feed_{decoder_};
  // A child, so that it moves to the sound thread with this object.
  QTimer* tick_ = nullptr;
  QIODevice* pushTo_ = nullptr;  // the sink's own device while playing
  std::vector<char> chunk_;
  QAudioDevice device_;
  std::unique_ptr<QAudioSink> sink_;
  // When the heard time last moved: a sink that stops hearing while it has
  // samples to play has lost its device.
  long long lastHeardUs_ = -1;
  std::chrono::steady_clock::time_point lastHeardAt_{};
  float volume_ = 1.0f;
  long long fromMs_ = 0;
  long long untilMs_ = -1;
  unsigned long long generation_ = 0;
  bool playing_ = false;
};

}  // namespace corvilen::preview
