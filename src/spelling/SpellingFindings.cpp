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

}  // namespace corvilen
