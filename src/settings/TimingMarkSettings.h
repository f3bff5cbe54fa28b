// The settings of shot changes and speech, shared by the window and the
// command line: how readily a picture change counts as a new shot, and how
// near a speech start or end a chosen boundary moves onto it.
#pragma once

#include "AppSettings.h"
#include "TimingMarks.h"

namespace corvilen {

inline constexpr const char* kShotSensitivityKey = "Audio/shotChangeSensitivity";
inline constexpr const char* kSpeechSnapKey = "Audio/snapToSpeechMs";
// A boundary this near a speech edge moves onto it; 0 turns it off.
inline constexpr int kDefaultSpeechSnapMs = 100;
inline constexpr int kLargestSpeechSnapMs = 1000;

inline int shotSensitivitySetting() {
  bool number = false;
  const int value = openSettings()->value(kShotSensitivityKey).toInt(&number);
  return number && value >= 0 && value <= 100 ? value : kDefaultShotSensitivity;
}

inline int speechSnapSetting() {
  bool number = false;
  const int value = openSettings()->value(kSpeechSnapKey).toInt(&number);
  return number && value >= 0 && value <= kLargestSpeechSnapMs ? value : kDefaultSpeechSnapMs;
}

}  // namespace corvilen
