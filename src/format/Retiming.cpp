#include "Retiming.h"

#include <charconv>
#include <cmath>

#include "EventLine.h"
#include "EventTimes.h"
#include "Stretches.h"
#include "TimeCode.h"
#include "TypedTime.h"

namespace corvilen {
namespace {

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool inRange(long long centiseconds) {
  return centiseconds >= 0 && centiseconds <= kLastCentisecond;
}

}  // namespace

long long TimeMap::operator()(long long centiseconds) const {
  return std::llround(static_cast<double>(centiseconds) * scale + offset);
}

TimeMap shiftBy(long long centiseconds) { return {1, static_cast<double>(centiseconds)}; }

TimeMap shiftByFrames(long long frames, double framesPerSecond) {
  return shiftBy(std::llround(static_cast<double>(frames) * 100.0 / framesPerSecond));
}

std::optional<TimeMap> syncThrough(int from1, int to1, int from2, int to2) {
  if (from1 == from2) return std::nullopt;
  const double scale = static_cast<double>(to2 - to1) / (from2 - from1);
  return TimeMap{scale, to1 - scale * from1};
}

std::optional<TimeMap> changeFrameRate(double from, double to) {
  if (!(from > 0) || !(to > 0)) return std::nullopt;
  return TimeMap{from / to, 0};
}

Retimed retime(LineList events, const std::vector<int>& chosen, const TimeMap& map,
               TimesToMove which) {
  const bool moveStart = which != TimesToMove::EndOnly;
  const bool moveEnd = which != TimesToMove::StartOnly;
  // Each event is retimed alone, so many are done in stretches side by side
  // and the stretches' results joined in order.
  const int parts = stretchCount(chosen.size());
  std::vector<Retimed> results(static_cast<std::size_t>(parts));
  inStretches(chosen.size(), parts, [&](int part, std::size_t from, std::size_t to) {
    Retimed& result = results[static_cast<std::size_t>(part)];
    for (std::size_t i = from; i < to; ++i) {
      const int event = chosen[i];
      const std::string_view line = events[event];
      const std::optional<int> start = eventStart(line);
      const std::optional<int> end = eventEnd(line);
      if (!start || !end) continue;
      const long long newStart = moveStart ? map(*start) : *start;
      const long long newEnd = moveEnd ? map(*end) : *end;
      if (!inRange(newStart) || !inRange(newEnd)) {
        result.outOfRange.push_back(event);
        continue;
      }
      if (!result.outOfRange.empty() || (newStart == *start && newEnd == *end)) continue;
      // Both columns hold a whole time code, so the new ones are written over them.
      static_assert(columns::kStartTime.width == 10 && columns::kEndTime.width == 10);
      std::string changed(line);
      writeTimeCode(static_cast<int>(newStart),
                    changed.data() + columns::kStartTime.firstColumn - 1);
      writeTimeCode(static_cast<int>(newEnd), changed.data() + columns::kEndTime.firstColumn - 1);
      result.lines.emplace_back(event, std::move(changed));
    }
  });
  Retimed result = std::move(results.front());
  for (std::size_t part = 1; part < results.size(); ++part) {
    Retimed& next = results[part];
    result.outOfRange.insert(result.outOfRange.end(), next.outOfRange.begin(),
                             next.outOfRange.end());
    if (!result.outOfRange.empty()) continue;
    result.lines.insert(result.lines.end(), std::make_move_iterator(next.lines.begin()),
                        std::make_move_iterator(next.lines.end()));
  }
  if (!result.outOfRange.empty()) result.lines.clear();
  return result;
}

std::string outOfRangeMessage(const std::vector<int>& outOfRange) {
  constexpr std::size_t kNamed = 5;
  const std::size_t named = std::min(outOfRange.size(), kNamed);
  std::string events;
  for (std::size_t i = 0; i < named; ++i) {
    if (i > 0) events += (i + 1 == named && outOfRange.size() <= kNamed) ? " and " : ", ";
    events += std::to_string(outOfRange[i] + 1);
  }
  if (outOfRange.size() > kNamed)
    events += " and " + std::to_string(outOfRange.size() - kNamed) + " more";
  return (outOfRange.size() == 1 ? "Event " + events + " would" : "Events " + events + " would") +
         " move before 0:00:00.00 or past 9:59:59.99; nothing was changed.";
}

std::optional<long long> parseSignedTime(std::string_view text) {
  text = trimmed(text);
  int sign = 1;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    sign = text.front() == '-' ? -1 : 1;
    text.remove_prefix(1);
  }
  const TypedTime typed = parseTypedTime(text);
  if (typed.status != TypedTimeStatus::Valid || text.empty() || text.front() == ' ')
    return std::nullopt;
  const TimeDigits& d = typed.digits;
  const long long centiseconds =
      ((d[0] * 60LL + d[1] * 10 + d[2]) * 60 + d[3] * 10 + d[4]) * 100 + d[5] * 10 + d[6];
  return sign * centiseconds;
}

std::optional<double> parseFrameRate(std::string_view text) {
  text = trimmed(text);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (!(value > 0) || value > 1000) return std::nullopt;
  return value;
}

}  // namespace corvilen
