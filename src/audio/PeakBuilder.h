// Computes a track's peaks on a worker thread: first from the cache, else by
// decoding, the part in view first and then the rest in order, publishing
// every ten seconds of audio as it is done. The stretches of speech are
// found in the same decode and known once the whole track is. The window
// reads the peaks and the progress at any time and is never kept waiting.
#pragma once

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "AudioPeaks.h"
#include "TimingMarks.h"

namespace corvilen::audio {

class PeakBuilder {
 public:
  enum class State { Working, Done, NoAudio, Failed };
  // The peaks alone are for measuring what speech detection costs.
  enum class Work { PeaksAndSpeech, PeaksOnly };

  // Runs on the worker thread after peaks were published or the state
  // changed; it must only hand the news over (post it to the window).
  using Notify = std::function<void()>;

  // Starts at once. cacheFolder empty: no cache is read or written.
  PeakBuilder(const QString& mediaPath, const QString& cacheFolder, Notify notify = {},
              std::int64_t viewFromMs = 0, std::int64_t viewToMs = 0,
              Work work = Work::PeaksAndSpeech);
  ~PeakBuilder();  // stops the worker and waits for it
  PeakBuilder(const PeakBuilder&) = delete;
  PeakBuilder& operator=(const PeakBuilder&) = delete;

  // The part in view, decoded next.
  void setView(std::int64_t fromMs, std::int64_t toMs);

  const QString& mediaPath() const { return path_; }
  std::shared_ptr<const AudioPeaks> peaks() const { return peaks_; }
  State state() const { return state_.load(); }
  // 0 to 1.
  double progress() const { return progress_.load(); }
  // Where someone speaks; empty until the state is Done.
  std::vector<SpeechStretch> speech() const;
  // Whether the peaks came from the cache.
  bool fromCache() const { return fromCache_.load(); }
  // "No audio in <file>.", or why the audio cannot be read.
  QString errorText() const;

  // Blocks until the worker is done (benchmarks and tests).
  void wait();

 private:
  void run();
  void build(class TrackDecoder& decoder, class SpeechDetector* speech);
  void finish(State state);

  QString path_;
  QString cacheFolder_;
  Notify notify_;
  std::shared_ptr<AudioPeaks> peaks_ = std::make_shared<AudioPeaks>();
  std::atomic<State> state_{State::Working};
  std::atomic<double> progress_{0};
  std::atomic<bool> fromCache_{false};
  std::atomic<bool> stop_{false};
  std::atomic<std::int64_t> viewFrom_;
  std::atomic<std::int64_t> viewTo_;
  mutable std::mutex errorMutex_;
  QString error_;
  std::vector<SpeechStretch> speech_;  // under errorMutex_
  Work work_;
  std::thread worker_;
};

}  // namespace corvilen::audio
