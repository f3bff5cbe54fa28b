/*
 * Underlines misspelled words as the document changes. Qt calls highlightBlock for one block at a
 * time, while misspelled() checks the whole text and keeps the list until the document's revision
 * changes. Many blocks can thus be drawn from a single check.
 */
#include "SpellHighlighter.h"

#include <QTextDocument>
#include <algorithm>

#include "SpellChecker.h"

namespace corvilen {

SpellHighlighter::SpellHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {}

void SpellHighlighter::setChecker(SpellChecker* checker) {
  checker_ = checker;
  // Matches no document revision, so the next call checks again even if the text is unchanged.
  revision_ = -1;
  rehighlight();
}

const std::vector<SpellingWord>& SpellHighlighter::misspelled() {
  QTextDocument* text = document();
  if (checker_ == nullptr || text == nullptr) {
    misspelled_.clear();
  } else if (text->revision() != revision_) {
    // An override block may hold a line break, so the words come from the
    // whole text, once per change of it.
    QString whole;
    for (QTextBlock block = text->begin(); block.isValid(); block = block.next()) {
      // One character per block break keeps offsets equal to document positions: after a block of
      // 5 characters the next starts at 6.
      if (block != text->begin()) whole += u'\n';
      whole += block.text();
    }
    misspelled_ = checker_->misspellings(whole);
    revision_ = text->revision();
  }
  return misspelled_;
}

void SpellHighlighter::highlightBlock(const QString& text) {
  if (checker_ == nullptr) return;
  const int blockStart = currentBlock().position();
  const int blockEnd = blockStart + static_cast<int>(text.size());
  QTextCharFormat underline;
  underline.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
  underline.setUnderlineColor(Qt::red);
  for (const SpellingWord& word : misspelled()) {
    for (const TextRange& piece : word.pieces) {
      // Clips the piece to this block: a piece from 4 to 10 in a block from 6 to 12 gives
      // setFormat(0, 4).
      const int start = std::max(piece.start, blockStart);
      const int end = std::min(piece.end(), blockEnd);
      if (start < end) setFormat(start - blockStart, end - start, underline);
    }
  }
}

}  // namespace corvilen
