#include "SpellingFindings.h"

#include "SpellChecker.h"
#include "TextSearch.h"

namespace corvilen {

std::vector<SpellingFinding> misspelledWords(SpellChecker& checker,
                                             const std::vector<std::string>& events,
                                             CodePage page) {
  std::vector<SpellingFinding> findings;
  QString text;
  for (std::size_t event = 0; event < events.size(); ++event) {
    readEditorText(events[event], text, page);
    for (SpellingWord& word : checker.misspellings(text))
      findings.push_back({static_cast<int>(event), std::move(word.text)});
  }
  return findings;
}

QString spellingLine(const SpellingFinding& finding) {
  return QString("event %1: spelling: \"%2\"").arg(finding.event + 1).arg(finding.word);
}

QStringList spellingFindings(SpellChecker& checker, const std::vector<std::string>& events,
                             CodePage page) {
  QStringList lines;
  for (const SpellingFinding& finding : misspelledWords(checker, events, page))
    lines << spellingLine(finding);
  return lines;
}

}  // namespace corvilen
