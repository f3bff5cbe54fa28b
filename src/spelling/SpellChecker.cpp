#include "SpellChecker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextStream>
#include <algorithm>
#include <hunspell.hxx>
#include <map>

#include "FilePath.h"
#include "OwnFiles.h"

namespace corvilen {

namespace {

// A user dictionary of a million words of sixteen letters; anything larger
// is no dictionary this program wrote.
constexpr std::uint64_t kMaxUserDictionaryBytes = 16 << 20;

// The encoding named in an affix file's SET line; UTF-8 or ISO8859-1 are the
// ones read here, and a file without SET is ISO8859-1 by hunspell's rule.
std::optional<bool> affixIsUtf8(const QString& affixPath) {
  QFile file(affixPath);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  for (int lineNumber = 0; lineNumber < 200 && !file.atEnd(); ++lineNumber) {
    const QByteArray line = file.readLine(4096).trimmed();
    if (!line.startsWith("SET ")) continue;
    const QByteArray encoding = line.mid(4).trimmed().toUpper();
    if (encoding == "UTF-8") return true;
    if (encoding == "ISO8859-1" || encoding == "ISO-8859-1") return false;
    return std::nullopt;
  }
  return false;
}

// A word file begins with the number of its words.
bool wordsFileLooksRight(const QString& wordsPath) {
  QFile file(wordsPath);
  if (!file.open(QIODevice::ReadOnly)) return false;
  QByteArray first = file.readLine(64).trimmed();
  if (first.startsWith("\xEF\xBB\xBF")) first = first.mid(3);
  bool number = false;
  const long long count = first.toLongLong(&number);
  return number && count > 0;
}

}  // namespace

QStringList dictionaryFolders() {
  const QByteArray configured = qgetenv("CORVILEN_DICTIONARIES");
  if (!configured.isEmpty())
    return QString::fromLocal8Bit(configured).split(u':', Qt::SkipEmptyParts);
  QStringList folders;
  for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
    folders << data + "/hunspell";
  if (!folders.contains("/usr/share/hunspell")) folders << "/usr/share/hunspell";
  return folders;
}

std::vector<Dictionary> installedDictionaries(const QStringList& folders) {
  std::map<QString, Dictionary> byLanguage;
  for (const QString& folder : folders) {
    const QDir dir(folder);
    for (const QFileInfo& affix : dir.entryInfoList({"*.aff"}, QDir::Files | QDir::Readable)) {
      const QString language = affix.completeBaseName();
      if (byLanguage.contains(language)) continue;
      const QString words = dir.filePath(language + ".dic");
      if (!wordsFileLooksRight(words) || !affixIsUtf8(affix.filePath())) continue;
      byLanguage.emplace(language, Dictionary{language, affix.filePath(), words});
    }
  }
  std::vector<Dictionary> dictionaries;
  for (auto& [language, dictionary] : byLanguage) dictionaries.push_back(dictionary);
  return dictionaries;
}

std::optional<Dictionary> findDictionary(const std::vector<Dictionary>& dictionaries,
                                         const QString& language) {
  for (const Dictionary& dictionary : dictionaries)
    if (dictionary.language == language) return dictionary;
  return std::nullopt;
}

QString languageForLocale(const std::vector<Dictionary>& dictionaries, const QLocale& locale) {
  return installedLanguageFor(dictionaries, locale.name());  // "de_DE"
}

QString installedLanguageFor(const std::vector<Dictionary>& dictionaries, const QString& language) {
  if (language.isEmpty()) return {};
  if (findDictionary(dictionaries, language)) return language;
  const QString prefix = language.section(u'_', 0, 0);
  for (const Dictionary& dictionary : dictionaries) {
    if (dictionary.language == prefix || dictionary.language.startsWith(prefix + u'_'))
      return dictionary.language;
  }
  return {};
}

QString desktopLanguage() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const QString value = qEnvironmentVariable(variable).trimmed();
    if (value.isEmpty()) continue;
    // language[_territory][.codeset][@modifier]
    const QString language = value.section(u'.', 0, 0).section(u'@', 0, 0);
    // Only a language code goes on: it is shown in a command to type.
    static const QRegularExpression code("^[a-z]{2,3}(_[A-Z]{2}|_[0-9]{3})?$");
    return code.match(language).hasMatch() ? language : QString();
  }
  return {};
}

QString dictionaryPackage(const QString& language) {
  const QString code = language.toLower().replace(u'_', u'-');
  const QString base = code.section(u'-', 0, 0);
  // Debian packages English, German and Portuguese per country, the other
  // languages as one package each.
  static const QStringList perCountry{"en-us", "en-gb", "en-au", "en-ca", "en-za",
                                      "de-de", "de-at", "de-ch", "pt-br", "pt-pt"};
  if (perCountry.contains(code)) return "hunspell-" + code;
  for (const QString& first : perCountry)
    if (first.startsWith(base + u'-')) return "hunspell-" + first;
  return "hunspell-" + base;
}

QString languageCaption(const QString& language) {
  const QLocale locale(language);
  if (locale.language() == QLocale::C) return language;
  const QString languageName = QLocale::languageToString(locale.language());
  if (!language.contains(u'_')) return languageName;
  return QString("%1 (%2)").arg(languageName, QLocale::territoryToString(locale.territory()));
}

std::unique_ptr<SpellChecker> SpellChecker::open(const Dictionary& dictionary, QString* error) {
  const std::optional<bool> utf8 = affixIsUtf8(dictionary.affixPath);
  if (!utf8 || !wordsFileLooksRight(dictionary.wordsPath)) {
    if (error != nullptr)
      *error = QString("The dictionary for %1 cannot be read.").arg(dictionary.language);
    return nullptr;
  }
  std::unique_ptr<SpellChecker> checker(new SpellChecker);
  checker->language_ = dictionary.language;
  checker->utf8_ = *utf8;
  checker->hunspell_ =
      std::make_unique<Hunspell>(QFile::encodeName(dictionary.affixPath).constData(),
                                 QFile::encodeName(dictionary.wordsPath).constData());
  // Read without following a link or waiting on a FIFO put in its place.
  const OwnFileRead user =
      readOwnFile(filePath(userDictionaryPath(dictionary.language)), kMaxUserDictionaryBytes);
  if (user.status == OwnFileRead::Status::Read) {
    for (const QString& line :
         QString::fromUtf8(user.bytes.data(), static_cast<qsizetype>(user.bytes.size()))
             .split(u'\n')) {
      const QString word = line.trimmed();
      if (!word.isEmpty()) checker->addRuntime(word);
    }
  }
  return checker;
}

SpellChecker::~SpellChecker() = default;

std::string SpellChecker::encoded(const QString& word) const {
  if (utf8_) return word.toStdString();
  return word.toLatin1().toStdString();
}

QString SpellChecker::decoded(const std::string& word) const {
  if (utf8_) return QString::fromStdString(word);
  return QString::fromLatin1(word.data(), static_cast<qsizetype>(word.size()));
}

bool SpellChecker::isCorrect(const QString& word) {
  if (ignored_.contains(word)) return true;
  const auto found = known_.constFind(word);
  if (found != known_.cend()) return *found;
  // A word the dictionary's encoding cannot hold is not one of its words.
  const bool representable =
      utf8_ || std::all_of(word.begin(), word.end(), [](QChar c) { return c.unicode() < 0x100; });
  const bool correct = representable && hunspell_->spell(encoded(word));
  known_.insert(word, correct);
  return correct;
}

QStringList SpellChecker::suggestions(const QString& word, int most) {
  QStringList result;
  for (const std::string& suggestion : hunspell_->suggest(encoded(word))) {
    if (result.size() >= most) break;
    result << decoded(suggestion);
  }
  return result;
}

void SpellChecker::addRuntime(const QString& word) {
  hunspell_->add(encoded(word));
  known_.insert(word, true);
}

QString SpellChecker::userDictionaryPath(const QString& language) {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
         "/Corvilen/dictionaries/" + language + ".txt";
}

bool SpellChecker::addToUserDictionary(const QString& word, QString* error) {
  addRuntime(word);
  const QString path = userDictionaryPath(language_);
  const auto fail = [&](const std::string& why) {
    if (error != nullptr)
      *error = QString("The word could not be added to %1: %2.")
                   .arg(path, QString::fromLocal8Bit(why.c_str()));
    return false;
  };
  OwnFileRead existing = readOwnFile(filePath(path), kMaxUserDictionaryBytes);
  // Words already there are never lost to a file that could not be read.
  if (existing.status == OwnFileRead::Status::Refused ||
      existing.status == OwnFileRead::Status::Failed)
    return fail(existing.reason);
  std::string content = std::move(existing.bytes);
  if (!content.empty() && content.back() != '\n') content += '\n';
  content += word.toStdString() + '\n';
  if (const auto failure = writeOwnFile(filePath(path), content)) return fail(*failure);
  return true;
}

void SpellChecker::ignoreAll(const QString& word) { ignored_.insert(word); }

void SpellChecker::setIgnoredWords(const QStringList& words) {
  ignored_ = QSet<QString>(words.begin(), words.end());
}

QStringList SpellChecker::ignoredWords() const {
  QStringList words(ignored_.begin(), ignored_.end());
  words.sort();
  return words;
}

std::vector<SpellingWord> SpellChecker::misspellings(QStringView editorText) {
  std::vector<SpellingWord> wrong;
  for (SpellingWord& word : spellingWords(editorText))
    if (!isCorrect(word.text)) wrong.push_back(std::move(word));
  return wrong;
}

}  // namespace corvilen
