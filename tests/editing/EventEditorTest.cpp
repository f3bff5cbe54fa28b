/*
 * Checks the operations of EventEditor on a single event, on the general font in the header and on
 * the whole script, against one small document of five events. Tables of rows drive three
 * parameterized tests: operations that must make one exact undo step, operations that must report
 * a reason or do nothing, and operations that must reach the current event while another entry is
 * selected in the display list. Those tests rest on the two selections of the document, the event
 * selection and the display selection, which the fixture sets alike and a test may then part. The
 * last tests write the script to disk and watch the mark for unapplied changes.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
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

// Event 0 a subtitle, 1 a scroll text, 2 a subtitle ending at 0:00:12.34, 3 a
// banner, 4 a line that ends before its effect field.
constexpr int kScroll = 1;
constexpr int kMiddle = 2;
constexpr int kBanner = 3;
constexpr int kShort = 4;

// Builds the script afresh on each call, so a row can alter its own copy, as the restore rows do,
// without touching what the others load.
Lines scriptLines() {
  Lines lines = headerTemplate();
  lines.push_back(eventLine("first"));
  lines.push_back(eventLine("scrolling\\Nup", EventType::Scroll));
  lines.push_back(replaceField(eventLine("middle"), columns::kEndTime, "0:00:12.34"));
  lines.push_back(eventLine("banner", EventType::Banner));
  // Keeps columns 1 to 35, so the line stops inside the end time at columns 31-40 and the later
  // fields are missing altogether.
  lines.push_back(templateLine(TemplateEnd::TenSeconds).substr(0, 35));
  return lines;
}

// A document standing on event `current`, as event selection leaves it.
struct Editing {
  // Loading comes first, as the selections point into the events of the loaded script. Both are
  // set to the same event; tests that need them apart move one afterwards.
  explicit Editing(int current) {
    document.load(scriptLines());
    document.setDisplaySelection(current);
    document.setEventSelection(current);
  }
  ScriptDocument document;
  EventEditor editor{document};
};

std::string field(const ScriptDocument& document, int event, Field where) {
  return readField(document.line(event), where);
}

// --- operations that change the script ---------------------------------------

struct DoneCase {
  const char* name;
  int current;
  std::function<Outcome(EventEditor&)> operation;
  const char* step;  // what Undo names
  // Runs right after the operation and before the undo, while the change is still in the document.
  std::function<void(const ScriptDocument&)> check;
};
CORVILEN_PRINT_ROW_NAME(DoneCase)

const DoneCase kDone[] = {
    {"StepSecondsCarriesIntoMinutes", kMiddle,
     [](EventEditor& e) {
       // The digits are hour, two for minutes, two for seconds and two for hundredths. The last
       // digit of the seconds has been stepped from 9 to 10, so 50 + 10 seconds carry over into
       // 0:01:00.00.
       return e.putTimeDigits(TimeOf::Start, {0, 0, 0, 5, 10, 0, 0});
     },
     "Start time",
     [](const ScriptDocument& d) {
       EXPECT_EQ(field(d, kMiddle, columns::kStartTime), "0:01:00.00");
       // The new start lies after the end of 12.34 seconds; the step is taken all the same, and
       // the end keeps its value.
       EXPECT_NE(d.displayEntry(kMiddle).find("0:01:00.00-0:00:12.34"), std::string::npos);
     }},
    {"TypedEndTime", kMiddle,
     [](EventEditor& e) { return e.putTypedTime(TimeOf::End, " 1:02:03.45 "); }, "End time",
     [](const ScriptDocument& d) {
       // The spaces around the typed time are dropped before it is written.
       EXPECT_EQ(field(d, kMiddle, columns::kEndTime), "1:02:03.45");
     }},
    {"TimeFromTheWaveform", kMiddle,
     [](EventEditor& e) { return e.putTime(TimeOf::Start, typedTimeOfCentiseconds(6543)); },
     "Start time",
     [](const ScriptDocument& d) {
       // 6543 centiseconds are 65.43 seconds, so one minute is carried and 5.43 seconds remain.
       EXPECT_EQ(field(d, kMiddle, columns::kStartTime), "0:01:05.43");
       EXPECT_NE(d.displayEntry(kMiddle).find("0:01:05.43-0:00:12.34"), std::string::npos);
     }},
    {"Position", kMiddle, [](EventEditor& e) { return e.setPosition("\\a7   "); }, "Position",
     [](const ScriptDocument& d) { EXPECT_EQ(field(d, kMiddle, columns::kPosition), "\\a7   "); }},
    {"FontCodesInOrder", kMiddle,
     [](EventEditor& e) {
       // Just two of the four codes are filled in. One call writes both fields, so a single undo
       // takes back colour and font together.
       FontCodes codes;
       codes.color = std::string(codeOfChoice(Vocabulary::Color, 1));
       codes.font = std::string(codeOfChoice(Vocabulary::Font, 1));
       return e.setFontCodes(codes, StepName::Font);
     },
     "Font",
     [](const ScriptDocument& d) {
       EXPECT_EQ(field(d, kMiddle, columns::kColor), codeOfChoice(Vocabulary::Color, 1));
       EXPECT_EQ(field(d, kMiddle, columns::kFont), codeOfChoice(Vocabulary::Font, 1));
     }},
    {"EventTypeScrollWithItsPosition", kMiddle,
     [](EventEditor& e) { return e.setEventType(EventType::Scroll); }, "Event type",
     [](const ScriptDocument& d) {
       // Changing the type rewrites the whole effect field with starting values and sets the
       // position that goes with the type, all in one step.
       EXPECT_EQ(field(d, kMiddle, columns::kEffect), " Scroll Up;30;000;050");
       EXPECT_EQ(field(d, kMiddle, columns::kPosition),
                 EventEditor::defaultPosition(EventType::Scroll));
       EXPECT_EQ(d.displayEntry(kMiddle).substr(0, 3), "[S]");
     }},
    {"SpeedOfABanner", kBanner, [](EventEditor& e) { return e.setSpeed(150); }, "Speed",
     [](const ScriptDocument& d) { EXPECT_EQ(field(d, kBanner, columns::kBannerSpeed), "99"); }},
    {"TypedY1LoweredBesideY2", kScroll, [](EventEditor& e) { return e.setBoxTop(48, 50); }, "Box",
     [](const ScriptDocument& d) { EXPECT_EQ(field(d, kScroll, columns::kScrollY1), "045"); }},
    {"TypedY2KeptInRange", kScroll, [](EventEditor& e) { return e.setBoxBottom(0, 1500); }, "Box",
     [](const ScriptDocument& d) { EXPECT_EQ(field(d, kScroll, columns::kScrollY2), "999"); }},
    {"TransferText", kMiddle, [](EventEditor& e) { return e.transferText("two\nlines"); }, "Typing",
     [](const ScriptDocument& d) {
       // A newline typed by the user is stored as \N, since an event takes one line of the script;
       // the display entry shows it as two slashes instead.
       EXPECT_EQ(readText(d.line(kMiddle)), "two\\Nlines");
       EXPECT_NE(d.displayEntry(kMiddle).find("> two // lines"), std::string::npos);
     }},
    {"InsertTag", kMiddle, [](EventEditor& e) { return e.insertTag(TagExample::Italics, "x"); },
     "Tag",
     [](const ScriptDocument& d) {
       // The text handed in replaces "middle" first, and the tag is added after it, so typing not
       // yet in the script goes in together with the tag.
       EXPECT_EQ(readText(d.line(kMiddle)), "x" + tagExampleText(TagExample::Italics, ""));
     }},
    {"NewEventAtTheEnd", kMiddle, [](EventEditor& e) { return e.newEvent(); }, "New event",
     [](const ScriptDocument& d) {
       // There were five events, so the new one has index 5, while its display entry counts from 1
       // and shows it as number 6.
       EXPECT_EQ(d.eventCount(), 6);
       EXPECT_EQ(d.eventSelection(), 5);
       EXPECT_EQ(d.displayEntry(5), newEventDisplayEntry(6));
     }},
    {"InsertEventAfterTheChosen", kScroll, [](EventEditor& e) { return e.insertEvent(); },
     "Insert event",
     [](const ScriptDocument& d) {
       // The new event takes index 2, right behind the chosen one, and the old event 2 moves down.
       // Both selections go to the new event.
       EXPECT_EQ(d.line(2), templateLine(TemplateEnd::TenSeconds));
       EXPECT_EQ(d.displaySelection(), 2);
       EXPECT_EQ(d.eventSelection(), 2);
     }},
    {"DeleteTheChosen", kMiddle, [](EventEditor& e) { return e.deleteEvent(); }, "Delete event",
     [](const ScriptDocument& d) {
       // The events behind the deleted one move up, so the banner now has index 2, and the
       // selection falls back to the event before.
       EXPECT_EQ(d.eventCount(), 4);
       EXPECT_EQ(d.line(kMiddle), eventLine("banner", EventType::Banner));
       EXPECT_EQ(d.eventSelection(), kScroll);
     }},
    {"DuplicateToTheEnd", kScroll, [](EventEditor& e) { return e.duplicateEvent(); },
     "Duplicate event",
     [](const ScriptDocument& d) {
       // The copy goes to the end of the script, not next to its original, and its display entry
       // is the same as that of event 1.
       EXPECT_EQ(d.line(5), d.line(kScroll));
       EXPECT_EQ(d.displayEntry(5), d.displayEntry(kScroll));
     }},
    {"ChainToThePreviousEnd", kBanner, [](EventEditor& e) { return e.setTimeAsPreviousEnd(); },
     "Set time as previous ending time",
     [](const ScriptDocument& d) {
       // Both times are set to the end of event 2, so the event has no length until its end is
       // moved.
       EXPECT_EQ(field(d, kBanner, columns::kStartTime), "0:00:12.34");
       EXPECT_EQ(field(d, kBanner, columns::kEndTime), "0:00:12.34");
     }},
    {"GeneralFont", kMiddle, [](EventEditor& e) { return e.setGeneralFont(GeneralFont::Active); },
     "General font",
     [](const ScriptDocument& d) {
       EXPECT_EQ(d.headerLine(kGeneralFontLine), generalFontLine(GeneralFont::Active));
     }},
    {"WholeTimeFromTheWaveform", kMiddle,
     [](EventEditor& e) { return e.putTime(TimeOf::Start, typedTimeOfCentiseconds(6150)); },
     "Start time",
     [](const ScriptDocument& d) {
       // 6150 centiseconds are 61.5 seconds; the last zero must be written, as the time field has
       // a fixed width.
       EXPECT_EQ(field(d, kMiddle, columns::kStartTime), "0:01:01.50");
     }},
    {"FontBoxPick", kMiddle,
     [](EventEditor& e) {
       // The codes start out empty. The numbers 2, 3, 1 and 4 in the boxes are the choices, and
       // the check expects choice 2 as the colour and choice 3 as the size.
       std::array<std::string, 4> codes;
       std::array<bool, 4> unknown{};
       FontBoxes boxes{FontBox{2, codes[0], unknown[0]}, FontBox{3, codes[1], unknown[1]},
                       FontBox{1, codes[2], unknown[2]}, FontBox{4, codes[3], unknown[3]}};
       // Runs before the pick, and the colour is expected in the line as well, although the step
       // is named after the size.
       EventEditor::takeColourCode(boxes);
       return e.pickFontCodes(boxes, StepName::Size);
     },
     "Size",
     [](const ScriptDocument& d) {
       EXPECT_EQ(field(d, kMiddle, columns::kColor), codeOfChoice(Vocabulary::Color, 2));
       EXPECT_EQ(field(d, kMiddle, columns::kSize), codeOfChoice(Vocabulary::Size, 3));
     }},
    {"SpeedEditOfAScroll", kScroll,
     [](EventEditor& e) { return e.editSpeed(45, ParameterInput::Typed).outcome; }, "Speed",
     [](const ScriptDocument& d) { EXPECT_EQ(field(d, kScroll, columns::kScrollSpeed), "45"); }},
    {"BoxTopEdit", kScroll,
     [](EventEditor& e) { return e.editBoxTop(20, 50, ParameterInput::Typed).outcome; }, "Box",
     [](const ScriptDocument& d) { EXPECT_EQ(field(d, kScroll, columns::kScrollY1), "020"); }},
    {"BoxBottomEdit", kScroll,
     [](EventEditor& e) { return e.editBoxBottom(0, 300, ParameterInput::Typed).outcome; }, "Box",
     [](const ScriptDocument& d) { EXPECT_EQ(field(d, kScroll, columns::kScrollY2), "300"); }},
    // A recovery copy over the opened script: a header line and event 1
    // changed, an event more at the end; then one with two events fewer.
    {"RestoreChangedAndLongerScript", kMiddle,
     [](EventEditor& e) {
       // Starts from the same lines as the loaded script, so the restore meets just three
       // differences: one in the header, one in an event and one at the end.
       Lines copy = scriptLines();
       copy[kGeneralFontLine] = std::string(generalFontLine(GeneralFont::Active));
       // Events follow the header directly, so event 1 is found at kHeaderLineCount + 1 in the
       // list of all lines.
       copy[kHeaderLineCount + 1] = eventLine("restored", EventType::Banner);
       copy.push_back(eventLine("added"));
       return e.restoreScript(copy);
     },
     "Restore changes",
     [](const ScriptDocument& d) {
       EXPECT_EQ(d.eventCount(), 6);
       EXPECT_EQ(d.line(1), eventLine("restored", EventType::Banner));
       // The display entry must be made anew from the restored line: event 1 was a scroll text and
       // is now marked as a banner.
       EXPECT_EQ(d.displayEntry(1).substr(0, 3), "[B]");
     }},
    {"RestoreShorterScript", kMiddle,
     [](EventEditor& e) {
       Lines copy = scriptLines();
       // The end of the range is not erased, so events 1 and 2 go and three remain. The banner,
       // once event 3, becomes event 1.
       copy.erase(copy.begin() + kHeaderLineCount + 1, copy.begin() + kHeaderLineCount + 3);
       return e.restoreScript(copy);
     },
     "Restore changes",
     [](const ScriptDocument& d) {
       EXPECT_EQ(d.eventCount(), 3);
       EXPECT_EQ(d.line(1), eventLine("banner", EventType::Banner));
     }},
};

class DoneTest : public testing::TestWithParam<DoneCase> {};

// Runs the operation and its checks inside expectExactUndoRedo, so the same change is then tested
// backwards and forwards. Typed values out of range are corrected, not refused: speed 150 becomes
// 99, Y2 of 1500 becomes 999, and Y1 of 48 beside Y2 of 50 becomes 45, leaving the gap of 5.
TEST_P(DoneTest, ChangesTheScriptAsOneStepThatUndoesExactly) {
  const DoneCase& row = GetParam();
  Editing editing(row.current);
  expectExactUndoRedo(editing.document, [&] {
    const Outcome outcome = row.operation(editing.editor);
    EXPECT_EQ(outcome.kind, Outcome::Kind::Done);
    row.check(editing.document);
    EXPECT_EQ(editing.document.undoText(), row.step);
  });
}

INSTANTIATE_TEST_SUITE_P(Operations, DoneTest, testing::ValuesIn(kDone), CaseName());

// --- what each operation reports when it cannot act ---------------------------

enum class Situation {
  NoCurrentEvent,  // both selections at -1
  ShortLine,       // the current event's line ends before the field
  RightClicked,    // the display list selection moved alone to another event
  FirstEvent,      // the chosen entry is the first
};

struct ReportCase {
  const char* name;
  Situation situation;
  std::function<Outcome(EventEditor&)> operation;
  Outcome::Kind kind;
  // Compared only when text is not empty; rows without a message carry kError here just to fill
  // the place.
  Message::Form form;
  std::string text;  // the last message; empty for none
};
CORVILEN_PRINT_ROW_NAME(ReportCase)

const std::string kNoEvent = "List index out of bounds (-1)";
// Builds the expected message for the cut line, which is event 4 by index and 5 in the message.
// The two numbers are the columns of the missing field, counted from 1.
std::string shortLine(const char* field, int first, int last) {
  return "Event 5 has no " + std::string(field) + ": its line ends at column 35, before columns " +
         std::to_string(first) + "-" + std::to_string(last) + ". Nothing was changed.";
}
constexpr auto kError = Message::Form::Error;
constexpr auto kWarning = Message::Form::Warning;
using Kind = Outcome::Kind;

const ReportCase kReports[] = {
    {"TimeDigitWithoutEvent", Situation::NoCurrentEvent,
     [](EventEditor& e) {
       return e.putTimeDigits(TimeOf::Start, {0, 0, 0, 0, 1, 0, 0});
     },
     Kind::Failed, kError, kNoEvent},
    {"PositionWithoutEvent", Situation::NoCurrentEvent,
     [](EventEditor& e) { return e.setPosition("\\a7   "); }, Kind::Failed, kError, kNoEvent},
    {"FontCodesWithoutEvent", Situation::NoCurrentEvent,
     [](EventEditor& e) {
       return e.setFontCodes({std::string("\\c&H000000;"), {}, {}, {}});
     },
     Kind::Failed, kError, kNoEvent},
    {"EventTypeWithoutEvent", Situation::NoCurrentEvent,
     [](EventEditor& e) { return e.setEventType(EventType::Scroll); }, Kind::Failed, kError,
     kNoEvent},
    {"SpeedWithoutEvent", Situation::NoCurrentEvent, [](EventEditor& e) { return e.setSpeed(7); },
     Kind::Failed, kError, kNoEvent},
    {"TagWithoutEvent", Situation::NoCurrentEvent,
     [](EventEditor& e) { return e.insertTag(TagExample::Red, ""); }, Kind::Failed, kError,
     kNoEvent},
    {"TextWithoutEvent", Situation::NoCurrentEvent,
     [](EventEditor& e) { return e.transferText("x"); }, Kind::Failed, kError, kNoEvent},
    {"DeleteWithoutChoice", Situation::NoCurrentEvent,
     [](EventEditor& e) { return e.deleteEvent(); }, Kind::Failed, kError, kNoEvent},
    {"EndTimeOnShortLine", Situation::ShortLine,
     [](EventEditor& e) {
       // The line ends at column 35, inside the end time at 31-40. Part of a field counts as no
       // field, so nothing is written.
       return e.putTimeDigits(TimeOf::End, {0, 0, 0, 0, 1, 0, 0});
     },
     Kind::Refused, kWarning, shortLine("end time", 31, 40)},
    {"EventTypeOnShortLine", Situation::ShortLine,
     [](EventEditor& e) { return e.setEventType(EventType::Banner); }, Kind::Refused, kWarning,
     shortLine("effect field", 64, 86)},
    {"PositionOnShortLine", Situation::ShortLine,
     [](EventEditor& e) { return e.setPosition("\\a7   "); }, Kind::Refused, kWarning,
     shortLine("position field", 108, 113)},
    {"FontCodesOnShortLine", Situation::ShortLine,
     [](EventEditor& e) {
       // Only the fourth code, the font, is given, so the message must name the font field and not
       // one of the other three.
       return e.setFontCodes({{}, {}, {}, std::string(codeOfChoice(Vocabulary::Font, 0))});
     },
     Kind::Refused, kWarning, shortLine("font field", 88, 107)},
    {"DeleteTheFirst", Situation::FirstEvent, [](EventEditor& e) { return e.deleteEvent(); },
     Kind::Refused, kWarning, "You can not delete the first event!"},
    {"ChainTheFirst", Situation::FirstEvent,
     [](EventEditor& e) { return e.setTimeAsPreviousEnd(); }, Kind::Refused, kWarning,
     "Fuck, there is no previous event!"},
    {"SteppedY1BreakingTheBox", Situation::RightClicked,
     [](EventEditor& e) { return e.setBoxTop(46, 50, ParameterInput::Stepped); }, Kind::Refused,
     kWarning, "Value Y2 hast to be at least 5 Pixel higher then Y1"},
    {"NotATime", Situation::RightClicked,
     [](EventEditor& e) { return e.putTypedTime(TimeOf::Start, "1:75:00.00"); }, Kind::Refused,
     Message::Form::StatusBar, "Not a time: type H:MM:SS.cc, for example 0:01:23.45"},
    {"PastTheLastTime", Situation::RightClicked,
     [](EventEditor& e) { return e.putTypedTime(TimeOf::Start, "10:00:00.00"); }, Kind::Refused,
     Message::Form::StatusBar, "Times end at 9:59:59.99."},
    {"TimeWithoutEvent", Situation::NoCurrentEvent,
     [](EventEditor& e) { return e.putTime(TimeOf::End, typedTimeOfCentiseconds(100)); },
     Kind::Failed, kError, kNoEvent},
    {"TimeFromVideoPastTheLast", Situation::RightClicked,
     [](EventEditor& e) {
       // One hundredth past the last time is already too late. The same message must come here as
       // for a typed time of ten hours.
       return e.putTime(TimeOf::End, typedTimeOfCentiseconds(kLastCentisecond + 1));
     },
     Kind::Refused, Message::Form::StatusBar, "Times end at 9:59:59.99."},
    {"NextEventWithoutEvent", Situation::NoCurrentEvent,
     [](EventEditor& e) { return e.goToNextEvent(); }, Kind::Unchanged, kError, ""},
    {"CarryIntoTheTenthHour", Situation::RightClicked,
     [](EventEditor& e) {
       // 9:59:50 with the seconds stepped by ten would be 10:00:00.00. Unlike the typed time, a
       // step past the end is dropped without a message.
       return e.putTimeDigits(TimeOf::Start, {9, 5, 9, 5, 10, 0, 0});
     },
     Kind::Unchanged, kError, ""},
};

class ReportTest : public testing::TestWithParam<ReportCase> {};

// Starts on the scroll event, brings the selections into the row's situation and then expects the
// operation to leave no trace in the document or its history.
TEST_P(ReportTest, SaysWhyAndChangesNothing) {
  const ReportCase& row = GetParam();
  Editing editing(kScroll);
  ScriptDocument& document = editing.document;
  switch (row.situation) {
    case Situation::NoCurrentEvent:
      document.setDisplaySelection(-1);
      document.setEventSelection(-1);
      break;
    case Situation::ShortLine:
      document.setDisplaySelection(kShort);
      document.setEventSelection(kShort);
      break;
    case Situation::RightClicked:
      // The event selection stays on the scroll text, so operations still act on that one. There a
      // stepped Y1 of 46 beside Y2 of 50 leaves a gap of 4 and is refused, whereas a typed one
      // would be lowered.
      document.setDisplaySelection(kBanner);
      break;
    case Situation::FirstEvent:
      document.setDisplaySelection(0);
      document.setEventSelection(0);
      break;
  }
  // Taken after the selections have been moved, so that preparing the situation does not count as
  // a change made by the operation.
  const Snapshot before = snapshotOf(document);

  const Outcome outcome = row.operation(editing.editor);

  EXPECT_EQ(outcome.kind, row.kind);
  if (row.text.empty()) {
    EXPECT_TRUE(outcome.messages.empty());
  } else {
    ASSERT_FALSE(outcome.messages.empty());
    // Looks at the last message, as an outcome can carry several.
    EXPECT_EQ(outcome.messages.back().form, row.form);
    EXPECT_EQ(outcome.messages.back().text.toStdString(), row.text);
  }
  EXPECT_EQ(snapshotOf(document), before);
  // A step that changed nothing would still show up here, as a useless entry for the user to undo.
  EXPECT_EQ(document.undoStack().count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Operations, ReportTest, testing::ValuesIn(kReports), CaseName());

// --- a right-click moves only the display list selection ----------------------

struct RightClickCase {
  const char* name;
  std::function<Outcome(EventEditor&)> operation;
};
CORVILEN_PRINT_ROW_NAME(RightClickCase)

const RightClickCase kRightClicks[] = {
    {"TimeDigit",
     [](EventEditor& e) {
       // Sets the end to 0:00:11.00, ten seconds from one digit and one from the next. The value
       // must differ from the one in the line, as the test expects the line to change.
       return e.putTimeDigits(TimeOf::End, {0, 0, 0, 1, 1, 0, 0});
     }},
    {"EventType", [](EventEditor& e) { return e.setEventType(EventType::Banner); }},
    {"Speed", [](EventEditor& e) { return e.setSpeed(20); }},
    {"BoxTop", [](EventEditor& e) { return e.setBoxTop(20, 50); }},
    {"Text", [](EventEditor& e) { return e.transferText("changed"); }},
    {"Position", [](EventEditor& e) { return e.setPosition("\\a3   "); }},
};

class RightClickTest : public testing::TestWithParam<RightClickCase> {};

// The operations must follow the event selection, not the display selection. If one followed the
// display selection, the banner would change instead of the scroll text.
TEST_P(RightClickTest, ChangesTheCurrentEventAndLeavesTheRightClickedEntryAlone) {
  Editing editing(kScroll);
  ScriptDocument& document = editing.document;
  document.setDisplaySelection(kBanner);
  // Copies of the text, so the comparisons below are made with the lines as they were before the
  // operation.
  const std::string bannerLine(document.line(kBanner));
  const std::string bannerEntry = document.displayEntry(kBanner);
  const std::string scrollLine(document.line(kScroll));

  EXPECT_EQ(GetParam().operation(editing.editor).kind, Outcome::Kind::Done);

  EXPECT_NE(document.line(kScroll), scrollLine);
  EXPECT_EQ(document.line(kBanner), bannerLine);
  EXPECT_EQ(document.displayEntry(kBanner), bannerEntry);
  // Leaves out the first three characters, the type mark such as [S], and compares the rest with
  // an entry built from the changed line under its number, which is its index plus 1.
  EXPECT_EQ(document.displayEntry(kScroll).substr(3),
            displayEntry(document.line(kScroll), kScroll + 1, ""));
}

INSTANTIATE_TEST_SUITE_P(Operations, RightClickTest, testing::ValuesIn(kRightClicks), CaseName());

// --- Apply ----------------------------------------------------------------------

TEST(ApplyTest, WritesRenumbersAndMarksClean) {
  QTemporaryDir folder;
  Editing editing(kScroll);
  ScriptDocument& document = editing.document;
  // The new event becomes the selected one, so the deletion takes away the same event again. The
  // script has its five events back, yet it still counts as changed, since two steps were made.
  ASSERT_TRUE(editing.editor.newEvent().done());
  ASSERT_TRUE(editing.editor.deleteEvent().done());
  ASSERT_TRUE(document.hasUnappliedChanges());
  const QString path = folder.filePath("applied.ssa");

  const Outcome outcome = editing.editor.apply(path);

  EXPECT_EQ(outcome.kind, Outcome::Kind::Done);
  EXPECT_TRUE(outcome.messages.empty());
  EXPECT_FALSE(document.hasUnappliedChanges());
  // Built from the document after the apply, so the file must match what the document now holds,
  // header first and then the events.
  Lines expected = document.header();
  expected.insert(expected.end(), document.events().begin(), document.events().end());
  EXPECT_EQ(readLines(path.toStdString()), expected);
}

TEST(ApplyTest, AFolderThatIsNotThereFailsAndKeepsEverything) {
  Editing editing(kScroll);
  ASSERT_TRUE(editing.editor.transferText("changed").done());
  // Taken after the edit, so the failed write has to keep the changed text and not go back to the
  // loaded one.
  const Snapshot before = snapshotOf(editing.document);

  const Outcome outcome = editing.editor.apply("/nonexistent-folder/x.ssa");

  EXPECT_EQ(outcome.kind, Outcome::Kind::Failed);
  ASSERT_EQ(outcome.messages.size(), 1U);
  EXPECT_EQ(outcome.messages.front().form, Message::Form::Error);
  EXPECT_EQ(snapshotOf(editing.document), before);
  // The mark must stay set after a failure; were it cleared, the user could close the script
  // believing that the change had been saved.
  EXPECT_TRUE(editing.document.hasUnappliedChanges());
}

}  // namespace
}  // namespace corvilen
