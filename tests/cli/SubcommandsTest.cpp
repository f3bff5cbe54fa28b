// check, shift, sync and fps through the built program, with no display.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "CommandLineRun.h"
#include "TestSupport.h"

namespace {

using corvilen::testing_support::bytesOf;

using Outcome = corvilen::testing_support::CommandRun;

// The program's settings (check profiles) in a folder of the test's own.
Outcome corvilen(const QStringList& arguments, const QString& home) {
  // The caller passes the folder, so runs of one test share their settings.
  return corvilen::testing_support::runCorvilen(arguments,
                                                {.environment = {{"XDG_CONFIG_HOME", home}}});
}

// The demo script's header block followed by events with these times.
QByteArray scriptWith(const QList<QPair<QByteArray, QByteArray>>& times,
                      const QByteArray& text = "Hello") {
  // Splitting at the line feed leaves a carriage return, if there is one, at the end of each
  // piece. Adding the line feed back therefore restores the header's bytes exactly.
  const QList<QByteArray> demo = bytesOf(CORVILEN_SOURCE_DIR "/examples/demo.ssa").split('\n');
  QByteArray script;
  // The header is the first 17 lines of the demo script; at() needs them to exist. If that header
  // grows or shrinks, this number has to follow.
  for (int i = 0; i < 17; ++i) script += demo.at(i) + '\n';
  // The lines differ in nothing but their times, so two scripts made here can be compared byte by
  // byte to check moved times alone.
  for (const auto& [start, end] : times)
    script += "Dialogue: Marked=0," + start + "," + end +
              ",MainB,,0008,0008,0008,              !Effect, {\\fnArial\\           \\a5   "
              "\\fs20  \\b0    \\i0    \\c&HFFFFFF;}" +
              text + "\r\n";
  return script;
}

// Opening for writing empties an existing file, so the tests can call this again with the same
// name to restore a script.
QString write(const QTemporaryDir& folder, const QString& name, const QByteArray& bytes) {
  const QString path = folder.filePath(name);
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  return path;
}

TEST(Subcommands, CheckPrintsOneLinePerFindingInEventOrder) {
  QTemporaryDir folder;
  // Event 3 overlaps event 1, not the line before it: it starts at 2.50 while event 1 lasts until
  // 3.00. Comparing neighbours in file order would miss this.
  const QString script = write(folder, "inverted.ssa",
                               scriptWith({{"0:00:01.00", "0:00:03.00"},
                                           {"0:00:50.00", "0:00:42.47"},
                                           {"0:00:02.50", "0:00:04.00"}}));
  const Outcome run = corvilen({"check", script}, folder.path());
  EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
  EXPECT_EQ(run.out,
            "event 2: ends-before-start: ends at 0:00:42.47, not after its start at 0:00:50.00\n"
            "event 3: overlap: starts at 0:00:02.50, before event 1 ends at 0:00:03.00\n");

  const QString clean = write(folder, "clean.ssa", scriptWith({{"0:00:01.00", "0:00:03.00"}}));
  const Outcome cleanRun = corvilen({"check", clean}, folder.path());
  EXPECT_EQ(cleanRun.exitCode, 0);
  EXPECT_EQ(cleanRun.out, "");

  // 40 characters in two seconds: within Default's 20 a second, over Broadcast's 17.
  const QString fast =
      write(folder, "fast.ssa", scriptWith({{"0:00:01.00", "0:00:03.00"}}, QByteArray(40, 'x')));
  // The rate is exactly 20 a second, so the limit itself is still allowed. The style codes in
  // braces before the text are not counted, or the line would be over it.
  EXPECT_EQ(corvilen({"check", fast}, folder.path()).out, "");
  const Outcome broadcast = corvilen({"check", fast, "--profile", "broadcast"}, folder.path());
  // The finding is printed but does not fail the check, unlike the event that ends before its
  // start above.
  EXPECT_EQ(broadcast.exitCode, 0);
  EXPECT_TRUE(broadcast.out.startsWith("event 1: reading-speed: ")) << broadcast.out.toStdString();
}

TEST(Subcommands, ShiftSyncAndFpsWriteTheMovedTimes) {
  QTemporaryDir folder;
  const QByteArray before =
      scriptWith({{"0:00:01.00", "0:00:03.00"}, {"0:00:10.00", "0:00:12.00"}});
  struct Case {
    const char* name;
    // The verb comes first, then its options. The loop puts the input and output paths between
    // them.
    QStringList options;
    QByteArray after;
  };
  // Sync draws a straight line through its two points: 1.00 to 2.00 and 10.00 to 20.00 doubles
  // every time, so the end at 3.00 becomes 6.00. Fps multiplies by 25/23.976, about 1.0427: 3.00
  // gives 3.128, written as 3.13, and 12.00 gives 12.51. The first shift lands exactly on zero,
  // which is allowed. Events are counted from 1.
  const Case cases[] = {
      {"ShiftBack",
       {"shift", "--by", "-0:00:01.00"},
       scriptWith({{"0:00:00.00", "0:00:02.00"}, {"0:00:09.00", "0:00:11.00"}})},
      {"ShiftFromTheSecondEvent",
       {"shift", "--by", "+0:01:00.00", "--from-event", "2"},
       scriptWith({{"0:00:01.00", "0:00:03.00"}, {"0:01:10.00", "0:01:12.00"}})},
      {"SyncOnTwoEvents",
       {"sync", "--event", "1=0:00:02.00", "--event", "2=0:00:20.00"},
       scriptWith({{"0:00:02.00", "0:00:06.00"}, {"0:00:20.00", "0:00:24.00"}})},
      {"PalSpeedUp",
       {"fps", "--from", "25", "--to", "23.976"},
       scriptWith({{"0:00:01.04", "0:00:03.13"}, {"0:00:10.43", "0:00:12.51"}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString in = write(folder, "in.ssa", before);
    const QString out = folder.filePath("out.ssa");
    QStringList arguments{c.options.front(), in, out};
    arguments += c.options.mid(1);
    const Outcome run = corvilen(arguments, folder.path());
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The output of the case before is still there, so from the second case on this also shows
    // that an existing file is replaced.
    EXPECT_EQ(bytesOf(out), c.after);
    EXPECT_EQ(bytesOf(in), before);
  }
  // In place, as Apply writes.
  const QString in = write(folder, "in.ssa", before);
  // Input and output may be the same file here, whereas export refuses to replace its input.
  EXPECT_EQ(corvilen({"shift", in, in, "--by", "-0:00:01.00"}, folder.path()).exitCode, 0);
  // Relies on the first row being the shift back by one second, the same move as this command.
  // Keep that row first.
  EXPECT_EQ(bytesOf(in), cases[0].after);
}

TEST(Subcommands, RefusalsChangeNothing) {
  QTemporaryDir folder;
  const QByteArray before =
      scriptWith({{"0:00:01.00", "0:00:03.00"}, {"0:00:10.00", "0:00:12.00"}});
  const QString in = write(folder, "in.ssa", before);
  const QString out = folder.filePath("out.ssa");
  struct Case {
    QStringList arguments;
    int exitCode;
    QString reason;
  };
  // The two time limits are missed by as little as possible: 1.00 less 1.01 is a hundredth below
  // zero, and 10.00 plus 9:59:50.00 is 10:00:00.00, one hour digit too many, while event 1 would
  // still fit. Code 2 is for a command that is wrong in itself, 1 for one that fails on its files
  // or their events. In the last row "--" turns "--by" and its time into file names, which makes
  // four.
  const Case cases[] = {
      {{"shift", in, out, "--by", "-0:00:01.01"}, 1, "Event 1 would move before 0:00:00.00"},
      {{"shift", in, out, "--by", "+9:59:50.00"}, 1, "Event 2 would move"},
      {{"shift", in, out, "--by", "1 second"}, 2, "--by needs a time"},
      {{"shift", in, out, "--by", "0:00:01.00", "--from-event", "3"}, 1, "there is no event 3"},
      {{"shift", in, "--by", "0:00:01.00"}, 2, "shift takes IN and OUT"},
      {{"shift", in, out, "--by"}, 2, "--by needs a value"},
      {{"shift", in, out, "--by", "0:00:01.00", "--speed", "2"}, 2, "unknown option --speed"},
      {{"sync", in, out, "--event", "1=0:00:02.00"}, 2, "sync needs two --event"},
      {{"sync", in, out, "--event", "1=0:00:02.00", "--event", "1=0:00:05.00"},
       2,
       "two different events"},
      {{"fps", in, out, "--from", "25", "--to", "0"}, 2, "frame rates"},
      {{"check", in, "--profile", "Cinema"}, 2, "no profile \"Cinema\""},
      {{"check", folder.filePath("missing.ssa")}, 1, "the file does not exist"},
      {{"fps", "/dev/zero", out, "--from", "25", "--to", "24"}, 1, "not a regular file"},
      {{"shift", in, "/dev/null", "--by", "0:00:01.00"}, 1, "nothing was written"},
      // A verb's options are read as the program's own: a dash name is no
      // file unless it comes after "--".
      {{"check", "-in.ssa"}, 2, "unknown option -in.ssa; a file whose name starts with"},
      {{"shift", in, out, "--", "--by", "0:00:01.00"}, 2, "shift takes IN and OUT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    const Outcome run = corvilen(c.arguments, folder.path());
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_TRUE(run.err.contains(c.reason)) << run.err.toStdString();
    // No row may create the output, so the rows can share one folder, and a file left by any of
    // them fails the test from that row on.
    EXPECT_FALSE(QFile::exists(out));
    // The input is compared after every row, since a refusal must leave it as it was, even when
    // the reason is found in a later event.
    EXPECT_EQ(bytesOf(in), before);
  }
}

}  // namespace
