// The built program on the command line, run as a user would, with no
// display at all.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <filesystem>
#include <functional>
#include <vector>

#include "CommandLineRun.h"
#include "TestSupport.h"

namespace {

using corvilen::testing_support::bytesOf;
using corvilen::testing_support::deviceIn;

using corvilen::testing_support::runCorvilen;
using Outcome = corvilen::testing_support::CommandRun;

// Passes on nothing but the working directory. Tests that need settings of their own call
// runCorvilen directly, with XDG_CONFIG_HOME set in the environment.
Outcome corvilen(const QStringList& arguments, const QString& folder = {}) {
  return runCorvilen(arguments, {.workingDirectory = folder});
}

TEST(CommandLine, ExportsTheDemoScriptWithoutADisplay) {
  QTemporaryDir folder;
  const QString ass = folder.filePath("demo.ass");
  const QString srt = folder.filePath("demo.srt");
  const Outcome toAss = corvilen({"export", CORVILEN_SOURCE_DIR "/examples/demo.ssa", ass});
  EXPECT_EQ(toAss.exitCode, 0) << toAss.err.toStdString();
  // The comparison is byte for byte with the stored file, so a change in line ends or encoding
  // fails here just as a change in the text does.
  EXPECT_EQ(bytesOf(ass), bytesOf(CORVILEN_TEST_DATA "/export/demo.ass"));

  const Outcome toSrt = corvilen({"export", CORVILEN_SOURCE_DIR "/examples/demo.ssa", srt});
  EXPECT_EQ(toSrt.exitCode, 0);
  EXPECT_EQ(bytesOf(srt), bytesOf(CORVILEN_TEST_DATA "/export/demo.srt"));
  // What SRT could not hold is reported, one line each.
  EXPECT_EQ(toSrt.err.count("corvilen: warning: "), 7);
}

TEST(CommandLine, RefusesWhatItCannotExportAndLeavesNoOutput) {
  QTemporaryDir folder;
  const QString notAScript = folder.filePath("notes.ssa");
  {
    // The inner block ends the life of the QFile, which closes it and flushes its bytes before the
    // program is started to read them. The later tests use the same kind of block.
    QFile file(notAScript);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The section header alone does not make a script the program accepts: this file has [Script
    // Info] and is still refused as "not a Corvilen script".
    file.write("[Script Info]\r\nTitle: written by hand\r\n");
  }
  struct Case {
    QStringList arguments;
    QString reason;
  };
  // The first three rows fail on the input, the last two on the output. /dev/zero never reaches an
  // end, so it has to be refused by its kind, not after being read. In the last row the extension
  // is a known one, but the folders no/such do not exist.
  const Case cases[] = {
      {{"export", notAScript, folder.filePath("out.ass")}, "not a Corvilen script"},
      {{"export", folder.filePath("missing.ssa"), folder.filePath("out.ass")},
       "the file does not exist"},
      {{"export", "/dev/zero", folder.filePath("out.ass")}, "not a regular file"},
      {{"export", CORVILEN_SOURCE_DIR "/examples/demo.ssa", folder.filePath("out.txt")},
       "unknown extension"},
      {{"export", CORVILEN_SOURCE_DIR "/examples/demo.ssa", folder.filePath("no/such/out.srt")},
       "Cannot write"},
  };
  for (const Case& refused : cases) {
    SCOPED_TRACE(refused.arguments.join(' ').toStdString());
    const Outcome run = corvilen(refused.arguments);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.err.contains(refused.reason)) << run.err.toStdString();
    // Trimming takes off the final line break, which split would otherwise turn into an empty last
    // entry. Warnings are then dropped because the demo script has things SRT cannot hold, so its
    // row may print them before the write fails; what is left must be the one reason.
    QStringList reasons = run.err.trimmed().split('\n');
    reasons.removeIf([](const QString& line) { return line.startsWith("corvilen: warning: "); });
    EXPECT_EQ(reasons.size(), 1);
  }
  // Listing the folder, rather than looking for out.ass, also catches output left under another
  // name. The five rows share this folder, so one check after the loop covers them together.
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"notes.ssa"});
}

// EBU STL on the command line: the file the golden test holds (but for its
// dates), read back by import; a script STL cannot hold, and a file cut
// short, are refused with nothing written.
TEST(CommandLine, ExportsAndImportsEbuStl) {
  QTemporaryDir folder;
  const QString stl = folder.filePath("delivery.stl");
  ASSERT_TRUE(
      QFile::copy(CORVILEN_TEST_DATA "/export/delivery.ssa", folder.filePath("delivery.ssa")));
  const Outcome exported =
      corvilen({"export", folder.filePath("delivery.ssa"), stl, "--fps", "25"});
  EXPECT_EQ(exported.exitCode, 0) << exported.err.toStdString();
  QByteArray written = bytesOf(stl);
  QByteArray golden = bytesOf(CORVILEN_TEST_DATA "/export/delivery.stl");
  // Stops the test here if the lengths differ, since the next step overwrites the same twelve
  // bytes in both arrays. Each date is six digits, so the mask is twelve characters long and no
  // later byte moves.
  ASSERT_EQ(written.size(), golden.size());
  written.replace(224, 12, "YYMMDDYYMMDD");  // creation and revision dates: today
  golden.replace(224, 12, "YYMMDDYYMMDD");
  EXPECT_EQ(written, golden);

  const Outcome imported = corvilen({"import", stl, folder.filePath("back.ssa")});
  EXPECT_EQ(imported.exitCode, 0) << imported.err.toStdString();
  EXPECT_TRUE(QFile::exists(folder.filePath("back.ssa")));

  QFile cut(folder.filePath("cut.stl"));
  ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
  // 700 bytes end inside the first block of the file, which is 1024 bytes long, so the import has
  // no whole header to read. The close that follows matters: without it the program could find
  // fewer bytes than were written.
  cut.write(bytesOf(stl).left(700));
  cut.close();
  const Outcome refused = corvilen({"import", cut.fileName(), folder.filePath("cut.ssa")});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_TRUE(refused.err.contains("GSI block of 1024 bytes")) << refused.err.toStdString();
  EXPECT_FALSE(QFile::exists(folder.filePath("cut.ssa")));

  QFile script(folder.filePath("sign.ssa"));
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  // Byte 0x89 is the per mille sign, U+2030, in Windows-1252, and that is the character the
  // refusal must name. It goes in front of every "Sing" of the demo script, as a raw byte.
  script.write(bytesOf(CORVILEN_SOURCE_DIR "/examples/demo.ssa").replace("Sing", "\x89 Sing"));
  script.close();
  const Outcome unheld =
      corvilen({"export", script.fileName(), folder.filePath("sign.stl"), "--fps", "25"});
  EXPECT_EQ(unheld.exitCode, 1);
  EXPECT_TRUE(unheld.err.contains("cannot hold U+2030")) << unheld.err.toStdString();
  EXPECT_FALSE(QFile::exists(folder.filePath("sign.stl")));
}

namespace fs = std::filesystem;

// The folder holds film.ssa, a copy of the demo script; each row makes the
// output the export is asked to write.
struct RefusedOutput {
  const char* name;
  // Runs in a new folder that already holds film.ssa, creates the link, FIFO or folder there, and
  // returns the path to give to the export as its output.
  std::function<fs::path(const fs::path& folder)> make;
  // A part of the expected message, looked for anywhere in stderr.
  const char* reason;
};

TEST(CommandLine, RefusesAnOutputThatIsTheInputOrNoRegularFile) {
  const RefusedOutput cases[] = {
      {"link to the input",
       [](const fs::path& f) {
         // The target is relative, so it is resolved from the folder the link is in, not from the
         // working directory of the test or the program.
         fs::create_symlink("film.ssa", f / "film.srt");
         return f / "film.srt";
       },
       "the export cannot replace its input"},
      {"hard link to the input",
       [](const fs::path& f) {
         // Both names are equal entries for the same file, and resolving the paths leaves them
         // different. The match has to be found from the identity of the file, not from its name.
         fs::create_hard_link(f / "film.ssa", f / "film.ass");
         return f / "film.ass";
       },
       "the export cannot replace its input"},
      {"FIFO",
       [](const fs::path& f) {
         ::mkfifo((f / "out.srt").c_str(), 0600);
         // No process reads from this FIFO, so an ordinary open for writing would wait for a
         // reader instead of failing. The program has to look at the kind of file before it opens
         // it.
         return f / "out.srt";
       },
       "it is a FIFO, not a regular file; nothing was written"},
      {"link to a FIFO",
       [](const fs::path& f) {
         ::mkfifo((f / "pipe").c_str(), 0600);
         fs::create_symlink("pipe", f / "out.ass");
         return f / "out.ass";
       },
       "it is a FIFO, not a regular file"},
      {"link to a device",
       [](const fs::path& f) {
         // The expected reason names the kind of file behind the link, so the check has to follow
         // the link and not stop at it.
         fs::create_symlink(deviceIn(f), f / "out.ass");
         return f / "out.ass";
       },
       "it is a character device, not a regular file"},
      {"folder",
       [](const fs::path& f) {
         fs::create_directory(f / "out.ass");
         return f / "out.ass";
       },
       "it is a folder"},
  };
  for (const RefusedOutput& refused : cases) {
    SCOPED_TRACE(refused.name);
    // A new folder for each row, so a link or FIFO made for one case cannot be in the way of the
    // next.
    QTemporaryDir folder;
    const fs::path root = folder.path().toStdString();
    const fs::path input = root / "film.ssa";
    ASSERT_TRUE(QFile::copy(CORVILEN_SOURCE_DIR "/examples/demo.ssa", folder.filePath("film.ssa")));
    // Read before make and the export run, so it is the reference for the check that the input
    // kept its bytes.
    const QByteArray script = bytesOf(folder.filePath("film.ssa"));
    const fs::path output = refused.make(root);
    // fs::status follows links, so for a link this is the type of its target. If the export had
    // put a regular file in the place of the FIFO, the device or the folder, the type read after
    // the run would differ.
    const fs::file_type before = fs::status(output).type();

    const Outcome run = corvilen({"export", QString::fromStdString(input.string()),
                                  QString::fromStdString(output.string())});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(refused.reason)) << run.err.toStdString();
    // In the first two cases the output is another name for film.ssa, and writing through it would
    // show up here as a changed input.
    EXPECT_EQ(bytesOf(folder.filePath("film.ssa")), script);
    EXPECT_EQ(fs::status(output).type(), before);
  }
}

TEST(CommandLine, ReplacesTheFileALinkNamesAndKeepsTheLink) {
  QTemporaryDir folder;
  const QString target = folder.filePath("subtitles/film.srt");
  ASSERT_TRUE(QDir(folder.path()).mkdir("subtitles"));
  {
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // This text differs from the export, so finding the golden bytes in the target later proves
    // that it was rewritten.
    old.write("old cues\r\n");
  }
  const QString link = folder.filePath("film.srt");
  // A relative target again: it is read from the folder of the link, which is why
  // "subtitles/film.srt" reaches the file made above.
  ASSERT_TRUE(QFile::link("subtitles/film.srt", link));
  const Outcome run = corvilen({"export", CORVILEN_SOURCE_DIR "/examples/demo.ssa", link});
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  // The two checks belong together. Replacing the link by a new file would leave the target with
  // its old cues, and deleting the target would leave the link pointing at nothing.
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_EQ(bytesOf(target), bytesOf(CORVILEN_TEST_DATA "/export/demo.srt"));
}

// A disk that fills up while the export is written: a small memory file
// system of our own, which needs the right to mount one.
TEST(CommandLine, FullDiskKeepsThePreviousOutputWhole) {
  QTemporaryDir folder;
  // mount and umount take plain C strings. The array is kept in a variable because both calls use
  // its data, the second one after the export has run.
  const QByteArray disk = folder.filePath("disk").toLocal8Bit();
  ASSERT_TRUE(QDir(folder.path()).mkdir("disk"));
  // The mount covers the folder from here on. The previous output therefore has to be written
  // after it: a file put there earlier would be hidden, and would lie on the normal disk.
  if (::mount("tmpfs", disk.constData(), "tmpfs", 0, "size=4k") != 0)
    GTEST_SKIP() << "no right to mount a small file system here";
  const QString output = folder.filePath("disk/film.ass");
  {
    QFile old(output);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
  }
  // The demo's export is larger than what is left of the 4 KiB.
  const Outcome run = corvilen({"export", CORVILEN_SOURCE_DIR "/examples/demo.ssa", output});
  // The listing and the content are read while the file system is still mounted. After umount the
  // path shows the empty folder below it, and both checks would fail.
  const QStringList left = QDir(folder.filePath("disk")).entryList(QDir::Files);
  const QByteArray kept = bytesOf(output);
  ::umount(disk.constData());
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.err.contains("Cannot write")) << run.err.toStdString();
  // The old bytes survive only if the program does not cut the file short before the new content
  // is complete. The listing then shows that no partial file stays beside it.
  EXPECT_EQ(kept, "old");
  EXPECT_EQ(left, QStringList{"film.ass"});
}

// A name that starts with a dash reads as options, and one with a line break
// in it would read as two lines: both are said as what they are.
TEST(CommandLine, NamesThatLookLikeOptionsOrHoldLineBreaksAreSaidAsTheyAre) {
  QTemporaryDir folder;
  ASSERT_TRUE(QFile::copy(CORVILEN_SOURCE_DIR "/examples/demo.ssa", folder.filePath("-das.ssa")));
  struct Case {
    const char* name;
    QStringList arguments;
    int exitCode;
    QString said;  // the one line on stderr of a refusal
  };
  // The names are relative and the program runs inside the folder, so "-das.ssa" reaches it with
  // the dash in front; a full path would start with a slash. The arguments hold real line breaks,
  // while the expected messages hold a backslash and an n, in the shell's $'...' form. Exit code 2
  // stands for a wrong command line, 1 for a file that is refused.
  const Case cases[] = {
      {"dash name as an option",
       {"export", "-das.ssa", "out.ass"},
       2,
       "corvilen: unknown option -das.ssa; a file whose name starts with \"-\" is named "
       "./-das.ssa or after --"},
      {"dash name after --", {"export", "--", "-das.ssa", "out.ass"}, 0, ""},
      {"dash name with ./", {"export", "./-das.ssa", "out2.ass"}, 0, ""},
      {"line break in a refused output",
       {"export", "./-das.ssa", "film\nname.txt"},
       1,
       "corvilen: $'film\\nname.txt': unknown extension; the output must end in .ass, .srt, "
       ".vtt, .ttml, .xml, .dfxp or .stl"},
      {"line break in a missing input",
       {"export", "gone\n.ssa", "out3.ass"},
       1,
       "corvilen: cannot read $'gone\\n.ssa': the file does not exist"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const Outcome run = corvilen(row.arguments, folder.path());
    EXPECT_EQ(run.exitCode, row.exitCode) << run.err.toStdString();
    // A successful export may warn; a refusal is its one line.
    if (!row.said.isEmpty()) {
      // The whole of stderr is compared, so a second line or a line break left unescaped in a name
      // fails the row.
      EXPECT_EQ(run.err, row.said + "\n");
    }
  }
  // Two rows name out.ass, but the first is refused, so these bytes come from the row that puts
  // "--" before the name.
  EXPECT_EQ(bytesOf(folder.filePath("out.ass")), bytesOf(CORVILEN_TEST_DATA "/export/demo.ass"));
}

// A damaged settings file that a command finds is kept aside and named once,
// after the command's own output; the command does its work all the same.
TEST(CommandLine, DamagedSettingsAreKeptAsideAndNamedOnce) {
  QTemporaryDir folder;
  const QString config = folder.filePath("config");
  ASSERT_TRUE(QDir().mkpath(config + "/Corvilen"));
  const QString settings = config + "/Corvilen/Corvilen.ini";
  {
    QFile file(settings);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The text stops without a line end, which is the damage the message reports as ending in the
    // middle of a line.
    file.write("[General]\nrecentFiles=/cut of");
  }
  // Both runs use the same settings folder, so the second one meets what the first left there.
  // EXPECT is used because ASSERT returns without a value, which a lambda that returns stderr does
  // not allow.
  const auto run = [&] {
    const Outcome done = runCorvilen(
        {"export", CORVILEN_SOURCE_DIR "/examples/demo.ssa", folder.filePath("out.ass")},
        {.environment = {{"XDG_CONFIG_HOME", config}}});
    EXPECT_EQ(done.exitCode, 0);
    return done.err;
  };
  // The path stands in the message twice, and one arg call fills both places marked %1. Equality
  // also means that nothing else was printed, warnings included.
  EXPECT_EQ(run(), QString("Settings could not be read from \"%1\" (it ends in the middle of a "
                           "line); Corvilen starts with its defaults and kept the damaged file "
                           "as \"%1.damaged\".\n")
                       .arg(settings));
  EXPECT_EQ(bytesOf(settings + ".damaged"), "[General]\nrecentFiles=/cut of");
  EXPECT_EQ(bytesOf(folder.filePath("out.ass")), bytesOf(CORVILEN_TEST_DATA "/export/demo.ass"));
  // The second run has nothing more to report. A null QString compares equal to an empty one, so
  // this checks for an empty stderr.
  EXPECT_EQ(run(), QString());
}

TEST(CommandLine, HelpListsTheExport) {
  const Outcome help = corvilen({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  // Help that was asked for goes to stdout with exit code 0, whereas usage errors go to stderr
  // with code 2.
  EXPECT_TRUE(help.out.contains("corvilen export INPUT.ssa OUTPUT.ass"));
}

}  // namespace

// The delivery formats on the command line: the extension picks the writer,
// --fps gives frame-based output its rate, --plain leaves SRT's markup out.
TEST(CommandLine, ExportsTheDeliveryFormats) {
  QTemporaryDir folder;
  const QString script = CORVILEN_TEST_DATA "/export/delivery.ssa";
  struct Case {
    const char* name;
    QStringList arguments;
    int exitCode;
    QString said;  // the whole of stderr, or empty: only warnings
    // The expected file in the export test data. Null marks a refusal: stderr is then compared
    // whole, and the output must not exist.
    const char* golden;
  };
  // A missing rate ends with 1, because the command is well formed and it is this script that has
  // no video to give one. A rate that is no number, or an option the format does not use, ends
  // with 2.
  const std::vector<Case> cases = {
      {"WebVTT", {"export", script, "d.vtt"}, 0, "", "delivery.vtt"},
      {"TTML at 23.976",
       {"export", script, "delivery.ttml", "--fps", "23.976"},
       0,
       "",
       "delivery.ttml"},
      {"plain SRT", {"export", script, "p.srt", "--plain"}, 0, "", "delivery_plain.srt"},
      {"TTML without a rate",
       {"export", script, "e.ttml"},
       1,
       "corvilen: e.ttml: TTML counts in frames and the script has no video to take the rate "
       "from; give --fps N (such as 23.976 or 25)\n",
       nullptr},
      {"a rate that is none",
       {"export", script, "e.ttml", "--fps", "fast"},
       2,
       "corvilen: --fps must be a number of frames per second from 1 to 1000, such as 23.976 "
       "or 25\n",
       nullptr},
      {"plain text for ASS",
       {"export", script, "e.ass", "--plain"},
       2,
       "corvilen: --plain belongs to an SRT export\n",
       nullptr},
      {"a rate for WebVTT",
       {"export", script, "e.vtt", "--fps", "25"},
       2,
       "corvilen: --fps is not used by WebVTT, which counts in milliseconds\n",
       nullptr},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    // No video remembered for the script: settings of their own.
    const Outcome done =
        runCorvilen(row.arguments, {.environment = {{"XDG_CONFIG_HOME", folder.filePath("config")}},
                                    .workingDirectory = folder.path()});
    const QString& said = done.err;
    EXPECT_EQ(done.exitCode, row.exitCode) << said.toStdString();
    if (row.golden) {
      // The output is the argument at index 2 in every row, since the options come after it. Keep
      // that order when adding a row.
      EXPECT_EQ(bytesOf(folder.filePath(row.arguments.at(2))),
                bytesOf(QString(CORVILEN_TEST_DATA "/export/") + row.golden));
    } else {
      EXPECT_EQ(said, row.said);
      EXPECT_FALSE(QFile::exists(folder.filePath(row.arguments.at(2))));
    }
  }
}
