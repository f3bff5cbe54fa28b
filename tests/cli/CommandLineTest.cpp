// The built program on the command line, run as a user would, with no
// display at all.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace {

struct Outcome {
  int exitCode;
  QString standardError;
};

Outcome corvilen(const QStringList& arguments) {
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    environment.remove(name);
  process.setProcessEnvironment(environment);
  process.start(CORVILEN_BINARY, arguments);
  EXPECT_TRUE(process.waitForFinished(30000));
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
          QString::fromUtf8(process.readAllStandardError())};
}

QByteArray bytesOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(CommandLine, ExportsTheDemoScriptWithoutADisplay) {
  QTemporaryDir folder;
  const QString ass = folder.filePath("demo.ass");
  const QString srt = folder.filePath("demo.srt");
  const Outcome toAss = corvilen({"export", CORVILEN_SOURCE_DIR "/examples/demo.ssa", ass});
  EXPECT_EQ(toAss.exitCode, 0) << toAss.standardError.toStdString();
  EXPECT_EQ(bytesOf(ass), bytesOf(CORVILEN_TEST_DATA "/export/demo.ass"));

  const Outcome toSrt = corvilen({"export", CORVILEN_SOURCE_DIR "/examples/demo.ssa", srt});
  EXPECT_EQ(toSrt.exitCode, 0);
  EXPECT_EQ(bytesOf(srt), bytesOf(CORVILEN_TEST_DATA "/export/demo.srt"));
  // What SRT could not hold is reported, one line each.
  EXPECT_EQ(toSrt.standardError.count("corvilen: warning: "), 7);
}

TEST(CommandLine, RefusesWhatItCannotExportAndLeavesNoOutput) {
  QTemporaryDir folder;
  const QString notAScript = folder.filePath("notes.ssa");
  {
    QFile file(notAScript);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Script Info]\r\nTitle: written by hand\r\n");
  }
  struct Case {
    QStringList arguments;
    QString reason;
  };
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
    EXPECT_TRUE(run.standardError.contains(refused.reason)) << run.standardError.toStdString();
    QStringList reasons = run.standardError.trimmed().split('\n');
    reasons.removeIf([](const QString& line) { return line.startsWith("corvilen: warning: "); });
    EXPECT_EQ(reasons.size(), 1);
  }
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"notes.ssa"});
}

TEST(CommandLine, HelpListsTheExport) {
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.remove("DISPLAY");
  environment.remove("QT_QPA_PLATFORM");
  process.setProcessEnvironment(environment);
  process.start(CORVILEN_BINARY, {"--help"});
  ASSERT_TRUE(process.waitForFinished(30000));
  EXPECT_EQ(process.exitCode(), 0);
  EXPECT_TRUE(process.readAllStandardOutput().contains("corvilen export INPUT.ssa OUTPUT.ass"));
}

}  // namespace
