/*
 * Looks a language up among the installed dictionaries and opens a spell checker on the match.
 * Without a match the caller gets nullptr and a reason, so why must point to a string.
 */
#include "SpellingCheckCommand.h"

#include <QStringList>

#include "SpellChecker.h"

namespace corvilen {

std::unique_ptr<SpellChecker> openSpellCheckerFor(const QString& language, QString* why) {
  const std::vector<Dictionary> dictionaries = installedDictionaries();
  const std::optional<Dictionary> dictionary = findDictionary(dictionaries, language);
  if (!dictionary) {
    QStringList installed;
    for (const Dictionary& each : dictionaries) installed << each.language;
    *why = QString("no dictionary for %1 is installed (installed: %2)")
               .arg(language, installed.isEmpty() ? "none" : installed.join(", "));
    return nullptr;
  }
  return SpellChecker::open(*dictionary, why);
}

}  // namespace corvilen
