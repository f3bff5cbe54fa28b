#include <gtest/gtest.h>

#include <string>

#include "CaseName.h"
#include "EventText.h"

namespace corvilen {
namespace {

using testing_support::CaseName;

struct EditorTextRow {
  const char* name;
  std::string textField;
  std::string editorText;
};
CORVILEN_PRINT_ROW_NAME(EditorTextRow)

class EditorTextTable : public ::testing::TestWithParam<EditorTextRow> {};

TEST_P(EditorTextTable, MarkersBecomeLineBreaks) {
  EXPECT_EQ(editorTextOf(GetParam().textField), GetParam().editorText);
}

INSTANTIATE_TEST_SUITE_P(
    EventText, EditorTextTable,
    ::testing::Values(EditorTextRow{"Empty", "", ""},
                      EditorTextRow{"OneLine", "new Text", "new Text"},
                      EditorTextRow{"TwoLines", "one\\Ntwo", "one\ntwo"},
                      EditorTextRow{"MarkersInARow", "one\\N\\Ntwo", "one\n\ntwo"},
                      EditorTextRow{"LeadingMarker", "\\Ntwo", "\ntwo"},
                      EditorTextRow{"TrailingMarker", "one\\N", "one\n"},
                      EditorTextRow{"LowerCaseStays", "a\\nb", "a\\nb"},
                      EditorTextRow{"TagsStay", "{\\i1}x{\\i0}", "{\\i1}x{\\i0}"},
                      EditorTextRow{"BackslashBeforeMarker", "a\\\\Nb", "a\\\nb"}),
    CaseName{});

struct JoinRow {
  const char* name;
  std::string editorText;
  std::string textField;
};
CORVILEN_PRINT_ROW_NAME(JoinRow)

class JoinTable : public ::testing::TestWithParam<JoinRow> {};

TEST_P(JoinTable, LinesAreJoinedWithMarkers) {
  EXPECT_EQ(joinEditorText(GetParam().editorText), GetParam().textField);
}

INSTANTIATE_TEST_SUITE_P(
    EventText, JoinTable,
    ::testing::Values(JoinRow{"Empty", "", ""}, JoinRow{"OneLine", "abc", "abc"},
                      JoinRow{"TwoLines", "one\ntwo", "one\\Ntwo"},
                      JoinRow{"EmptyLineBetween", "one\n\ntwo", "one\\N\\Ntwo"},
                      JoinRow{"TrailingBreakAddsNothing", "one\n", "one"},
                      JoinRow{"TwoTrailingBreaks", "one\n\n", "one\\N"},
                      JoinRow{"OnlyABreak", "\n", ""}, JoinRow{"LeadingBreak", "\ntwo", "\\Ntwo"}),
    CaseName{});

TEST(EventText, TextFieldSurvivesTheEditorUnlessItEndsWithAMarker) {
  for (const std::string field : {"a\\Nb", "\\Na", "a\\N\\Nb", "{\\b1}x\\n"}) {
    SCOPED_TRACE(field);
    EXPECT_EQ(joinEditorText(editorTextOf(field)), field);
  }
  // The editor cannot hold a last empty line, so a trailing marker is lost.
  EXPECT_EQ(joinEditorText(editorTextOf("a\\N")), "a");
}

}  // namespace
}  // namespace corvilen
