// "corvilen check --spelling LANG FILE" through the built program, with no
// display, against the test dictionary.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "EventLine.h"
#include "Script.h"

namespace {

struct Outcome {
  int exitCode;
  QString out;
  QString err;
};

Outcome corvilen(const QStringList& arguments) {
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    environment.remove(name);
  environment.insert("CORVILEN_DICTIONARIES", CORVILEN_TEST_DATA "/dictionaries");
  // The user's own words stay out of the test.
  QTemporaryDir data;
  environment.insert("XDG_DATA_HOME", data.path());
  process.setProcessEnvironment(environment);
  process.start(CORVILEN_BINARY, arguments);
  EXPECT_TRUE(process.waitForFinished(30000));
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
          QString::fromUtf8(process.readAllStandardOutput()),
          QString::fromUtf8(process.readAllStandardError())};
}

QString script(const QTemporaryDir& folder, const std::vector<std::string>& texts) {
  corvilen::Lines events;
  for (const std::string& text : texts)
    events.push_back(
        corvilen::replaceText(corvilen::templateLine(corvilen::TemplateEnd::TenSeconds), text));
  const QString path = folder.filePath("film.ssa");
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  const std::string bytes =
      corvilen::serializeLines(corvilen::mergeScript(corvilen::headerTemplate(), events));
  file.write(bytes.data(), static_cast<qint64>(bytes.size()));
  return path;
}

TEST(SpellingCheck, FindingsOneALineWithTheEventNumber) {
  QTemporaryDir folder;
  const QString path =
      script(folder, {"{\\i1}hello wrod{\\i0}", "the world", "caf\xE9 wrld\\Nwrod 1999"});
  const Outcome outcome = corvilen({"check", "--spelling", "xx_TEST", path});
  EXPECT_EQ(outcome.out,
            "event 1: spelling: \"wrod\"\n"
            "event 3: spelling: \"wrld\"\n"
            "event 3: spelling: \"wrod\"\n");
  EXPECT_EQ(outcome.exitCode, 1) << outcome.err.toStdString();

  const Outcome clean =
      corvilen({"check", "--spelling", "xx_TEST", script(folder, {"hello world"})});
  EXPECT_EQ(clean.out, "");
  EXPECT_EQ(clean.exitCode, 0);
}

TEST(SpellingCheck, MistakesAreRefusedWithTheReason) {
  QTemporaryDir folder;
  const QString path = script(folder, {"hello"});
  struct Case {
    QStringList arguments;
    int exitCode;
    QString reason;
  };
  for (const Case& refused : std::vector<Case>{
           {{"check", "--spelling", "qq_QQ", path},
            2,
            "no dictionary for qq_QQ is installed (installed: xx_TEST)"},
           {{"check", "--spelling", "xx_TEST"}, 2, "check takes one script"},
           {{"check", "--spelling"}, 2, "--spelling needs a language"},
           {{"check", "--spelling", "xx_TEST", folder.filePath("none.ssa")},
            1,
            "the file does not exist"},
       }) {
    const Outcome outcome = corvilen(refused.arguments);
    EXPECT_EQ(outcome.exitCode, refused.exitCode) << refused.arguments.join(' ').toStdString();
    EXPECT_TRUE(outcome.err.contains(refused.reason)) << outcome.err.toStdString();
    EXPECT_EQ(outcome.out, "");
  }
}

}  // namespace
