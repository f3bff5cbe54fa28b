// "corvilen check --spelling LANG FILE": the script's misspellings, one
// finding a line on stdout, without a window.
#pragma once

#include <QStringList>
#include <QTextStream>
#include <optional>

namespace corvilen {

// Runs the check when arguments (the program's name first) ask for it and
// returns the exit code: 0 nothing found, 1 a misspelling found or the script
// unreadable, 2 bad arguments or a language that is not installed. nullopt
// when the arguments are not a check.
std::optional<int> runSpellingCheck(const QStringList& arguments, QTextStream& out,
                                    QTextStream& err);

}  // namespace corvilen
