#include "SpeechDetector.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "AudioPeaks.h"

// WebRTC's voice activity detector, as libwebrtc-audio-processing exports
// it. The package ships only the header of its whole processing chain,
// whose detector takes 10 ms at a time and costs as much again in copying
// and format work; these five functions are the detector alone (its
// common_audio/vad/include/webrtc_vad.h), on frames of 30 ms.
extern "C" {
struct WebRtcVadInst;
WebRtcVadInst* WebRtcVad_Create();
void WebRtcVad_Free(WebRtcVadInst* handle);
int WebRtcVad_Init(WebRtcVadInst* handle);
int WebRtcVad_set_mode(WebRtcVadInst* handle, int mode);
int WebRtcVad_Process(WebRtcVadInst* handle, int fs, const std::int16_t* audio_frame,
                      std::size_t frame_length);
}

namespace corvilen::audio {

namespace {

// The detector works at 8 kHz whatever it is given: it is given that.
constexpr int kRate = 8000;
constexpr int kFrameSamples = kRate / 1000 * SpeechDetector::kFrameMs;
// It decides on 30 ms at a time: three frames of levels.
constexpr int kFramesPerDecision = 3;
constexpr int kDecisionSamples = kFrameSamples * kFramesPerDecision;
// Mode 1 of 0 (most speech kept) to 3 (most noise left out).
constexpr int kVadMode = 1;
// Samples as whole numbers of 24 bits, 8 more than the detector's 16.
constexpr float kScale = 32767.0f * 256;
// Levels in tenths of a dB; a frame never fed is unknown.
constexpr std::int16_t kUnknownLevel = -32768;

// The noise floor is the level below which a tenth of the track lies, but
// no lower than this: digital silence would make any hiss speech.
constexpr double kLowestFloorDb = -65;
// A voiced frame counts when this far above the floor; its run is widened
// over frames this far above it.
constexpr double kSpeechAboveFloorDb = 12;
constexpr double kEdgeAboveFloorDb = 6;
constexpr int kEdgeFrames = 15;     // widened by up to 150 ms
constexpr int kBridgedFrames = 25;  // pauses under 250 ms stay inside speech
constexpr int kShortestFrames = 8;  // a stretch is at least 80 ms

std::int16_t levelOf(const std::int16_t* samples) {
  // The squares of a frame's 16-bit samples sum exactly in whole numbers
  // (under 2^37), which add in any order, so the compiler may vectorise.
  std::int64_t sum = 0;
  for (int i = 0; i < kFrameSamples; ++i) sum += std::int32_t{samples[i]} * samples[i];
  const double meanSquare = static_cast<double>(sum) / kFrameSamples / (32768.0 * 32768.0);
  const double db = meanSquare > 1e-10 ? 10 * std::log10(meanSquare) : -100;
  return static_cast<std::int16_t>(std::lround(std::max(-100.0, db) * 10));
}

// The detector runs on a thread of its own beside the decode, handed 30 ms
// of 8 kHz samples at a time in batches; a few batches at most wait. The
// detector is far quicker than the decode, so its thread sleeps between
// batches: one of ten seconds (a piece of the peaks) wakes it a tenth as
// often as one of a second, which cost a fifth of the detection's time in
// waking alone.
constexpr std::size_t kBatchDecisions = 320;  // 9.6 s, 155 KB
constexpr std::size_t kQueuedBatches = 3;

struct Decision {
  bool restart = false;  // a seek: the detector starts afresh here
  std::int64_t first = 0;
  std::array<std::int16_t, kDecisionSamples> samples{};
};
using Batch = std::vector<Decision>;

// The mixing and the 8 kHz slots run on the decoding thread, beside the
// peaks: on processors that have them, in AVX2's eight lanes (the same
// operations on the same numbers, so the same samples).

// The block mixed to mono, as whole numbers of 24 bits.
[[gnu::always_inline]] inline void mixToWholeIn(const SampleBlock& block, float scale,
                                                std::vector<float>& monoRoom,
                                                std::int32_t* __restrict scaled) {
  const int count = block.count;
  const auto toWhole = [](float value) {
    return static_cast<std::int32_t>(std::min(kScale, std::max(-kScale, value)));
  };
  if (block.stride == 1 && block.channels <= 2) {
    // Mono and stereo planes, the usual case, mixed and scaled in one pass,
    // adding the channels in the same order (so to the same floats) as the
    // general case below.
    const float* __restrict left = block.planes[0];
    const float* __restrict right = block.channels == 2 ? block.planes[1] : nullptr;
    if (right) {
      for (int i = 0; i < count; ++i) {
        float mixed = left[i] * scale;
        mixed += right[i] * scale;
        scaled[i] = toWhole(mixed);
      }
    } else {
      for (int i = 0; i < count; ++i) scaled[i] = toWhole(left[i] * scale);
    }
  } else {
    // Mixed to mono first: one pass a channel, which the compiler vectorises.
    monoRoom.assign(static_cast<std::size_t>(count), 0.0f);
    float* __restrict mono = monoRoom.data();
    for (int c = 0; c < block.channels; ++c) {
      const float* __restrict plane = block.planes[static_cast<std::size_t>(c)];
      if (block.stride == 1) {
        for (int i = 0; i < count; ++i) mono[i] += plane[i] * scale;
      } else {
        const int stride = block.stride;
        for (int i = 0; i < count; ++i) mono[i] += plane[i * stride] * scale;
      }
    }
    for (int i = 0; i < count; ++i) scaled[i] = toWhole(mono[i]);
  }
}

// The means of count whole slots of N samples each.
template <int N>
[[gnu::always_inline]] inline void meansOf(const std::int32_t* at, int count, std::int32_t* out) {
  constexpr double kInverse = 1.0 / (N * 256.0);
  // N samples of at most 2^23 each sum exactly in 32 bits.
  static_assert(N * kScale < 2147483647.0f);
  for (int j = 0; j < count; ++j, at += N) {
    std::int32_t total = 0;
    for (int i = 0; i < N; ++i) total += at[i];
    out[j] = static_cast<std::int32_t>(static_cast<double>(total) * kInverse);
  }
}

// The rates whose slots are a whole number of samples: 16, 32, 48, 96 kHz.
constexpr bool wholeSlots(std::int64_t step) {
  return step == 2 || step == 4 || step == 6 || step == 12;
}

[[gnu::always_inline]] inline void slotMeansIn(std::int64_t step, const std::int32_t* at, int count,
                                               std::int32_t* out) {
  switch (step) {
    case 2:
      return meansOf<2>(at, count, out);
    case 4:
      return meansOf<4>(at, count, out);
    case 6:
      return meansOf<6>(at, count, out);
    case 12:
      return meansOf<12>(at, count, out);
    default:
      return;
  }
}

// Each compiled twice, for AVX2 and for any processor, and chosen at the
// call: a choice made by the loader (an ifunc, as target_clones makes) runs
// before a sanitizer's runtime is ready, and clang gives a cloned function
// no entry point for other files.
#if defined(__x86_64__)
bool hasAvx2() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
}

[[gnu::target("avx2")]] void mixToWholeAvx2(const SampleBlock& block, float scale,
                                            std::vector<float>& monoRoom, std::int32_t* scaled) {
  mixToWholeIn(block, scale, monoRoom, scaled);
}

[[gnu::target("avx2")]] void slotMeansAvx2(std::int64_t step, const std::int32_t* at, int count,
                                           std::int32_t* out) {
  slotMeansIn(step, at, count, out);
}
#else
bool hasAvx2() { return false; }
void mixToWholeAvx2(const SampleBlock&, float, std::vector<float>&, std::int32_t*) {}
void slotMeansAvx2(std::int64_t, const std::int32_t*, int, std::int32_t*) {}
#endif

void mixToWhole(const SampleBlock& block, float scale, std::vector<float>& monoRoom,
                std::int32_t* scaled) {
  if (hasAvx2())
    mixToWholeAvx2(block, scale, monoRoom, scaled);
  else
    mixToWholeIn(block, scale, monoRoom, scaled);
}

void slotMeans(std::int64_t step, const std::int32_t* at, int count, std::int32_t* out) {
  if (hasAvx2())
    slotMeansAvx2(step, at, count, out);
  else
    slotMeansIn(step, at, count, out);
}

}  // namespace

struct SpeechDetector::State {
  int inputRate = 0;
  // The detector's 8 kHz samples are the means of the input samples that
  // fall in each (a box filter: it hears below 4 kHz, and its edges come
  // from the levels, so a finer filter would cost more than it tells).
  std::int64_t slot = -1;  // the 8 kHz sample being summed
  std::int64_t sum = 0;    // of samples scaled to 24 bits: whole numbers add fast
  int summed = 0;
  bool anchored = false;   // the buffer starts at a decision's first sample
  std::int64_t first = 0;  // the buffer's first 8 kHz sample
  int filled = 0;
  std::array<std::int16_t, kDecisionSamples> buffer{};
  std::vector<float> mono;
  std::vector<std::int32_t> scaled;
  std::array<double, 129> inverses{};
  Batch batch;  // being filled

  // Between the two threads.
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Batch> queue;
  std::vector<Batch> spare;  // judged, emptied, their room kept for reuse
  bool judging = false;      // the detector's thread holds a batch
  bool closing = false;
  std::thread judge;

  // The detector's thread's own: the detector and, per frame of the track,
  // 0 unknown, 1 no voice, 2 voice, and the level. Read by the caller's
  // thread only once the queue is empty.
  WebRtcVadInst* vad = nullptr;
  std::vector<std::uint8_t> voice;
  std::vector<std::int16_t> level;

  State() {
    vad = WebRtcVad_Create();
    judge = std::thread([this] { judgeAll(); });
  }

  ~State() {
    {
      std::lock_guard lock(mutex);
      closing = true;
    }
    changed.notify_all();
    judge.join();
    if (vad) WebRtcVad_Free(vad);
  }

  // The caller's thread: the batch in hand joins the queue, once there is room.
  void handOver() {
    if (batch.empty()) return;
    std::unique_lock lock(mutex);
    changed.wait(lock, [this] { return queue.size() < kQueuedBatches; });
    queue.push_back(std::move(batch));
    batch = Batch();
    if (!spare.empty()) {
      batch = std::move(spare.back());
      spare.pop_back();
    }
    lock.unlock();
    changed.notify_all();
    batch.reserve(kBatchDecisions);
  }

  // The caller's thread: everything handed over has been judged.
  void drain() {
    handOver();
    std::unique_lock lock(mutex);
    changed.wait(lock, [this] { return queue.empty() && !judging; });
  }

  // The next decision of the batch, to be filled in and then kept().
  Decision& next() {
    if (batch.capacity() == 0) batch.reserve(kBatchDecisions);
    return batch.emplace_back();
  }

  void kept() {
    if (batch.size() >= kBatchDecisions) handOver();
  }

  void decide() {
    Decision& decision = next();
    decision.first = first;
    decision.samples = buffer;
    kept();
  }

  void judgeAll() {
    std::unique_lock lock(mutex);
    for (;;) {
      changed.wait(lock, [this] { return closing || !queue.empty(); });
      if (closing) return;
      Batch taken = std::move(queue.front());
      queue.pop_front();
      judging = true;
      lock.unlock();
      changed.notify_all();
      for (const Decision& decision : taken) judgeOne(decision);
      taken.clear();
      lock.lock();
      if (spare.size() < kQueuedBatches) spare.push_back(std::move(taken));
      judging = false;
      if (queue.empty()) changed.notify_all();
    }
  }

  void judgeOne(const Decision& decision) {
    if (decision.restart) {
      if (vad && (WebRtcVad_Init(vad) != 0 || WebRtcVad_set_mode(vad, kVadMode) != 0)) {
        WebRtcVad_Free(vad);
        vad = nullptr;
      }
      return;
    }
    const std::int16_t* samples = decision.samples.data();
    const bool voiced = vad && WebRtcVad_Process(vad, kRate, samples, kDecisionSamples) == 1;
    const std::int64_t frame = decision.first / kFrameSamples;
    if (frame < 0 || frame + kFramesPerDecision >
                         AudioPeaks::kMaximumBuckets / (AudioPeaks::kBucketsPerSecond / 100))
      return;
    const auto index = static_cast<std::size_t>(frame);
    if (index + kFramesPerDecision > voice.size()) {
      // Grown in large steps: a track is read in pieces of ten seconds.
      const std::size_t size = std::max(index + kFramesPerDecision, voice.size() * 3 / 2);
      voice.resize(size, 0);
      level.resize(size, kUnknownLevel);
    }
    for (int f = 0; f < kFramesPerDecision; ++f) {
      voice[index + static_cast<std::size_t>(f)] = voiced ? 2 : 1;
      level[index + static_cast<std::size_t>(f)] = levelOf(samples + f * kFrameSamples);
    }
  }

  // 8 kHz samples from at on, as put() one by one would take them: those
  // that follow the buffer are copied a decision's room at a time.
  void putRun(std::int64_t at, const std::int32_t* values, int count) {
    int k = 0;
    while (k < count) {
      if (!anchored || at + k != first + filled) {
        put(at + k, values[k]);
        ++k;
        continue;
      }
      const int room = std::min(count - k, kDecisionSamples - filled);
      std::int16_t* to = buffer.data() + filled;
      for (int j = 0; j < room; ++j)
        to[j] = static_cast<std::int16_t>(std::clamp(values[k + j], -32768, 32767));
      filled += room;
      k += room;
      if (filled == kDecisionSamples) {
        decide();
        first += kDecisionSamples;
        filled = 0;
      }
    }
  }

  // One 8 kHz sample done, as a 16-bit sample.
  void put(std::int64_t at, std::int32_t value) {
    if (anchored && at != first + filled) anchored = false;  // a gap in the stream
    if (!anchored) {
      if (at % kDecisionSamples != 0) return;
      anchored = true;
      first = at;
      filled = 0;
    }
    buffer[static_cast<std::size_t>(filled++)] =
        static_cast<std::int16_t>(std::clamp(value, -32768, 32767));
    if (filled == kDecisionSamples) {
      decide();
      first += kDecisionSamples;
      filled = 0;
    }
  }
};

SpeechDetector::SpeechDetector(int sampleRate) : state_(std::make_unique<State>()) {
  state_->inputRate = std::max(1, sampleRate);
  for (std::size_t n = 1; n < state_->inverses.size(); ++n)
    state_->inverses[n] = 1.0 / static_cast<double>(n);
  restart();
}

SpeechDetector::~SpeechDetector() = default;

void SpeechDetector::restart() {
  State& s = *state_;
  s.anchored = false;
  s.slot = -1;
  s.sum = 0;
  s.summed = 0;
  s.next().restart = true;
  s.kept();
}

void SpeechDetector::feed(const SampleBlock& block) {
  State& s = *state_;
  if (block.count <= 0 || block.channels <= 0 || block.firstSample < 0) return;
  const std::int64_t rate = s.inputRate;
  const std::int64_t first = block.firstSample, last = first + block.count;
  const int count = block.count;
  const float scale = kScale / static_cast<float>(block.channels);
  s.scaled.resize(static_cast<std::size_t>(count));
  std::int32_t* __restrict scaled = s.scaled.data();
  mixToWhole(block, scale, s.mono, scaled);
  // Dividing is slow: the sizes of slots are few, their inverses kept.
  const auto average = [&s] {
    const auto inverse = s.summed < static_cast<int>(s.inverses.size())
                             ? s.inverses[static_cast<std::size_t>(s.summed)]
                             : 1.0 / s.summed;
    return static_cast<std::int32_t>(static_cast<double>(s.sum) * inverse / 256);
  };
  // The first input sample of a slot.
  const auto slotStart = [rate](std::int64_t slot) { return (slot * rate + kRate - 1) / kRate; };
  std::int64_t slot = first * kRate / rate;
  if (slot != s.slot) {
    // The slot in hand ended where this block starts: it is whole.
    if (s.summed > 0 && slot == s.slot + 1 && slotStart(slot) == first) s.put(s.slot, average());
    s.slot = slot;
    s.sum = 0;
    s.summed = 0;
  }
  // The next slot's first sample, stepped on without dividing:
  // next x kRate + remainder = (slot + 1) x rate + kRate - 1.
  const std::int64_t step = rate / kRate, stepRemainder = rate % kRate;
  std::int64_t next = slotStart(slot + 1);
  std::int64_t remainder = (slot + 1) * rate + kRate - 1 - next * kRate;
  std::int64_t from = std::max(first, slotStart(slot));
  std::int32_t lastValue = 0;
  while (from < last) {
    // At 16, 32, 48 or 96 kHz whole slots are a fixed number of samples:
    // summed and scaled without a loop over each one's length.
    if (stepRemainder == 0 && wholeSlots(step) && s.summed == 0 && from == next - step) {
      const std::int64_t whole = (last - from) / step;
      const auto* at = scaled + (from - first);
      std::array<std::int32_t, 256> out;
      for (std::int64_t k = 0; k < whole;) {
        const int part = static_cast<int>(std::min<std::int64_t>(whole - k, out.size()));
        slotMeans(step, at, part, out.data());
        at += part * step;
        s.putRun(slot, out.data(), part);
        slot += part;
        k += part;
      }
      from += whole * step;
      next = from + step;
      s.slot = slot;
      if (from >= last) break;
    }
    const std::int64_t to = std::min(last, next);
    std::int64_t part = 0;
    for (auto i = from - first; i < to - first; ++i) part += scaled[i];
    s.sum += part;
    s.summed += static_cast<int>(to - from);
    if (to < next) break;  // the block ends inside the slot
    // Below 8 kHz a slot may hold no input sample: it repeats the last.
    lastValue = s.summed > 0 ? average() : lastValue;
    s.put(slot, lastValue);
    s.slot = ++slot;
    s.sum = 0;
    s.summed = 0;
    from = next;
    next += step;
    remainder += stepRemainder;
    if (remainder >= kRate) {
      remainder -= kRate;
      ++next;
    }
  }
}

std::vector<SpeechStretch> SpeechDetector::stretches() const {
  state_->drain();
  const State& s = *state_;
  const std::size_t count = s.voice.size();
  std::vector<std::int16_t> known;
  known.reserve(count);
  for (std::size_t i = 0; i < count; ++i)
    if (s.voice[i] != 0) known.push_back(s.level[i]);
  if (known.empty()) return {};
  const auto tenth = known.begin() + static_cast<std::ptrdiff_t>(known.size() / 10);
  std::nth_element(known.begin(), tenth, known.end());
  const double floor = std::max(kLowestFloorDb, *tenth / 10.0);
  const auto strong = static_cast<std::int16_t>((floor + kSpeechAboveFloorDb) * 10);
  const auto weak = static_cast<std::int16_t>((floor + kEdgeAboveFloorDb) * 10);

  const auto above = [&](std::size_t i, std::int16_t limit) {
    return s.voice[i] != 0 && s.level[i] >= limit;
  };
  // Runs of voiced, clearly audible frames, widened over their quiet edges.
  std::vector<std::pair<std::int64_t, std::int64_t>> runs;  // frames [first, last]
  for (std::size_t i = 0; i < count;) {
    if (!(s.voice[i] == 2 && above(i, strong))) {
      ++i;
      continue;
    }
    std::size_t last = i;
    while (last + 1 < count && s.voice[last + 1] == 2 && above(last + 1, strong)) ++last;
    std::size_t first = i;
    for (int widened = 0; widened < kEdgeFrames && first > 0 && above(first - 1, weak); ++widened)
      --first;
    std::size_t end = last;
    for (int widened = 0; widened < kEdgeFrames && end + 1 < count && above(end + 1, weak);
         ++widened)
      ++end;
    const auto from = static_cast<std::int64_t>(first), to = static_cast<std::int64_t>(end);
    if (!runs.empty() && from - runs.back().second - 1 < kBridgedFrames)
      runs.back().second = std::max(runs.back().second, to);
    else
      runs.push_back({from, to});
    i = end + 1;
  }
  std::vector<SpeechStretch> result;
  for (const auto& [first, last] : runs)
    if (last - first + 1 >= kShortestFrames)
      result.push_back({first * kFrameMs, (last + 1) * kFrameMs});
  return result;
}

}  // namespace corvilen::audio
