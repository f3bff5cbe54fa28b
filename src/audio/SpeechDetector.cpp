#include "SpeechDetector.h"

#include <webrtc/modules/audio_processing/include/audio_processing.h>
#include <webrtc/modules/interface/module_common_types.h>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>

#include "AudioPeaks.h"

namespace corvilen::audio {

namespace {

constexpr int kRate = 16000;
constexpr int kFrameSamples = kRate / 1000 * SpeechDetector::kFrameMs;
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
  double sum = 0;
  for (int i = 0; i < kFrameSamples; ++i) sum += double(samples[i]) * samples[i];
  const double meanSquare = sum / kFrameSamples / (32768.0 * 32768.0);
  const double db = meanSquare > 1e-10 ? 10 * std::log10(meanSquare) : -100;
  return static_cast<std::int16_t>(std::lround(std::max(-100.0, db) * 10));
}

}  // namespace

struct SpeechDetector::State {
  int inputRate = 0;
  std::unique_ptr<webrtc::AudioProcessing> vad;
  SwrContext* resampler = nullptr;
  bool anchored = false;
  std::int64_t frame = 0;    // the frame being filled
  int skip = 0;              // samples before the first whole frame
  std::vector<std::int16_t> pending;
  std::vector<float> mono;
  std::vector<std::int16_t> resampled;
  // Per frame of the track: 0 unknown, 1 no voice, 2 voice; and the level.
  std::vector<std::uint8_t> voice;
  std::vector<std::int16_t> level;

  ~State() { swr_free(&resampler); }

  bool openResampler() {
    swr_free(&resampler);
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    if (swr_alloc_set_opts2(&resampler, &mono, AV_SAMPLE_FMT_S16, kRate, &mono, AV_SAMPLE_FMT_FLT,
                            inputRate, 0, nullptr) < 0 ||
        swr_init(resampler) < 0) {
      swr_free(&resampler);
      return false;
    }
    return true;
  }

  void keep(std::int64_t at, bool voiced, std::int16_t frameLevel) {
    if (at < 0 || at >= AudioPeaks::kMaximumBuckets / (AudioPeaks::kBucketsPerSecond / 100)) return;
    const auto index = static_cast<std::size_t>(at);
    if (index >= voice.size()) {
      voice.resize(index + 1, 0);
      level.resize(index + 1, kUnknownLevel);
    }
    voice[index] = voiced ? 2 : 1;
    level[index] = frameLevel;
  }

  void frames() {
    std::size_t used = 0;
    while (pending.size() - used >= static_cast<std::size_t>(kFrameSamples)) {
      webrtc::AudioFrame audio;
      audio.sample_rate_hz_ = kRate;
      audio.num_channels_ = 1;
      audio.samples_per_channel_ = kFrameSamples;
      std::copy_n(pending.data() + used, kFrameSamples, audio.data_);
      const std::int16_t frameLevel = levelOf(pending.data() + used);
      bool voiced = false;
      if (vad && vad->ProcessStream(&audio) == webrtc::AudioProcessing::kNoError)
        voiced = vad->voice_detection()->stream_has_voice();
      keep(frame++, voiced, frameLevel);
      used += kFrameSamples;
    }
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(used));
  }
};

SpeechDetector::SpeechDetector(int sampleRate) : state_(std::make_unique<State>()) {
  state_->inputRate = std::max(1, sampleRate);
  state_->vad.reset(webrtc::AudioProcessing::Create());
  if (state_->vad) {
    state_->vad->voice_detection()->Enable(true);
    state_->vad->voice_detection()->set_likelihood(webrtc::VoiceDetection::kModerateLikelihood);
  }
  restart();
}

SpeechDetector::~SpeechDetector() = default;

void SpeechDetector::restart() {
  State& s = *state_;
  s.anchored = false;
  s.pending.clear();
  if (s.vad) s.vad->Initialize();
  s.openResampler();
}

void SpeechDetector::feed(const SampleBlock& block) {
  State& s = *state_;
  if (!s.resampler || block.count <= 0 || block.channels <= 0) return;
  if (!s.anchored) {
    if (block.firstSample < 0) return;
    // Frames lie at whole multiples of 10 ms of the track.
    const std::int64_t at = block.firstSample * kRate / s.inputRate;
    s.frame = (at + kFrameSamples - 1) / kFrameSamples;
    s.skip = static_cast<int>(s.frame * kFrameSamples - at);
    s.anchored = true;
  }
  s.mono.resize(static_cast<std::size_t>(block.count));
  const float scale = 1.0f / static_cast<float>(block.channels);
  for (int i = 0; i < block.count; ++i) {
    float sum = 0;
    for (int c = 0; c < block.channels; ++c)
      sum += block.planes[static_cast<std::size_t>(c)][i * block.stride];
    s.mono[static_cast<std::size_t>(i)] = sum * scale;
  }
  const int room = swr_get_out_samples(s.resampler, block.count);
  if (room <= 0) return;
  s.resampled.resize(static_cast<std::size_t>(room));
  auto* out = reinterpret_cast<std::uint8_t*>(s.resampled.data());
  const auto* in = reinterpret_cast<const std::uint8_t*>(s.mono.data());
  const int got = swr_convert(s.resampler, &out, room, &in, block.count);
  if (got <= 0) return;
  int from = std::min(s.skip, got);
  s.skip -= from;
  s.pending.insert(s.pending.end(), s.resampled.begin() + from, s.resampled.begin() + got);
  s.frames();
}

std::vector<SpeechStretch> SpeechDetector::stretches() const {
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
