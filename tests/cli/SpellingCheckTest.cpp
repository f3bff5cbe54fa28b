// "corvilen check --spelling LANG FILE" through the built program, with no
// display, against the test dictionary: the misspellings join the checks'
// findings.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "CommandLineRun.h"
#include "EventLine.h"
#include "Script.h"
#include "TimeCode.h"

namespace {

using Outcome = corvilen::testing_support::CommandRun;

Outcome corvilen(const QStringList& arguments) {
  // The user's own words, the settings (check profiles, code pages) of the
  // test's own.
  QTemporaryDir data;
  // The folder is made for each call, so a code page or word kept by one run cannot change the
  // next. It is removed on return, after the program has finished.
  return corvilen::testing_support::runCorvilen(
      arguments, {.environment = {{"CORVILEN_DICTIONARIES", CORVILEN_TEST_DATA "/dictionaries"},
                                  {"XDG_DATA_HOME", data.path()},
                                  {"XDG_CONFIG_HOME", data.path()}}});
}

// Events of two seconds, one every three, unless times are given.
QString script(const QTemporaryDir& folder, const std::vector<std::string>& texts,
               const std::vector<std::pair<const char*, const char*>>& times = {}) {
  using namespace corvilen;
  Lines events;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    std::string line = replaceText(templateLine(TemplateEnd::TenSeconds), texts[i]);
    // Times are counted in hundredths of a second: the second event has i = 1 and runs from 300 to
    // 500, that is 0:00:03.00 to 0:00:05.00. If fewer times than texts are given, the remaining
    // events fall back to this pattern.
    const std::string start = i < times.size() ? times[i].first : timeCodeOf(int(i) * 300);
    const std::string end = i < times.size() ? times[i].second : timeCodeOf(int(i) * 300 + 200);
    line = replaceField(line, columns::kStartTime, start);
    events.push_back(replaceField(line, columns::kEndTime, end));
  }
  // The name is fixed, so a second call with the same folder overwrites the script of the first.
  // Run the program on one script before making the next.
  const QString path = folder.filePath("film.ssa");
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  const std::string bytes =
      corvilen::serializeLines(corvilen::mergeScript(corvilen::headerTemplate(), events));
  // The bytes go out as they are, with no conversion from one encoding to another, so a test can
  // place any code page's letters in its texts. The file is closed when the function returns.
  file.write(bytes.data(), static_cast<qint64>(bytes.size()));
  return path;
}

TEST(SpellingCheck, MisspellingsJoinTheChecksInEventOrder) {
  QTemporaryDir folder;
  // The texts also hold what must not be reported: formatting codes in braces, a word with an
  // accented letter as a Windows-1252 byte, and a number. The \N is a line break and has to
  // separate "wrld" from "wrod". Event 2 ends a second before it starts, to put a timing error
  // between the misspellings.
  const QString path = script(
      folder, {"{\\i1}hello wrod{\\i0}", "the world", "caf\xE9 wrld\\Nwrod 1999"},
      {{"0:00:01.00", "0:00:03.00"}, {"0:00:05.00", "0:00:04.00"}, {"0:00:06.00", "0:00:08.00"}});
  const Outcome outcome = corvilen({"check", "--spelling", "xx_TEST", path});
  const QStringList lines = outcome.out.split('\n', Qt::SkipEmptyParts);
  // Stops the test unless there are four lines, since they are read by index below.
  ASSERT_EQ(lines.size(), 4) << outcome.out.toStdString();
  EXPECT_EQ(lines[0], "event 1: spelling: \"wrod\"");
  // The timing error stands between the spelling findings of events 1 and 3, so the two kinds are
  // merged by event and not printed one after the other.
  EXPECT_TRUE(lines[1].startsWith("event 2: ends-before-start: ")) << lines[1].toStdString();
  EXPECT_EQ(lines[2], "event 3: spelling: \"wrld\"");
  EXPECT_EQ(lines[3], "event 3: spelling: \"wrod\"");
  // The error decides the exit code; misspellings are warnings.
  EXPECT_EQ(outcome.exitCode, 1) << outcome.err.toStdString();

  // Uses the form with "=", which must work like the separate value above. With a misspelling as
  // the only finding, the exit code stays 0.
  const Outcome warned = corvilen({"check", "--spelling=xx_TEST", script(folder, {"hello wrod"})});
  EXPECT_EQ(warned.out, "event 1: spelling: \"wrod\"\n");
  EXPECT_EQ(warned.exitCode, 0);
  const Outcome clean =
      corvilen({"check", "--spelling", "xx_TEST", script(folder, {"hello world"})});
  EXPECT_EQ(clean.out, "");
  EXPECT_EQ(clean.exitCode, 0);
}

// The words are read in the script's code page: here Windows-1251, where
// the bytes read "мир" (in 1252 they would read "ìèð").
TEST(SpellingCheck, ReadsTheScriptsCodePage) {
  QTemporaryDir folder;
  const QString path = script(folder, {"hello \xEC\xE8\xF0"});
  const Outcome outcome = corvilen({"check", "--spelling", "xx_TEST", "--code-page", "1251", path});
  EXPECT_EQ(outcome.out, QString::fromUtf8("event 1: spelling: \"мир\"\n"));
  // The same file without the option is read as Windows-1252, so the same three bytes give other
  // letters.
  EXPECT_EQ(corvilen({"check", "--spelling", "xx_TEST", path}).out,
            QString::fromUtf8("event 1: spelling: \"ìèð\"\n"));
  // 1300 is not a code page the program takes, and that is a mistake in the command line, hence 2.
  EXPECT_EQ(corvilen({"check", "--code-page", "1300", path}).exitCode, 2);
}

TEST(SpellingCheck, MistakesAreRefusedWithTheReason) {
  QTemporaryDir folder;
  const QString path = script(folder, {"hello"});
  struct Case {
    QStringList arguments;
    int exitCode;
    QString reason;
  };
  // The temporary vector lives until the loop ends, because the loop holds a reference to it. A
  // dictionary that is not installed counts as a wrong command and gives 2; a missing script gives
  // 1.
  for (const Case& refused : std::vector<Case>{
           {{"check", "--spelling", "qq_QQ", path},
            2,
            "no dictionary for qq_QQ is installed (installed: xx_TEST)"},
           {{"check", "--spelling", "xx_TEST"}, 2, "check takes one script"},
           {{"check", "--spelling"}, 2, "--spelling needs a value"},
           {{"check", "--spelling", "xx_TEST", folder.filePath("none.ssa")},
            1,
            "the file does not exist"},
       }) {
    const Outcome outcome = corvilen(refused.arguments);
    EXPECT_EQ(outcome.exitCode, refused.exitCode) << refused.arguments.join(' ').toStdString();
    EXPECT_TRUE(outcome.err.contains(refused.reason)) << outcome.err.toStdString();
    // A refusal leaves stdout empty, so whoever reads the findings from there does not take the
    // reason for one.
    EXPECT_EQ(outcome.out, "");
  }
}

}  // namespace
