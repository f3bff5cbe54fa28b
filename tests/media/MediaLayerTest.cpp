// The one way media files and their decoders are opened: why a file does not
// open, said in the one sentence; which step a decoder failed at.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "CaseName.h"
#include "MediaInput.h"
#include "StreamDecoder.h"
#include "TestAudio.h"

using corvilen::media::cannotReadText;
using corvilen::media::DecoderOpening;
using corvilen::media::openDecoder;
using corvilen::media::OpenFailure;
using corvilen::media::openInput;

namespace {

enum class Make { Nothing, Folder, Words, Sound };

struct InputRow {
  const char* name;
  Make make;
  OpenFailure::Kind kind;
  const char* sentenceEnd;  // after "The video \"<path>\" cannot be read: "
};
CORVILEN_PRINT_ROW_NAME(InputRow)

class MediaInput : public ::testing::TestWithParam<InputRow> {};

TEST_P(MediaInput, SaysWhyAFileDoesNotOpen) {
  const InputRow& row = GetParam();
  QTemporaryDir folder;
  const QString path = folder.filePath("clip.wav");
  switch (row.make) {
    case Make::Nothing:
      break;
    case Make::Folder:
      ASSERT_TRUE(QDir(folder.path()).mkdir("clip.wav"));
      break;
    case Make::Words: {
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write("just some words\n");
      break;
    }
    case Make::Sound:
      ASSERT_EQ(testaudio::write(path, {.seconds = 1}), "");
      break;
  }
  AVFormatContext* format = nullptr;
  const OpenFailure failure = openInput(path, &format);
  EXPECT_EQ(failure.kind, row.kind);
  EXPECT_EQ(format == nullptr, bool(failure));
  if (failure) {
    EXPECT_EQ(cannotReadText("The video", path, failure).toStdString(),
              "The video \"" + path.toStdString() + "\" cannot be read: " + row.sentenceEnd);
  }
  avformat_close_input(&format);
}

INSTANTIATE_TEST_SUITE_P(
    Files, MediaInput,
    ::testing::Values(
        InputRow{"Missing", Make::Nothing, OpenFailure::Kind::Missing, "the file does not exist."},
        InputRow{"Folder", Make::Folder, OpenFailure::Kind::NotAFile, "it is not a file."},
        InputRow{"NotMedia", Make::Words, OpenFailure::Kind::Unreadable,
                 "Invalid data found when processing input."},
        InputRow{"Sound", Make::Sound, OpenFailure::Kind::None, ""}),
    corvilen::testing_support::CaseName{});

// A sound file: its audio opens, it has no video, and a check that says no
// leaves no context behind; a check sees the stream before the decoder opens.
TEST(StreamDecoder, SaysWhichStepFailed) {
  QTemporaryDir folder;
  const QString path = folder.filePath("tone.wav");
  ASSERT_EQ(testaudio::write(path, {.seconds = 1, .sampleRate = 22050, .channels = 1}), "");
  AVFormatContext* format = nullptr;
  ASSERT_FALSE(openInput(path, &format));
  int stream = -1;
  AVCodecContext* codec = nullptr;

  EXPECT_EQ(openDecoder(format, AVMEDIA_TYPE_VIDEO, -1, &stream, &codec).result,
            DecoderOpening::Result::NoStream);
  EXPECT_EQ(codec, nullptr);

  int checkedRate = 0;
  const auto refused = openDecoder(format, AVMEDIA_TYPE_AUDIO, -1, &stream, &codec,
                                   [&](const AVStream& found, AVCodecContext&) {
                                     checkedRate = found.codecpar->sample_rate;
                                     return false;
                                   });
  EXPECT_EQ(refused.result, DecoderOpening::Result::Refused);
  EXPECT_EQ(checkedRate, 22050);
  EXPECT_EQ(codec, nullptr);

  const auto opened = openDecoder(format, AVMEDIA_TYPE_AUDIO, -1, &stream, &codec);
  EXPECT_TRUE(opened.opened());
  ASSERT_NE(codec, nullptr);
  EXPECT_EQ(stream, 0);
  EXPECT_EQ(codec->sample_rate, 22050);
  EXPECT_EQ(codec->ch_layout.nb_channels, 1);
  avcodec_free_context(&codec);
  avformat_close_input(&format);
}

}  // namespace
