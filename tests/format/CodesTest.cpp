/*
 * Checks the tables that pair each combo box item with the fixed-width override code it stands for
 * in an event line. One set of tests runs over five vocabularies and covers code widths, distinct
 * codes and index limits. Others pin single codes and item names, and the last table looks codes
 * up in whole lines. Trailing spaces are part of a code, since they keep the fields behind it in
 * their columns.
 */
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

#include "CaseName.h"
#include "Codes.h"

namespace corvilen {
namespace {

using testing_support::CaseName;

struct VocabularyRow {
  const char* name;
  Vocabulary vocabulary;
  // Fixes the number of items, so that adding or removing one has to be done here too.
  std::size_t size;
};
CORVILEN_PRINT_ROW_NAME(VocabularyRow)

class EveryVocabulary : public ::testing::TestWithParam<VocabularyRow> {};

TEST_P(EveryVocabulary, CodesFillTheirFieldAndDiffer) {
  const auto table = choices(GetParam().vocabulary);
  ASSERT_EQ(table.size(), GetParam().size);
  const Field field = fieldOf(GetParam().vocabulary);
  std::set<std::string_view> seen;
  for (std::size_t index = 0; index < table.size(); ++index) {
    SCOPED_TRACE(std::string(table[index].item));
    // A code shorter or longer than its field would move the fields after it when written into a
    // line.
    EXPECT_EQ(table[index].code.size(), static_cast<std::size_t>(field.width));
    // insert reports false for a code already in the set; two equal codes could not be told apart
    // when a line is read back.
    EXPECT_TRUE(seen.insert(table[index].code).second);
    EXPECT_EQ(choiceOfCode(GetParam().vocabulary, table[index].code), static_cast<int>(index));
  }
}

TEST_P(EveryVocabulary, IndexOutsideTheTableThrows) {
  EXPECT_THROW(codeOfChoice(GetParam().vocabulary, -1), std::out_of_range);
  // The valid range is 0 to size - 1, so size itself is the first index past the end.
  EXPECT_THROW(codeOfChoice(GetParam().vocabulary, static_cast<int>(GetParam().size)),
               std::out_of_range);
}

INSTANTIATE_TEST_SUITE_P(Codes, EveryVocabulary,
                         ::testing::Values(VocabularyRow{"Position", Vocabulary::Position, 8},
                                           VocabularyRow{"Color", Vocabulary::Color, 12},
                                           VocabularyRow{"Size", Vocabulary::Size, 10},
                                           VocabularyRow{"Emphasis", Vocabulary::Emphasis, 4},
                                           VocabularyRow{"Font", Vocabulary::Font, 10}),
                         CaseName{});

struct CodeRow {
  const char* name;
  Vocabulary vocabulary;
  int index;
  std::string code;
};
CORVILEN_PRINT_ROW_NAME(CodeRow)

class KnownCodes : public ::testing::TestWithParam<CodeRow> {};

TEST_P(KnownCodes, BelongToTheirItem) {
  EXPECT_EQ(codeOfChoice(GetParam().vocabulary, GetParam().index), GetParam().code);
}

// One row per irregular spot of the tables: order, widths and trailing spaces.
INSTANTIATE_TEST_SUITE_P(
    Codes, KnownCodes,
    ::testing::Values(CodeRow{"TopLeftIsAlignment5", Vocabulary::Position, 0, "\\a5   "},
                      CodeRow{"MiddleLeftIsAlignment9", Vocabulary::Position, 3, "\\a9   "},
                      CodeRow{"BottomLeftIsButton5", Vocabulary::Position, 4, "\\a1   "},
                      CodeRow{"BottomRightIsButton7", Vocabulary::Position, 6, "\\a3   "},
                      CodeRow{"MiddleRightIsButton8", Vocabulary::Position, 7, "\\a11  "},
                      CodeRow{"RedIsBlueGreenRed", Vocabulary::Color, 2, "\\c&H0000FF;"},
                      CodeRow{"Blue", Vocabulary::Color, 4, "\\c&HFF0000;"},
                      CodeRow{"LightYellow", Vocabulary::Color, 11, "\\c&H80FFFF;"},
                      CodeRow{"Size10", Vocabulary::Size, 0, "\\fs10  "},
                      CodeRow{"Size100", Vocabulary::Size, 9, "\\fs100 "},
                      CodeRow{"BoldItalic", Vocabulary::Emphasis, 3, "\\b1    \\i1    "},
                      CodeRow{"Italic", Vocabulary::Emphasis, 2, "\\b0    \\i1    "},
                      CodeRow{"Arial", Vocabulary::Font, 0, "\\fnArial\\           "},
                      CodeRow{"TimesNewRoman", Vocabulary::Font, 5, "\\fnTimes New Roman\\ "},
                      CodeRow{"Invitation", Vocabulary::Font, 9, "\\fnInvitation\\      "}),
    CaseName{});

TEST(Codes, ItemNamesOfTheComboBoxes) {
  EXPECT_EQ(choices(Vocabulary::Color)[7].item, "Light red");
  EXPECT_EQ(choices(Vocabulary::Size)[9].item, "100");
  EXPECT_EQ(choices(Vocabulary::Emphasis)[3].item, "Bold+Italic");
  EXPECT_EQ(choices(Vocabulary::Font)[2].item, "Comic Sans MS");
}

struct LineRow {
  const char* name;
  Vocabulary vocabulary;
  std::string line;
  // Index of the matching item, or nullopt when the field holds no code of the table.
  std::optional<int> expected;
};
CORVILEN_PRINT_ROW_NAME(LineRow)

class ChoiceInLine : public ::testing::TestWithParam<LineRow> {};

TEST_P(ChoiceInLine, ComparesTheWholeField) {
  EXPECT_EQ(choiceInLine(GetParam().vocabulary, GetParam().line), GetParam().expected);
}

const std::string kTemplate = templateLine(TemplateEnd::FiveSeconds);

// The Arial code with only 10 trailing spaces: the next field moves one column left.
std::string arialOneSpaceShort() {
  std::string line = kTemplate;
  // Index 106 is the last of the 20 columns of the font field, 87 to 106. Without that space the
  // field ends in the backslash of the position code, so it matches no font.
  line.erase(106, 1);
  return line;
}

// The match is exact: \a10 is not among the eight positions, and ffffff differs from FFFFFF.
// Cutting the line at 140 leaves six of the eleven characters of the colour code, which starts at
// column 134, and "Dialogue:" ends before the font field; both give nullopt, not an exception.
INSTANTIATE_TEST_SUITE_P(
    Codes, ChoiceInLine,
    ::testing::Values(
        LineRow{"TemplateFont", Vocabulary::Font, kTemplate, 0},
        LineRow{"TemplatePosition", Vocabulary::Position, kTemplate, 0},
        LineRow{"TemplateSize", Vocabulary::Size, kTemplate, 1},
        LineRow{"TemplateEmphasis", Vocabulary::Emphasis, kTemplate, 0},
        LineRow{"TemplateColor", Vocabulary::Color, kTemplate, 0},
        LineRow{"FontMissingOneSpace", Vocabulary::Font, arialOneSpaceShort(), std::nullopt},
        LineRow{"MiddleCentreAlignment", Vocabulary::Position,
                replaceField(kTemplate, columns::kPosition, "\\a10  "), std::nullopt},
        LineRow{"LowerCaseColor", Vocabulary::Color,
                replaceField(kTemplate, columns::kColor, "\\c&Hffffff;"), std::nullopt},
        LineRow{"LineCutInsideField", Vocabulary::Color, kTemplate.substr(0, 140), std::nullopt},
        LineRow{"LineEndsBeforeField", Vocabulary::Font, "Dialogue:", std::nullopt}),
    CaseName{});

}  // namespace
}  // namespace corvilen
