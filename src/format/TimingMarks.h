// What a video's picture and sound say about timing: where the shots change
// and where someone speaks. audio/ finds them; editing/ and the checks snap
// to them, and the window draws them.
#pragma once

#include <vector>

#include "Frames.h"

namespace corvilen {

// A stretch of speech, in milliseconds of the media: start inclusive, end
// exclusive.
struct SpeechStretch {
  long long startMs = 0;
  long long endMs = 0;
  bool operator==(const SpeechStretch&) const = default;
};

// How readily a change of picture counts as a new shot, 0 to 100, when the
// user chose nothing else.
inline constexpr int kDefaultShotSensitivity = 50;

struct TimingMarks {
  // The video's frame rate; 25 when there is no video.
  FrameRate rate;
  // The first frame of each new shot, ascending, without repeats.
  std::vector<long long> cuts;
  // Ascending, never overlapping.
  std::vector<SpeechStretch> speech;
};

}  // namespace corvilen
