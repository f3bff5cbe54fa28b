// postprocess and time-transcript through the built program, with no display.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "CommandLineRun.h"
#include "TestSupport.h"

namespace {

using corvilen::testing_support::bytesOf;

using Result = corvilen::testing_support::CommandRun;

// Settings and the peaks cache in a folder of the test's own.
Result corvilen(const QStringList& arguments, const QString& home) {
  // Both variables point inside the caller's folder, so two runs given the same folder share their
  // settings and cache, and neither touches those of the user. A run may take up to 60 seconds.
  return corvilen::testing_support::runCorvilen(
      arguments, {.environment = {{"XDG_CONFIG_HOME", home}, {"XDG_CACHE_HOME", home + "/cache"}},
                  .timeoutMs = 60000});
}

// Makes the test media. True only when the tool starts, ends within 60 seconds and exits with 0.
// The -y lets it overwrite a file without asking, since nobody is there to answer.
bool ffmpeg(const QStringList& arguments) {
  QProcess process;
  process.start("ffmpeg", QStringList{"-loglevel", "error", "-y"} + arguments);
  return process.waitForFinished(60000) && process.exitCode() == 0;
}

// Builds a script from the first 17 lines of the demo, which serve as the header, and one event
// line for each pair of times. The times must be written in ten characters, as in 0:00:01.00,
// because the tests read them back by column.
QByteArray scriptWith(const QList<QPair<QByteArray, QByteArray>>& times) {
  const QList<QByteArray> demo = bytesOf(CORVILEN_SOURCE_DIR "/examples/demo.ssa").split('\n');
  QByteArray script;
  // The split took only the line feed away, so a carriage return before it is still there and the
  // header keeps the demo's line ends.
  for (int i = 0; i < 17; ++i) script += demo.at(i) + '\n';
  for (const auto& [start, end] : times)
    script += "Dialogue: Marked=0," + start + "," + end +
              ",MainB,,0008,0008,0008,              !Effect, {\\fnArial\\           \\a5   "
              "\\fs20  \\b0    \\i0    \\c&HFFFFFF;}Hello\r\n";
  return script;
}

// The file is closed when the function returns, so the program started afterwards finds all the
// bytes on disk. A failed open is recorded as a test failure, but the path is returned all the
// same.
QString write(const QTemporaryDir& folder, const QString& name, const QByteArray& bytes) {
  const QString path = folder.filePath(name);
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  return path;
}

QList<QByteArray> eventLines(const QString& path) {
  QList<QByteArray> events;
  for (const QByteArray& line : bytesOf(path).split('\n'))
    if (line.startsWith("Dialogue:")) events << line.trimmed();
  // Trimming takes off the carriage return, without which the checks on how a line ends would not
  // match.
  return events;
}

TEST(TimingVerbs, PostprocessWritesAndListsEveryChange) {
  QTemporaryDir folder;
  const QString in = write(
      folder, "in.ssa", scriptWith({{"0:00:01.00", "0:00:02.00"}, {"0:00:02.20", "0:00:03.40"}}));
  const QString out = folder.filePath("out.ssa");
  const Result run = corvilen({"postprocess", in, out, "--lead-in", "120"}, folder.path());
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  // Both start 120 ms earlier; the second stops two frames after the first
  // ends, which leaves no gap to close.
  EXPECT_EQ(run.out.toStdString(),
            "event 1: 0:00:01.00-0:00:02.00 -> 0:00:00.88-0:00:02.00 (lead-in)\n"
            "event 2: 0:00:02.20-0:00:03.40 -> 0:00:02.08-0:00:03.40 (lead-in)\n");
  const QList<QByteArray> events = eventLines(out);
  ASSERT_EQ(events.size(), 2);
  // The text before the start time, "Dialogue: Marked=0,", takes 19 characters. Two times of ten
  // characters and the comma between them make the 21 that follow.
  EXPECT_EQ(events[0].mid(19, 21), "0:00:00.88,0:00:02.00");
  EXPECT_EQ(events[1].mid(19, 21), "0:00:02.08,0:00:03.40");
  // The input is left as it was.
  EXPECT_EQ(eventLines(in)[0].mid(19, 21), "0:00:01.00,0:00:02.00");
}

// With no lead-in given both starts stay, so only event 1 is listed: its end moves from 2.00 to
// 2.0854 s, shown as 2.09. Two frames of 40 ms would have given 2.12, which is how the result
// shows that the rate came from the video.
TEST(TimingVerbs, PostprocessCountsFramesOfTheVideo) {
  QTemporaryDir folder;
  const QString video = folder.filePath("film.mp4");
  // One second of video is enough although the events run to 3.40, because the expected times
  // follow from the frame rate alone.
  ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "testsrc=size=32x32:rate=24000/1001", "-t", "1", "-c:v",
                      "mpeg4", video}));
  const QString in = write(
      folder, "in.ssa", scriptWith({{"0:00:01.00", "0:00:02.00"}, {"0:00:02.20", "0:00:03.40"}}));
  const QString out = folder.filePath("out.ssa");
  const Result run = corvilen({"postprocess", in, out, "--video", video}, folder.path());
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  // Two frames of 23.976 before 2.20 (frame 52): frame 50 starts at 2.0854 s.
  EXPECT_EQ(run.out.toStdString(),
            "event 1: 0:00:01.00-0:00:02.00 -> 0:00:01.00-0:00:02.09 (gap closed)\n");
}

TEST(TimingVerbs, PostprocessRefusesWhatMakesNoSense) {
  QTemporaryDir folder;
  const QString in = write(folder, "in.ssa", scriptWith({{"0:00:01.00", "0:00:02.00"}}));
  const QString out = folder.filePath("out.ssa");
  // In turn: no output path, a negative number, a word in place of a number, and a --speed option.
  // All are faults of the command line itself, which end with code 2 and the usage text.
  for (const QStringList& wrong :
       {QStringList{"postprocess", in}, QStringList{"postprocess", in, out, "--gap", "-1"},
        QStringList{"postprocess", in, out, "--snap", "many"},
        QStringList{"postprocess", in, out, "--speed", "2"}}) {
    const Result run = corvilen(wrong, folder.path());
    EXPECT_EQ(run.exitCode, 2) << wrong.join(' ').toStdString();
    EXPECT_TRUE(run.err.contains("usage: corvilen postprocess")) << run.err.toStdString();
  }
  // This command line is well formed and fails only on the absent video, hence code 1 and not 2.
  const Result missing =
      corvilen({"postprocess", in, out, "--video", folder.filePath("none.mp4")}, folder.path());
  EXPECT_EQ(missing.exitCode, 1);
  // Checked after the last run, so it holds for each refused command above that named this output.
  EXPECT_FALSE(QFile::exists(out));
}

TEST(TimingVerbs, TimeTranscriptMakesANewScriptInTextOrder) {
  QTemporaryDir folder;
  const QString sound = folder.filePath("speech.wav");
  // A steady tone of four seconds has no pause in it, so the two lines together must span the
  // whole sound. The checks below therefore fix only the outer edges, 0.00 and 4.00, and leave
  // open where the first line gives way to the second.
  ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "sine=frequency=300:duration=4", sound}));
  const QString text = write(folder, "text.txt", "First subtitle here\nAnd the second\n");
  const QString out = folder.filePath("timed.ssa");
  const Result run = corvilen({"time-transcript", sound, text, out}, folder.path());
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  const QList<QByteArray> events = eventLines(out);
  ASSERT_EQ(events.size(), 2);
  EXPECT_TRUE(events[0].endsWith("}First subtitle here"));
  EXPECT_TRUE(events[1].endsWith("}And the second"));
  EXPECT_EQ(events[0].mid(19, 10), "0:00:00.00");
  // The end time begins at column 30: 19 characters of lead, ten of start time and a comma.
  EXPECT_EQ(events[1].mid(30, 10), "0:00:04.00");
  EXPECT_TRUE(run.out.startsWith("event 1: 0:00:00.00-")) << run.out.toStdString();
  // The script opens as the window's own.
  EXPECT_TRUE(bytesOf(out).startsWith(bytesOf(CORVILEN_SOURCE_DIR "/examples/demo.ssa").left(20)));

  // An existing script is never replaced.
  const QByteArray before = bytesOf(out);
  const Result again = corvilen({"time-transcript", sound, text, out}, folder.path());
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_TRUE(again.err.contains("the file exists")) << again.err.toStdString();
  EXPECT_EQ(bytesOf(out), before);
}

}  // namespace
