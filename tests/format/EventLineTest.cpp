/*
 * Pins the column layout of an event line and the functions that read, replace and classify its
 * fields and turn it into a display entry. A field is a 1-based column and a width; the first 146
 * columns are fixed and the text runs from 147 to the end. Many cases change one field of the
 * five-second template and read the outcome back. Entries are also edited on their own: the prefix
 * is kept while times and text are rebuilt from a line.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "CaseName.h"
#include "EventLine.h"

namespace corvilen {
namespace {

using testing_support::CaseName;

const std::string kTemplate5 = templateLine(TemplateEnd::FiveSeconds);
const std::string kTemplate10 = templateLine(TemplateEnd::TenSeconds);

TEST(TemplateLine, BothAre154CharactersAndDifferOnlyInTheEndTime) {
  EXPECT_EQ(kTemplate5,
            "Dialogue: Marked=0,0:00:00.00,0:00:05.00,MainB,,0008,0008,0008,              "
            "!Effect, {\\fnArial\\           \\a5   \\fs20  \\b0    \\i0    \\c&HFFFFFF;}new Text");
  ASSERT_EQ(kTemplate5.size(), 154u);
  ASSERT_EQ(kTemplate10.size(), 154u);
  EXPECT_EQ(readField(kTemplate5, columns::kEndTime), "0:00:05.00");
  EXPECT_EQ(readField(kTemplate10, columns::kEndTime), "0:00:10.00");
  // Swapping the end time alone turns one template into the other, which proves that no other
  // column differs.
  EXPECT_EQ(replaceField(kTemplate5, columns::kEndTime, "0:00:10.00"), kTemplate10);
}

struct FieldRow {
  const char* name;
  Field field;
  std::string expected;
};
CORVILEN_PRINT_ROW_NAME(FieldRow)

class TemplateFields : public ::testing::TestWithParam<FieldRow> {};

TEST_P(TemplateFields, StandAtTheirColumns) {
  EXPECT_EQ(readField(kTemplate5, GetParam().field), GetParam().expected);
}

// Widths include the padding: "\a5" is 3 characters in a 6-column field. CommaAndEndTime begins at
// column 30, one before the end time, and EffectWithSeparator is the 21-column effect plus a comma
// and a blank.
INSTANTIATE_TEST_SUITE_P(
    EventLine, TemplateFields,
    ::testing::Values(
        FieldRow{"StartTime", columns::kStartTime, "0:00:00.00"},
        FieldRow{"CommaAndEndTime", columns::kCommaAndEndTime, ",0:00:05.00"},
        FieldRow{"Effect", columns::kEffect, "              !Effect"},
        FieldRow{"EffectWithSeparator", columns::kEffectWithSeparator, "              !Effect, "},
        FieldRow{"Font", columns::kFont, "\\fnArial\\           "},
        FieldRow{"Position", columns::kPosition, "\\a5   "},
        FieldRow{"Size", columns::kSize, "\\fs20  "},
        FieldRow{"Emphasis", columns::kEmphasis, "\\b0    \\i0    "},
        FieldRow{"Color", columns::kColor, "\\c&HFFFFFF;"},
        FieldRow{"BlockCloser", {columns::kFixedPartLength, 1}, "}"},
        FieldRow{"DialoguePrefix", {1, columns::kDialoguePrefixLength}, "Dialogue: Marked=0"}),
    CaseName{});

TEST(DigitColumns, AreTheTimeCodeDigitsInTheLine) {
  // The start time begins at column 20, so its separators fall on 21, 24 and 27 and are skipped.
  // The end time begins 11 columns later, after the 10 characters of the start time and a comma.
  const int start[] = {20, 22, 23, 25, 26, 28, 29};
  const int end[] = {31, 33, 34, 36, 37, 39, 40};
  for (int digit = 0; digit < kTimeDigitCount; ++digit) {
    SCOPED_TRACE(digit);
    EXPECT_EQ(startDigitColumn(digit), start[digit]);
    EXPECT_EQ(endDigitColumn(digit), end[digit]);
  }
}

struct ReadRow {
  const char* name;
  std::string line;
  Field field;
  std::string expected;
};
CORVILEN_PRINT_ROW_NAME(ReadRow)

class ReadFieldTable : public ::testing::TestWithParam<ReadRow> {};

// A field past the end of the line yields what is there, or nothing, without throwing: {5, 4} on
// "abcdef" gets "ef", and {20, 10} on "ab" gets "", where an unchecked substr would raise
// out_of_range.
TEST_P(ReadFieldTable, CopiesWhatTheLineHolds) {
  EXPECT_EQ(readField(GetParam().line, GetParam().field), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(EventLine, ReadFieldTable,
                         ::testing::Values(ReadRow{"Whole", "abcdef", {2, 3}, "bcd"},
                                           ReadRow{"EndsInsideField", "abcdef", {5, 4}, "ef"},
                                           ReadRow{"EndsJustBeforeField", "abcdef", {7, 2}, ""},
                                           ReadRow{"EndsFarBeforeField", "ab", {20, 10}, ""},
                                           ReadRow{"EmptyLine", "", {1, 1}, ""}),
                         CaseName{});

struct HoldsRow {
  const char* name;
  std::string line;
  Field field;
  bool holds;
};
CORVILEN_PRINT_ROW_NAME(HoldsRow)

class HoldsFieldTable : public ::testing::TestWithParam<HoldsRow> {};

// The last column is column + width - 1: {5, 2} ends on 6, so "abcdef" holds it and "abcde" does
// not, although readField would still return the "e".
TEST_P(HoldsFieldTable, OnlyWhenTheLineReachesTheLastColumn) {
  EXPECT_EQ(holdsField(GetParam().line, GetParam().field), GetParam().holds);
}

INSTANTIATE_TEST_SUITE_P(EventLine, HoldsFieldTable,
                         ::testing::Values(HoldsRow{"Template",
                                                    templateLine(TemplateEnd::TenSeconds),
                                                    columns::kColor, true},
                                           HoldsRow{"EndsOnTheLastColumn", "abcdef", {5, 2}, true},
                                           HoldsRow{"EndsOneColumnShort", "abcde", {5, 2}, false},
                                           HoldsRow{"EndsBeforeTheField", "Dialogue: Marked=0,0:00",
                                                    columns::kStartTime, false},
                                           HoldsRow{"Empty", "", {1, 1}, false}),
                         CaseName{});

struct ReplaceRow {
  const char* name;
  std::string line;
  Field field;
  std::string code;
  std::string expected;
};
CORVILEN_PRINT_ROW_NAME(ReplaceRow)

class ReplaceFieldTable : public ::testing::TestWithParam<ReplaceRow> {};

// A line that stops short is not padded: "abc" with {10, 2} becomes "abcXY", so the code lands on
// columns 4-5 and reading the same field back finds nothing.
TEST_P(ReplaceFieldTable, SplicesTheCode) {
  EXPECT_EQ(replaceField(GetParam().line, GetParam().field, GetParam().code), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    EventLine, ReplaceFieldTable,
    ::testing::Values(ReplaceRow{"Inside", "abcdef", {2, 3}, "XYZ", "aXYZef"},
                      ReplaceRow{"AtStart", "abcdef", {1, 2}, "XY", "XYcdef"},
                      ReplaceRow{"AtEnd", "abcdef", {5, 2}, "XY", "abcdXY"},
                      ReplaceRow{"LineEndsInsideField", "abcdef", {5, 4}, "WXYZ", "abcdWXYZ"},
                      ReplaceRow{"LineEndsBeforeFieldAppends", "abc", {10, 2}, "XY", "abcXY"},
                      ReplaceRow{"EmptyLine", "", {3, 1}, "X", "X"}),
    CaseName{});

TEST(ReplaceField, PositionOfTemplateKeepsLengthAndLaterColumns) {
  // The tag is padded to the six columns of the field; one blank fewer would pull the size tag and
  // the text off their columns.
  const std::string line = replaceField(kTemplate5, columns::kPosition, "\\a11  ");
  EXPECT_EQ(line.size(), 154u);
  EXPECT_EQ(readField(line, columns::kPosition), "\\a11  ");
  EXPECT_EQ(readField(line, columns::kSize), "\\fs20  ");
  EXPECT_EQ(readText(line), "new Text");
}

TEST(ReplaceField, RefusesACodeOfAnotherWidth) {
  // Five and then seven characters for a six-column field: both are refused rather than padded or
  // cut, so later columns cannot shift.
  EXPECT_THROW(replaceField(kTemplate5, columns::kPosition, "\\a11 "), std::logic_error);
  EXPECT_THROW(replaceField(kTemplate5, columns::kPosition, "\\a11   "), std::logic_error);
  EXPECT_THROW(replaceField("abc", {1, 1}, ""), std::logic_error);
}

TEST(Columns, ReadAndReplaceOneCharacter) {
  EXPECT_EQ(readColumn(kTemplate5, 37), "5");
  EXPECT_EQ(readColumn("abc", 4), "");
  // Column 26 is the last digit of the start time's seconds, index 4 in the start digit columns
  // above.
  const std::string line = replaceColumn(kTemplate5, 26, '7');
  EXPECT_EQ(readField(line, columns::kStartTime), "0:00:07.00");
  EXPECT_EQ(line.size(), kTemplate5.size());
}

TEST(TextField, ReadsFromColumn147ToTheEnd) {
  EXPECT_EQ(readText(kTemplate5), "new Text");
  // Cutting at 147 leaves one text character; at 146 the line ends on the closing brace and the
  // text is empty.
  EXPECT_EQ(readText(kTemplate5.substr(0, 147)), "n");
  EXPECT_EQ(readText(kTemplate5.substr(0, 146)), "");
  EXPECT_EQ(readText("short"), "");
}

TEST(TextField, ReplaceKeepsTheFixedPartWhole) {
  const std::string line = replaceText(kTemplate5, "a\\Nb");
  EXPECT_EQ(line, kTemplate5.substr(0, 146) + "a\\Nb");
  EXPECT_EQ(replaceText(kTemplate5, ""), kTemplate5.substr(0, 146));
  EXPECT_EQ(line.substr(145, 1), "}");
}

// tagBefore is what comes back when the effect matches none of the three types, so a row proves a
// detection by giving a tagBefore that differs from expectedTag.
struct TypeRow {
  const char* name;
  std::string effectWithSeparator;  // written over columns 64-86 of the template
  std::string tagBefore;
  std::string expectedTag;
};
CORVILEN_PRINT_ROW_NAME(TypeRow)

class TypeTagTable : public ::testing::TestWithParam<TypeRow> {};

TEST_P(TypeTagTable, FollowsTheEffectField) {
  const std::string line =
      replaceField(kTemplate5, columns::kEffectWithSeparator, GetParam().effectWithSeparator);
  EXPECT_EQ(detectTypeTag(line, GetParam().tagBefore), GetParam().expectedTag);
}

// Matching is case-sensitive and tied to columns: Banner is recognized at column 76, after 12
// blanks, but not at 75. Parameter values do not matter, as 05;123;999 is still a scroll. Even the
// odd codes are 23 characters wide, because replaceField throws on another width.
INSTANTIATE_TEST_SUITE_P(
    EventLine, TypeTagTable,
    ::testing::Values(
        TypeRow{"Subtitle", "              !Effect, ", "[B]", "[T]"},
        TypeRow{"Scroll", " Scroll Up;30;000;050, ", "[T]", "[S]"},
        TypeRow{"ScrollWithOtherParameters", " Scroll Up;05;123;999, ", "", "[S]"},
        TypeRow{"Banner", "            Banner;30, ", "[T]", "[B]"},
        // The subtitle test reads only columns 67-84.
        TypeRow{"SubtitleTestIgnoresFirstThreeColumns", "xyz           !Effect, ", "[S]", "[T]"},
        TypeRow{"LowerCaseScrollKeepsTagBefore", " scroll up;30;000;050, ", "[B]", "[B]"},
        TypeRow{"UnknownAfterStartUpHasNoTag", "      Karaoke;30;1234, ", "", ""},
        TypeRow{"BannerMovedOneColumnKeepsTagBefore", "           Banner;30 , ", "[S]", "[S]"}),
    CaseName{});

TEST(TypeTag, ShortLineKeepsTagBefore) { EXPECT_EQ(detectTypeTag("Dialogue:", "[S]"), "[S]"); }

TEST(TypeTag, EffectFormsAreDetectedAsTheirOwnType) {
  for (const EventType type : {EventType::Subtitle, EventType::Scroll, EventType::Banner}) {
    SCOPED_TRACE(std::string(typeTag(type)));
    // Checked first because replaceField would throw on another width.
    ASSERT_EQ(effectWithSeparator(type).size(), 23u);
    const std::string line =
        replaceField(kTemplate5, columns::kEffectWithSeparator, effectWithSeparator(type));
    // Starts on a type other than the expected one, so a call that returns true without setting it
    // is caught.
    EventType detected = type == EventType::Subtitle ? EventType::Banner : EventType::Subtitle;
    EXPECT_TRUE(detectEventType(line, detected));
    EXPECT_EQ(detected, type);
  }
  EventType unchanged = EventType::Scroll;
  // Without a match the output argument must keep its earlier value.
  EXPECT_FALSE(detectEventType("", unchanged));
  EXPECT_EQ(unchanged, EventType::Scroll);
}

struct EntryRow {
  const char* name;
  std::string text;  // the template line's text field is replaced by it
  long long number;
  std::string tag;
  std::string expected;
};
CORVILEN_PRINT_ROW_NAME(EntryRow)

class DisplayEntryTable : public ::testing::TestWithParam<EntryRow> {};

TEST_P(DisplayEntryTable, ShowsTimesAndText) {
  const std::string line = replaceText(kTemplate5, GetParam().text);
  EXPECT_EQ(displayEntry(line, GetParam().number, GetParam().tag), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    EventLine, DisplayEntryTable,
    ::testing::Values(
        EntryRow{"NewScriptEvent", "new Text", 1, "[T]",
                 "[T]#1   0:00:00.00-0:00:05.00 > new Text"},
        EntryRow{"EmptyText", "", 7, "[S]", "[S]#7   0:00:00.00-0:00:05.00 > "},
        EntryRow{"TwoLines", "one\\Ntwo", 12, "[B]", "[B]#12   0:00:00.00-0:00:05.00 > one // two"},
        EntryRow{"TrailingBreak", "one\\N", 3, "[T]", "[T]#3   0:00:00.00-0:00:05.00 > one // "},
        EntryRow{"LowerCaseMarkerStays", "a\\nb", 3, "[T]",
                 "[T]#3   0:00:00.00-0:00:05.00 > a\\nb"},
        EntryRow{"BackslashBeforeMarker", "\\N\\\\N", 2, "[T]",
                 "[T]#2   0:00:00.00-0:00:05.00 >  // \\ // "},
        EntryRow{"NoTag", "x", 1, "", "#1   0:00:00.00-0:00:05.00 > x"}),
    CaseName{});

TEST(DisplayEntry, NewScriptTemplateAsEventOneIs40Characters) {
  // 3 for the tag, 2 for "#1", 3 blanks, 21 for the times, 3 for " > " and 8 for the text.
  EXPECT_EQ(displayEntry(kTemplate5, 1, kSubtitleTag).size(), 40u);
}

TEST(DisplayEntry, ShortLineEndsWithTheArrow) {
  EXPECT_EQ(displayEntry(kTemplate5.substr(0, 146), 1, "[T]"), "[T]#1   0:00:00.00-0:00:05.00 > ");
}

TEST(DisplayEntry, NewEventEntry) {
  // A new event ends at ten seconds, not five, and its number is written unpadded, so the entry
  // grows with the digits.
  EXPECT_EQ(newEventDisplayEntry(5), "[T]#5   0:00:00.00-0:00:10.00 > new Text");
  EXPECT_EQ(newEventDisplayEntry(1234), "[T]#1234   0:00:00.00-0:00:10.00 > new Text");
}

struct PrefixRow {
  const char* name;
  std::string entry;
  std::string expectedPrefix;
};
CORVILEN_PRINT_ROW_NAME(PrefixRow)

class EntryPrefixTable : public ::testing::TestWithParam<PrefixRow> {};

// The prefix has no fixed width, since the tag may be absent and the number's length varies. The
// first "#" marks the number; an entry without one gives an empty prefix.
TEST_P(EntryPrefixTable, IsEverythingBeforeTheStartTime) {
  EXPECT_EQ(entryPrefix(GetParam().entry), GetParam().expectedPrefix);
}

INSTANTIATE_TEST_SUITE_P(
    EventLine, EntryPrefixTable,
    ::testing::Values(PrefixRow{"OneDigit", "[T]#1   0:00:00.00-0:00:05.00 > x", "[T]#1   "},
                      PrefixRow{"TwoDigits", "[S]#12   0:00:00.00-0:00:05.00 > x", "[S]#12   "},
                      PrefixRow{"FourDigits", "[B]#1234   0:00:00.00-0:00:05.00 > x",
                                "[B]#1234   "},
                      PrefixRow{"NoTag", "#3   1:00:00.00-0:00:05.00 > x", "#3   "},
                      // A "#" in the text must not be taken for the number's.
                      PrefixRow{"HashInText", "[T]#4   0:00:00.00-0:00:05.00 > #5   x", "[T]#4   "},
                      PrefixRow{"NoHash", "garbage", ""}),
    CaseName{});

TEST(RebuildEntry, KeepsTheWholePrefixAndTakesTimesAndTextFromTheLine) {
  std::string line = replaceField(kTemplate5, columns::kStartTime, "1:23:45.67");
  line = replaceText(line, "a\\Nb");
  // The old times and text are dropped, and the line's \N becomes " // " just as in displayEntry.
  EXPECT_EQ(rebuildEntry("[S]#1234   0:00:00.00-0:00:05.00 > old", line),
            "[S]#1234   1:23:45.67-0:00:05.00 > a // b");
  EXPECT_EQ(rebuildEntry("#9   0:00:00.00-0:00:05.00 > old", line),
            "#9   1:23:45.67-0:00:05.00 > a // b");
}

struct RetagRow {
  const char* name;
  std::string entry;
  std::string tag;
  std::string expected;
};
CORVILEN_PRINT_ROW_NAME(RetagRow)

class RetagEntryTable : public ::testing::TestWithParam<RetagRow> {};

// An untagged entry gets the tag put in front and keeps its first three characters. "[T" is too
// short to hold a tag and is replaced whole.
TEST_P(RetagEntryTable, ReplacesOnlyTheTag) {
  EXPECT_EQ(retagEntry(GetParam().entry, GetParam().tag), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(EventLine, RetagEntryTable,
                         ::testing::Values(RetagRow{"Tagged", "[T]#12   x", "[S]", "[S]#12   x"},
                                           RetagRow{"Untagged", "#12   x", "[B]", "[B]#12   x"},
                                           RetagRow{"TooShort", "[T", "[S]", "[S]"}),
                         CaseName{});

TEST(ColumnCommentLine, LabelsStandOverTheirColumns) {
  const std::string_view line = columnCommentLine();
  // Asserted so that the substr calls below stay in range.
  ASSERT_EQ(line.size(), 155u);
  EXPECT_EQ(line.substr(0, 19), ";" + std::string(18, ' '));
  // Two labels reach beyond their field to cover a brace: the font label starts on the opening one
  // at column 87, and the color label ends on the closing one at 146.
  const struct {
    std::string_view label;
    int column;
  } labels[] = {{"<begin   >", 20},
                {"<end     >", 31},
                {"<event type           >", 64},
                {"<font typ           >", 87},
                {"<pos >", 108},
                {"<size >", 114},
                {"<bold + ital >", 121},
                {"<color     >", 135},
                {"< Text...", 147}};
  // Starts with the 19 columns checked above. The labels add 112, and 131 plus the 1 and 23 blank
  // columns makes 155, so a gap or an overlap would break the sum.
  std::size_t covered = 19;
  for (const auto& [label, column] : labels) {
    SCOPED_TRACE(std::string(label));
    EXPECT_EQ(line.substr(static_cast<std::size_t>(column - 1), label.size()), label);
    covered += label.size();
  }
  // What no label covers is blank: column 30 and columns 41-63.
  EXPECT_EQ(covered + 1 + 23, line.size());
  EXPECT_EQ(line.substr(29, 1), " ");
  EXPECT_EQ(line.substr(40, 23), std::string(23, ' '));
}

}  // namespace
}  // namespace corvilen
