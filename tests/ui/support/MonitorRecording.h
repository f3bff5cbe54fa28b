// The null sink's monitor recorded with parec, for the player's tests and
// benchmarks: when the first loud sample reached the sink.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

namespace testsound {

using Clock = std::chrono::steady_clock;

inline double millisecondsOf(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

// Records the null sink's monitor with parec, as 16-bit mono at 48 kHz,
// noting when each piece arrived.
class MonitorRecording {
 public:
  static constexpr int kRate = 48000;

  bool start() {
    process_.setProgram("parec");
    process_.setArguments({"--raw", "--format=s16le", "--rate=48000", "--channels=1",
                           "--latency-msec=5", "--device=@DEFAULT_MONITOR@"});
    QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] { take(); });
    process_.start();
    return process_.waitForStarted(5000);
  }
  void stop() {
    take();
    process_.kill();
    process_.waitForFinished(5000);
  }
  // When the first sample louder than the threshold reached the monitor;
  // the clock offset is that of the piece that came with the least delay.
  std::optional<Clock::time_point> onset(int threshold) const {
    if (arrivals_.empty()) return std::nullopt;
    Clock::duration firstSample = Clock::duration::max();
    for (const auto& [at, endSample] : arrivals_) {
      const auto sampleZero =
          at.time_since_epoch() - std::chrono::microseconds(endSample * 1000000LL / kRate);
      firstSample = std::min(firstSample, sampleZero);
    }
    for (std::size_t index = 0; index < samples_.size(); ++index)
      if (std::abs(samples_[index]) > threshold)
        return Clock::time_point(firstSample +
                                 std::chrono::microseconds(index * 1000000LL / kRate));
    return std::nullopt;
  }
  // Milliseconds from the first to the last sample louder than the
  // threshold; nullopt when none is.
  std::optional<double> loudSpanMs(int threshold) const {
    std::optional<std::size_t> first, last;
    for (std::size_t index = 0; index < samples_.size(); ++index)
      if (std::abs(samples_[index]) > threshold) {
        if (!first) first = index;
        last = index;
      }
    if (!first) return std::nullopt;
    return (*last - *first) * 1000.0 / kRate;
  }

 private:
  void take() {
    pending_ += process_.readAllStandardOutput();
    const qsizetype whole = pending_.size() / 2 * 2;
    for (qsizetype at = 0; at < whole; at += 2)
      samples_.push_back(static_cast<int16_t>(static_cast<uint8_t>(pending_[at]) |
                                              static_cast<uint8_t>(pending_[at + 1]) << 8));
    pending_.remove(0, whole);
    arrivals_.push_back({Clock::now(), static_cast<long long>(samples_.size())});
  }

  QProcess process_;
  QByteArray pending_;
  std::vector<int16_t> samples_;
  std::vector<std::pair<Clock::time_point, long long>> arrivals_;
};

}  // namespace testsound
