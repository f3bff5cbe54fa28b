/*
 * Checks which words the spelling checker takes from subtitle text and where they lie in it. Table
 * rows compare only the text of what spellingWords returns; a separate test checks one karaoke
 * line's source ranges, then passes the same list to wordAt.
 */
#include <gtest/gtest.h>

#include <QString>
#include <string>
#include <vector>

#include "CaseName.h"
#include "SpellingWords.h"

namespace corvilen {
namespace {

using testing_support::CaseName;

struct WordsRow {
  const char* name;
  const char* text;  // an editor text: "\N" already a line break
  std::vector<std::string> words;
};
CORVILEN_PRINT_ROW_NAME(WordsRow)

class WordsTable : public ::testing::TestWithParam<WordsRow> {};

TEST_P(WordsTable, TheCheckerSeesTheseWords) {
  std::vector<std::string> words;
  for (const SpellingWord& word : spellingWords(QString::fromUtf8(GetParam().text)))
    words.push_back(word.text.toStdString());
  // Order and repeats count too, not just which words are found.
  EXPECT_EQ(words, GetParam().words);
}

// A doubled backslash reaches spellingWords as a two-character escape, while LineBreak holds a
// real newline.
INSTANTIATE_TEST_SUITE_P(
    Spelling, WordsTable,
    ::testing::Values(
        WordsRow{"Plain", "A wrod, here.", {"A", "wrod", "here"}},
        WordsRow{"OverrideBlocks", "{\\i1}your text{\\i0}", {"your", "text"}},
        WordsRow{"TagNamesAreNotWords", "{\\fnArial\\c&H0000FF&}Hi", {"Hi"}},
        WordsRow{"LineBreak", "one\ntwo", {"one", "two"}},
        WordsRow{"Escapes", "soft\\nbreak hard\\hspace", {"soft", "break", "hard", "space"}},
        WordsRow{"KaraokeJoinsSyllables", "{\\k20}Hel{\\k30}lo {\\k10}you", {"Hello", "you"}},
        WordsRow{"BlockAfterASpaceParts", "big {\\b1}deal", {"big", "deal"}},
        WordsRow{"Numbers", "In 1999 the 3rd 4x4 won", {"In", "the", "won"}},
        WordsRow{"Apostrophes", "don't l\u2019homme 'quoted'", {"don't", "l\u2019homme", "quoted"}},
        WordsRow{"HyphenParts", "well-known", {"well", "known"}},
        WordsRow{"Accents",
                 "\u00e9t\u00e9 na\u00efve Stra\u00dfe",
                 {"\u00e9t\u00e9", "na\u00efve", "Stra\u00dfe"}},
        WordsRow{"UnclosedBraceIsText", "a {brace", {"a", "brace"}}, WordsRow{"Empty", "", {}}),
    CaseName{});

TEST(Spelling, PiecesAndTheWordAtAPosition) {
  const QString text = "{\\k20}Hel{\\k30}lo you";
  const std::vector<SpellingWord> words = spellingWords(text);
  // Fatal on a wrong count, as the checks below index both words.
  ASSERT_EQ(words.size(), 2u);
  // Offsets include the tags: the first block fills 0 to 5, the second 9 to 14.
  EXPECT_EQ(words[0].pieces, (std::vector<TextRange>{{6, 3}, {15, 2}}));
  EXPECT_EQ(wordAt(words, 16), &words[0]);
  EXPECT_EQ(wordAt(words, 19), &words[1]);
  // Inside the second block: between the pieces of Hello, yet in neither.
  EXPECT_EQ(wordAt(words, 11), nullptr);
}

}  // namespace
}  // namespace corvilen
