// Feeds arbitrary bytes to the search and the spelling words as an event's
// text field, with the first bytes as the pattern, and checks what they
// promise: ranges inside the text and in order, no match across a tag when
// tags are skipped, and Replace all with the match itself changing nothing.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "SpellingWords.h"
#include "TextSearch.h"

namespace {

using namespace corvilen;

void check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t patternSize = data[0] % 8;
  const unsigned options = data[1];
  if (size < 2 + patternSize) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
  const std::string line = std::string(146, ' ') + bytes.substr(patternSize);
  const QString text = readEditorText(line);
  const QString pattern = readEditorText(std::string(146, ' ') + bytes.substr(0, patternSize));
  const int length = static_cast<int>(text.size());

  const std::vector<TextRange> tags = tagRanges(text);
  int after = 0;
  for (const TextRange& tag : tags) {
    check(tag.start >= after && tag.length > 0 && tag.end() <= length);
    after = tag.end();
  }
  for (const SpellingWord& word : spellingWords(text)) {
    check(!word.pieces.empty() && !word.text.isEmpty());
    for (const TextRange& piece : word.pieces) check(piece.start >= 0 && piece.end() <= length);
  }

  const SearchOptions searchOptions{.matchCase = (options & 1) != 0,
                                    .wholeWord = (options & 2) != 0,
                                    .regularExpression = (options & 4) != 0,
                                    .skipTags = (options & 8) != 0};
  const TextSearch search(pattern, searchOptions);
  if (!search.isValid()) return 0;
  after = 0;
  for (const TextRange& match : search.findAll(text)) {
    check(match.start >= after && match.length > 0 && match.end() <= length);
    after = match.end();
    if (searchOptions.skipTags)
      for (const TextRange& tag : tags) check(match.end() <= tag.start || tag.end() <= match.start);
  }
  if (!searchOptions.regularExpression) {
    int count = 0;
    const QString same = TextSearch(pattern, {.matchCase = true, .skipTags = false})
                             .replaceAll(text, pattern, &count);
    check(same == text);
  }
  return 0;
}
