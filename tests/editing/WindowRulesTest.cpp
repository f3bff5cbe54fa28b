// The rules the window's handlers leave to the editing layer: the carry a
// time step shows, the font boxes' pick, what the speed, Y1 and Y2 edits show,
// the step to the next event, the find and spelling walks, and New script.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "CaseName.h"
#include "Codes.h"
#include "EventEditor.h"
#include "EventLine.h"
#include "NewScript.h"
#include "Script.h"
#include "TestSupport.h"
#include "TextWalks.h"

namespace corvilen {
namespace {

using testing_support::CaseName;
using testing_support::expectExactUndoRedo;

// Starts from the ten-second template and overwrites the text, both times and the effect field, so
// whatever else the line holds stays as the template has it. The type goes in through the effect
// field together with its separator, which is where the speed and Y1/Y2 tests later read their
// parameters back.
std::string timedLine(std::string_view start, std::string_view end, std::string_view text,
                      EventType type = EventType::Subtitle) {
  std::string line = replaceText(templateLine(TemplateEnd::TenSeconds), text);
  line = replaceField(line, columns::kStartTime, start);
  line = replaceField(line, columns::kEndTime, end);
  return replaceField(line, columns::kEffectWithSeparator, effectWithSeparator(type));
}

// A loaded document and an editor working on it, built afresh by each test. The events follow the
// header template's lines, and event numbers count from 0 without the header. A current of -1
// leaves no event selected.
struct Script {
  explicit Script(const std::vector<std::string>& events, int current = 0) {
    Lines lines = headerTemplate();
    lines.insert(lines.end(), events.begin(), events.end());
    document.load(lines);
    // The display list and the event table keep separate selections. Both start on the same event,
    // and the next event test expects both to move together.
    document.setDisplaySelection(current);
    document.setEventSelection(current);
  }
  ScriptDocument document;
  // Initialised from document, so document has to stay declared above it: members are constructed
  // in the order of their declaration.
  EventEditor editor{document};
};

// --- the carry a step shows -------------------------------------------------

struct CarryCase {
  const char* name;
  // One number for each digit, hours first and hundredths last. A digit that was just stepped may
  // stand at 10, one past what it can show, which is what asks for a carry.
  TimeDigits stepped;
  // nullopt when the carry is refused and there is nothing to show.
  std::optional<TimeDigits> shown;
};
CORVILEN_PRINT_ROW_NAME(CarryCase)

const CarryCase kCarries[] = {
    {"NoCarry", {0, 1, 2, 3, 4, 5, 6}, TimeDigits{0, 1, 2, 3, 4, 5, 6}},
    {"SecondOnesIntoTens", {0, 0, 0, 0, 10, 0, 0}, TimeDigits{0, 0, 0, 1, 0, 0, 0}},
    {"RippleToTheHours", {0, 5, 9, 5, 10, 0, 0}, TimeDigits{1, 0, 0, 0, 0, 0, 0}},
    {"HundredthsTakeNoPart", {0, 0, 0, 0, 0, 9, 9}, TimeDigits{0, 0, 0, 0, 0, 9, 9}},
    {"IntoTheTenthHourRefused", {9, 5, 9, 5, 10, 5, 0}, std::nullopt},
};

class CarryTest : public testing::TestWithParam<CarryCase> {};

// In RippleToTheHours the second ones stand at 10: they become 0 and raise the tens from 5 to 6,
// which becomes 0 and raises the minutes 59 in the same way, until the hour is 1.
// IntoTheTenthHourRefused starts the same ripple from hour 9; the hour has a single digit, so
// there is no result.
TEST_P(CarryTest, ShowsTheCarriedDigitsOrRefuses) {
  EXPECT_EQ(EventEditor::carriedDigits(GetParam().stepped), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(TimeStep, CarryTest, testing::ValuesIn(kCarries), CaseName());

TEST(TimeStepTest, DigitStepsOfOneDigitMergeAndATypedTimeShowsItsCharacters) {
  Script script({timedLine("0:00:09.00", "0:00:20.00", "a")});
  EventEditor& editor = script.editor;
  // This is the step from 9 to 10 in the second ones, handed over without its carry. The next call
  // passes 0:00:11.00, the digits as they stand once that carry has been shown.
  ASSERT_TRUE(editor.putTimeDigits(TimeOf::Start, {0, 0, 0, 0, 10, 0, 0}).done());
  ASSERT_TRUE(editor.putTimeDigits(TimeOf::Start, {0, 0, 0, 1, 1, 0, 0}).done());
  // Two steps of the same digit leave one entry on the undo stack, so one undo takes back the
  // whole run of steps.
  EXPECT_EQ(script.document.undoStack().count(), 1);
  ASSERT_TRUE(editor.putTypedTime(TimeOf::End, "1:23:45.67").done());
  std::string shown;
  // Asks for one character at a time. The numbering skips the colons and the point, so 1:23:45.67
  // comes back as seven digits in a row.
  for (int digit = 0; digit < kTimeDigitCount; ++digit)
    shown += editor.timeCharacter(TimeOf::End, digit);
  EXPECT_EQ(shown, "1234567");
  // The typed end time is an entry of its own and does not merge with the steps of the start time
  // before it.
  EXPECT_EQ(script.document.undoStack().count(), 2);
}

TEST(TimeStepTest, AnInvalidTimeIsNamedWithItsEventAndColumns) {
  // The x takes the place of the minute ones, so the field keeps its ten characters and the
  // columns behind it do not move.
  Script script(
      {replaceField(templateLine(TemplateEnd::TenSeconds), columns::kStartTime, "0:0x:00.00")});
  // An invalid time still shows its characters as they stand. Digit 2 is the third one without
  // separators: 0, 0, x.
  EXPECT_EQ(script.editor.timeCharacter(TimeOf::Start, 2), "x");
  // The note counts events from 1, so the event at index 0 is called Event 1. Columns 20-29 are
  // the ten characters of the start time.
  EXPECT_EQ(script.editor.invalidTimeNote(TimeOf::Start).toStdString(),
            "Event 1 has no valid start time: columns 20-29 hold \"0:0x:00.00\".");
}

// --- the font boxes' pick ----------------------------------------------------

std::string code(Vocabulary vocabulary, int item) {
  // Makes a std::string of the code, the form in which the rows below keep and compare codes.
  return std::string(codeOfChoice(vocabulary, item));
}

// The arrays run in parallel: index i means the same box in each of them, in kFontFields and in
// the FontBoxes the tests build. A new order has to be made in all of these places at once.
struct FontPickCase {
  const char* name;
  std::array<int, 4> items;                // colour, size, emphasis, font; -1 none
  std::array<std::string, 4> codesBefore;  // the current attribute codes
  // True keeps a box without an item from writing its last code. AnUnknownCodeStaysUntilPickedFor
  // has an emphasis code in codesBefore, yet expects the field unchanged because its flag is set.
  std::array<bool, 4> unknownBefore;
  std::array<std::optional<std::string>, 4> fields;  // nullopt: the field stays
};
CORVILEN_PRINT_ROW_NAME(FontPickCase)

const std::array<Field, 4> kFontFields{columns::kColor, columns::kSize, columns::kEmphasis,
                                       columns::kFont};

// An empty {} for codesBefore gives four empty codes, and for unknownBefore four false flags. A
// box with neither an item nor a last code leaves its field alone, as emphasis and font do in
// ABoxWithoutItemWritesItsLastCode; size there has no item either, but its last code is written.
const FontPickCase kFontPicks[] = {
    {"EveryBoxShowsAnItem",
     {2, 3, 1, 4},
     {},
     {},
     {code(Vocabulary::Color, 2), code(Vocabulary::Size, 3), code(Vocabulary::Emphasis, 1),
      code(Vocabulary::Font, 4)}},
    {"ABoxWithoutItemWritesItsLastCode",
     {2, -1, -1, -1},
     {"", code(Vocabulary::Size, 5), "", ""},
     {},
     {code(Vocabulary::Color, 2), code(Vocabulary::Size, 5), std::nullopt, std::nullopt}},
    {"AnUnknownCodeStaysUntilPickedFor",
     {2, 3, -1, -1},
     {"", "", code(Vocabulary::Emphasis, 1), ""},
     {false, false, true, false},
     {code(Vocabulary::Color, 2), code(Vocabulary::Size, 3), std::nullopt, std::nullopt}},
    {"PickingForAnUnknownCodeWritesIt",
     {-1, 3, -1, -1},
     {},
     {false, true, false, false},
     {std::nullopt, code(Vocabulary::Size, 3), std::nullopt, std::nullopt}},
};

class FontPickTest : public testing::TestWithParam<FontPickCase> {};

TEST_P(FontPickTest, WritesEachFieldFromItsBoxOrItsLastCode) {
  const FontPickCase& row = GetParam();
  Script script({timedLine("0:00:01.00", "0:00:02.00", "a")});
  // A copy, because the edit changes the line in the document. Fields that should stay are
  // compared with it afterwards.
  const std::string before(script.document.line(0));
  // Copies of the row's values: the row is const, while the boxes write new codes and flags
  // through to these two arrays.
  std::array<std::string, 4> codes = row.codesBefore;
  std::array<bool, 4> unknown = row.unknownBefore;
  FontBoxes boxes{{{row.items[0], codes[0], unknown[0]},
                   {row.items[1], codes[1], unknown[1]},
                   {row.items[2], codes[2], unknown[2]},
                   {row.items[3], codes[3], unknown[3]}}};
  // Taken as a call of its own before the pick, the order in which both font tests use the two.
  EventEditor::takeColourCode(boxes);

  // The edit has to survive an exact undo and redo, and must be in place again afterwards, since
  // the loop below reads the written fields from the document.
  expectExactUndoRedo(script.document, [&] {
    // The step name only labels the undo entry, here "Size", though a row may write the other
    // fields in the same step.
    EXPECT_EQ(script.editor.pickFontCodes(boxes, StepName::Size).kind, Outcome::Kind::Done);
  });

  for (std::size_t i = 0; i < kFontFields.size(); ++i) {
    const std::string written = readField(script.document.line(0), kFontFields[i]);
    // A field with nullopt falls back to its content before the edit, so the same comparison also
    // proves that nothing else was touched.
    EXPECT_EQ(written, row.fields[i].value_or(readField(before, kFontFields[i]))) << i;
    // What was written is the box's code now; a box showing an item knows its field.
    if (row.fields[i]) {
      EXPECT_EQ(codes[i], *row.fields[i]) << i;
    }
    // In PickingForAnUnknownCodeWritesIt the size flag starts true and has to end false. A box
    // without an item is not checked, because its field may still hold an unknown code.
    if (row.items[i] >= 0) {
      EXPECT_FALSE(unknown[i]) << i;
    }
  }
  EXPECT_EQ(script.document.undoText(), "Size");
}

INSTANTIATE_TEST_SUITE_P(Attributes, FontPickTest, testing::ValuesIn(kFontPicks), CaseName());

// TEST and TEST_P can share the name FontPickTest: the rows above run under
// Attributes/FontPickTest, this one under the plain name.
TEST(FontPickTest, WithoutAnEventOnlyTheColourCodeIsTaken) {
  // The script has an event, but -1 leaves none current, so the pick has no line to write to.
  Script script({timedLine("0:00:01.00", "0:00:02.00", "a")}, -1);
  std::array<std::string, 4> codes{"", "", "", ""};
  std::array<bool, 4> unknown{};
  FontBoxes boxes{{{1, codes[0], unknown[0]},
                   {1, codes[1], unknown[1]},
                   {1, codes[2], unknown[2]},
                   {1, codes[3], unknown[3]}}};
  EventEditor::takeColourCode(boxes);
  EXPECT_EQ(script.editor.pickFontCodes(boxes, StepName::Colour).kind, Outcome::Kind::Failed);
  // The colour code is taken by takeColourCode, so it is there although the pick failed. The size
  // code stays empty although its box shows item 1 as well: only a pick that succeeds takes it
  // over.
  EXPECT_EQ(codes[0], code(Vocabulary::Color, 1));
  EXPECT_EQ(codes[1], "");
}

// --- what the speed, Y1 and Y2 edits show ------------------------------------

struct ParameterCase {
  const char* name;
  EventType type;
  // Gets the editor of the row's own script, so each row can call its edit method with its own
  // numbers.
  std::function<ParameterEdit(EventEditor&)> input;
  Outcome::Kind kind;
  std::optional<std::string> speed, y1, y2;  // shown; nullopt: the edit stays
};
CORVILEN_PRINT_ROW_NAME(ParameterCase)

constexpr auto kTyped = ParameterInput::Typed;
// For the box the kind of input decides what happens to a bad pair: a typed value is adjusted
// until it fits, a stepped one is refused. A speed is brought into range either way.
constexpr auto kStepped = ParameterInput::Stepped;
using Kind = Outcome::Kind;

// The Y rows keep Y1 at least 5 less than Y2. Typing 48 beside 50 leaves a gap of 2, so Y1 becomes
// 45; typing 20 for Y2 under a Y1 of 40 moves Y1 to 15. A step to 46 beside 50 leaves 4 and is
// refused. Speeds stay from 1 to 99 and show two digits. The Y value just entered shows three
// digits when done, such as 045, while the other one shows as 15.
const ParameterCase kParameters[] = {
    {"TypedSpeedKeptBelow100",
     EventType::Banner,
     [](EventEditor& e) { return e.editSpeed(150, kTyped); },
     Kind::Done,
     "99",
     {},
     {}},
    {"TypedSpeedKeptAbove0",
     EventType::Scroll,
     [](EventEditor& e) { return e.editSpeed(0, kTyped); },
     Kind::Done,
     "01",
     {},
     {}},
    {"SteppedSpeed",
     EventType::Scroll,
     [](EventEditor& e) { return e.editSpeed(0, kStepped); },
     Kind::Done,
     "01",
     {},
     {}},
    {"SpeedOfASubtitleShownButNotWritten",
     EventType::Subtitle,
     [](EventEditor& e) { return e.editSpeed(7, kTyped); },
     Kind::Unchanged,
     "07",
     {},
     {}},
    {"TypedY1LoweredBesideY2",
     EventType::Scroll,
     [](EventEditor& e) { return e.editBoxTop(48, 50, kTyped); },
     Kind::Done,
     {},
     "045",
     {}},
    {"SteppedY1BreakingTheBox",
     EventType::Scroll,
     [](EventEditor& e) { return e.editBoxTop(46, 50, kStepped); },
     Kind::Refused,
     {},
     "45",
     {}},
    {"SteppedY1",
     EventType::Scroll,
     [](EventEditor& e) { return e.editBoxTop(7, 50, kStepped); },
     Kind::Done,
     {},
     "007",
     {}},
    {"TypedY2KeptInRange",
     EventType::Scroll,
     [](EventEditor& e) { return e.editBoxBottom(0, 1500, kTyped); },
     Kind::Done,
     {},
     {},
     "999"},
    {"TypedY2LowersY1",
     EventType::Scroll,
     [](EventEditor& e) { return e.editBoxBottom(40, 20, kTyped); },
     Kind::Done,
     {},
     "15",
     "020"},
    {"SteppedY2BreakingTheBoxStays",
     EventType::Scroll,
     [](EventEditor& e) { return e.editBoxBottom(46, 50, kStepped); },
     Kind::Refused,
     {},
     "45",
     {}},
    {"SteppedY2",
     EventType::Scroll,
     [](EventEditor& e) { return e.editBoxBottom(0, 51, kStepped); },
     Kind::Done,
     {},
     {},
     "051"},
};

class ParameterTest : public testing::TestWithParam<ParameterCase> {};

TEST_P(ParameterTest, ShowsWhatTheEventHolds) {
  const ParameterCase& row = GetParam();
  Script script({timedLine("0:00:01.00", "0:00:02.00", "a", row.type)});
  // One input for each row. An edit it returns as nullopt must be left as it is, so the
  // comparisons below check for nullopt as strictly as for a text.
  const ParameterEdit edit = row.input(script.editor);
  EXPECT_EQ(edit.outcome.kind, row.kind);
  EXPECT_EQ(edit.speed, row.speed);
  EXPECT_EQ(edit.y1, row.y1);
  EXPECT_EQ(edit.y2, row.y2);
  // A done input leaves the event holding what the edits show.
  if (row.kind != Kind::Done) return;
  // Only Done rows get this far. The subtitle row shows 07 without writing it, so its line would
  // hold no speed to compare.
  const EffectParameters stored = effectParameters(script.document.line(0), row.type);
  if (edit.speed) {
    EXPECT_EQ(stored.speed, *edit.speed);
  }
  if (edit.y2) {
    EXPECT_EQ(stored.y2, *edit.y2);
  }
}

INSTANTIATE_TEST_SUITE_P(SpeedAndBox, ParameterTest, testing::ValuesIn(kParameters), CaseName());

// --- Commit and go to next event ---------------------------------------------

struct NextEventCase {
  const char* name;
  std::vector<std::string> events;
  int current;
  int count;  // events after the step
  const char* start;
  const char* end;  // of the event that is current after the step
};
CORVILEN_PRINT_ROW_NAME(NextEventCase)

const NextEventCase kNextEvents[] = {
    {"ToTheNextEvent",
     {timedLine("0:00:01.00", "0:00:02.00", "a"), timedLine("0:00:03.00", "0:00:04.00", "b")},
     0,
     2,
     "0:00:03.00",
     "0:00:04.00"},
    {"AfterTheLastANewOneWhereItEnds",
     {timedLine("0:00:01.00", "0:00:02.50", "a")},
     0,
     2,
     "0:00:02.50",
     "0:00:04.50"},
    {"NearTheLastTimeTheNewOneIsCut",
     {timedLine("9:59:58.00", "9:59:59.00", "a")},
     0,
     2,
     "9:59:59.00",
     "9:59:59.99"},
    {"AnUnreadableEndGivesTheTemplateTimes",
     {replaceField(timedLine("0:00:01.00", "0:00:02.00", "a"), columns::kEndTime, "0:00:0x.00")},
     0,
     2,
     "0:00:00.00",
     "0:00:10.00"},
};

class NextEventTest : public testing::TestWithParam<NextEventCase> {};

TEST_P(NextEventTest, GoesOnOrMakesOneNewEventAsOneStep) {
  const NextEventCase& row = GetParam();
  Script script(row.events, row.current);
  ScriptDocument& document = script.document;
  const bool makesOne = row.count > static_cast<int>(row.events.size());
  // The same step serves both kinds of row. Only a row that makes an event runs it under the undo
  // and redo check.
  const auto step = [&] { EXPECT_EQ(script.editor.goToNextEvent().kind, Outcome::Kind::Done); };
  if (makesOne) {
    expectExactUndoRedo(document, step);
    EXPECT_EQ(document.undoText(), "New event");
  } else {
    step();
    // Moving to an event that is already there changes only the selection, so nothing may be left
    // to undo.
    EXPECT_EQ(document.undoStack().count(), 0);
  }

  EXPECT_EQ(document.eventCount(), row.count);
  // Both selections have to land on the event after the old one, whether it was there before or
  // has just been made.
  EXPECT_EQ(document.eventSelection(), row.current + 1);
  EXPECT_EQ(document.displaySelection(), row.current + 1);
  const std::string_view line = document.line(row.current + 1);
  EXPECT_EQ(readField(line, columns::kStartTime), row.start);
  EXPECT_EQ(readField(line, columns::kEndTime), row.end);
  if (makesOne) {
    // The new event needs its entry in the display list too, with its times joined by a hyphen, as
    // in 0:00:02.50-0:00:04.50.
    EXPECT_NE(document.displayEntry(row.current + 1).find(std::string(row.start) + "-" + row.end),
              std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(NextEvent, NextEventTest, testing::ValuesIn(kNextEvents), CaseName());

// --- the find walk ------------------------------------------------------------

struct FindCase {
  const char* name;
  std::vector<int> events;  // searched
  int current;
  // Start and length: {8, 3} is the second cat in "cat and cat". A forward search goes on behind
  // this range, a backward one looks before it.
  TextRange caret;
  bool forward;
  FindWalk::End end;
  FoundText found;
};
CORVILEN_PRINT_ROW_NAME(FindCase)

// Event texts: 0 "cat and cat", 1 "dog", 2 "a cat".
const FindCase kFinds[] = {
    {"FromTheCaretOn", {0, 1, 2}, 0, {0, 3}, true, FindWalk::End::Found, {0, {8, 3}}},
    {"ToTheNextEvent", {0, 1, 2}, 0, {8, 3}, true, FindWalk::End::Found, {2, {2, 3}}},
    {"WrapsRoundToTheCurrentOnesStart",
     {0, 1, 2},
     2,
     {2, 3},
     true,
     FindWalk::End::Found,
     {0, {0, 3}}},
    {"BackwardBeforeTheCaret", {0, 1, 2}, 0, {8, 3}, false, FindWalk::End::Found, {0, {0, 3}}},
    {"BackwardWrapsToTheLast", {0, 1, 2}, 0, {0, 3}, false, FindWalk::End::Found, {2, {2, 3}}},
    {"OnlyTheChosenEvents", {1, 2}, 0, {0, 0}, true, FindWalk::End::Found, {2, {2, 3}}},
    {"NotAmongTheChosen", {1}, 1, {0, 0}, true, FindWalk::End::NotFound, {}},
};

class FindWalkTest : public testing::TestWithParam<FindCase> {};

// Searching backward from {0, 3} in event 0 finds nothing before the caret and goes round to the
// last event. In OnlyTheChosenEvents the current event 0 is not searched itself, but still sets
// where the walk begins: it passes event 1 and stops in event 2.
TEST_P(FindWalkTest, FindsTheNextMatchRoundTheScript) {
  const FindCase& row = GetParam();
  Script script({timedLine("0:00:01.00", "0:00:02.00", "cat and cat"),
                 timedLine("0:00:03.00", "0:00:04.00", "dog"),
                 timedLine("0:00:05.00", "0:00:06.00", "a cat")});
  const TextSearch search("cat", {});
  // No event has the number -1, so a walk that reported Found without filling this in would fail
  // the comparison below.
  FoundText found{-1, {}};
  // The empty {} passes no progress callback, so nothing can cancel these walks.
  EXPECT_EQ(FindWalk::find(script.document, search, row.events, row.current, row.caret, row.forward,
                           {}, found),
            row.end);
  // A row that finds nothing has no match to compare.
  if (row.end != FindWalk::End::Found) return;
  EXPECT_EQ(found.event, row.found.event);
  EXPECT_EQ(found.range, row.found.range);
}

INSTANTIATE_TEST_SUITE_P(Find, FindWalkTest, testing::ValuesIn(kFinds), CaseName());

TEST(FindWalkTest, ACancelledWalkStopsAndAShownMatchIsReplaceableWhileSelected) {
  Script script({timedLine("0:00:01.00", "0:00:02.00", "cat")});
  const TextSearch search("cat", {});
  FoundText found{-1, {}};
  // A callback that returns false ends the walk. The event does contain cat, so the result shows
  // that cancelling came before the match.
  EXPECT_EQ(FindWalk::find(
                script.document, search, {0}, 0, {0, 0}, true,
                [](std::size_t, std::size_t) { return false; }, found),
            FindWalk::End::Cancelled);

  FindWalk walk;
  walk.remember({0, {0, 3}});
  // A match is replaceable only while it is the remembered one, the selection still covers exactly
  // its range and the text there still matches. The checks that follow change one of these after
  // another.
  EXPECT_TRUE(walk.replaceable(script.document, search, 0, {0, 3}));
  EXPECT_FALSE(walk.replaceable(script.document, search, 0, {0, 2}));  // selection moved
  ASSERT_TRUE(script.editor.transferText("dog").done());
  EXPECT_FALSE(walk.replaceable(script.document, search, 0, {0, 3}));  // no match there now
  walk.forget();
  EXPECT_FALSE(walk.replaceable(script.document, search, 0, {0, 3}));
}

// --- the spelling walk --------------------------------------------------------

// Words starting with "x" are the misspelled ones.
std::vector<SpellingWord> xWords(const QString& text) {
  // The words come from spellingWords over the whole text and are only filtered here, so their
  // positions still fit that text, as goOnAt needs.
  std::vector<SpellingWord> words = spellingWords(text);
  std::erase_if(words, [](const SpellingWord& word) { return !word.text.startsWith('x'); });
  return words;
}

struct SpellingCase {
  const char* name;
  // The event the walk begins with; -1 stands for no current event and begins with event 0.
  int start;
  std::vector<std::pair<int, std::string>> shown;  // in order, until the walk ends
};
CORVILEN_PRINT_ROW_NAME(SpellingCase)

// Event texts: 0 "xa b", 1 "c", 2 "xb xc".
const SpellingCase kSpellings[] = {
    {"FromTheFirst", 0, {{0, "xa"}, {2, "xb"}, {2, "xc"}}},
    {"FromTheMiddleRoundToItsStart", 1, {{2, "xb"}, {2, "xc"}, {0, "xa"}}},
    {"WithoutCurrentFromTheFirst", -1, {{0, "xa"}, {2, "xb"}, {2, "xc"}}},
};

class SpellingWalkTest : public testing::TestWithParam<SpellingCase> {};

// From event 1 the walk finds no x word there, shows xb and xc in event 2, goes round to xa in
// event 0 and ends on coming back to event 1. No word may come up twice.
TEST_P(SpellingWalkTest, GoesOnceRoundTheScript) {
  const SpellingCase& row = GetParam();
  Script script({timedLine("0:00:01.00", "0:00:02.00", "xa b"),
                 timedLine("0:00:03.00", "0:00:04.00", "c"),
                 timedLine("0:00:05.00", "0:00:06.00", "xb xc")});
  SpellingWalk walk;
  walk.begin(row.start);
  std::vector<std::pair<int, std::string>> shown;
  // Bounds the loop, so a walk that never ended would fail the comparison with ten words instead
  // of hanging the test.
  for (int guard = 0; guard < 10; ++guard) {
    const auto& next = walk.next(script.document, xWords);
    if (!next) break;
    shown.emplace_back(next->event, next->word.text.toStdString());
    // Goes on behind the word in the same event, which is how xc comes after xb in event 2.
    walk.goOnAt(next->event, next->word.end());  // as Ignore does
  }
  EXPECT_EQ(shown, row.shown);
  // After the end the walk must not keep the last word as the one shown.
  EXPECT_FALSE(walk.shown());
}

INSTANTIATE_TEST_SUITE_P(Spelling, SpellingWalkTest, testing::ValuesIn(kSpellings), CaseName());

// --- New script -----------------------------------------------------------------

TEST(NewScriptTest, WritesTheTemplateUnderTheNameWithItsExtension) {
  // The folder and what was written in it are removed when this object goes out of scope.
  QTemporaryDir folder;
  QString created;
  // The chosen name has no extension; the function adds .ssa and hands the full path back through
  // created.
  const Outcome outcome = createNewScript(folder.filePath("film"), created);
  EXPECT_EQ(outcome.kind, Outcome::Kind::Done);
  EXPECT_EQ(created, folder.filePath("film.ssa"));
  EXPECT_EQ(readLines(created.toStdString()), newScriptLines());
  QFile file(created);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // Opened without QIODevice::Text, so Qt leaves the line ends untouched and the CR before the
  // last LF can be seen.
  EXPECT_TRUE(file.readAll().endsWith("\r\n"));
}

struct NewScriptRefusal {
  const char* name;
  const char* chosen;
  const char* present;  // a file already there; empty for none
  // Only the beginning, because the text after "Could not save File!" and its two line ends is
  // left open here.
  std::string text;     // starts the warning
};
CORVILEN_PRINT_ROW_NAME(NewScriptRefusal)

const NewScriptRefusal kNewScriptRefusals[] = {
    {"TheFileIsThere", "film", "film.ssa", "File already exists!"},
    {"TheChosenNameIsThere", "film", "film", "File already exists!"},
    {"NoSuchFolder", "missing/film", "", "Could not save File!\n\n"},
};

class NewScriptRefusalTest : public testing::TestWithParam<NewScriptRefusal> {};

// Both the chosen name and the name with its extension block the new script: a file called film is
// enough to refuse film.ssa. A folder that does not exist counts as Refused too, not as Failed.
TEST_P(NewScriptRefusalTest, WarnsAndWritesNothing) {
  const NewScriptRefusal& row = GetParam();
  QTemporaryDir folder;
  // Tests the first character, so an empty string means that no file is put there.
  if (*row.present) {
    QFile present(folder.filePath(row.present));
    // The file lives only in this block. Its destructor closes it, so its content is on disk
    // before createNewScript looks at the folder.
    ASSERT_TRUE(present.open(QIODevice::WriteOnly));
    present.write("kept");
  }
  QString created;
  const Outcome outcome = createNewScript(folder.filePath(row.chosen), created);
  EXPECT_EQ(outcome.kind, Outcome::Kind::Refused);
  ASSERT_EQ(outcome.messages.size(), 1U);
  EXPECT_EQ(outcome.messages.front().form, Message::Form::Warning);
  EXPECT_EQ(outcome.messages.front().caption, "Error!");
  EXPECT_TRUE(outcome.messages.front().text.startsWith(QString::fromStdString(row.text)));
  if (*row.present) {
    QFile present(folder.filePath(row.present));
    ASSERT_TRUE(present.open(QIODevice::ReadOnly));
    // The content written before has to be there unchanged, which shows that the refusal came
    // before any writing to that file.
    EXPECT_EQ(present.readAll(), "kept");
  }
}

INSTANTIATE_TEST_SUITE_P(NewScript, NewScriptRefusalTest, testing::ValuesIn(kNewScriptRefusals),
                         CaseName());

}  // namespace
}  // namespace corvilen
