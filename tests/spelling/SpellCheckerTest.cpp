#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <filesystem>
#include <string>
#include <vector>

#include "CaseName.h"
#include "SpellChecker.h"

namespace corvilen {
namespace {

using testing_support::CaseName;

const QString kFolder = CORVILEN_TEST_DATA "/dictionaries";

class Checker : public ::testing::Test {
 protected:
  void SetUp() override {
    // A home of this process's own: ctest runs these tests side by side,
    // and a shared user dictionary was removed under another test's feet.
    static QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    QStandardPaths::setTestModeEnabled(true);
    QFile::remove(SpellChecker::userDictionaryPath("xx_TEST"));
    const std::optional<Dictionary> dictionary =
        findDictionary(installedDictionaries({kFolder}), "xx_TEST");
    ASSERT_TRUE(dictionary);
    checker = SpellChecker::open(*dictionary);
    ASSERT_NE(checker, nullptr);
  }
  void TearDown() override { QFile::remove(SpellChecker::userDictionaryPath("xx_TEST")); }

  std::vector<std::string> wrongWords(const QString& text) {
    std::vector<std::string> words;
    for (const SpellingWord& word : checker->misspellings(text))
      words.push_back(word.text.toStdString());
    return words;
  }

  std::unique_ptr<SpellChecker> checker;
};

TEST(Dictionaries, OnlyThoseThatOpenAreOffered) {
  std::vector<std::string> languages;
  for (const Dictionary& dictionary : installedDictionaries({kFolder, "/no/such/folder"}))
    languages.push_back(dictionary.language.toStdString());
  // yy_BROKEN has no word count, zz_NOWORDS no word file, ww_ODD an encoding we do not read.
  EXPECT_EQ(languages, std::vector<std::string>{"xx_TEST"});
}

TEST(Dictionaries, ABrokenDictionaryIsOneSentenceNotACrash) {
  QString error;
  EXPECT_EQ(SpellChecker::open(
                {"yy_BROKEN", kFolder + "/yy_BROKEN.aff", kFolder + "/yy_BROKEN.dic"}, &error),
            nullptr);
  EXPECT_EQ(error, "The dictionary for yy_BROKEN cannot be read.");
  EXPECT_EQ(SpellChecker::open(
                {"zz_NOWORDS", kFolder + "/zz_NOWORDS.aff", kFolder + "/zz_NOWORDS.dic"}, &error),
            nullptr);
}

struct LocaleRow {
  const char* name;
  const char* locale;
  const char* language;
};
CORVILEN_PRINT_ROW_NAME(LocaleRow)

class LocaleTable : public ::testing::TestWithParam<LocaleRow> {};

TEST_P(LocaleTable, DefaultLanguage) {
  const std::vector<Dictionary> installed{
      {"de_DE", {}, {}}, {"en_GB", {}, {}}, {"en_US", {}, {}}, {"fr", {}, {}}};
  EXPECT_EQ(languageForLocale(installed, QLocale(GetParam().locale)).toStdString(),
            GetParam().language);
}

INSTANTIATE_TEST_SUITE_P(Dictionaries, LocaleTable,
                         ::testing::Values(LocaleRow{"Exact", "en_US", "en_US"},
                                           LocaleRow{"SameLanguage", "de_AT", "de_DE"},
                                           LocaleRow{"LanguageOnly", "fr_CA", "fr"},
                                           LocaleRow{"NoneInstalled", "ja_JP", ""}),
                         CaseName{});

// The desktop's language as the locale variables give it, the first set of
// LC_ALL, LC_MESSAGES and LANG winning.
struct DesktopRow {
  const char* name;
  const char* lcAll;
  const char* lcMessages;
  const char* lang;
  const char* language;
};
CORVILEN_PRINT_ROW_NAME(DesktopRow)

class DesktopTable : public ::testing::TestWithParam<DesktopRow> {};

TEST_P(DesktopTable, DesktopLanguage) {
  const DesktopRow& row = GetParam();
  const std::pair<const char*, const char*> variables[] = {
      {"LC_ALL", row.lcAll}, {"LC_MESSAGES", row.lcMessages}, {"LANG", row.lang}};
  for (const auto& [variable, value] : variables) {
    if (value == nullptr)
      qunsetenv(variable);
    else
      qputenv(variable, value);
  }
  EXPECT_EQ(desktopLanguage().toStdString(), row.language);
}

INSTANTIATE_TEST_SUITE_P(
    Dictionaries, DesktopTable,
    ::testing::Values(DesktopRow{"Lang", nullptr, nullptr, "en_US.UTF-8", "en_US"},
                      DesktopRow{"MessagesOverLang", nullptr, "de_AT.UTF-8", "en_US.UTF-8",
                                 "de_AT"},
                      DesktopRow{"AllOverEverything", "fr_FR@euro", "de_AT", "en_US", "fr_FR"},
                      DesktopRow{"EmptyIsUnset", "", "", "pt_BR.utf8", "pt_BR"},
                      DesktopRow{"LanguageOnly", nullptr, nullptr, "fr", "fr"},
                      DesktopRow{"NumericTerritory", nullptr, nullptr, "es_419.UTF-8", "es_419"},
                      DesktopRow{"C", nullptr, nullptr, "C.UTF-8", ""},
                      DesktopRow{"Posix", "POSIX", nullptr, "en_US.UTF-8", ""},
                      DesktopRow{"Nothing", nullptr, nullptr, nullptr, ""},
                      // It is shown in a command to type: nothing else gets through.
                      DesktopRow{"NoCode", nullptr, nullptr, "en_US;rm -rf ~", ""}),
    CaseName{});

TEST(Dictionaries, ThePackageThatInstallsALanguage) {
  const std::pair<const char*, const char*> rows[] = {
      {"en_US", "hunspell-en-us"}, {"en_GB", "hunspell-en-gb"}, {"en_IE", "hunspell-en-us"},
      {"de_AT", "hunspell-de-at"}, {"pt_BR", "hunspell-pt-br"}, {"fr_BE", "hunspell-fr"},
      {"es", "hunspell-es"},       {"ru_RU", "hunspell-ru"}};
  for (const auto& [language, package] : rows)
    EXPECT_EQ(dictionaryPackage(language).toStdString(), package) << language;
}

TEST_F(Checker, SeesOnlyTheWordsTheViewerReads) {
  EXPECT_EQ(wrongWords("{\\i1}Hello wrod{\\i0}\nthe {\\k20}wo{\\k30}rd 1999 caf\u00e9\\hwrld"),
            (std::vector<std::string>{"wrod", "wrld"}));
}

TEST_F(Checker, Suggestions) {
  const QStringList suggestions = checker->suggestions("wrod");
  EXPECT_TRUE(suggestions.contains("word")) << suggestions.join(", ").toStdString();
  EXPECT_LE(checker->suggestions("wrod", 1).size(), 1);
}

TEST_F(Checker, AddedWordsAreKeptInTheUserDictionary) {
  EXPECT_FALSE(checker->isCorrect("Corvilen"));
  ASSERT_TRUE(checker->addToUserDictionary("Corvilen"));
  ASSERT_TRUE(checker->addToUserDictionary("na\u00efve"));
  EXPECT_TRUE(checker->isCorrect("Corvilen"));

  QFile file(SpellChecker::userDictionaryPath("xx_TEST"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(file.readAll()), "Corvilen\nna\u00efve\n");

  const auto reopened =
      SpellChecker::open(*findDictionary(installedDictionaries({kFolder}), "xx_TEST"));
  EXPECT_TRUE(reopened->isCorrect("Corvilen"));
  EXPECT_TRUE(reopened->isCorrect("na\u00efve"));
}

// Whatever someone put where the user dictionary goes (a link, a FIFO, a
// device) is neither followed, nor waited on, nor replaced: opening reads no
// words from it and adding a word says why it cannot be kept.
TEST_F(Checker, AStrangerAtTheUserDictionaryIsLeftAlone) {
  const QString path = SpellChecker::userDictionaryPath("xx_TEST");
  const std::filesystem::path file = QFile::encodeName(path).toStdString();
  ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
  QTemporaryDir folder;
  const QString target = folder.filePath("words.txt");
  for (const std::string kind : {"link", "fifo", "device"}) {
    SCOPED_TRACE(kind);
    std::filesystem::remove(file);
    if (kind == "link") {
      QFile words(target);
      ASSERT_TRUE(words.open(QIODevice::WriteOnly));
      words.write("Corvilen\n");
      words.close();
      std::filesystem::create_symlink(target.toStdString(), file);
    } else if (kind == "fifo") {
      ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    } else if (::mknod(file.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
      std::filesystem::create_symlink("/dev/null", file);
    }
    const auto type = std::filesystem::symlink_status(file).type();
    const auto reopened =
        SpellChecker::open(*findDictionary(installedDictionaries({kFolder}), "xx_TEST"));
    ASSERT_NE(reopened, nullptr);
    EXPECT_FALSE(reopened->isCorrect("Corvilen"));
    QString error;
    EXPECT_FALSE(reopened->addToUserDictionary("Corvilen", &error));
    EXPECT_TRUE(error.startsWith("The word could not be added to " + path + ": it is a"))
        << error.toStdString();
    EXPECT_EQ(std::filesystem::symlink_status(file).type(), type);
  }
  QFile words(target);
  ASSERT_TRUE(words.open(QIODevice::ReadOnly));
  EXPECT_EQ(words.readAll(), "Corvilen\n");
  std::filesystem::remove(file);
}

TEST_F(Checker, IgnoredWordsBelongToTheChecker) {
  checker->ignoreAll("wrod");
  EXPECT_TRUE(wrongWords("wrod wrld").size() == 1);
  EXPECT_EQ(checker->ignoredWords(), QStringList{"wrod"});
  checker->setIgnoredWords({});
  EXPECT_FALSE(checker->isCorrect("wrod"));
}

}  // namespace
}  // namespace corvilen
