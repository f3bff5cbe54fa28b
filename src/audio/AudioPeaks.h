// The waveform of a whole track kept small: the lowest and highest sample of
// every 2.5 ms, one signed byte each, and coarser levels made from them. Two
// hours take 5.8 MB at the finest level and 6.6 MB with the coarser ones. A
// worker thread publishes pieces while the window reads them; the lock is
// held only for a copy or a redraw's read.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "TrackDecoder.h"

namespace corvilen::audio {

struct Peak {
  std::int8_t low = 127;  // low above high: nothing known there (yet)
  std::int8_t high = -128;

  bool known() const { return low <= high; }
  void merge(Peak other) {
    low = std::min(low, other.low);
    high = std::max(high, other.high);
  }
  bool operator==(const Peak&) const = default;
};

// A sample in -1..1 as a peak value.
std::int8_t peakValue(float sample);

class AudioPeaks {
 public:
  static constexpr int kBucketsPerSecond = 400;  // 2.5 ms each: the finest zoom
  static constexpr int kLevelFactor = 8;
  static constexpr int kLevels = 4;  // 2.5 ms, 20 ms, 160 ms, 1.28 s
  // Times end at 9:59:59.99: no track is read beyond ten hours.
  static constexpr std::int64_t kMaximumBuckets = 10LL * 3600 * kBucketsPerSecond;

  explicit AudioPeaks(std::int64_t buckets = 0);

  // Milliseconds at the start of a finest bucket, and the bucket holding a time.
  static double bucketMs(std::int64_t bucket) { return bucket * 1000.0 / kBucketsPerSecond; }
  static std::int64_t bucketAt(double ms) {
    return static_cast<std::int64_t>(ms * kBucketsPerSecond / 1000.0);
  }

  std::int64_t bucketCount() const;
  double durationMs() const { return bucketMs(bucketCount()); }
  // Grows the track (new buckets unknown), up to kMaximumBuckets.
  void grow(std::int64_t buckets);
  // Gives back memory held for growing; once the track is whole.
  void compact();

  // Writes finest buckets from first on and brings the coarser levels above
  // them up to date.
  void publish(std::int64_t first, std::span<const Peak> peaks);
  // Replaces everything with a whole finest level (a cache read back).
  void assign(std::vector<Peak> finest);
  std::vector<Peak> finest() const;

  // One peak per column: column i covers [startMs + i * msPerColumn, + msPerColumn),
  // read from the coarsest level that still has a bucket per column.
  void columns(double startMs, double msPerColumn, std::span<Peak> out) const;

  void addGaps(const std::vector<Gap>& gaps);
  std::vector<Gap> gaps() const;

  // Bytes the peaks take in memory, all levels.
  std::size_t memoryBytes() const;

 private:
  void updateCoarser(std::int64_t first, std::int64_t last);

  mutable std::mutex mutex_;
  std::array<std::vector<Peak>, kLevels> levels_;
  std::vector<Gap> gaps_;
};

}  // namespace corvilen::audio
