// Media with known timing for the shot change and speech tests, made at
// test time: a video with hard cuts at known frames, a flash and a slow fade
// between them; and sentences spoken by espeak-ng with silences of known
// length over low noise.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "TimingMarks.h"

namespace timingmedia {

// Runs a program to its end; empty on success, otherwise its complaint.
QString run(const QString& program, const QStringList& arguments);

// 280 frames of 160 x 90 at rate ("25", "24000/1001"): five shots from
// different sources, a single white frame at 110 and a fade to black over
// 50 frames from 170. The cuts are kShotVideoCuts.
inline const std::vector<long long> kShotVideoCuts = {40, 90, 160, 240};
QString writeShotVideo(const QString& path, const QString& rate);

struct SpokenTrack {
  // Where each sentence is heard, by its own samples.
  std::vector<corvilen::SpeechStretch> truth;
  QString problem;
};
// Sentences with the silences before each in milliseconds, mixed at 16-bit
// 22,050 Hz mono over white noise some 50 dB below full scale.
SpokenTrack writeSpokenTrack(const QString& path, const QStringList& sentences,
                             const std::vector<int>& silencesMs);

}  // namespace timingmedia
