// The stretches the listening commands play around an event: half a second
// before its start, its first and last half second, and half a second after
// its end.
#pragma once

namespace corvilen::audio {

enum class Listening { BeforeStart, StartOfEvent, EndOfEvent, AfterEnd };

struct PlayedRange {
  long long startMs = 0;
  long long endMs = 0;
};

inline constexpr long long kListeningMs = 500;

// The range to play for an event from startMs to endMs. Nothing is played
// before the file's start; an event shorter than half a second is played
// whole by its start and end commands. An event that ends before it starts
// is heard around each of its two times on its own.
PlayedRange listeningRange(Listening part, long long startMs, long long endMs);

}  // namespace corvilen::audio
