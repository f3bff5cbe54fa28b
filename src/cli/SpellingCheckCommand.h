// The spelling part of "corvilen check FILE --spelling LANG": the checker of
// an installed language, opened without a window.
#pragma once

#include <QString>
#include <memory>

namespace corvilen {

class SpellChecker;

// The checker for language; nullptr with the reason in *why (naming the
// installed languages when it is not one of them).
std::unique_ptr<SpellChecker> openSpellCheckerFor(const QString& language, QString* why);

}  // namespace corvilen
