// Frequency over time for the part of a track in view, computed with FFTW on
// a worker thread in tiles of 256 columns. Tiles are decoded from the file
// when they are wanted (the peaks keep no samples) and kept in a cache capped
// at 32 MB, the least recently shown dropped first.
#pragma once

#include <QImage>
#include <QString>
#include <atomic>
#include <compare>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace corvilen::audio {

enum class FrequencyScale { Linear, Logarithmic };

struct TileKey {
  std::int64_t microsecondsPerColumn = 0;
  std::int64_t index = 0;  // the tile starts at index * kTileColumns columns
  auto operator<=>(const TileKey&) const = default;
};

class Spectrogram {
 public:
  static constexpr int kTileColumns = 256;
  static constexpr int kWindow = 1024;  // samples per transform
  static constexpr int kBins = kWindow / 2;
  static constexpr int kImageRows = 256;
  static constexpr std::size_t kCacheBytes = 32u << 20;
  // The lowest frequency the logarithmic scale shows.
  static constexpr double kLowestLogHz = 40;

  using Notify = std::function<void()>;  // runs on the worker: post it on

  explicit Spectrogram(const QString& mediaPath, Notify notify = {});
  ~Spectrogram();
  Spectrogram(const Spectrogram&) = delete;
  Spectrogram& operator=(const Spectrogram&) = delete;

  static TileKey keyAt(double msPerColumn, double ms);
  static double tileStartMs(const TileKey& key) {
    return static_cast<double>(key.index) * kTileColumns * key.microsecondsPerColumn / 1000.0;
  }

  // The tiles to compute, most wanted first; replaces the earlier wish.
  void want(std::vector<TileKey> keys);
  // The tile as a picture (kTileColumns x kImageRows, high frequencies at
  // the top); null while it is not computed.
  QImage tile(const TileKey& key, FrequencyScale scale);

  std::size_t cacheBytes() const;
  // The frequency at the top of the picture (half the sample rate); 0 while unknown.
  double topHz() const { return topHz_.load(); }
  // Blocks until every wanted tile is computed (benchmarks and tests).
  void waitIdle();

 private:
  struct Tile {
    std::vector<std::uint8_t> bins;  // kTileColumns x kBins levels, column after column
    QImage image;
    FrequencyScale imageScale = FrequencyScale::Linear;
    std::uint64_t lastUse = 0;
  };
  void run();
  // Drops tiles until the cache is under its cap again; needs the lock.
  void evictOver(const TileKey& keep);
  std::vector<std::uint8_t> compute(const TileKey& key, class TrackDecoder& decoder,
                                    struct Transform& transform);

  QString path_;
  Notify notify_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::vector<TileKey> wanted_;
  std::map<TileKey, Tile> tiles_;
  std::size_t bytes_ = 0;
  std::uint64_t clock_ = 0;
  bool stop_ = false;
  bool working_ = false;
  bool failed_ = false;
  std::atomic<double> topHz_{0};
  std::thread worker_;
};

}  // namespace corvilen::audio
