// Moving the times of many events at once: a shift by a constant, a linear
// map through two points (another cut that drifts), and a change of frame
// rate. Times are centiseconds; every result is rounded to the nearest one.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Script.h"

namespace corvilen {

// t -> round(t * scale + offset).
struct TimeMap {
  double scale = 1;
  double offset = 0;

  long long operator()(long long centiseconds) const;
};

TimeMap shiftBy(long long centiseconds);
// Shift by a number of frames at a frame rate.
TimeMap shiftByFrames(long long frames, double framesPerSecond);
// The line through (from1, to1) and (from2, to2); nullopt when the two
// source times are equal.
std::optional<TimeMap> syncThrough(int from1, int to1, int from2, int to2);
// Times made for a video at rate "from" moved to the same frames at rate "to".
std::optional<TimeMap> changeFrameRate(double from, double to);

enum class TimesToMove { StartAndEnd, StartOnly, EndOnly };

struct Retimed {
  // The lines that change, with their 0-based index, ascending.
  std::vector<std::pair<int, std::string>> lines;
  // Events (0-based) whose new time would leave 0:00:00.00 .. 9:59:59.99;
  // when any, lines is empty and nothing may change.
  std::vector<int> outOfRange;
};

// Applies map to the chosen events (0-based, ascending); lines whose times
// are not time codes are left as they are.
Retimed retime(LineList events, const std::vector<int>& chosen, const TimeMap& map,
               TimesToMove which = TimesToMove::StartAndEnd);

// The refusal's sentence, naming the first such events (1-based):
// "Events 3, 4 and 9 would move before 0:00:00.00 or past 9:59:59.99; nothing
// was changed."
std::string outOfRangeMessage(const std::vector<int>& outOfRange);

// "±H:MM:SS.cc" (also "H:MM:SS.cc") as signed centiseconds.
std::optional<long long> parseSignedTime(std::string_view text);
// A frame rate as typed: "23.976", "25", "29.97" (positive, at most 1000).
std::optional<double> parseFrameRate(std::string_view text);

}  // namespace corvilen
