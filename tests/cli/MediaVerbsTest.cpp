// corvilen cuts and corvilen speech: one line per shot change or stretch,
// through the audio panel's cache, and the usual exit codes.
#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "CommandLineRun.h"
#include "TimingMedia.h"

namespace {

using VerbRun = corvilen::testing_support::CommandRun;

// The fixture is built anew for each test, so every test starts with an empty cache and default
// settings, while several runs inside one test share them.
class MediaVerbsTest : public ::testing::Test {
 protected:
  // The method has the same name as the namespace. This compiles because a name before "::" is
  // looked up among namespaces and types, not functions.
  VerbRun corvilen(const QStringList& arguments) {
    return corvilen::testing_support::runCorvilen(
        arguments, {.environment = {{"XDG_CACHE_HOME", folder_.filePath("cache")},
                                    {"XDG_CONFIG_HOME", folder_.filePath("config")}},
                    .timeoutMs = 60000});
  }
  QTemporaryDir folder_;
};

TEST_F(MediaVerbsTest, CutsPrintsFrameAndTimeAndKeepsThemInTheCache) {
  const QString video = folder_.filePath("shots.mp4");
  // The helper returns the text of its problem, so an empty string means that the video was
  // written.
  ASSERT_EQ(timingmedia::writeShotVideo(video, "24000/1001"), "");
  // The times agree with rounding up to the next hundredth: frame 90 at 24000/1001 frames a second
  // is at 3.75375 seconds and prints as 3.76, while frame 240 is at exactly 10.01.
  const QString expected = "40 0:00:01.67\n90 0:00:03.76\n160 0:00:06.68\n240 0:00:10.01\n";
  const VerbRun first = corvilen({"cuts", video});
  EXPECT_EQ(first.exitCode, 0) << first.err.toStdString();
  EXPECT_EQ(first.out, expected);
  const QStringList cached =
      QDir(folder_.filePath("cache/corvilen/peaks")).entryList({"*.cuts"}, QDir::Files);
  // One file for one video. The next run finds it in place and must print the same lines as the
  // run that made it.
  EXPECT_EQ(cached.size(), 1);
  EXPECT_EQ(corvilen({"cuts", video}).out, expected);
  // The lowest sensitivity still finds these stark cuts.
  EXPECT_EQ(corvilen({"cuts", video, "--sensitivity", "0"}).out, expected);
}

TEST_F(MediaVerbsTest, SpeechPrintsStartAndEnd) {
  const QString sound = folder_.filePath("spoken.wav");
  const auto track = timingmedia::writeSpokenTrack(
      sound, {"The quick brown fox jumps over the lazy dog."}, {1000});
  ASSERT_EQ(track.problem, "");
  const VerbRun run = corvilen({"speech", sound});
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
  // Stops here on any other count, because front() below needs a line to exist.
  ASSERT_EQ(lines.size(), 1) << run.out.toStdString();
  // The pattern leaves room for where the detector sets the edges: the start may be anywhere below
  // two seconds and the end anywhere below ten.
  EXPECT_TRUE(QRegularExpression("^0:00:0[01]\\.\\d\\d 0:00:0\\d\\.\\d\\d$")
                  .match(lines.front())
                  .hasMatch())
      << lines.front().toStdString();
}

TEST_F(MediaVerbsTest, BadArgumentsAndUnreadableMedia) {
  const VerbRun noMedia = corvilen({"cuts"});
  EXPECT_EQ(noMedia.exitCode, 2);
  EXPECT_TRUE(noMedia.err.contains("usage: corvilen cuts MEDIA [--sensitivity 0..100]"));
  // 101 is the first value above the range. The test never creates x.mp4, yet the code is 2 and
  // not 1, so the arguments are judged before the file is looked for.
  EXPECT_EQ(corvilen({"cuts", "x.mp4", "--sensitivity", "101"}).exitCode, 2);
  EXPECT_EQ(corvilen({"cuts", "x.mp4", "--speed", "1"}).exitCode, 2);
  EXPECT_EQ(corvilen({"speech"}).exitCode, 2);
  const VerbRun missing = corvilen({"speech", folder_.filePath("missing.wav")});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_TRUE(missing.err.startsWith("corvilen: cannot read ")) << missing.err.toStdString();
  const QString sound = folder_.filePath("tone.wav");
  // Makes one second of sound with no picture: a file that can be read, so the refusal below is
  // about the missing video.
  ASSERT_EQ(timingmedia::run("ffmpeg", {"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                        "sine=d=1", sound}),
            "");
  const VerbRun noVideo = corvilen({"cuts", sound});
  EXPECT_EQ(noVideo.exitCode, 1);
  EXPECT_EQ(noVideo.err, "corvilen: No video in tone.wav.\n");
}

}  // namespace
