// Shot changes of a video: libavfilter's scdet scores every decoded frame
// against the one before, and a frame scoring above the threshold starts a
// new shot, unless the picture comes back within a fifth of a second (a
// flash, a muzzle flash, a frame of lightning: the shot goes on). Cuts are
// frame numbers of the video's own rate.
#pragma once

#include <QString>
#include <atomic>
#include <functional>
#include <vector>

#include "Frames.h"
#include "TimingMarks.h"

namespace corvilen::audio {

// The user's sensitivity, 0 to 100: higher finds more changes. The default,
// 50, is scdet's own default threshold of 10; 0 asks for a score of 20, 100
// for any change at all.
using corvilen::kDefaultShotSensitivity;
double scdetThreshold(int sensitivity);

struct ShotChangeResult {
  enum class Status { Done, NoVideo, Failed, Stopped };
  Status status = Status::Failed;
  // "No video in <file>.", or why the video cannot be read.
  QString errorText;
  FrameRate rate;
  // The first frame of each new shot, ascending.
  std::vector<long long> cuts;
};

// Decodes the whole video stream. progress (0 to 1) is called now and then
// on the calling thread; stop, when set, ends the work early.
ShotChangeResult detectShotChanges(const QString& path, int sensitivity,
                                   const std::atomic<bool>* stop = nullptr,
                                   const std::function<void(double)>& progress = {});

}  // namespace corvilen::audio
