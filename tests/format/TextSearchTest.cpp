#include <gtest/gtest.h>

#include <QString>
#include <string>
#include <vector>

#include "CaseName.h"
#include "TextSearch.h"

namespace corvilen {
namespace {

using testing_support::CaseName;

// The text with every range in brackets: "a [word] here".
std::string marked(const QString& text, const std::vector<TextRange>& ranges) {
  QString result = text;
  for (auto range = ranges.rbegin(); range != ranges.rend(); ++range) {
    result.insert(range->end(), u']');
    result.insert(range->start, u'[');
  }
  return result.toStdString();
}

struct TagRow {
  const char* name;
  const char* text;
  const char* tags;
};
CORVILEN_PRINT_ROW_NAME(TagRow)

class TagRangeTable : public ::testing::TestWithParam<TagRow> {};

TEST_P(TagRangeTable, MarksWhatTheViewerDoesNotRead) {
  const QString text = QString::fromUtf8(GetParam().text);
  EXPECT_EQ(marked(text, tagRanges(text)), GetParam().tags);
}

INSTANTIATE_TEST_SUITE_P(
    Search, TagRangeTable,
    ::testing::Values(TagRow{"Plain", "no tags", "no tags"},
                      TagRow{"Blocks", "{\\i1}a{\\i0}", "[{\\i1}]a[{\\i0}]"},
                      TagRow{"LineBreakAndEscapes", "a\nb\\hc\\nd", "a[\n]b[\\h]c[\\n]d"},
                      TagRow{"UnclosedBraceIsText", "a}b{c", "a}b{c"},
                      TagRow{"BlockHoldsEscapes", "{\\k20\\h}x", "[{\\k20\\h}]x"},
                      TagRow{"OtherBackslashIsText", "C:\\x", "C:\\x"}),
    CaseName{});

struct SearchRow {
  const char* name;
  const char* pattern;
  SearchOptions options;
  const char* text;
  const char* matches;  // the text with each match bracketed
};
CORVILEN_PRINT_ROW_NAME(SearchRow)

class SearchTable : public ::testing::TestWithParam<SearchRow> {};

TEST_P(SearchTable, FindsEveryMatch) {
  const SearchRow& row = GetParam();
  const TextSearch search(QString::fromUtf8(row.pattern), row.options);
  ASSERT_TRUE(search.isValid()) << search.errorText().toStdString();
  const QString text = QString::fromUtf8(row.text);
  EXPECT_EQ(marked(text, search.findAll(text)), row.matches);
}

constexpr SearchOptions kPlain{};
constexpr SearchOptions kCase{.matchCase = true};
constexpr SearchOptions kWord{.wholeWord = true};
constexpr SearchOptions kRegex{.regularExpression = true};
constexpr SearchOptions kNoSkip{.skipTags = false};
constexpr SearchOptions kRegexNoSkip{.regularExpression = true, .skipTags = false};

INSTANTIATE_TEST_SUITE_P(
    Search, SearchTable,
    ::testing::Values(
        SearchRow{"IgnoresCaseByDefault", "the", kPlain, "The theme", "[The] [the]me"},
        SearchRow{"MatchCase", "the", kCase, "The theme", "The [the]me"},
        SearchRow{"WholeWord", "the", kWord, "The theme, the.", "[The] theme, [the]."},
        SearchRow{"WholeWordBesideTags", "it", kWord, "{\\i1}it{\\i0} its", "{\\i1}[it]{\\i0} its"},
        SearchRow{"SkipsOverrideBlocks", "i1", kPlain, "{\\i1}i1", "{\\i1}[i1]"},
        SearchRow{"NeverAcrossALineBreak", "a b", kRegex, "a\nb a b", "a\nb [a b]"},
        SearchRow{"NeverAnEscape", "h", kPlain, "a\\hh", "a\\h[h]"},
        SearchRow{"TagsWhenAsked", "i1", kNoSkip, "{\\i1}i1", "{\\[i1]}[i1]"},
        SearchRow{"LineBreakWhenAsked", "a\\nb", kRegexNoSkip, "a\nb", "[a\nb]"},
        SearchRow{"DecodedCharacters", "caf\u00e9", kPlain, "CAF\u00c9 caf\u00e9",
                  "[CAF\u00c9] [caf\u00e9]"},
        SearchRow{"Expression", "t[a-z]+", kRegex, "{\\fs20}text tag", "{\\fs20}[text] [tag]"},
        SearchRow{"ExpressionIgnoresCase", "^t", kRegex, "Ta", "[T]a"},
        SearchRow{"EmptyMatchesAreSkipped", "x*", kRegex, "axxb", "a[xx]b"},
        SearchRow{"NoMatch", "zz", kPlain, "abc", "abc"}),
    CaseName{});

TEST(Search, PreviousAndNextFromAPosition) {
  const TextSearch search("ab", {});
  const QString text = "ab ab {\\ab} ab";
  EXPECT_EQ(search.findNext(text, 1), (TextRange{3, 2}));
  EXPECT_EQ(search.findNext(text, 4), (TextRange{12, 2}));
  EXPECT_EQ(search.findPrevious(text), (TextRange{12, 2}));
  EXPECT_EQ(search.findPrevious(text, 12), (TextRange{3, 2}));
  EXPECT_EQ(search.findPrevious(text, 1), std::nullopt);
}

struct ReplaceRow {
  const char* name;
  const char* pattern;
  SearchOptions options;
  const char* replacement;
  const char* text;
  const char* result;
  int count;
};
CORVILEN_PRINT_ROW_NAME(ReplaceRow)

class ReplaceTable : public ::testing::TestWithParam<ReplaceRow> {};

TEST_P(ReplaceTable, ReplacesEveryMatch) {
  const ReplaceRow& row = GetParam();
  const TextSearch search(QString::fromUtf8(row.pattern), row.options);
  int count = -1;
  EXPECT_EQ(
      search.replaceAll(QString::fromUtf8(row.text), QString::fromUtf8(row.replacement), &count)
          .toStdString(),
      row.result);
  EXPECT_EQ(count, row.count);
}

INSTANTIATE_TEST_SUITE_P(
    Search, ReplaceTable,
    ::testing::Values(
        ReplaceRow{"KeepsTags", "i", kPlain, "I", "{\\i1}hi{\\i0}", "{\\i1}hI{\\i0}", 1},
        ReplaceRow{"PlainReplacementAsItStands", "a", kPlain, "\\1", "a", "\\1", 1},
        ReplaceRow{"Groups", "(\\w+) (\\w+)", kRegex, "\\2 \\1", "one two", "two one", 1},
        ReplaceRow{"WholeMatchAndBackslash", "o", kRegex, "[\\0\\\\]", "foo", "f[o\\][o\\]", 2},
        ReplaceRow{"ShorterAndLonger", "ab", kPlain, "xyz", "abab a", "xyzxyz a", 2},
        ReplaceRow{"Nothing", "q", kPlain, "z", "abc", "abc", 0}),
    CaseName{});

TEST(Search, ABrokenExpressionSaysWhereAndSearchesNothing) {
  const TextSearch search("(ab", {.regularExpression = true});
  EXPECT_FALSE(search.isValid());
  EXPECT_NE(search.errorText().indexOf("character 4"), -1) << search.errorText().toStdString();
  EXPECT_EQ(search.findNext(QString("(ab")), std::nullopt);
  EXPECT_FALSE(TextSearch("", {}).isValid());
}

TEST(Search, ACatastrophicExpressionGivesUpOnItsText) {
  const TextSearch search("^(a|a?)+$", {.regularExpression = true});
  const QString text = QString(60, u'a') + u'!';
  EXPECT_EQ(search.findNext(text), std::nullopt);
  EXPECT_EQ(search.failure(), SearchFailure::TooCostly);
  EXPECT_EQ(search.findNext(QString("aaa")), (TextRange{0, 3}));
  EXPECT_EQ(search.failure(), SearchFailure::None);
}

}  // namespace
}  // namespace corvilen

namespace corvilen {
namespace {

TEST(Search, TheTextIsTheDecodedFieldWithLineBreaks) {
  const std::string line = std::string(146, ' ') + "caf\xE9\\N{\\i1}\x80";
  EXPECT_EQ(readEditorText(line), QString::fromUtf8("caf\u00e9\n{\\i1}\u20ac"));
  EXPECT_EQ(readEditorText(std::string(146, ' ')), QString());
}

}  // namespace
}  // namespace corvilen
