// Where someone speaks, found while the peaks are read (one decode): the
// audio mixed to mono and resampled to 8 kHz goes through WebRTC's voice
// activity detector in frames of 10 ms, beside each frame's level. A
// stretch of speech is a run of frames the detector calls voice that stand
// clearly above the track's noise floor, widened over its quiet edges
// (breath, a final consonant), with pauses under a quarter of a second
// bridged and clicks under 80 ms dropped. The level, not the detector,
// places the edges: the detector holds "voice" for up to 90 ms after a
// word ends.
//
// The track may arrive in pieces out of order (the view first): each piece
// after a seek starts the detector afresh, and every frame is kept by its
// place in the track.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "TimingMarks.h"
#include "TrackDecoder.h"

namespace corvilen::audio {

class SpeechDetector {
 public:
  static constexpr int kFrameMs = 10;

  explicit SpeechDetector(int sampleRate);
  ~SpeechDetector();
  SpeechDetector(const SpeechDetector&) = delete;
  SpeechDetector& operator=(const SpeechDetector&) = delete;

  // The next block does not follow the last one (a seek).
  void restart();
  void feed(const SampleBlock& block);
  // The stretches of everything fed so far.
  std::vector<SpeechStretch> stretches() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace corvilen::audio
