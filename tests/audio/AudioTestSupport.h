// Shared by the audio tests: a scratch folder, generated files and the
// peaks read back per stretch of time.
#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>

#include "AudioPeaks.h"
#include "TestAudio.h"

namespace audiotest {

// The loudest peak value over [fromMs, toMs), 0 for silence; -1 when some
// of it is not known.
inline int loudness(const corvilen::audio::AudioPeaks& peaks, double fromMs, double toMs) {
  const auto finest = peaks.finest();
  int loudest = 0;
  for (auto b = corvilen::audio::AudioPeaks::bucketAt(fromMs);
       b < corvilen::audio::AudioPeaks::bucketAt(toMs); ++b) {
    if (b >= static_cast<std::int64_t>(finest.size()) ||
        !finest[static_cast<std::size_t>(b)].known())
      return -1;
    const auto peak = finest[static_cast<std::size_t>(b)];
    loudest = std::max({loudest, std::abs(int{peak.low}), std::abs(int{peak.high})});
  }
  return loudest;
}

}  // namespace audiotest
