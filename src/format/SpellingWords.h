// The words of an editor text that a spell checker must see: what the viewer
// reads, without override blocks, line breaks, the "\n" and "\h" escapes and
// numbers.
#pragma once

#include <QString>
#include <QStringView>
#include <vector>

#include "TextSearch.h"

namespace corvilen {

struct SpellingWord {
  // The word as the viewer reads it.
  QString text;
  // Where its letters stand in the editor text: one piece, or several when
  // override blocks split it ("{\k20}Hel{\k30}lo" is "Hello" in two pieces).
  std::vector<TextRange> pieces;

  int start() const { return pieces.front().start; }
  int end() const { return pieces.back().end(); }
};

// Letters, combining marks and digits make a word, with an apostrophe (' or
// U+2019) between two letters; everything else, a hyphen included, parts
// words. Letters on both sides of an override block join into one word. A
// word holding a digit is a number or a code and is left out.
std::vector<SpellingWord> spellingWords(QStringView editorText);

// The word whose letters hold position (or end right before it); nullptr when
// none does.
const SpellingWord* wordAt(const std::vector<SpellingWord>& words, int position);

}  // namespace corvilen
