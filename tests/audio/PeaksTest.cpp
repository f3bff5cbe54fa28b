// Peaks decoded from generated files: a tone between silences in several
// codecs, the part in view first, a file without audio, a damaged file.
#include <QFile>
#include <QTemporaryDir>
#include <mutex>

#include "AudioTestSupport.h"
#include "CaseName.h"
#include "PeakBuilder.h"

using audiotest::loudness;
using corvilen::audio::AudioPeaks;
using corvilen::audio::PeakBuilder;

namespace {

struct CodecRow {
  const char* name;
  const char* file;
  const char* codec;
  int sampleRate;
  int channels;
};
CORVILEN_PRINT_ROW_NAME(CodecRow)

class TonePeaks : public ::testing::TestWithParam<CodecRow> {};

// The 1 kHz tone from 5.00 s to 6.00 s reads loud, everything else silent,
// whatever the codec and sample rate.
TEST_P(TonePeaks, ToneIsLoudAndSilenceFlat) {
  const CodecRow& row = GetParam();
  QTemporaryDir folder;
  const QString path = folder.filePath(row.file);
  testaudio::AudioShape shape;
  shape.codec = row.codec;
  shape.sampleRate = row.sampleRate;
  shape.channels = row.channels;
  ASSERT_EQ(testaudio::write(path, shape), "");

  PeakBuilder builder(path, QString());
  builder.wait();
  ASSERT_EQ(builder.state(), PeakBuilder::State::Done) << builder.errorText().toStdString();
  const AudioPeaks& peaks = *builder.peaks();
  EXPECT_NEAR(peaks.durationMs(), 8000, 60);
  EXPECT_GT(loudness(peaks, 5050, 5950), 90);  // 0.8 of full scale is 101
  // Lossy codecs smear a little around the tone's edges.
  EXPECT_LE(loudness(peaks, 100, 4900), 3);
  EXPECT_LE(loudness(peaks, 6100, 7900), 3);
  EXPECT_TRUE(peaks.gaps().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Codecs, TonePeaks,
    ::testing::Values(CodecRow{"WavStereo48k", "tone.wav", "pcm_s16le", 48000, 2},
                      CodecRow{"AacStereo48k", "tone.m4a", "aac", 48000, 2},
                      CodecRow{"Mp3Mono44k", "tone.mp3", "libmp3lame", 44100, 1},
                      CodecRow{"FlacMono22k", "tone.flac", "flac", 22050, 1},
                      CodecRow{"OpusStereo", "tone.ogg", "libopus", 48000, 2}),
    corvilen::testing_support::CaseName{});

// The part in view comes first: when the first piece is published, the
// view's tone is there and the track's start is not yet.
TEST(PeakOrder, PartInViewFirst) {
  QTemporaryDir folder;
  const QString path = folder.filePath("long.m4a");
  testaudio::AudioShape shape;
  shape.codec = "aac";
  shape.seconds = 90;
  shape.tones = {testaudio::Tone{65.0, 66.0}};
  ASSERT_EQ(testaudio::write(path, shape), "");

  std::mutex mutex;
  int loudInView = -2, start = -2;
  std::shared_ptr<const AudioPeaks> peaks;
  bool first = true;
  PeakBuilder* self = nullptr;
  PeakBuilder builder(
      path, QString(),
      [&] {
        std::lock_guard lock(mutex);
        if (!first || !self) return;
        first = false;
        loudInView = loudness(*self->peaks(), 65100, 65900);
        start = loudness(*self->peaks(), 0, 5000);
      },
      60'000, 70'000);
  {
    std::lock_guard lock(mutex);
    self = &builder;
  }
  builder.wait();
  // The first news may have come before self was set; then the check is of the next.
  EXPECT_GT(loudInView, 90);
  EXPECT_EQ(start, -1);
  EXPECT_EQ(loudness(*builder.peaks(), 0, 5000), 0);
}

enum class Make { Generated, Bytes, Nothing };

struct BadInputRow {
  const char* name;
  Make make;
  testaudio::AudioShape shape;
  const char* bytes;
  const char* file;
  PeakBuilder::State state;
  const char* saying;  // a part of the message
};
CORVILEN_PRINT_ROW_NAME(BadInputRow)

class BadInput : public ::testing::TestWithParam<BadInputRow> {};

TEST_P(BadInput, SaysWhyAndStops) {
  const BadInputRow& row = GetParam();
  QTemporaryDir folder;
  const QString path = folder.filePath(row.file);
  if (row.make == Make::Bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(row.bytes);
  } else if (row.make == Make::Generated) {
    ASSERT_EQ(testaudio::write(path, row.shape), "");
  }
  PeakBuilder builder(path, folder.filePath("cache"));
  builder.wait();
  EXPECT_EQ(builder.state(), row.state);
  EXPECT_TRUE(builder.errorText().contains(row.saying)) << builder.errorText().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Files, BadInput,
                         ::testing::Values(BadInputRow{"VideoWithoutAudio",
                                                       Make::Generated,
                                                       {.seconds = 1, .videoOnly = true},
                                                       nullptr,
                                                       "picture.mp4",
                                                       PeakBuilder::State::NoAudio,
                                                       "No audio in picture.mp4."},
                                           BadInputRow{"NotMedia",
                                                       Make::Bytes,
                                                       {},
                                                       "just some words\n",
                                                       "notes.m4a",
                                                       PeakBuilder::State::Failed,
                                                       "cannot be read"},
                                           BadInputRow{"Missing",
                                                       Make::Nothing,
                                                       {},
                                                       nullptr,
                                                       "gone.wav",
                                                       PeakBuilder::State::Failed,
                                                       "it is not a file"}),
                         corvilen::testing_support::CaseName{});

}  // namespace

namespace {

struct DamageRow {
  const char* name;
  const char* file;
  const char* codec;
};
CORVILEN_PRINT_ROW_NAME(DamageRow)

class DamagedStretch : public ::testing::TestWithParam<DamageRow> {};

// A steady tone from 0.5 s to 7.5 s (so that the bytes spread evenly over
// the time) with bytes overwritten at about 3 s: that stretch is a gap, and
// the tone after it is still read.
TEST_P(DamagedStretch, LeavesAGapAndDecodingGoesOn) {
  QTemporaryDir folder;
  const QString path = folder.filePath(GetParam().file);
  ASSERT_EQ(testaudio::write(
                path, {.channels = 1, .codec = GetParam().codec, .tones = {{0.5, 7.5, 440, 0.3}}}),
            "");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  QByteArray bytes = file.readAll();
  const qsizetype at = bytes.size() * 3 / 8;
  std::uint32_t noise = 12345;
  for (qsizetype i = at; i < at + bytes.size() / 40; ++i) {
    noise = noise * 1103515245 + 12345;
    bytes[i] = static_cast<char>(noise >> 24);
  }
  file.seek(0);
  file.write(bytes);
  file.close();

  PeakBuilder builder(path, QString());
  builder.wait();
  ASSERT_EQ(builder.state(), PeakBuilder::State::Done);
  const auto gaps = builder.peaks()->gaps();
  ASSERT_FALSE(gaps.empty());
  EXPECT_GT(gaps.front().fromMs, 2000);
  EXPECT_LT(gaps.back().toMs, 4500);
  EXPECT_GT(loudness(*builder.peaks(), 5000, 7000), 30);  // 0.3 of full scale is 38
}

INSTANTIATE_TEST_SUITE_P(Codecs, DamagedStretch,
                         ::testing::Values(DamageRow{"Mp3", "damaged.mp3", "libmp3lame"},
                                           DamageRow{"AacAdts", "damaged.aac", "aac"}),
                         corvilen::testing_support::CaseName{});

}  // namespace
