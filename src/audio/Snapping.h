// The one rule every boundary snaps by, to key frames, shot changes and the
// edges of speech alike: the nearest target within reach.
#pragma once

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>

namespace corvilen::audio {

// The target nearest to ms among sorted ones, if it lies within reach
// (either side, reach included); the earlier one of two as near.
inline std::optional<double> nearestWithin(std::span<const double> sorted, double ms,
                                           double reach) {
  const auto after = std::lower_bound(sorted.begin(), sorted.end(), ms);
  std::optional<double> best;
  const auto consider = [&](double time) {
    if (std::abs(time - ms) <= reach && (!best || std::abs(time - ms) < std::abs(*best - ms)))
      best = time;
  };
  if (after != sorted.begin()) consider(*(after - 1));
  if (after != sorted.end()) consider(*after);
  return best;
}

}  // namespace corvilen::audio
