#include "PeakBuilder.h"

#include <algorithm>
#include <vector>

#include "PeakCache.h"
#include "SpeechDetector.h"
#include "TrackDecoder.h"

namespace corvilen::audio {

namespace {

// The track is built in pieces of ten seconds: the unit of publishing, of
// progress and of the order in which the view comes first.
constexpr std::int64_t kChunkMs = 10'000;
constexpr std::int64_t kChunkBuckets = kChunkMs * AudioPeaks::kBucketsPerSecond / 1000;
// A seek lands this far before a piece, so that the decoder has settled
// (overlapping transforms, bit reservoirs) by the piece's first sample.
constexpr std::int64_t kPrerollMs = 250;

// Lowest and highest sample of every channel over [from, to) of the block.
Peak peakOf(const SampleBlock& block, int from, int to) {
  float low = 0, high = 0;
  bool first = true;
  for (int c = 0; c < block.channels; ++c) {
    const float* plane = block.planes[static_cast<std::size_t>(c)];
    const int stride = block.stride;
    float channelLow = plane[from * stride], channelHigh = channelLow;
    for (int i = from + 1; i < to; ++i) {
      const float value = plane[i * stride];
      channelLow = value < channelLow ? value : channelLow;
      channelHigh = value > channelHigh ? value : channelHigh;
    }
    if (first || channelLow < low) low = channelLow;
    if (first || channelHigh > high) high = channelHigh;
    first = false;
  }
  return {peakValue(low), peakValue(high)};
}

}  // namespace

PeakBuilder::PeakBuilder(const QString& mediaPath, const QString& cacheFolder, Notify notify,
                         std::int64_t viewFromMs, std::int64_t viewToMs, Work work)
    : path_(mediaPath),
      cacheFolder_(cacheFolder),
      notify_(std::move(notify)),
      viewFrom_(viewFromMs),
      viewTo_(viewToMs),
      work_(work) {
  worker_ = std::thread([this] { run(); });
}

PeakBuilder::~PeakBuilder() {
  stop_ = true;
  if (worker_.joinable()) worker_.join();
}

void PeakBuilder::wait() {
  if (worker_.joinable()) worker_.join();
}

void PeakBuilder::setView(std::int64_t fromMs, std::int64_t toMs) {
  viewFrom_ = fromMs;
  viewTo_ = toMs;
}

std::vector<SpeechStretch> PeakBuilder::speech() const {
  std::lock_guard lock(errorMutex_);
  return speech_;
}

QString PeakBuilder::errorText() const {
  std::lock_guard lock(errorMutex_);
  return error_;
}

void PeakBuilder::finish(State state) {
  state_ = state;
  if (notify_) notify_();
}

void PeakBuilder::run() {
  const auto key = MediaKey::of(path_);
  QString cacheFile;
  if (key && !cacheFolder_.isEmpty()) {
    cacheFile = cacheFileFor(cacheFolder_, *key);
    if (auto cached = readPeakCache(cacheFile, *key)) {
      peaks_->assign(std::move(cached->finest));
      peaks_->addGaps(cached->gaps);
      {
        std::lock_guard lock(errorMutex_);
        speech_ = std::move(cached->speech);
      }
      fromCache_ = true;
      progress_ = 1;
      finish(State::Done);
      return;
    }
  }
  TrackDecoder decoder;
  if (!decoder.open(path_)) {
    {
      std::lock_guard lock(errorMutex_);
      error_ = decoder.errorText();
    }
    finish(decoder.hasNoAudio() ? State::NoAudio : State::Failed);
    return;
  }
  std::unique_ptr<SpeechDetector> speech;
  if (work_ == Work::PeaksAndSpeech)
    speech = std::make_unique<SpeechDetector>(decoder.sampleRate());
  build(decoder, speech.get());
  if (stop_) return;
  peaks_->compact();
  if (speech) {
    std::lock_guard lock(errorMutex_);
    speech_ = speech->stretches();
  }
  progress_ = 1;
  // Only a whole track is kept; a failed write costs only the next wait.
  if (!cacheFile.isEmpty())
    writePeakCache(cacheFile, *key, {peaks_->finest(), peaks_->gaps(), this->speech()});
  finish(State::Done);
}

void PeakBuilder::build(TrackDecoder& decoder, SpeechDetector* speech) {
  const std::int64_t rate = decoder.sampleRate();
  const std::int64_t statedMs = std::min<std::int64_t>(
      decoder.durationMs(), AudioPeaks::bucketMs(AudioPeaks::kMaximumBuckets));
  peaks_->grow((statedMs * AudioPeaks::kBucketsPerSecond + 999) / 1000);
  // Without a stated length there is no telling where a seek lands: the
  // track is read once from its start.
  bool canSeek = statedMs > 0;
  std::vector<char> done(static_cast<std::size_t>(statedMs / kChunkMs + 1), 0);
  std::int64_t doneCount = 0;

  const auto sampleOf = [rate](std::int64_t bucket) {
    return (bucket * rate + AudioPeaks::kBucketsPerSecond - 1) / AudioPeaks::kBucketsPerSecond;
  };
  const auto chunkCount = [&] { return static_cast<std::int64_t>(done.size()); };
  const auto undone = [&](std::int64_t chunk) {
    return chunk >= 0 && chunk < chunkCount() && !done[static_cast<std::size_t>(chunk)];
  };
  // The next piece: an undone one in view, else the one after the last,
  // else the first undone one; -1 when all are done.
  const auto chooseNext = [&](std::int64_t after) -> std::int64_t {
    if (!canSeek) return after + 1;
    const std::int64_t from = std::max<std::int64_t>(0, viewFrom_.load() / kChunkMs);
    const std::int64_t to = std::min(chunkCount() - 1, viewTo_.load() / kChunkMs);
    for (std::int64_t c = from; c <= to; ++c)
      if (undone(c)) return c;
    if (undone(after + 1)) return after + 1;
    for (std::int64_t c = 0; c < chunkCount(); ++c)
      if (undone(c)) return c;
    return -1;
  };

  std::vector<Peak> local(static_cast<std::size_t>(kChunkBuckets));
  std::int64_t chunk = -1;
  std::int64_t chunkFirst = 0;
  std::int64_t highest = -1;  // the last bucket that holds samples
  bool justSought = false;
  const auto startChunk = [&](std::int64_t next, bool seek) {
    chunk = next;
    chunkFirst = chunk * kChunkBuckets;
    std::fill(local.begin(), local.end(), Peak{});
    if (seek) {
      decoder.seek(std::max<std::int64_t>(0, chunk * kChunkMs - kPrerollMs));
      justSought = true;
      if (speech) speech->restart();
    }
  };
  const auto publishChunk = [&] {
    if (chunk >= chunkCount()) done.resize(static_cast<std::size_t>(chunk + 1), 0);
    // The track is as long as its audio, whatever the file stated.
    peaks_->grow(highest + 1);
    peaks_->publish(chunkFirst, local);
    if (!done[static_cast<std::size_t>(chunk)]) ++doneCount;
    done[static_cast<std::size_t>(chunk)] = 1;
    progress_ =
        canSeek ? std::min(1.0, static_cast<double>(doneCount) / static_cast<double>(chunkCount()))
                : decoder.bytesRead();
    if (notify_) notify_();
  };

  startChunk(chooseNext(-1), true);
  SampleBlock block;
  while (chunk >= 0 && !stop_) {
    if (!decoder.next(block)) {
      // The end of the stream: what is after it holds no audio.
      publishChunk();
      for (std::int64_t c = chunk + 1; c < chunkCount(); ++c)
        if (!done[static_cast<std::size_t>(c)]) {
          done[static_cast<std::size_t>(c)] = 1;
          ++doneCount;
        }
      peaks_->addGaps(decoder.takeGaps());
      if (!canSeek) return;
      const std::int64_t next = chooseNext(chunk);
      if (next < 0) return;
      startChunk(next, true);
      continue;
    }
    peaks_->addGaps(decoder.takeGaps());
    const std::int64_t first = block.firstSample;
    if (justSought) {
      justSought = false;
      // A seek that landed after the piece's start would leave a hole: from
      // here on the track is read straight through from its start.
      if (first > sampleOf(chunkFirst) && chunkFirst > 0) {
        canSeek = false;
        decoder.seek(0);
        if (speech) speech->restart();
        startChunk(0, false);
        continue;
      }
    }
    if (speech) speech->feed(block);
    int i = 0;
    while (i < block.count) {
      const std::int64_t sample = first + i;
      if (sample < 0) {
        i = static_cast<int>(std::min<std::int64_t>(block.count, -first));
        continue;
      }
      const std::int64_t bucket = sample * AudioPeaks::kBucketsPerSecond / rate;
      if (bucket >= AudioPeaks::kMaximumBuckets) break;
      if (bucket < chunkFirst) {
        i = static_cast<int>(std::min<std::int64_t>(block.count, sampleOf(chunkFirst) - first));
        continue;
      }
      if (bucket >= chunkFirst + kChunkBuckets) {
        // A new view takes over once the piece at hand is done.
        publishChunk();
        const std::int64_t next = chooseNext(chunk);
        if (next < 0) return;
        if (next == chunk + 1) {
          startChunk(next, false);
          continue;
        }
        startChunk(next, true);
        break;  // the rest of this block belongs to where the decoder was
      }
      const int end =
          static_cast<int>(std::min<std::int64_t>(block.count, sampleOf(bucket + 1) - first));
      highest = std::max(highest, bucket);
      local[static_cast<std::size_t>(bucket - chunkFirst)].merge(
          peakOf(block, i, std::max(end, i + 1)));
      i = std::max(end, i + 1);
    }
  }
}

}  // namespace corvilen::audio
