// Speech found with the peaks: sentences spoken by espeak-ng with silences
// of known length over low noise. Every start and end within 50 ms of the
// truth, no silence of 300 ms or more called speech, and the stretches come
// back from the cache.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <iostream>

#include "PeakBuilder.h"
#include "PeakCache.h"
#include "TimingMedia.h"

using namespace corvilen;
using namespace corvilen::audio;

namespace {

constexpr long long kToleranceMs = 50;

const QStringList kSentences = {
    "The quick brown fox jumps over the lazy dog.", "She sells sea shells by the sea shore.",
    "Every subtitle needs a start and an end.",     "Timing by ear takes a long time.",
    "Shots change when the picture cuts.",          "Nobody speaks during this silence.",
};
// Before each sentence; the shortest still parts two sentences.
const std::vector<int> kSilencesMs = {700, 300, 450, 1200, 320, 2000};

class SpeechTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new QTemporaryDir;
    track_ = new timingmedia::SpokenTrack(
        timingmedia::writeSpokenTrack(folder_->filePath("spoken.wav"), kSentences, kSilencesMs));
  }
  static void TearDownTestSuite() {
    delete track_;
    delete folder_;
  }
  void SetUp() override { ASSERT_EQ(track_->problem, ""); }
  std::vector<SpeechStretch> detect(const QString& cache = {}) {
    PeakBuilder builder(folder_->filePath("spoken.wav"), cache);
    builder.wait();
    EXPECT_EQ(builder.state(), PeakBuilder::State::Done);
    fromCache_ = builder.fromCache();
    return builder.speech();
  }

  static QTemporaryDir* folder_;
  static timingmedia::SpokenTrack* track_;
  bool fromCache_ = false;
};
QTemporaryDir* SpeechTest::folder_ = nullptr;
timingmedia::SpokenTrack* SpeechTest::track_ = nullptr;

std::string shown(const std::vector<SpeechStretch>& stretches) {
  std::string text;
  for (const SpeechStretch& s : stretches)
    text += std::to_string(s.startMs) + "-" + std::to_string(s.endMs) + " ";
  return text;
}

TEST_F(SpeechTest, EachSentenceIsOneStretchWithinFiftyMilliseconds) {
  const std::vector<SpeechStretch> found = detect();
  const std::vector<SpeechStretch>& truth = track_->truth;
  ASSERT_EQ(found.size(), truth.size()) << "found " << shown(found) << "truth " << shown(truth);
  long long worst = 0;
  for (std::size_t i = 0; i < truth.size(); ++i) {
    worst = std::max({worst, std::abs(found[i].startMs - truth[i].startMs),
                      std::abs(found[i].endMs - truth[i].endMs)});
    EXPECT_NEAR(found[i].startMs, truth[i].startMs, kToleranceMs) << "sentence " << i + 1;
    EXPECT_NEAR(found[i].endMs, truth[i].endMs, kToleranceMs) << "sentence " << i + 1;
  }
  // The accuracy, for the record.
  std::cout << "largest error " << worst << " ms; found " << shown(found) << "\ntruth "
            << shown(truth) << '\n';
}

TEST_F(SpeechTest, NoSilenceOfThreeHundredMillisecondsIsSpeech) {
  const std::vector<SpeechStretch> found = detect();
  const std::vector<SpeechStretch>& truth = track_->truth;
  // The silences: before the first sentence, between them, after the last.
  std::vector<std::pair<long long, long long>> silences;
  long long previous = 0;
  for (const SpeechStretch& s : truth) {
    silences.push_back({previous, s.startMs});
    previous = s.endMs;
  }
  silences.push_back({previous, previous + 1000});
  for (const auto& [from, to] : silences) {
    ASSERT_GE(to - from, 300);
    // Inside the tolerance at either edge, nothing may be speech.
    for (const SpeechStretch& s : found)
      EXPECT_FALSE(s.startMs < to - kToleranceMs && s.endMs > from + kToleranceMs)
          << "silence " << from << "-" << to << " holds " << s.startMs << "-" << s.endMs;
  }
}

// The usual rates of films take another way to 8 kHz: the same stretches.
TEST_F(SpeechTest, TheSameAtFortyEightKilohertzInStereo) {
  const QString converted = folder_->filePath("spoken-48k.wav");
  ASSERT_EQ(timingmedia::run(
                "ffmpeg", {"-nostdin", "-loglevel", "error", "-y", "-i",
                           folder_->filePath("spoken.wav"), "-ar", "48000", "-ac", "2", converted}),
            "");
  PeakBuilder builder(converted, QString());
  builder.wait();
  const std::vector<SpeechStretch> found = builder.speech();
  const std::vector<SpeechStretch> reference = detect();
  ASSERT_EQ(found.size(), reference.size()) << shown(found);
  for (std::size_t i = 0; i < found.size(); ++i) {
    EXPECT_NEAR(found[i].startMs, reference[i].startMs, 10);
    EXPECT_NEAR(found[i].endMs, reference[i].endMs, 10);
  }
}

TEST_F(SpeechTest, StretchesComeBackFromTheCache) {
  QTemporaryDir cache;
  const std::vector<SpeechStretch> first = detect(cache.path());
  EXPECT_FALSE(fromCache_);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(detect(cache.path()), first);
  EXPECT_TRUE(fromCache_);
}

}  // namespace
