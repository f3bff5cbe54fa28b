#include "SpellingFindings.h"

#include "SpellChecker.h"
#include "TextSearch.h"

namespace corvilen {

QStringList spellingFindings(SpellChecker& checker, const std::vector<std::string>& events) {
  QStringList findings;
  QString text;
  for (std::size_t event = 0; event < events.size(); ++event) {
    readEditorText(events[event], text);
    for (const SpellingWord& word : checker.misspellings(text))
      findings << QString("event %1: spelling: \"%2\"").arg(event + 1).arg(word.text);
  }
  return findings;
}

}  // namespace corvilen
