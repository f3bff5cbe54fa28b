// The look of several events changed at once, and the look a new event takes
// from the one before it in "Commit and go to next event".
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Codes.h"
#include "EventEditor.h"
#include "EventLine.h"
#include "Script.h"
#include "TestSupport.h"

namespace corvilen {
namespace {

using testing_support::CaseName;
using testing_support::eventLine;
using testing_support::expectExactUndoRedo;
using testing_support::Snapshot;
using testing_support::snapshotOf;

// Works on its own copy of the line, so calls can be chained to build up a look. The choice is a
// zero-based place in the vocabulary, not the number in the code: Position choice 5 writes \a2,
// Size choice 7 writes \fs80.
std::string with(std::string line, Vocabulary vocabulary, int choice) {
  return replaceField(line, fieldOf(vocabulary), codeOfChoice(vocabulary, choice));
}

// Events 0-5 subtitles of sizes 10 to 60, 6 a scroll text (speed 45), 7 a
// banner, 8 a line that ends inside its font field, 9 a subtitle.
constexpr int kScroll = 6;
constexpr int kBanner = 7;
// Zero-based, while messages and display entries count from 1: this is "Event 9" in the refusal
// texts.
constexpr int kShort = 8;
constexpr int kLast = 9;

// Event indexes leave out the header, so event 0 is the first line pushed after the template. The
// pushes have to keep the order of the constants above, and the last event has to stay last,
// because a test below replaces it through lines.back().
Lines scriptLines() {
  Lines lines = headerTemplate();
  for (int i = 0; i < 6; ++i)
    lines.push_back(with(eventLine("line " + std::to_string(i)), Vocabulary::Size, i));
  lines.push_back(
      replaceField(eventLine("scrolling", EventType::Scroll), columns::kScrollSpeed, "45"));
  lines.push_back(eventLine("banner", EventType::Banner));
  // Cut after column 100: past the effect field but short of the position field at columns
  // 108-113.
  lines.push_back(eventLine("cut short").substr(0, 100));
  lines.push_back(eventLine("last"));
  return lines;
}

// Members are built in the order declared, so document has to stand before the editor that is
// given it. The script is loaded in the constructor body, ahead of the selections, which point at
// its events.
struct Editing {
  explicit Editing(int current, const Lines& lines = scriptLines()) {
    document.load(lines);
    document.setDisplaySelection(current);
    document.setEventSelection(current);
  }
  ScriptDocument document;
  EventEditor editor{document};
};

std::string field(const ScriptDocument& document, int event, Field where) {
  return readField(document.line(event), where);
}

// --- changes over several events: one step, only the chosen events -------------

struct SeveralCase {
  const char* name;
  int current;
  std::vector<int> chosen;  // besides the current event
  std::function<Outcome(EventEditor&, const std::vector<int>&)> operation;
  const char* step;
  Field field;       // what the changed events hold afterwards ...
  // Padded to the full width of the field, since the whole field is compared: \a2 fills the six
  // columns 108-113, \fs80 the seven columns 114-120.
  std::string code;  // ... in this field
};
CORVILEN_PRINT_ROW_NAME(SeveralCase)

// A pick in the size box showing "80", the colour box "Red" and the other
// two boxes on the current event's items, as event selection leaves them.
Outcome pickSize(EventEditor& editor, const std::vector<int>& chosen) {
  std::array<std::string, 4> codes;
  std::array<bool, 4> unknown{};
  FontBoxes boxes{FontBox{2, codes[0], unknown[0]}, FontBox{7, codes[1], unknown[1]},
                  FontBox{0, codes[2], unknown[2]}, FontBox{0, codes[3], unknown[3]}};
  EventEditor::takeColourCode(boxes);
  // The step name tells which box was picked. The other chosen events take just that field, while
  // the current event also gets the colour the boxes show.
  return editor.pickFontCodesOf(chosen, boxes, StepName::Size);
}

const SeveralCase kSeveral[] = {
    {"PositionOverFiveEvents",
     2,
     {0, 1, 3, 4},
     [](EventEditor& e, const std::vector<int>& chosen) {
       // Choice 5 is \a2, the bottom centre. The current event 2 joins the four chosen rows, so
       // the message has to speak of 5 events.
       return e.setPositionOf(chosen, codeOfChoice(Vocabulary::Position, 5));
     },
     "Position",
     columns::kPosition,
     "\\a2   "},
    // The current event need not be among the rows chosen, nor the rows
    // next to each other.
    {"PositionCurrentNotChosen",
     0,
     {2, 4},
     [](EventEditor& e, const std::vector<int>& chosen) {
       return e.setPositionOf(chosen, codeOfChoice(Vocabulary::Position, 6));
     },
     "Position",
     columns::kPosition,
     "\\a3   "},
    {"TopRightTakesAScroll",
     0,
     {kScroll},
     [](EventEditor& e, const std::vector<int>& chosen) {
       // \a7 is the top right. A scroll text may stand in the top row, so event 6 is changed along
       // with the current subtitle.
       return e.setPositionOf(chosen, codeOfChoice(Vocabulary::Position, 2));
     },
     "Position",
     columns::kPosition,
     "\\a7   "},
    {"SizePickOverThreeEvents", 1, {1, 3, kLast}, pickSize, "Size", columns::kSize, "\\fs80  "},
    {"BannerOverSubtitlesAndAScroll",
     3,
     {1, kScroll},
     [](EventEditor& e, const std::vector<int>& chosen) {
       return e.setEventTypeOf(chosen, EventType::Banner);
     },
     "Event type",
     columns::kEffect,
     "            Banner;30"},
    // Each event gets the type's defaults, also one that has the type.
    {"ScrollResetsTheScrollsSpeed",
     0,
     {kScroll},
     [](EventEditor& e, const std::vector<int>& chosen) {
       // Event 6 starts with speed 45. The whole effect field is compared with the defaults, so a
       // speed left as it was would fail this row.
       return e.setEventTypeOf(chosen, EventType::Scroll);
     },
     "Event type",
     columns::kEffect,
     " Scroll Up;30;000;050"},
};

class SeveralTest : public testing::TestWithParam<SeveralCase> {};

TEST_P(SeveralTest, ChangesTheChosenAndTheCurrentAsOneStep) {
  const SeveralCase& row = GetParam();
  Editing editing(row.current);
  ScriptDocument& document = editing.document;
  const Snapshot before = snapshotOf(document);
  std::vector<int> changed = row.chosen;
  // The current event counts once even when it is among the chosen: current 1 with {1, 3, 9} makes
  // 3 events, and so does current 0 with {2, 4}.
  if (std::find(changed.begin(), changed.end(), row.current) == changed.end())
    changed.push_back(row.current);

  // The loop further down reads the changed lines, so it relies on the change being in place when
  // this helper returns. A failed ASSERT inside the lambda leaves only the lambda, not the test.
  expectExactUndoRedo(document, [&] {
    const Outcome outcome = row.operation(editing.editor, row.chosen);
    EXPECT_EQ(outcome.kind, Outcome::Kind::Done);
    ASSERT_FALSE(outcome.messages.empty());
    EXPECT_EQ(outcome.messages.back().form, Message::Form::StatusBar);
    EXPECT_EQ(outcome.messages.back().text.toStdString(),
              std::string(row.step) + " set for " + std::to_string(changed.size()) + " events.");
    EXPECT_EQ(document.undoText(), row.step);
  });

  for (int event = 0; event < document.eventCount(); ++event) {
    SCOPED_TRACE("event " + std::to_string(event + 1));
    const bool isChanged = std::find(changed.begin(), changed.end(), event) != changed.end();
    const std::string& was = before.events[static_cast<std::size_t>(event)];
    if (!isChanged) {
      EXPECT_EQ(document.line(event), was);
      continue;
    }
    EXPECT_EQ(field(document, event, row.field), row.code);
    // Fields sit at fixed columns, so a code has to be overwritten in place; a line that grew or
    // shrank would shift the columns behind it.
    EXPECT_EQ(document.line(event).size(), was.size());
    EXPECT_EQ(readText(document.line(event)), readText(was));
  }
}

INSTANTIATE_TEST_SUITE_P(Several, SeveralTest, testing::ValuesIn(kSeveral), CaseName());

// gtest registers the table above as "Several/SeveralTest", so this plain TEST can use the same
// suite name without the parameterised fixture.
TEST(SeveralTest, APickGivesTheOthersThePickedFieldAlone) {
  // The current event takes what every box shows (its own size 20 and the
  // colour Red with the picked 80); the others keep their own colour.
  Editing editing(1);
  ScriptDocument& document = editing.document;
  EXPECT_EQ(pickSize(editing.editor, {3, 4}).kind, Outcome::Kind::Done);
  EXPECT_EQ(field(document, 1, columns::kColor), codeOfChoice(Vocabulary::Color, 2));
  for (const int other : {3, 4}) {
    EXPECT_EQ(field(document, other, columns::kSize), "\\fs80  ");
    EXPECT_EQ(field(document, other, columns::kColor), codeOfChoice(Vocabulary::Color, 0));
  }
}

TEST(SeveralTest, TheTypeMovesEachEventToItsDefaultPlaceAndRetagsItsEntry) {
  Editing editing(0);
  ScriptDocument& document = editing.document;
  // Event 2 goes to the bottom centre first, where a scroll text cannot stand, so the \a6 checked
  // below must come from the type change.
  document.setLine(2, with(std::string(document.line(2)), Vocabulary::Position, 5));
  ASSERT_EQ(editing.editor.setEventTypeOf({2, kBanner}, EventType::Scroll).kind,
            Outcome::Kind::Done);
  // Event 0 was not in the chosen list; it belongs here because the current event is changed too.
  for (const int event : {0, 2, kBanner}) {
    EXPECT_EQ(document.displayEntry(event).substr(0, 3), "[S]");
    EXPECT_EQ(field(document, event, columns::kPosition), "\\a6   ");
    // The number and the text stay as the entry showed them.
    EXPECT_EQ(document.displayEntry(event).substr(3),
              displayEntry(document.line(event), event + 1, ""));
  }
}

// --- refused whole: nothing changes, the first events are named -----------------

struct RefusalCase {
  const char* name;
  std::vector<int> chosen;
  std::function<Outcome(EventEditor&, const std::vector<int>&)> operation;
  std::string text;
};
CORVILEN_PRINT_ROW_NAME(RefusalCase)

const RefusalCase kRefusals[] = {
    {"BottomCentreForAScrollAndABanner",
     {1, kScroll, kBanner},
     [](EventEditor& e, const std::vector<int>& chosen) {
       // The subtitle at index 1 could take \a2, but a single event that cannot is enough to
       // refuse the whole change.
       return e.setPositionOf(chosen, codeOfChoice(Vocabulary::Position, 5));
     },
     "Events 7 and 8 cannot stand there: a scroll text takes only the top row, a banner only the "
     "left column. No event was changed."},
    {"PositionOnAShortLine",
     {1, kShort},
     [](EventEditor& e, const std::vector<int>& chosen) {
       return e.setPositionOf(chosen, codeOfChoice(Vocabulary::Position, 1));
     },
     "Event 9 has no position field: its line ends before columns 108-113. No event was "
     "changed."},
    {"SizeOnAShortLine",
     {kShort},
     pickSize,
     "Event 9 has no size field: its line ends before columns 114-120. No event was changed."},
    {"TypeOnAShortLine",
     {1, 2, kShort},
     [](EventEditor& e, const std::vector<int>& chosen) {
       // The short line does hold its effect field, yet a type change also writes the default
       // position, so the line has to reach column 113, where that field ends.
       return e.setEventTypeOf(chosen, EventType::Banner);
     },
     "Event 9 cannot take an event type: its line ends before column 113. No event was "
     "changed."},
};

class SeveralRefusalTest : public testing::TestWithParam<RefusalCase> {};

TEST_P(SeveralRefusalTest, ChangesNoEvent) {
  const RefusalCase& row = GetParam();
  Editing editing(0);
  const Snapshot before = snapshotOf(editing.document);
  const Outcome outcome = row.operation(editing.editor, row.chosen);
  EXPECT_EQ(outcome.kind, Outcome::Kind::Refused);
  ASSERT_EQ(outcome.messages.size(), 1u);
  EXPECT_EQ(outcome.messages[0].text.toStdString(), row.text);
  EXPECT_EQ(outcome.messages[0].caption, "Caution!");
  EXPECT_EQ(snapshotOf(editing.document), before);
  // A refusal must not leave a step behind either, or Undo would offer one that changes nothing.
  EXPECT_EQ(editing.document.undoStack().count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Several, SeveralRefusalTest, testing::ValuesIn(kRefusals), CaseName());

TEST(SeveralRefusalTest, ManyEventsAreCountedAfterTheFirstFive) {
  Editing editing(0);
  ScriptDocument& document = editing.document;
  std::vector<int> chosen;
  for (int i = 0; i < 8; ++i) {
    // Column 90 is short of the position field. The script already has 10 events, so the first one
    // added gets index 10 and is called event 11.
    document.insertEvent(document.eventCount(), eventLine("short").substr(0, 90), "");
    chosen.push_back(document.eventCount() - 1);
  }
  const Outcome outcome = editing.editor.setPositionOf(chosen, "\\a1   ");
  ASSERT_EQ(outcome.kind, Outcome::Kind::Refused);
  // Eight events lack the field, numbers 11 to 18: five are named, and 16, 17 and 18 become "3
  // more". The current event has the field and is not counted.
  EXPECT_TRUE(outcome.messages[0].text.startsWith("Events 11, 12, 13, 14, 15 and 3 more have no "))
      << outcome.messages[0].text.toStdString();
}

// --- "Commit and go to next event" after the last event ----------------------------

TEST(NextEventLookTest, TheNewEventHasTheLastOnesLookAndNoText) {
  // The last event: a banner of speed 45, bottom left, Times New Roman 70,
  // bold, yellow.
  std::string last =
      replaceField(eventLine("said last", EventType::Banner), columns::kBannerSpeed, "45");
  last = with(last, Vocabulary::Position, 4);
  last = with(last, Vocabulary::Font, 5);
  last = with(last, Vocabulary::Size, 6);
  last = with(last, Vocabulary::Emphasis, 1);
  last = with(last, Vocabulary::Color, 6);
  // The new event starts where this one ends, so both times checked below follow from this value.
  last = replaceField(last, columns::kEndTime, "0:01:02.50");
  Lines lines = scriptLines();
  lines.back() = last;
  Editing editing(kLast, lines);
  ScriptDocument& document = editing.document;

  expectExactUndoRedo(document, [&] {
    EXPECT_EQ(editing.editor.goToNextEvent().kind, Outcome::Kind::Done);
    EXPECT_EQ(document.undoText(), "New event");
  });

  const int made = kLast + 1;
  ASSERT_EQ(document.eventCount(), made + 1);
  EXPECT_EQ(document.eventSelection(), made);
  const std::string_view line = document.line(made);
  for (const Field look : {columns::kEffect, columns::kFont, columns::kPosition, columns::kSize,
                           columns::kEmphasis, columns::kColor})
    EXPECT_EQ(readField(line, look), readField(last, look)) << "column " << look.firstColumn;
  EXPECT_EQ(readText(line), "");
  // Without text the line stops right where its fixed columns end.
  EXPECT_EQ(line.size(), std::size_t{columns::kFixedPartLength});
  EXPECT_EQ(field(document, made, columns::kStartTime), "0:01:02.50");
  // The new event lasts two seconds from its start at 0:01:02.50.
  EXPECT_EQ(field(document, made, columns::kEndTime), "0:01:04.50");
  EXPECT_EQ(document.displayEntry(made), "[B]#11   0:01:02.50-0:01:04.50 > ");
}

TEST(NextEventLookTest, AFieldTheLastLineDoesNotReachComesFromTheTemplate) {
  // The line ends inside its font field: its type is copied, the override
  // block is the template's.
  Lines lines = headerTemplate();
  lines.push_back(eventLine("first"));
  lines.push_back(eventLine("cut short", EventType::Scroll).substr(0, 100));
  Editing editing(1, lines);
  ScriptDocument& document = editing.document;
  ASSERT_EQ(editing.editor.goToNextEvent().kind, Outcome::Kind::Done);
  const std::string_view made = document.line(2);
  // Needs a variable of its own, because the string_view below points into it.
  const std::string plate = templateLine(TemplateEnd::TenSeconds);
  // The effect field ends before the cut at column 100, so it can still be copied from the last
  // line.
  EXPECT_EQ(readField(made, columns::kEffect), " Scroll Up;30;000;050");
  // Columns count from 1 and substr from 0, hence the - 1 on the start; the + 1 in the length
  // takes in column 146 itself.
  EXPECT_EQ(made.substr(columns::kFont.firstColumn - 1, 146 - columns::kFont.firstColumn + 1),
            std::string_view(plate).substr(columns::kFont.firstColumn - 1,
                                           146 - columns::kFont.firstColumn + 1));
  EXPECT_EQ(readText(made), "");
}

}  // namespace
}  // namespace corvilen
