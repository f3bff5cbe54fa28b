#include <gtest/gtest.h>

#include <string>

#include "CaseName.h"
#include "EventLine.h"
#include "TagExamples.h"

namespace corvilen {
namespace {

using testing_support::CaseName;

struct ExampleRow {
  const char* name;
  TagExample example;
  std::string opening;  // the fixed part, with its length checked
  std::size_t openingLength;
  bool readsLine;
};
CORVILEN_PRINT_ROW_NAME(ExampleRow)

class TagExampleTable : public ::testing::TestWithParam<ExampleRow> {};

// An event whose size is 100 and colour red, so the closing values differ from the examples.
const std::string kLine =
    replaceField(replaceField(templateLine(TemplateEnd::FiveSeconds), columns::kSize, "\\fs100 "),
                 columns::kColor, "\\c&H0000FF;");

TEST_P(TagExampleTable, AppendsTheFixedTextAndTheEventsOwnValue) {
  const ExampleRow& row = GetParam();
  ASSERT_EQ(row.opening.size(), row.openingLength);
  EXPECT_EQ(exampleReadsLine(row.example), row.readsLine);
  std::string expected = row.opening;
  if (row.readsLine) {
    expected += row.example == TagExample::FontSize ? "\\fs100" : "\\c&H0000FF;";
    expected += "} ";
  }
  EXPECT_EQ(tagExampleText(row.example, kLine), expected);
}

INSTANTIATE_TEST_SUITE_P(
    TagExamples, TagExampleTable,
    ::testing::Values(
        ExampleRow{"Italics", TagExample::Italics, " {\\i1} your text {\\i0} ", 23, false},
        ExampleRow{"Bold", TagExample::Bold, " {\\b1} your text {\\b0} ", 23, false},
        ExampleRow{"FontSize", TagExample::FontSize, " {\\fs100} your text {", 21, true},
        ExampleRow{"Karaoke", TagExample::Karaoke, " {\\K100} your text", 18, false},
        ExampleRow{"White", TagExample::White, " {\\c&HFFFFFF;} your white text {", 32, true},
        ExampleRow{"Black", TagExample::Black, " {\\c&H000000;} your black text {", 32, true},
        ExampleRow{"Red", TagExample::Red, " {\\c&H0000FF;} your red text {", 30, true},
        ExampleRow{"Green", TagExample::Green, " {\\c&H008000;} your green text {", 32, true},
        ExampleRow{"Blue", TagExample::Blue, " {\\c&HFF0000;} your blue text {", 31, true},
        ExampleRow{"Gray", TagExample::Gray, " {\\c&H808080;} your gray text {", 31, true},
        ExampleRow{"Yellow", TagExample::Yellow, " {\\c&H00FFFF;} your yellow text {", 33, true}),
    CaseName{});

TEST(TagExamples, FontSizeQuotesSixOfTheSevenSizeCharacters) {
  const std::string line = templateLine(TemplateEnd::FiveSeconds);  // size "\fs20  "
  EXPECT_EQ(tagExampleText(TagExample::FontSize, line), " {\\fs100} your text {\\fs20 } ");
}

TEST(TagExamples, ExampleOnAShortLineQuotesWhatIsThere) {
  EXPECT_EQ(tagExampleText(TagExample::White, "Dialogue:"), " {\\c&HFFFFFF;} your white text {} ");
  EXPECT_EQ(tagExampleText(TagExample::Italics, ""), " {\\i1} your text {\\i0} ");
}

}  // namespace
}  // namespace corvilen
