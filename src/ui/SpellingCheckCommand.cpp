/*
 * Checks the spelling of one script from the command line and prints one line per finding. The
 * arguments are parsed first, then the dictionary is found and opened, and last the script is
 * read, so a usage mistake is reported before the file is touched. The result is 0 without
 * findings, 1 for findings or an unusable file, and 2 for a usage or dictionary error.
 */
#include "SpellingCheckCommand.h"

#include <QFile>
#include <QFileInfo>

#include "Errors.h"
#include "Script.h"
#include "SpellChecker.h"
#include "SpellingFindings.h"

namespace corvilen {

namespace {

const QString kUsage = "usage: corvilen check --spelling LANG FILE";

int usage(QTextStream& err, const QString& mistake) {
  err << "corvilen: " << mistake << '\n' << "corvilen: " << kUsage << Qt::endl;
  return 2;
}

}  // namespace

// Returns nullopt, with nothing printed, when the command is not "check", so the caller can tell
// that apart from an exit code.
std::optional<int> runSpellingCheck(const QStringList& arguments, QTextStream& out,
                                    QTextStream& err) {
  if (arguments.size() < 2 || arguments.at(1) != "check") return std::nullopt;
  QString language;
  QStringList files;
  for (qsizetype i = 2; i < arguments.size(); ++i) {
    const QString& argument = arguments.at(i);
    if (argument == "--spelling") {
      if (i + 1 == arguments.size()) return usage(err, "--spelling needs a language");
      // The increment consumes the value, so the loop does not take it for a file. A later
      // --spelling replaces an earlier one.
      language = arguments.at(++i);
    } else if (argument.startsWith("--spelling=")) {
      // 11 is the length of "--spelling=", so "--spelling=de" leaves "de"; an empty rest is
      // refused after the loop.
      language = argument.mid(11);
    } else if (argument.startsWith("-") && argument != "-") {
      return usage(err, "unknown option " + argument);
    } else {
      // A lone "-" lands here too and is treated as a file name.
      files << argument;
    }
  }
  if (files.size() != 1) return usage(err, "check takes one script");
  if (language.isEmpty()) return usage(err, "say which checks to run: --spelling LANG");

  const std::vector<Dictionary> dictionaries = installedDictionaries();
  const std::optional<Dictionary> dictionary = findDictionary(dictionaries, language);
  if (!dictionary) {
    QStringList installed;
    for (const Dictionary& each : dictionaries) installed << each.language;
    return usage(err, QString("no dictionary for %1 is installed (installed: %2)")
                          .arg(language, installed.isEmpty() ? "none" : installed.join(", ")));
  }
  QString why;
  const std::unique_ptr<SpellChecker> checker = SpellChecker::open(*dictionary, &why);
  if (!checker) return usage(err, why);

  const QString& file = files.front();
  const QFileInfo info(file);
  if (!info.isFile()) {
    err << "corvilen: cannot read " << file << ": "
        << (info.exists() ? "it is not a regular file" : "the file does not exist") << Qt::endl;
    return 1;
  }
  Lines lines;
  try {
    lines = readLines(std::filesystem::path(QFile::encodeName(file).toStdString()));
  } catch (const FileError& error) {
    err << "corvilen: " << QString::fromLocal8Bit(error.what()) << Qt::endl;
    return 1;
  }
  if (!hasSignature(lines)) {
    err << "corvilen: " << file
        << ": not a Corvilen script (its first line is not the signature line)" << Qt::endl;
    return 1;
  }
  // The lines are moved into the split, so they must not be read after this.
  const SplitScript script = splitScript(std::move(lines));
  const QStringList findings = spellingFindings(*checker, script.events);
  for (const QString& finding : findings) out << finding << '\n';
  out.flush();
  return findings.isEmpty() ? 0 : 1;
}

}  // namespace corvilen
