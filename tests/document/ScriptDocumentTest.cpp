/*
 * Checks that a script document gives back exactly its lines, list entries and selections through
 * undo, redo and Apply, and that a batch of lines acts like the same changes made singly. A change
 * is made while the object returned by step() is alive, and the step closes when that object is
 * destroyed, so undo and redo come after its scope. Entries carry numbers that can fall out of
 * order until an Apply numbers them again, and much of the testing concerns steps redone across
 * such a renumbering. States are compared as snapshots, and the files written by an Apply by their
 * content.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Chaining.h"
#include "Errors.h"
#include "EventLine.h"
#include "Script.h"
#include "ScriptDocument.h"
#include "TestSupport.h"

namespace corvilen {
namespace {

using testing_support::CaseName;
using testing_support::eventLine;
using testing_support::expectExactUndoRedo;
using testing_support::Snapshot;
using testing_support::snapshotOf;

std::string withEnd(std::string line, std::string_view end) {
  return replaceField(line, columns::kEndTime, end);
}

// Five events of all three types; event 4 ends at 0:00:12.34.
Lines scriptLines() {
  // The header comes first and the events after it, so event 0 is the line right behind the
  // header. Rows are counted from 0 in the calls and from 1 in the numbers the entries show.
  Lines lines = headerTemplate();
  lines.push_back(eventLine("first"));
  lines.push_back(eventLine("scrolling\\Nup", EventType::Scroll));
  lines.push_back(withEnd(eventLine("middle"), "0:00:12.34"));
  lines.push_back(eventLine("banner", EventType::Banner));
  lines.push_back(eventLine("last"));
  return lines;
}

// One row of the operation table. The change does not open a step itself: the fixture does that
// around it, and one test runs it with none open.
struct OperationCase {
  const char* name;
  StepName step;
  std::function<void(ScriptDocument&)> change;
  // Also what undo() returns. Where a step adds or removes an event or changes the header, this is
  // 2, the event selected before the step.
  int changedEvent;  // the event undo selects
};

// Found by the test library through its name, so a failure shows the row's name and not the bytes
// of the struct.
void PrintTo(const OperationCase& row, std::ostream* out) { *out << row.name; }

// What the window's handlers do, one step each.
const OperationCase kOperations[] = {
    {"TypingInTheMiddle", StepName::Typing,
     [](ScriptDocument& document) {
       // The line and its entry are changed by two calls inside one step, so a single undo must
       // take back both.
       document.setLine(2, replaceText(document.line(2), "changed\\Ntext"));
       document.rebuildDisplayEntry(2);
     },
     2},
    {"StartTime", StepName::StartTime,
     [](ScriptDocument& document) {
       document.setLine(1, replaceField(document.line(1), columns::kStartTime, "0:00:03.00"));
       document.rebuildDisplayEntry(1);
     },
     1},
    {"Position", StepName::Position,
     [](ScriptDocument& document) {
       document.setLine(3, replaceField(document.line(3), columns::kPosition, "\\a11  "));
     },
     3},
    {"EventType", StepName::EventType,
     [](ScriptDocument& document) {
       // The entry gets only its new tag here and is not rebuilt; the line gets the matching
       // effect field.
       document.setDisplayEntry(2, retagEntry(document.displayEntry(2), kBannerTag));
       document.setLine(2, replaceField(document.line(2), columns::kEffectWithSeparator,
                                        effectWithSeparator(EventType::Banner)));
     },
     2},
    {"GeneralFont", StepName::GeneralFont,
     [](ScriptDocument& document) {
       // Changes the header and no event, so undo has no changed event to go to and returns the
       // selected one.
       document.setHeaderLine(static_cast<int>(kGeneralFontLine),
                              std::string(generalFontLine(GeneralFont::Active)));
     },
     2},
    {"NewEvent", StepName::NewEvent,
     [](ScriptDocument& document) {
       // The count is read before the insertion. With five events the new one goes to row 5, shows
       // number 6 and is then selected.
       const int count = document.eventCount();
       document.insertEvent(count, templateLine(TemplateEnd::TenSeconds),
                            newEventDisplayEntry(count + 1));
       document.setEventSelection(count);
     },
     2},
    {"InsertInTheMiddle", StepName::InsertEvent,
     [](ScriptDocument& document) {
       // The entry is numbered by the count and not by its place: with five events, the one
       // inserted at row 3 shows 5, as the last one does, until an Apply renumbers them.
       document.insertEvent(3, templateLine(TemplateEnd::TenSeconds),
                            newEventDisplayEntry(document.eventCount()));
       document.setEventSelection(3);
     },
     2},
    {"DeleteInTheMiddle", StepName::DeleteEvent,
     [](ScriptDocument& document) {
       // Later events move up one row but keep their numbers until an Apply, which leaves a gap
       // where the deleted number was.
       document.removeEvent(2);
       document.setEventSelection(1);
     },
     2},
    {"DuplicateTheMiddle", StepName::DuplicateEvent,
     [](ScriptDocument& document) {
       // The copy goes to the end and is selected. Its entry repeats the number of its source
       // until an Apply.
       document.copyEvent(2, document.eventCount());
       document.setEventSelection(document.eventCount() - 1);
     },
     2},
    {"BatchOfLines", StepName::ShiftTimes,
     [](ScriptDocument& document) {
       // Event 3 is given its own text again. The batch must record only event 1, which is the
       // event undo selects and the one line that gets storage of its own.
       document.setLines({{1, replaceField(document.line(1), columns::kStartTime, "0:00:03.00")},
                          {3, std::string(document.line(3))}});
     },
     1},
    {"ChainToThePrevious", StepName::SetTimeAsPreviousEnd,
     [](ScriptDocument& document) {
       // Event 2 ends at 0:00:12.34. The line and the entry of event 3 are both chained from this
       // one copy of the previous line, so they cannot disagree.
       const std::string previous(document.line(2));
       document.setLine(3, chainedLine(document.line(3), previous));
       document.setDisplayEntry(
           3, chainedEntry(document.displayEntry(3), readField(previous, columns::kEndTime)));
     },
     3},
};

// Gives each test a script file on disk, a document loaded from it and the operation of the
// current row.
class Operations : public ::testing::TestWithParam<OperationCase> {
 protected:
  void SetUp() override {
    path_ = std::filesystem::path(folder_.filePath("script.ssa").toStdString());
    writeLines(path_, scriptLines());
    // Opened as the window opens it: the lines are slices of the file's bytes.
    document_.load(readScriptLines(path_));
    // Several rows of the table expect undo to return 2 because of this selection, so the two must
    // be changed together.
    document_.setEventSelection(2);
    document_.setDisplaySelection(2);
  }

  void change() {
    // The object must have a name: a temporary would be destroyed at the end of this statement,
    // and the step would close before the change is made.
    const auto step = document_.step(GetParam().step);
    GetParam().change(document_);
  }

  // Apply as the window does it: write, then number the entries again.
  void apply() {
    // Writing comes first, so that an error thrown by it leaves the document marked as changed.
    writeScript(path_, document_.header(), document_.events());
    document_.markApplied();
  }

  // Compares the lines as read and joined again. The raw bytes of a written script are compared in
  // the FileStorage test.
  std::string fileBytes() const { return serializeLines(readLines(path_)); }

  // Members are destroyed in reverse order, so the document, whose lines are slices of the file's
  // bytes, goes before the folder is deleted.
  QTemporaryDir folder_;
  std::filesystem::path path_;
  ScriptDocument document_;
};

TEST_P(Operations, UndoAndRedoRestoreEverythingExactly) {
  const Snapshot before = snapshotOf(document_);
  // The document is left with the step redone, which is why it still has a step to name and to
  // undo below.
  const Snapshot after = expectExactUndoRedo(document_, [&] { change(); });
  // Only what changed is copied out of the file's bytes.
  EXPECT_LE(document_.events().ownedCount(), 1u);
  EXPECT_EQ(document_.undoText(), stepText(GetParam().step));
  EXPECT_TRUE(document_.hasUnappliedChanges());

  // Undo reports the event to show and moves both selections to it. After DeleteInTheMiddle, for
  // example, event 1 is selected and undo must return to 2.
  EXPECT_EQ(document_.undo(), GetParam().changedEvent);
  EXPECT_EQ(snapshotOf(document_), before);
  EXPECT_EQ(document_.eventSelection(), GetParam().changedEvent);
  EXPECT_EQ(document_.displaySelection(), GetParam().changedEvent);
  EXPECT_FALSE(document_.hasUnappliedChanges());
  document_.redo();
  EXPECT_EQ(snapshotOf(document_), after);
}

// Apply sets the point that counts as unchanged, and leaves the history usable on both sides of
// it. Undo steps away from that point without touching the file, so there are changes to apply;
// redo returns to it and there are none. A second Apply after an undo writes the original script
// again.
TEST_P(Operations, UndoAcrossAnApplyLeavesTheFileAndRestoresTheLists) {
  const std::string original = fileBytes();
  const Snapshot before = snapshotOf(document_);
  change();
  apply();
  const std::string applied = fileBytes();
  const Snapshot afterApply = snapshotOf(document_);
  EXPECT_FALSE(document_.hasUnappliedChanges());

  document_.undo();
  EXPECT_EQ(snapshotOf(document_), before);
  EXPECT_EQ(fileBytes(), applied);
  EXPECT_TRUE(document_.hasUnappliedChanges());

  document_.redo();
  EXPECT_EQ(snapshotOf(document_), afterApply);
  EXPECT_FALSE(document_.hasUnappliedChanges());

  document_.undo();
  apply();
  EXPECT_EQ(fileBytes(), original);
  EXPECT_EQ(snapshotOf(document_), before);
}

// An inserted event (numbered 5 at place 1) puts the numbers out of order,
// so the Apply between the undo and the redo renumbers entries the step
// recorded.
void disorder(ScriptDocument& document) {
  // The step closes when this function returns, so the operation that follows is recorded as a
  // step of its own.
  const auto step = document.step(StepName::InsertEvent);
  document.insertEvent(1, templateLine(TemplateEnd::TenSeconds),
                       newEventDisplayEntry(document.eventCount()));
}

// Undo, Apply, Redo gives the script as it stood before the undo, and
// applying it again writes what the first Apply wrote.
TEST_P(Operations, RedoAfterUndoAndApplyGivesTheAppliedScriptBack) {
  disorder(document_);
  change();
  apply();
  const std::string applied = fileBytes();
  const Snapshot beforeUndo = snapshotOf(document_);

  document_.undo();
  apply();
  // Taken after the second Apply because that one renumbers the entries. The last undo must come
  // back to these numbers and not to those the step recorded when it was first made.
  const Snapshot appliedAfterUndo = snapshotOf(document_);
  ASSERT_TRUE(document_.canRedo());
  document_.redo();
  EXPECT_EQ(snapshotOf(document_), beforeUndo);
  apply();
  EXPECT_EQ(fileBytes(), applied);
  document_.undo();
  EXPECT_EQ(snapshotOf(document_), appliedAfterUndo);
}

// A step undone before it was ever applied and redone after an Apply gives
// the lines as they were before the undo, with the entries the step gives
// when made on the applied script.
TEST_P(Operations, RedoAfterUndoAndApplyMakesTheStepOnTheAppliedScript) {
  disorder(document_);
  change();
  const Lines changedLines = document_.events().toLines();
  document_.undo();
  apply();

  // Reaches the same state by the direct way: disorder, Apply, then the operation. The document
  // under test made the operation before the Apply, undid it and redoes it afterwards, and both
  // must end with the same entries.
  ScriptDocument expected;
  expected.load(scriptLines());
  disorder(expected);
  expected.markApplied();
  ASSERT_EQ(snapshotOf(expected), snapshotOf(document_));
  expected.setEventSelection(2);
  expected.setDisplaySelection(2);
  // Made with no step open, since only the resulting lines and entries are compared.
  GetParam().change(expected);

  ASSERT_TRUE(document_.canRedo());
  document_.redo();
  EXPECT_EQ(document_.events().toLines(), changedLines);
  EXPECT_EQ(snapshotOf(document_), snapshotOf(expected));
}

// A row added to the table runs through all four Operations tests, so its change must also work
// after disorder() has put another event at row 1.
INSTANTIATE_TEST_SUITE_P(ScriptDocument, Operations, ::testing::ValuesIn(kOperations), CaseName());

// Sequences of steps, undo, redo and Apply, and the numbers the entries
// show at the end. Every undo is redone, so the lines end as the steps alone
// make them.
struct SequenceCase {
  const char* name;
  const char* sequence;  // i insert at 1, c copy event 3 to the end, t event 4 to a scroll,
                         // x delete event 2; u undo, r redo, a Apply
  std::vector<int> numbers;
};
CORVILEN_PRINT_ROW_NAME(SequenceCase)

const SequenceCase kSequences[] = {
    {"InsertUndoApplyRedo", "iuar", {1, 5, 2, 3, 4, 5}},
    {"TwoStepsUndoneApplyRedoBoth", "icuuarr", {1, 5, 2, 3, 4, 5, 3}},
    // The copy repeats its source's number as the Apply gave it.
    {"CopyRedoneAfterApplyRepeatsTheNewNumber", "icuar", {1, 2, 3, 4, 5, 6, 4}},
    {"TypeRedoneAfterApplyKeepsTheNewNumber", "itxuuarr", {1, 2, 4, 5, 6}},
    {"ApplyTwiceBetweenRedos", "icuuarar", {1, 2, 3, 4, 5, 6, 4}},
    {"RedoneDeleteUndoneAndRedoneAgain", "ixuaruar", {1, 2, 4, 5, 6}},
    {"ApplyWithNothingToUndo", "iuuaar", {1, 5, 2, 3, 4, 5}},
};

class Sequences : public ::testing::TestWithParam<SequenceCase> {};

// For "itxuuarr", the insertion gives 1,5,2,3,4,5, then the type change and the deletion are made
// and undone. Apply numbers the six entries 1 to 6. The redone type change keeps the 5 at row 4,
// and the redone deletion takes row 2, number 3, which leaves 1,2,4,5,6.
TEST_P(Sequences, RedoSurvivesApply) {
  ScriptDocument document;
  document.load(scriptLines());
  ScriptDocument plain;
  plain.load(scriptLines());
  const auto run = [](ScriptDocument& on, char operation) {
    switch (operation) {
      // The braces are required, as a switch may not jump past the initialisation of the step
      // object. They also close the step before the next operation runs.
      case 'i': {
        const auto step = on.step(StepName::InsertEvent);
        on.insertEvent(1, templateLine(TemplateEnd::TenSeconds),
                       newEventDisplayEntry(on.eventCount()));
        break;
      }
      case 'c': {
        const auto step = on.step(StepName::DuplicateEvent);
        on.copyEvent(3, on.eventCount());
        break;
      }
      case 't': {
        const auto step = on.step(StepName::EventType);
        on.setDisplayEntry(4, retagEntry(on.displayEntry(4), kScrollTag));
        on.setLine(4, replaceField(on.line(4), columns::kEffectWithSeparator,
                                   effectWithSeparator(EventType::Scroll)));
        break;
      }
      case 'x': {
        const auto step = on.step(StepName::DeleteEvent);
        on.removeEvent(2);
        break;
      }
      case 'u':
        on.undo();
        break;
      case 'r':
        on.redo();
        break;
      // Every other letter counts as Apply, so a new operation needs a case of its own above and,
      // if it is a step, a place in the list of letters below.
      default:
        on.markApplied();
        break;
    }
  };
  for (const char* operation = GetParam().sequence; *operation; ++operation) {
    run(document, *operation);
    // The second document gets the steps alone. Its lines can serve as the expected ones only
    // because each undo in the table is matched by a redo.
    if (std::string_view("ictx").find(*operation) != std::string_view::npos) run(plain, *operation);
  }
  EXPECT_EQ(document.events().toLines(), plain.events().toLines());
  std::vector<int> numbers;
  for (int row = 0; row < document.eventCount(); ++row) {
    const std::string prefix = entryPrefix(document.displayEntry(row));
    // The number runs from behind the # to the first character that is no digit, where the
    // conversion stops.
    numbers.push_back(std::stoi(prefix.substr(prefix.find('#') + 1)));
  }
  EXPECT_EQ(numbers, GetParam().numbers);
  // Rebuilding an entry from its line must change nothing, so the redone entries still agree with
  // the lines beside them.
  for (int row = 0; row < document.eventCount(); ++row)
    EXPECT_EQ(rebuildEntry(document.displayEntry(row), document.line(row)),
              document.displayEntry(row));
}

INSTANTIATE_TEST_SUITE_P(ScriptDocument, Sequences, ::testing::ValuesIn(kSequences), CaseName());

class History : public ::testing::Test {
 protected:
  void SetUp() override {
    document_.load(scriptLines());
    document_.setEventSelection(0);
  }

  // Each call is a step of its own, but its key names the kind of step and the event. A step that
  // follows one with the same key is merged into it.
  void type(int event, std::string_view text) {
    const auto step =
        document_.step(StepName::Typing, ScriptDocument::mergeKey(StepName::Typing, event));
    document_.setLine(event, replaceText(document_.line(event), text));
    document_.rebuildDisplayEntry(event);
  }

  ScriptDocument document_;
};

TEST_F(History, KeystrokesInOneEventAreOneStep) {
  const Snapshot before = snapshotOf(document_);
  type(0, "f");
  type(0, "fi");
  type(0, "fir");
  EXPECT_EQ(document_.undoStack().count(), 1);
  EXPECT_EQ(document_.undoText(), "Typing");
  // Another event gives another key, so the merging ends here and two undos are needed to get back
  // to the start.
  type(1, "other");
  EXPECT_EQ(document_.undoStack().count(), 2);

  document_.undo();
  document_.undo();
  EXPECT_EQ(snapshotOf(document_), before);
  EXPECT_FALSE(document_.hasUnappliedChanges());
}

TEST_F(History, TypingBackToTheTextLeavesNoStep) {
  const std::string text = readText(document_.line(0));
  type(0, text + "x");
  // This step merges with the one before, and together they change nothing, so the merged step is
  // dropped from the history.
  type(0, text);
  EXPECT_EQ(document_.undoStack().count(), 0);
  EXPECT_FALSE(document_.hasUnappliedChanges());
}

TEST_F(History, RepeatedStepsOfOneSpinnerMerge) {
  const auto stepDigit = [&](int event, int spinner, char digit) {
    // The key here also holds the spinner. Spinners are counted from 1 and digit columns from 0,
    // hence the subtraction below.
    const auto step = document_.step(StepName::StartTime,
                                     ScriptDocument::mergeKey(StepName::StartTime, event, spinner));
    document_.setLine(event,
                      replaceColumn(document_.line(event), startDigitColumn(spinner - 1), digit));
    document_.rebuildDisplayEntry(event);
  };
  stepDigit(0, 5, '1');
  stepDigit(0, 5, '2');
  EXPECT_EQ(document_.undoStack().count(), 1);
  stepDigit(0, 3, '1');
  EXPECT_EQ(document_.undoStack().count(), 2);
  stepDigit(1, 3, '1');
  EXPECT_EQ(document_.undoStack().count(), 3);
}

// An Apply ends the merging even when the key is the same. If the two keystrokes became one step,
// undo would jump past the applied text and could not stop at it.
TEST_F(History, TypingAfterApplyStartsANewStep) {
  type(0, "a");
  document_.markApplied();
  type(0, "ab");
  EXPECT_EQ(document_.undoStack().count(), 2);
  document_.undo();
  EXPECT_FALSE(document_.hasUnappliedChanges());
}

TEST_F(History, ApplyAfterUndoKeepsTheStepsThatCanBeRedone) {
  type(0, "a");
  {
    const auto step = document_.step(StepName::InsertEvent);
    document_.copyEvent(0, 1);
  }
  document_.undo();
  document_.markApplied();
  EXPECT_FALSE(document_.hasUnappliedChanges());
  ASSERT_TRUE(document_.canRedo());
  // The undone copy still counts as one of the two steps: Apply must not cut off what can be
  // redone. The redo then gives the sixth event.
  EXPECT_EQ(document_.undoStack().count(), 2);
  document_.redo();
  EXPECT_TRUE(document_.hasUnappliedChanges());
  EXPECT_EQ(document_.eventCount(), 6);
}

// The count is one past the last index, so the removal throws. The step object is destroyed as the
// error leaves the block and, with nothing recorded, adds no step.
TEST_F(History, AFailedOperationLeavesNoStep) {
  EXPECT_THROW(
      {
        const auto step = document_.step(StepName::DeleteEvent);
        document_.removeEvent(document_.eventCount());
      },
      ListIndexError);
  EXPECT_EQ(document_.undoStack().count(), 0);
  EXPECT_FALSE(document_.hasUnappliedChanges());
}

// The first change was made before the error, so the step closes with that change in it, and one
// undo restores the script. Dropping the step instead would leave a change that cannot be undone.
TEST_F(History, AnOperationEndedByAnErrorKeepsWhatItDidAsOneWholeStep) {
  const Snapshot before = snapshotOf(document_);
  EXPECT_THROW(
      {
        const auto step = document_.step(StepName::Colour);
        document_.setLine(0, replaceField(document_.line(0), columns::kColor, "\\c&H0000FF;"));
        throw std::runtime_error("the next field fails");
      },
      std::runtime_error);
  ASSERT_EQ(document_.undoStack().count(), 1);
  document_.undo();
  EXPECT_EQ(snapshotOf(document_), before);
}

TEST_F(History, OpeningAnotherScriptForgetsTheHistory) {
  type(0, "a");
  document_.load(scriptLines());
  EXPECT_FALSE(document_.canUndo());
  EXPECT_FALSE(document_.hasUnappliedChanges());
}

TEST(FileStorage, AnOpenedScriptIsWrittenBackByteForByteAfterEditsAndTheirUndo) {
  QTemporaryDir folder;
  const std::filesystem::path fixture = std::filesystem::path(CORVILEN_TEST_DATA) / "roundtrip.ssa";
  const std::filesystem::path copy(folder.filePath("copy.ssa").toStdString());
  // Read in binary mode, so that line ends are compared as they are on disk.
  const auto bytesOf = [](const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  };
  ScriptDocument document;
  document.load(readScriptLines(fixture));
  ASSERT_GE(document.eventCount(), 3);
  // Right after loading, each line is still a slice of the file's bytes and none has storage of
  // its own.
  EXPECT_EQ(document.events().ownedCount(), 0u);
  // Writes the script, then has the file compared with the document. On a mismatch the word
  // "differs" comes back, which makes the comparison with the expected bytes fail.
  const auto applied = [&] {
    writeScript(copy, document.header(), document.events());
    return fileHolds(copy, document.header(), document.events()) ? bytesOf(copy) : "differs";
  };
  EXPECT_EQ(applied(), bytesOf(fixture));

  // Event 1 is edited, event 0 is removed so that the edited line moves to row 0, and that line is
  // copied to row 0. Two lines with the same text result, each owned, which gives the count of 2.
  // No step is opened here, yet each change can be undone.
  const std::string second(document.line(1));
  document.setLine(1, second + " more");
  document.removeEvent(0);
  document.copyEvent(0, 0);
  EXPECT_EQ(document.line(0), second + " more");
  EXPECT_EQ(document.events().ownedCount(), 2u);
  const std::string edited = applied();
  EXPECT_NE(edited, bytesOf(fixture));

  while (document.canUndo()) document.undo();
  EXPECT_EQ(applied(), bytesOf(fixture));
  while (document.canRedo()) document.redo();
  EXPECT_EQ(applied(), edited);
}

TEST(DisplayEntries, FollowTheLineAndCarryTheTypeTagAcrossScripts) {
  ScriptDocument document;
  Lines lines = headerTemplate();
  // This effect matches none of the event types, so the line cannot settle its own tag and takes
  // the one carried from the line tested before it.
  const std::string untyped =
      replaceField(eventLine("odd"), columns::kEffect, std::string(21, 'x'));
  lines.push_back(untyped);
  lines.push_back(eventLine("banner", EventType::Banner));
  document.load(lines);
  // Nothing was tested before the first line: its entry begins with "#".
  EXPECT_EQ(document.displayEntry(0), displayEntry(untyped, 1, ""));
  EXPECT_EQ(document.displayEntry(1), displayEntry(lines[18], 2, kBannerTag));
  EXPECT_EQ(document.carriedTypeTag(), kBannerTag);

  // The same document is loaded again, so the banner tag left by its last line now reaches the
  // first line of the new script.
  document.load(lines);
  EXPECT_EQ(document.displayEntry(0), displayEntry(untyped, 1, kBannerTag));
}

// An open numbers the entries on its reading thread: given to load, they are
// the ones load would make, and ones made from another carried tag (the
// script before changed it meanwhile) are made again.
TEST(DisplayEntries, NumberedBeforehandAsLoadNumbersThem) {
  // The first odd line takes the tag carried in from the previous script and the last one takes
  // that of the scroll line between them, so both sources of a carried tag are covered.
  Lines lines = headerTemplate();
  lines.push_back(replaceField(eventLine("odd"), columns::kEffect, std::string(21, 'x')));
  lines.push_back(eventLine("scroll", EventType::Scroll));
  lines.push_back(replaceField(eventLine("odd"), columns::kEffect, std::string(21, 'x')));
  ScriptDocument plain;
  ScriptDocument given;
  ScriptDocument stale;
  // The first round starts with no carried tag and the second with the scroll tag left by the
  // first. The banner tag given to the stale document is wrong in both, so its entries must be
  // made again each time.
  for (int round = 0; round < 2; ++round) {
    plain.load(lines);
    given.load(lines, ScriptDocument::numberEntries(EventLines(lines), kHeaderLineCount,
                                                    given.carriedTypeTag()));
    stale.load(lines, ScriptDocument::numberEntries(EventLines(lines), kHeaderLineCount,
                                                    std::string(kBannerTag)));
    EXPECT_EQ(given.displayEntries(), plain.displayEntries()) << "round " << round;
    EXPECT_EQ(stale.displayEntries(), plain.displayEntries()) << "round " << round;
    EXPECT_EQ(given.carriedTypeTag(), plain.carriedTypeTag());
    EXPECT_EQ(stale.carriedTypeTag(), plain.carriedTypeTag());
  }
}

TEST(DisplayEntries, AnEntryThatNoLongerFollowsItsLineIsKeptWhole) {
  ScriptDocument document;
  Lines lines = headerTemplate();
  lines.push_back(eventLine("first"));
  lines.push_back("Dialogue: short");
  document.load(lines);
  const std::string previous(document.line(0));
  // Worked out before the line is changed, from the entry as it stands.
  const std::string expected =
      chainedEntry(document.displayEntry(1), readField(previous, columns::kEndTime));
  {
    const auto step = document.step(StepName::SetTimeAsPreviousEnd);
    document.setLine(1, chainedLine(document.line(1), previous));
    document.setDisplayEntry(1, expected);
  }
  EXPECT_EQ(document.displayEntry(1), expected);
  // Shows that the kept entry could not have been made from the line, so a document that stored
  // only numbers and tags would lose it. Undo then returns to an entry that does follow its line.
  EXPECT_NE(document.displayEntry(1), displayEntry(document.line(1), 2, kSubtitleTag));
  document.undo();
  EXPECT_EQ(document.displayEntry(1), displayEntry("Dialogue: short", 2, kSubtitleTag));
}

// A batch command's lines in one call give exactly what setLine and
// rebuildDisplayEntry give line by line: lines, entries (one keeping its own
// text), the change notices, the step and what undo and redo restore.
TEST(LineBatch, IsTheSameAsEachLineInTurn) {
  Lines lines = scriptLines();
  lines.push_back("Dialogue: short");
  const auto prepare = [&](ScriptDocument& document) {
    document.load(lines);
    // Event 6 is chained to event 5, so its entry keeps its own text.
    const auto step = document.step(StepName::SetTimeAsPreviousEnd);
    const std::string previous(document.line(4));
    const std::string entry =
        chainedEntry(document.displayEntry(5), readField(previous, columns::kEndTime));
    document.setLine(5, chainedLine(document.line(5), previous));
    document.setDisplayEntry(5, entry);
  };
  ScriptDocument batched;
  ScriptDocument oneByOne;
  prepare(batched);
  prepare(oneByOne);
  ASSERT_EQ(snapshotOf(batched), snapshotOf(oneByOne));
  // Without this difference the case of an entry with its own text would go untested.
  ASSERT_NE(batched.displayEntry(5), displayEntry(batched.line(5), 6, kSubtitleTag));

  std::vector<std::pair<int, std::string>> changes = {
      {1, replaceField(std::string(batched.line(1)), columns::kStartTime, "0:00:03.00")},
      {2, std::string(batched.line(2))},  // unchanged
      {3, replaceText(batched.line(3), "other\\Nbanner")},
      {5, std::string(batched.line(5))},  // unchanged, its own entry rebuilt
  };
  using Notice = std::tuple<Change, int, int>;
  std::vector<Notice> batchedNotices, oneByOneNotices;
  // Connected after the preparation, so only the notices of the changes below are collected.
  QObject::connect(&batched, &ScriptDocument::changed, [&](Change kind, int first, int last) {
    batchedNotices.emplace_back(kind, first, last);
  });
  QObject::connect(&oneByOne, &ScriptDocument::changed, [&](Change kind, int first, int last) {
    oneByOneNotices.emplace_back(kind, first, last);
  });
  {
    const auto step = oneByOne.step(StepName::ShiftTimes);
    for (const auto& [index, line] : changes) {
      oneByOne.setLine(index, line);
      oneByOne.rebuildDisplayEntry(index);
    }
  }
  {
    const auto step = batched.step(StepName::ShiftTimes);
    batched.setLines(changes);
  }
  const Snapshot after = snapshotOf(oneByOne);
  EXPECT_EQ(snapshotOf(batched), after);
  EXPECT_EQ(batched.displayEntry(5), displayEntry(batched.line(5), 6, kSubtitleTag));
  EXPECT_EQ(batched.undoText(), "Shift times");
  EXPECT_EQ(batched.undoStack().count(), oneByOne.undoStack().count());
  // The second round undoes and redoes a step that has already been redone once, which must not
  // alter what it restores.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(batched.undo(), oneByOne.undo());
    EXPECT_EQ(snapshotOf(batched), snapshotOf(oneByOne));
    EXPECT_EQ(batched.redo(), oneByOne.redo());
    EXPECT_EQ(snapshotOf(batched), after);
  }
  // Compared before the batches below, which only one of the documents receives.
  EXPECT_EQ(batchedNotices, oneByOneNotices);

  // A batch that changes nothing leaves no step; an index given twice is
  // taken in turn; an index outside the list changes nothing.
  {
    const auto step = batched.step(StepName::Replace);
    batched.setLines({{0, std::string(batched.line(0))}});
  }
  EXPECT_EQ(batched.undoText(), "Shift times");
  {
    const auto step = batched.step(StepName::Replace);
    // Both texts are worked out before the call, from the line as it was. They are then set in the
    // order given, so "b" remains.
    batched.setLines(
        {{0, replaceText(batched.line(0), "a")}, {0, replaceText(batched.line(0), "b")}});
  }
  EXPECT_EQ(batched.line(0), replaceText(oneByOne.line(0), "b"));
  EXPECT_EQ(batched.displayEntry(0), displayEntry(batched.line(0), 1, kSubtitleTag));
  const Snapshot beforeError = snapshotOf(batched);
  {
    const auto step = batched.step(StepName::Replace);
    // Event 0 comes before the bad index in the batch, yet it must keep its line: the batch takes
    // effect as a whole or not at all.
    EXPECT_THROW(batched.setLines({{0, "Dialogue: x"}, {99, "Dialogue: y"}}), ListIndexError);
  }
  EXPECT_EQ(snapshotOf(batched), beforeError);
}

// With a type tag, each entry given takes it as retagging it in turn would,
// the one keeping its own text included, and undo gives the tags back.
TEST(LineBatch, ATagIsTheSameAsRetaggingEachEntryInTurn) {
  Lines lines = scriptLines();
  lines.push_back(eventLine("sixth"));
  const auto prepare = [&](ScriptDocument& document) {
    document.load(lines);
    // Event 6's entry keeps a text of its own.
    document.setDisplayEntry(5, "[T]#6   an entry of its own");
  };
  ScriptDocument batched;
  ScriptDocument oneByOne;
  prepare(batched);
  prepare(oneByOne);
  ASSERT_NE(batched.displayEntry(5), displayEntry(batched.line(5), 6, kSubtitleTag));
  const Snapshot before = snapshotOf(batched);
  std::vector<std::pair<int, std::string>> changes;
  for (const int index : {1, 3, 5})
    changes.emplace_back(
        index, replaceField(std::string(batched.line(index)), columns::kEffectWithSeparator,
                            effectWithSeparator(EventType::Banner)));
  {
    const auto step = oneByOne.step(StepName::EventType);
    for (const auto& [index, line] : changes) {
      // The tag is set first and the rebuild comes last. The rebuild keeps the tag and takes the
      // text from the line, so the text that event 6 had of its own is replaced.
      oneByOne.setDisplayEntry(index, retagEntry(oneByOne.displayEntry(index), kBannerTag));
      oneByOne.setLine(index, line);
      oneByOne.rebuildDisplayEntry(index);
    }
  }
  {
    const auto step = batched.step(StepName::EventType);
    batched.setLines(changes, kBannerTag);
  }
  EXPECT_EQ(snapshotOf(batched), snapshotOf(oneByOne));
  for (const int index : {1, 3, 5}) EXPECT_EQ(batched.displayEntry(index).substr(0, 3), "[B]");
  batched.undo();
  EXPECT_EQ(snapshotOf(batched), before);
}

// A batch large enough to be compared in stretches side by side: lines it
// gives unchanged, at either end and among the others, are left out of the
// step and of the notice, and undo and redo give both scripts back exactly.
TEST(LineBatch, ALargeBatchRecordsOnlyTheLinesItChanges) {
  Lines lines = headerTemplate();
  for (int i = 0; i < 40000; ++i) lines.push_back(eventLine("line " + std::to_string(i)));
  ScriptDocument document;
  document.load(lines);
  std::vector<std::pair<int, std::string>> unchanged;
  for (int i = 0; i < document.eventCount(); ++i) unchanged.emplace_back(i, document.line(i));
  {
    const auto step = document.step(StepName::ShiftTimes);
    document.setLines(unchanged);
  }
  // Giving all 40000 lines their own text again must leave no step at all.
  EXPECT_FALSE(document.undoStack().canUndo());

  std::vector<std::pair<int, std::string>> changes = unchanged;
  // Changes rows 5 to 39989 except the multiples of three. Neither 5 nor 39989 is one, so they are
  // the first and last changed rows and the bounds of the single notice expected below; row 6 is
  // an unchanged one in between.
  for (int i = 5; i < 39990; ++i)
    if (i % 3 != 0)
      changes[i].second = replaceText(changes[i].second, "moved " + std::to_string(i));
  std::vector<std::tuple<Change, int, int>> notices;
  QObject::connect(&document, &ScriptDocument::changed, [&](Change kind, int first, int last) {
    notices.emplace_back(kind, first, last);
  });
  const Snapshot before = snapshotOf(document);
  {
    const auto step = document.step(StepName::ShiftTimes);
    document.setLines(changes);
  }
  EXPECT_EQ(notices, (std::vector<std::tuple<Change, int, int>>{{Change::Lines, 5, 39989}}));
  // Stops at the first wrong line, where a check that goes on could report thousands.
  for (int i = 0; i < document.eventCount(); ++i)
    ASSERT_EQ(document.line(i), changes[i].second) << i;
  const Snapshot after = snapshotOf(document);
  document.undo();
  EXPECT_EQ(snapshotOf(document), before);
  document.redo();
  EXPECT_EQ(snapshotOf(document), after);
}

}  // namespace
}  // namespace corvilen
