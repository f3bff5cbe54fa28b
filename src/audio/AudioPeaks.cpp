#include "AudioPeaks.h"

#include <algorithm>
#include <cmath>

namespace corvilen::audio {

std::int8_t peakValue(float sample) {
  const float scaled = std::nearbyint(std::clamp(sample, -1.0f, 1.0f) * 127.0f);
  return static_cast<std::int8_t>(std::isnan(scaled) ? 0 : scaled);
}

namespace {

std::int64_t levelSize(std::int64_t finest, int level) {
  std::int64_t size = finest;
  for (int i = 0; i < level; ++i)
    size = (size + AudioPeaks::kLevelFactor - 1) / AudioPeaks::kLevelFactor;
  return size;
}

}  // namespace

AudioPeaks::AudioPeaks(std::int64_t buckets) { grow(buckets); }

std::int64_t AudioPeaks::bucketCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<std::int64_t>(levels_[0].size());
}

void AudioPeaks::grow(std::int64_t buckets) {
  buckets = std::min(buckets, kMaximumBuckets);
  std::lock_guard lock(mutex_);
  if (buckets <= static_cast<std::int64_t>(levels_[0].size())) return;
  for (int level = 0; level < kLevels; ++level) {
    auto& peaks = levels_[level];
    const auto size = static_cast<std::size_t>(levelSize(buckets, level));
    // An eighth more at a time, not the vector's double: a track read
    // without a stated length grows in small pieces, and compact() trims
    // the rest once it is whole.
    if (size > peaks.capacity()) peaks.reserve(std::max(size, peaks.size() + peaks.size() / 8));
    peaks.resize(size);
  }
}

void AudioPeaks::compact() {
  std::lock_guard lock(mutex_);
  for (auto& peaks : levels_) peaks.shrink_to_fit();
  gaps_.shrink_to_fit();
}

void AudioPeaks::publish(std::int64_t first, std::span<const Peak> peaks) {
  std::lock_guard lock(mutex_);
  auto& finest = levels_[0];
  const std::int64_t size = static_cast<std::int64_t>(finest.size());
  if (first < 0 || first >= size || peaks.empty()) return;
  const std::int64_t count =
      std::min<std::int64_t>(static_cast<std::int64_t>(peaks.size()), size - first);
  std::copy_n(peaks.begin(), count, finest.begin() + first);
  updateCoarser(first, first + count - 1);
}

void AudioPeaks::updateCoarser(std::int64_t first, std::int64_t last) {
  for (int level = 1; level < kLevels; ++level) {
    first /= kLevelFactor;
    last /= kLevelFactor;
    const auto& below = levels_[level - 1];
    auto& here = levels_[level];
    for (std::int64_t i = first; i <= last && i < static_cast<std::int64_t>(here.size()); ++i) {
      Peak merged;
      const std::size_t from = static_cast<std::size_t>(i * kLevelFactor);
      const std::size_t to = std::min(below.size(), from + kLevelFactor);
      for (std::size_t j = from; j < to; ++j) merged.merge(below[j]);
      here[static_cast<std::size_t>(i)] = merged;
    }
  }
}

void AudioPeaks::assign(std::vector<Peak> finest) {
  if (static_cast<std::int64_t>(finest.size()) > kMaximumBuckets)
    finest.resize(static_cast<std::size_t>(kMaximumBuckets));
  const std::int64_t size = static_cast<std::int64_t>(finest.size());
  std::lock_guard lock(mutex_);
  levels_[0] = std::move(finest);
  for (int level = 1; level < kLevels; ++level)
    levels_[level].assign(static_cast<std::size_t>(levelSize(size, level)), Peak{});
  if (size > 0) updateCoarser(0, size - 1);
}

std::vector<Peak> AudioPeaks::finest() const {
  std::lock_guard lock(mutex_);
  return levels_[0];
}

void AudioPeaks::columns(double startMs, double msPerColumn, std::span<Peak> out) const {
  const double bucketsPerColumn = msPerColumn * kBucketsPerSecond / 1000.0;
  int level = 0;
  double scale = 1;
  while (level + 1 < kLevels && bucketsPerColumn >= scale * kLevelFactor) {
    ++level;
    scale *= kLevelFactor;
  }
  std::lock_guard lock(mutex_);
  const auto& peaks = levels_[level];
  const std::int64_t size = static_cast<std::int64_t>(peaks.size());
  const double firstBucket = startMs * kBucketsPerSecond / 1000.0 / scale;
  const double step = bucketsPerColumn / scale;
  for (std::size_t column = 0; column < out.size(); ++column) {
    const double from = firstBucket + static_cast<double>(column) * step;
    std::int64_t first = static_cast<std::int64_t>(std::floor(from));
    std::int64_t last = static_cast<std::int64_t>(std::ceil(from + step)) - 1;
    last = std::max(last, first);
    Peak merged;
    first = std::max<std::int64_t>(first, 0);
    last = std::min(last, size - 1);
    for (std::int64_t i = first; i <= last; ++i) merged.merge(peaks[static_cast<std::size_t>(i)]);
    out[column] = merged;
  }
}

void AudioPeaks::addGaps(const std::vector<Gap>& gaps) {
  std::lock_guard lock(mutex_);
  gaps_.insert(gaps_.end(), gaps.begin(), gaps.end());
  std::sort(gaps_.begin(), gaps_.end(),
            [](const Gap& a, const Gap& b) { return a.fromMs < b.fromMs; });
  gaps_.erase(std::unique(gaps_.begin(), gaps_.end()), gaps_.end());
}

std::vector<Gap> AudioPeaks::gaps() const {
  std::lock_guard lock(mutex_);
  return gaps_;
}

std::size_t AudioPeaks::memoryBytes() const {
  std::lock_guard lock(mutex_);
  std::size_t bytes = gaps_.capacity() * sizeof(Gap);
  for (const auto& level : levels_) bytes += level.capacity() * sizeof(Peak);
  return bytes;
}

}  // namespace corvilen::audio
