// The red wavy underline under misspelled words in the text box. It lies over
// the tag colouring (a layout format, never stored in the document's
// character formats), so both show at once and neither changes the other.
#pragma once

#include <QSyntaxHighlighter>
#include <vector>

#include "SpellingWords.h"

namespace corvilen {

class SpellChecker;

class SpellHighlighter : public QSyntaxHighlighter {
  Q_OBJECT
 public:
  explicit SpellHighlighter(QTextDocument* document);

  // nullptr turns the underline off. Underlines again.
  void setChecker(SpellChecker* checker);
  // The misspelled words of the whole text as last underlined.
  const std::vector<SpellingWord>& misspelled();

 protected:
  void highlightBlock(const QString& text) override;

 private:
  SpellChecker* checker_ = nullptr;
  std::vector<SpellingWord> misspelled_;
  int revision_ = -1;
};

}  // namespace corvilen
