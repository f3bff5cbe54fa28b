/*
 * Checks highlightTags, which turns a text into coloured spans and an optional caret offset.
 * coloursOf flattens the spans into one letter per character, so a whole result can be compared
 * with a string. The table pins small cases by hand, and a random test holds the function against
 * paintPassByPass, a slow but plain model of the same rules. The rest cover UTF-16 input, the
 * order and merging of spans, and a large text.
 */
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "CaseName.h"
#include "Highlighting.h"

namespace corvilen {
namespace {

using testing_support::CaseName;

// One letter per character: '.' never painted, 'b' blue, 's' silver, 'w' window text.
std::string coloursOf(const Highlighting& result, std::size_t length) {
  std::string colours(length, '.');
  for (const ColourSpan& span : result.spans) {
    for (int i = span.start; i < span.start + span.length; ++i) {
      // at() throws on an index outside the text, so a span that runs past the end, or starts
      // below zero and wraps to a huge index, fails the test.
      colours.at(static_cast<std::size_t>(i)) = span.colour == TagColour::Blue     ? 'b'
                                                : span.colour == TagColour::Silver ? 's'
                                                                                   : 'w';
    }
  }
  return colours;
}

struct HighlightRow {
  const char* name;
  std::string text;
  std::string colours;
  std::optional<int> caret;
};
CORVILEN_PRINT_ROW_NAME(HighlightRow)

class HighlightTable : public ::testing::TestWithParam<HighlightRow> {};

TEST_P(HighlightTable, ColoursAndCaret) {
  const HighlightRow& row = GetParam();
  // Catches a mistyped row first: a row needs one colour letter for each character, line breaks
  // included.
  ASSERT_EQ(row.text.size(), row.colours.size());
  const Highlighting result = highlightTags(row.text);
  EXPECT_EQ(coloursOf(result, row.text.size()), row.colours);
  EXPECT_EQ(result.caret, row.caret);
}

INSTANTIATE_TEST_SUITE_P(
    Highlighting, HighlightTable,
    ::testing::Values(HighlightRow{"Empty", "", "", std::nullopt},
                      HighlightRow{"NoTags", "plain text", "..........", std::nullopt},
                      HighlightRow{"BraceWithoutBackslashIsNoOpener", "a{b", "...", std::nullopt},
                      HighlightRow{"ItalicsExample", " {\\i1} your text {\\i0} ",
                                   ".bbssbwwwwwwwwwwwbbssbw", 23},
                      HighlightRow{"LoneOpener", "ab{\\i1 x", "..bbssss", 4},
                      HighlightRow{"OpenerAtTheEnd", "ab{\\", "..bb", 4},
                      HighlightRow{"LoneCloser", "ab}cd", "..bww", 5},
                      HighlightRow{"CloserAtTheEnd", "ab}", "..b", 3},
                      HighlightRow{"CloserBeforeOpener", "a}b{\\i1}c", ".bwwwwwbw", 9},
                      HighlightRow{"SecondOpenerUnclosed", "{\\a}x{\\b", "bbsbwbbs", 7},
                      HighlightRow{"MoreClosersThanOpeners", "{\\a}}x", "bbsbbw", 6},
                      HighlightRow{"LineBreaksCountOnce", "x\n{\\i1}\ny", "..bbssbww", 9}),
    CaseName{});

TEST(Highlighting, Utf16GivesTheSameOffsets) {
  const std::u16string text = u"\u00e9 {\\i1} t\u00e9xt {\\i0";
  const Highlighting wide = highlightTags(text);
  std::string narrow;
  // Each UTF-16 unit from 0x80 up becomes one 'x', so both texts have equal length. In UTF-8 the é
  // would take two bytes and shift every later offset.
  for (const char16_t c : text) narrow += c < 0x80 ? static_cast<char>(c) : 'x';
  const Highlighting bytes = highlightTags(narrow);
  EXPECT_EQ(coloursOf(wide, text.size()), coloursOf(bytes, narrow.size()));
  EXPECT_EQ(wide.caret, bytes.caret);
}

TEST(Highlighting, SpansDoNotOverlapAndMergeNeighbours) {
  const Highlighting result = highlightTags("x{\\ab}{\\cd}y");
  int end = 0;
  for (std::size_t i = 0; i < result.spans.size(); ++i) {
    EXPECT_GE(result.spans[i].start, end);
    EXPECT_GT(result.spans[i].length, 0);
    // Spans that touch must differ in colour. Here the "}" at 5 and the "{\" at 6 and 7 are all
    // blue, so they must come as one span of length 3.
    if (i > 0 && result.spans[i].start == end) {
      EXPECT_NE(result.spans[i].colour, result.spans[i - 1].colour);
    }
    end = result.spans[i].start + result.spans[i].length;
  }
}

// The passes as written: paint the whole text over and over.
std::pair<std::string, std::optional<int>> paintPassByPass(const std::string& text) {
  const std::size_t n = text.size();
  std::string colours(n, '.');
  std::optional<int> caret;
  std::size_t openerFrom = 0;
  std::size_t closerFrom = 0;
  // Each pass paints one opener, then one closer, and later paint covers earlier. In "a}b{\i1}c"
  // pass 0 paints the opener at 3, then the closer at 1 turns all after it to 'w'; pass 1 paints
  // the closer at 7, giving ".bwwwwwbw". A pass that does not break uses up one "}", so n passes
  // are enough.
  for (std::size_t pass = 0; pass < n; ++pass) {
    const std::size_t p = text.find("{\\", openerFrom);
    if (p != std::string::npos) {
      colours[p] = colours[p + 1] = 'b';
      for (std::size_t i = p + 2; i < n; ++i) colours[i] = 's';
      caret = static_cast<int>(p + 2);
      openerFrom = p + 1;
    }
    const std::size_t q = text.find('}', closerFrom);
    if (q == std::string::npos) break;
    colours[q] = 'b';
    for (std::size_t i = q + 1; i < n; ++i) colours[i] = 'w';
    closerFrom = q + 1;
    caret = static_cast<int>(n);
  }
  return {colours, caret};
}

TEST(Highlighting, AgreesWithPaintingPassByPass) {
  // The fixed seed gives the same 2000 texts on each run, which makes a failure repeatable.
  std::mt19937 random(20260512);
  const char alphabet[] = {'{', '\\', '}', 'a', ' ', '\n'};
  for (int round = 0; round < 2000; ++round) {
    std::string text(random() % 24, ' ');
    for (char& c : text) c = alphabet[random() % sizeof alphabet];
    SCOPED_TRACE(text);
    const auto [colours, caret] = paintPassByPass(text);
    const Highlighting result = highlightTags(text);
    ASSERT_EQ(coloursOf(result, text.size()), colours);
    ASSERT_EQ(result.caret, caret);
  }
}

TEST(Highlighting, LargeTextEndsInOneSweep) {
  std::string text;
  for (int i = 0; i < 100000; ++i) text += i % 3 == 0 ? "} {\\b1} word " : " {\\i1 word ";
  const Highlighting result = highlightTags(text);
  EXPECT_FALSE(result.spans.empty());
  ASSERT_TRUE(result.caret.has_value());
}

}  // namespace
}  // namespace corvilen
