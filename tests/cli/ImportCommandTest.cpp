// corvilen import through the built program, run as a user would, with no
// display at all.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "CommandLineRun.h"
#include "TestSupport.h"

namespace {

using corvilen::testing_support::bytesOf;

using Outcome = corvilen::testing_support::CommandRun;

// Settings the program writes (the imported script's code page) go to a
// scratch home, never the user's.
Outcome corvilenAt(const QString& home, const QStringList& arguments) {
  return corvilen::testing_support::runCorvilen(
      arguments, {.environment = {{"HOME", home}, {"XDG_CONFIG_HOME", home + "/.config"}}});
}

TEST(ImportCommand, ImportsSubtitlesIntoANewScriptWithoutADisplay) {
  QTemporaryDir folder;
  const QString script = folder.filePath("from-srt.ssa");
  const Outcome run =
      corvilenAt(folder.path(), {"import", CORVILEN_TEST_DATA "/import/basic.srt", script});
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_EQ(bytesOf(script), bytesOf(CORVILEN_TEST_DATA "/import/basic.srt.ssa"));

  // Warnings go to stderr; the exit status stays 0.
  const Outcome ass = corvilenAt(folder.path(), {"import", CORVILEN_TEST_DATA "/import/foreign.ass",
                                                 folder.filePath("a.ssa")});
  EXPECT_EQ(ass.exitCode, 0);
  EXPECT_EQ(ass.err.count("corvilen: warning: "), 10);

  // A text in another script gets the code page that holds it, and the
  // page is remembered for the window.
  const QString cyrillic = folder.filePath("ru.srt");
  {
    QFile file(cyrillic);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("1\n00:00:01,000 --> 00:00:02,000\n\xd0\x94\xd0\xb0\n");
  }
  const Outcome russian =
      corvilenAt(folder.path(), {"import", cyrillic, folder.filePath("ru.ssa")});
  EXPECT_EQ(russian.exitCode, 0);
  EXPECT_TRUE(russian.err.contains("Windows-1251"));
  EXPECT_TRUE(bytesOf(folder.filePath("ru.ssa")).endsWith("}\xc4\xe0\r\n"));
}

TEST(ImportCommand, RefusesWhatItCannotImportAndWritesNothing) {
  QTemporaryDir folder;
  const QString gbk = folder.filePath("zh.srt");
  {
    QFile file(gbk);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("1\r\n00:00:01,000 --> 00:00:02,000\r\n\xd6\xd0\xce\xc4\r\n");
  }
  const QString existing = folder.filePath("existing.ssa");
  {
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("keep me");
  }
  const QString out = folder.filePath("out.ssa");
  struct Case {
    QStringList arguments;
    int exitCode;
    QString reason;
  };
  const Case cases[] = {
      {{"import", gbk, out, "--encoding", "GBK"}, 1, "cannot hold U+4E2D"},
      {{"import", "/bin/sh", out}, 1, "binary"},
      {{"import", folder.path(), out}, 1, "folder"},
      {{"import", CORVILEN_TEST_DATA "/import/basic.srt", existing}, 1, "already exists"},
      {{"import", CORVILEN_SOURCE_DIR "/examples/demo.ssa", out}, 1, "Corvilen script already"},
      {{"import", gbk, out, "--code-page", "1300"}, 2, "1250 to 1258"},
      {{"import", gbk, out, "--fps", "fast"}, 2, "--fps"},
      {{"import", gbk}, 2, "usage"},
      {{"export", gbk, out, "--lossy"}, 2, "belong to import"},
  };
  for (const Case& refused : cases) {
    SCOPED_TRACE(refused.arguments.join(' ').toStdString());
    const Outcome run = corvilenAt(folder.path(), refused.arguments);
    EXPECT_EQ(run.exitCode, refused.exitCode);
    EXPECT_TRUE(run.err.contains(refused.reason)) << run.err.toStdString();
    EXPECT_EQ(run.err.trimmed().split('\n').size(), 1);
  }
  EXPECT_FALSE(QFile::exists(out));
  EXPECT_EQ(bytesOf(existing), "keep me");

  // With consent, what the code page cannot hold becomes "?".
  const Outcome lossy =
      corvilenAt(folder.path(), {"import", gbk, out, "--encoding", "GBK", "--lossy"});
  EXPECT_EQ(lossy.exitCode, 0);
  EXPECT_TRUE(bytesOf(out).endsWith("}??\r\n"));
}

// A short Big5 text, which a detector alone reads as Latin-1 letters, is
// refused as GB2312 is (no code page holds it), and imports with --lossy.
TEST(ImportCommand, EastAsianTextsAreRefusedAlikeUnlessLossy) {
  QTemporaryDir folder;
  const auto write = [&](const QString& name, const QByteArray& text) {
    QFile file(folder.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("1\n00:00:00,000 --> 00:01:00,000\n" + text + "\n");
    return file.fileName();
  };
  const QString big5 = write("big5.srt", "\xb9\x44\xbc\x77\xb8\x67");  // 道德經
  const QString gb2312 = write("gb.srt", "\xb5\xc0\xb5\xc2\xbe\xad");  // 道德经
  const Outcome big5Run = corvilenAt(folder.path(), {"import", big5, folder.filePath("a.ssa")});
  const Outcome gbRun = corvilenAt(folder.path(), {"import", gb2312, folder.filePath("b.ssa")});
  EXPECT_EQ(big5Run.exitCode, 1);
  EXPECT_EQ(gbRun.exitCode, 1);
  for (const Outcome* run : {&big5Run, &gbRun})
    EXPECT_TRUE(run->err.contains("Windows-1252 (Western) cannot hold U+9053 道"))
        << run->err.toStdString();
  EXPECT_FALSE(QFile::exists(folder.filePath("a.ssa")));
  const Outcome lossy =
      corvilenAt(folder.path(), {"import", big5, folder.filePath("a.ssa"), "--lossy"});
  EXPECT_EQ(lossy.exitCode, 0);
  EXPECT_TRUE(bytesOf(folder.filePath("a.ssa")).endsWith("}???\r\n"));
}

TEST(ImportCommand, HelpListsTheImport) {
  QTemporaryDir folder;
  const Outcome run = corvilenAt(folder.path(), {"--help"});
  EXPECT_TRUE(run.out.contains("corvilen import INPUT OUTPUT.ssa"));
}

}  // namespace
