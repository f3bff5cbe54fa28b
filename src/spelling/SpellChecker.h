// Spell checking with hunspell and the dictionaries installed on the system,
// the user's own dictionary (a file per language in the data folder) and the
// words a script ignores. No widget: the window, the command line and the
// benchmarks use it alike.
#pragma once

#include <QHash>
#include <QLocale>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "SpellingWords.h"

class Hunspell;

namespace corvilen {

struct Dictionary {
  QString language;  // "en_US", "fr"
  QString affixPath;
  QString wordsPath;
};

// Where dictionaries are looked for, first folder first: the folders in
// CORVILEN_DICTIONARIES (separated by ':') when it is set, else "hunspell" in
// every XDG data folder.
QStringList dictionaryFolders();
// The dictionaries that open: affix and word files both there, the word file
// starting with its word count, an encoding we can read. One per language,
// sorted by language.
std::vector<Dictionary> installedDictionaries(const QStringList& folders = dictionaryFolders());
std::optional<Dictionary> findDictionary(const std::vector<Dictionary>& dictionaries,
                                         const QString& language);
// The installed language for a locale: its own ("de_DE"), else the first of
// the same language ("de_AT" finds "de_DE"), else an empty string.
QString languageForLocale(const std::vector<Dictionary>& dictionaries, const QLocale& locale);
// The same for a language code ("en_US", "fr").
QString installedLanguageFor(const std::vector<Dictionary>& dictionaries, const QString& language);
// The desktop's language for messages, from LC_ALL, else LC_MESSAGES, else
// LANG, as "en_US" ("en_US.UTF-8@euro" gives "en_US"); empty when none is
// set or it is "C" or "POSIX".
QString desktopLanguage();
// The Debian package that installs a dictionary for a language:
// "hunspell-en-us" for en_US, "hunspell-fr" for fr_BE.
QString dictionaryPackage(const QString& language);
// "English (United States)"; the code itself where Qt knows no name.
QString languageCaption(const QString& language);

class SpellChecker {
 public:
  // nullptr when the dictionary does not open; error then holds one sentence.
  static std::unique_ptr<SpellChecker> open(const Dictionary& dictionary, QString* error = nullptr);
  ~SpellChecker();
  SpellChecker(const SpellChecker&) = delete;
  SpellChecker& operator=(const SpellChecker&) = delete;

  const QString& language() const { return language_; }

  // Known to the dictionary or the user's, or ignored. Answers are kept, so
  // each distinct word costs hunspell once.
  bool isCorrect(const QString& word);
  // Hunspell's suggestions, at most most of them.
  QStringList suggestions(const QString& word, int most = 8);

  // Adds the word to the user dictionary of this language (a file, created
  // when needed) and to this checker; false with error when the file cannot
  // be written, in which case only this checker knows the word.
  bool addToUserDictionary(const QString& word, QString* error = nullptr);
  // The user dictionary's file for a language.
  static QString userDictionaryPath(const QString& language);

  // Words the open script ignores.
  void ignoreAll(const QString& word);
  void setIgnoredWords(const QStringList& words);
  QStringList ignoredWords() const;

  // The misspelled words of an editor text.
  std::vector<SpellingWord> misspellings(QStringView editorText);

 private:
  SpellChecker() = default;
  std::string encoded(const QString& word) const;
  QString decoded(const std::string& word) const;
  void addRuntime(const QString& word);

  QString language_;
  std::unique_ptr<Hunspell> hunspell_;
  bool utf8_ = true;  // else ISO 8859-1
  QHash<QString, bool> known_;
  QSet<QString> ignored_;
};

}  // namespace corvilen
