// The script's misspellings, which the command line's check prints as
// findings of kind spelling ("event N: spelling: "wrod"").
#pragma once

#include <QString>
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

}  // namespace corvilen
