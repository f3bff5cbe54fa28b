// The script's misspellings as findings of the command line's check:
// "event N: spelling: "wrod"", events counted from 1.
#pragma once

#include <QStringList>
#include <string>
#include <vector>

#include "CodePage.h"

namespace corvilen {

class SpellChecker;

// One finding per misspelled word, in the order of the events and of the
// words in them, the texts read in the script's code page.
struct SpellingFinding {
  int event = 0;  // 0-based
  QString word;
};
std::vector<SpellingFinding> misspelledWords(SpellChecker& checker,
                                             const std::vector<std::string>& events,
                                             CodePage page = kDefaultCodePage);
// The same as lines: "event N: spelling: "wrod"".
QString spellingLine(const SpellingFinding& finding);
QStringList spellingFindings(SpellChecker& checker, const std::vector<std::string>& events,
                             CodePage page = kDefaultCodePage);

}  // namespace corvilen
