// The script's misspellings as findings of the command line's check:
// "event N: spelling: "wrod"", events counted from 1.
#pragma once

#include <QStringList>
#include <string>
#include <vector>

namespace corvilen {

class SpellChecker;

// One finding per misspelled word, in the order of the events and of the
// words in them.
QStringList spellingFindings(SpellChecker& checker, const std::vector<std::string>& events);

}  // namespace corvilen
