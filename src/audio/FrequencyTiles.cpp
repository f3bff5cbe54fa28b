#include "FrequencyTiles.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "TrackDecoder.h"

namespace corvilen::audio {

namespace {

constexpr std::int64_t kPrerollMs = 250;
// Columns further apart than this many windows are read one by one, each
// after its own seek, instead of decoding all the audio between them.
constexpr double kContiguousWindows = 4;
constexpr double kFloorDb = -96;

// FFTW's planner is not safe to call from two threads at once.
std::mutex plannerMutex;

// 0 (quiet) to 255 (full scale) through black, blue, magenta, orange, white.
const QList<QRgb>& palette() {
  static const QList<QRgb> colours = [] {
    QList<QRgb> list;
    const QColor stops[] = {QColor(0, 0, 0), QColor(20, 10, 110), QColor(150, 20, 150),
                            QColor(240, 110, 30), QColor(255, 255, 210)};
    for (int i = 0; i < 256; ++i) {
      const double at = i / 255.0 * 4;
      const int stop = std::min(3, static_cast<int>(at));
      const double t = at - stop;
      const QColor& a = stops[stop];
      const QColor& b = stops[stop + 1];
      list.append(qRgb(static_cast<int>(a.red() + (b.red() - a.red()) * t),
                       static_cast<int>(a.green() + (b.green() - a.green()) * t),
                       static_cast<int>(a.blue() + (b.blue() - a.blue()) * t)));
    }
    return list;
  }();
  return colours;
}

}  // namespace

struct Transform {
  float* in = nullptr;
  fftwf_complex* out = nullptr;
  fftwf_plan plan = nullptr;
  std::vector<float> window;
  float gain = 1;

  Transform() {
    in = fftwf_alloc_real(Spectrogram::kWindow);
    out = fftwf_alloc_complex(Spectrogram::kWindow / 2 + 1);
    {
      std::lock_guard lock(plannerMutex);
      plan = fftwf_plan_dft_r2c_1d(Spectrogram::kWindow, in, out, FFTW_ESTIMATE);
    }
    window.resize(Spectrogram::kWindow);
    double sum = 0;
    for (int i = 0; i < Spectrogram::kWindow; ++i) {
      window[static_cast<std::size_t>(i)] = static_cast<float>(
          0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / (Spectrogram::kWindow - 1)));
      sum += window[static_cast<std::size_t>(i)];
    }
    gain = static_cast<float>(2.0 / sum);
  }
  ~Transform() {
    {
      std::lock_guard lock(plannerMutex);
      fftwf_destroy_plan(plan);
    }
    fftwf_free(out);
    fftwf_free(in);
  }

  // One column of levels from kWindow samples.
  void column(const float* samples, std::uint8_t* levels) {
    for (int i = 0; i < Spectrogram::kWindow; ++i)
      in[i] = samples[i] * window[static_cast<std::size_t>(i)];
    fftwf_execute(plan);
    for (int bin = 0; bin < Spectrogram::kBins; ++bin) {
      const float magnitude = std::hypot(out[bin][0], out[bin][1]) * gain;
      const double db = 20 * std::log10(magnitude + 1e-9);
      levels[bin] =
          static_cast<std::uint8_t>(std::clamp((db - kFloorDb) / -kFloorDb * 255, 0.0, 255.0));
    }
  }
};

namespace {

// Samples [from, from + out.size()) mixed to one channel; what the file does
// not hold stays silent.
void readMono(TrackDecoder& decoder, std::int64_t from, std::vector<float>& out) {
  std::fill(out.begin(), out.end(), 0.0f);
  const std::int64_t rate = decoder.sampleRate();
  const std::int64_t to = from + static_cast<std::int64_t>(out.size());
  decoder.seek(std::max<std::int64_t>(0, from * 1000 / rate - kPrerollMs));
  SampleBlock block;
  while (decoder.next(block)) {
    if (block.firstSample >= to) break;
    const std::int64_t begin = std::max(block.firstSample, from);
    const std::int64_t end = std::min(block.firstSample + block.count, to);
    const float share = 1.0f / static_cast<float>(block.channels);
    for (std::int64_t s = begin; s < end; ++s) {
      const std::int64_t i = s - block.firstSample;
      float sum = 0;
      for (int c = 0; c < block.channels; ++c)
        sum += block.planes[static_cast<std::size_t>(c)][i * block.stride];
      out[static_cast<std::size_t>(s - from)] = sum * share;
    }
    if (block.firstSample + block.count >= to) break;
  }
}

}  // namespace

Spectrogram::Spectrogram(const QString& mediaPath, Notify notify)
    : path_(mediaPath), notify_(std::move(notify)) {
  worker_ = std::thread([this] { run(); });
}

Spectrogram::~Spectrogram() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  worker_.join();
}

TileKey Spectrogram::keyAt(double msPerColumn, double ms) {
  const std::int64_t us = std::max<std::int64_t>(1, std::llround(msPerColumn * 1000));
  const double tileMs = static_cast<double>(us) * kTileColumns / 1000.0;
  return {us, static_cast<std::int64_t>(std::floor(ms / tileMs))};
}

void Spectrogram::want(std::vector<TileKey> keys) {
  {
    std::lock_guard lock(mutex_);
    wanted_ = std::move(keys);
  }
  wake_.notify_all();
}

std::size_t Spectrogram::cacheBytes() const {
  std::lock_guard lock(mutex_);
  return bytes_;
}

void Spectrogram::waitIdle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] {
    if (failed_ || stop_) return true;
    if (working_) return false;
    return std::all_of(wanted_.begin(), wanted_.end(),
                       [this](const TileKey& key) { return tiles_.count(key) > 0; });
  });
}

QImage Spectrogram::tile(const TileKey& key, FrequencyScale scale) {
  std::lock_guard lock(mutex_);
  auto found = tiles_.find(key);
  if (found == tiles_.end()) return {};
  Tile& tile = found->second;
  tile.lastUse = ++clock_;
  if (!tile.image.isNull() && tile.imageScale == scale) return tile.image;

  QImage image(kTileColumns, kImageRows, QImage::Format_Indexed8);
  image.setColorTable(palette());
  const double top = std::max(1.0, topHz_.load());
  const double lowest = std::min(kLowestLogHz, top / 2);
  for (int row = 0; row < kImageRows; ++row) {
    // The frequencies the row covers, as bins.
    const double upper = 1.0 - static_cast<double>(row) / kImageRows;
    const double lower = 1.0 - static_cast<double>(row + 1) / kImageRows;
    double fromBin, toBin;
    if (scale == FrequencyScale::Linear) {
      fromBin = lower * kBins;
      toBin = upper * kBins;
    } else {
      fromBin = lowest * std::pow(top / lowest, lower) / top * kBins;
      toBin = lowest * std::pow(top / lowest, upper) / top * kBins;
    }
    const int first = std::clamp(static_cast<int>(fromBin), 0, kBins - 1);
    const int last = std::clamp(static_cast<int>(std::ceil(toBin)) - 1, first, kBins - 1);
    uchar* line = image.scanLine(row);
    for (int column = 0; column < kTileColumns; ++column) {
      const std::uint8_t* levels = tile.bins.data() + static_cast<std::size_t>(column) * kBins;
      line[column] = *std::max_element(levels + first, levels + last + 1);
    }
  }
  if (!tile.image.isNull()) bytes_ -= static_cast<std::size_t>(tile.image.sizeInBytes());
  tile.image = image;
  tile.imageScale = scale;
  bytes_ += static_cast<std::size_t>(image.sizeInBytes());
  evictOver(key);
  return image;
}

void Spectrogram::evictOver(const TileKey& keep) {
  // The least recently shown tiles go first; the one at hand stays.
  while (bytes_ > kCacheBytes && tiles_.size() > 1) {
    auto oldest = tiles_.end();
    for (auto it = tiles_.begin(); it != tiles_.end(); ++it)
      if (!(it->first == keep) &&
          (oldest == tiles_.end() || it->second.lastUse < oldest->second.lastUse))
        oldest = it;
    bytes_ -= oldest->second.bins.size() +
              static_cast<std::size_t>(
                  oldest->second.image.isNull() ? 0 : oldest->second.image.sizeInBytes());
    tiles_.erase(oldest);
  }
}

void Spectrogram::run() {
  TrackDecoder decoder;
  const bool opened = decoder.open(path_);
  if (opened) topHz_ = decoder.sampleRate() / 2.0;
  Transform transform;
  std::unique_lock lock(mutex_);
  if (!opened) {
    failed_ = true;
    idle_.notify_all();
    return;
  }
  while (!stop_) {
    const auto next = std::find_if(wanted_.begin(), wanted_.end(),
                                   [this](const TileKey& key) { return tiles_.count(key) == 0; });
    if (next == wanted_.end()) {
      idle_.notify_all();
      wake_.wait(lock);
      continue;
    }
    const TileKey key = *next;
    working_ = true;
    lock.unlock();
    std::vector<std::uint8_t> bins = compute(key, decoder, transform);
    lock.lock();
    working_ = false;
    Tile& tile = tiles_[key];
    tile.bins = std::move(bins);
    tile.lastUse = ++clock_;
    bytes_ += tile.bins.size();
    evictOver(key);
    if (notify_) {
      lock.unlock();
      notify_();
      lock.lock();
    }
  }
}

std::vector<std::uint8_t> Spectrogram::compute(const TileKey& key, TrackDecoder& decoder,
                                               Transform& transform) {
  std::vector<std::uint8_t> bins(static_cast<std::size_t>(kTileColumns) * kBins, 0);
  const double rate = decoder.sampleRate();
  const double msPerColumn = static_cast<double>(key.microsecondsPerColumn) / 1000.0;
  const double startMs = tileStartMs(key);
  const double samplesPerColumn = msPerColumn * rate / 1000.0;
  const auto centre = [&](int column) {
    return static_cast<std::int64_t>((startMs + (column + 0.5) * msPerColumn) * rate / 1000.0);
  };
  std::vector<float> samples;
  if (samplesPerColumn <= kContiguousWindows * kWindow) {
    const std::int64_t from = centre(0) - kWindow / 2;
    samples.resize(static_cast<std::size_t>(centre(kTileColumns - 1) - from + kWindow / 2 + 1));
    readMono(decoder, from, samples);
    for (int column = 0; column < kTileColumns; ++column) {
      const std::int64_t offset = centre(column) - kWindow / 2 - from;
      transform.column(samples.data() + offset,
                       bins.data() + static_cast<std::size_t>(column) * kBins);
    }
  } else {
    samples.resize(kWindow);
    for (int column = 0; column < kTileColumns; ++column) {
      {
        std::lock_guard lock(mutex_);
        if (stop_) break;
      }
      readMono(decoder, centre(column) - kWindow / 2, samples);
      transform.column(samples.data(), bins.data() + static_cast<std::size_t>(column) * kBins);
    }
  }
  return bins;
}

}  // namespace corvilen::audio
