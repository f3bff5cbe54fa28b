/*
 * Splits editor text into words to check for spelling and finds the word at a text position. One
 * left-to-right scan skips the tag ranges, so a word's text is joined across override blocks while
 * its pieces keep the positions in the editor text.
 */
#include "SpellingWords.h"

namespace corvilen {

namespace {

bool isLetterPart(QChar character) {
  return character.isLetter() || character.isMark() || character.isDigit();
}

bool isApostrophe(QChar character) { return character == u'\'' || character == u'\u2019'; }

}  // namespace

std::vector<SpellingWord> spellingWords(QStringView editorText) {
  const std::vector<TextRange> tags = tagRanges(editorText);
  std::vector<SpellingWord> words;
  const int size = static_cast<int>(editorText.size());
  // Tags are matched by exact start in one pass, so they must come in ascending order; one that is
  // passed over would block all later ones.
  std::size_t nextTag = 0;
  SpellingWord word;
  bool hasDigit = false;
  // Ends the word being read, keeping it when it is one to check.
  auto finish = [&] {
    if (!word.pieces.empty() && !hasDigit) words.push_back(std::move(word));
    word = SpellingWord{};
    hasDigit = false;
  };
  for (int i = 0; i < size;) {
    if (nextTag < tags.size() && tags[nextTag].start == i) {
      const TextRange tag = tags[nextTag++];
      // Only an override block sits inside a word; a break or an escape ends it.
      if (editorText[tag.start] != u'{') finish();
      i = tag.end();
      continue;
    }
    const QChar character = editorText[i];
    // A non-empty word guarantees i is at least 1, so reading i - 1 stays in bounds.
    const bool apostropheInWord = isApostrophe(character) && !word.pieces.empty() && i + 1 < size &&
                                  editorText[i + 1].isLetter() && editorText[i - 1].isLetter();
    if (!isLetterPart(character) && !apostropheInWord) {
      finish();
      ++i;
      continue;
    }
    if (character.isDigit()) hasDigit = true;
    // In "he{\i1}llo" the pieces are {0, 2} and {7, 3}, the text "hello".
    if (!word.pieces.empty() && word.pieces.back().end() == i)
      ++word.pieces.back().length;
    else
      word.pieces.push_back({i, 1});
    word.text += character;
    ++i;
  }
  finish();
  return words;
}

const SpellingWord* wordAt(const std::vector<SpellingWord>& words, int position) {
  for (const SpellingWord& word : words) {
    // The end counts too, so a position just after the last letter still finds the word.
    for (const TextRange& piece : word.pieces)
      if (piece.start <= position && position <= piece.end()) return &word;
  }
  return nullptr;
}

}  // namespace corvilen
