// The operations on many events at once: shift, sync and frame rate, Replace
// all and the spelling corrections, each one undo step or a refusal that
// changes nothing; and the checks following every operation and its undo as
// a full check would.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "Checks.h"
#include "DocumentChecks.h"
#include "EventEditor.h"
#include "EventLine.h"
#include "Script.h"
#include "TestSupport.h"
#include "TimeCode.h"

namespace corvilen {
namespace {

using testing_support::CaseName;
using testing_support::expectExactUndoRedo;

// Times are in centiseconds, so an event at 1.00-3.00 is written as timed(100, 300).
std::string timed(int start, int end, std::string_view text = "Hello") {
  return testing_support::timedLine(start, end, text);
}

// Puts the header template in front of the events, since load takes a whole script; events[0] is
// then event 0 of the loaded document.
Lines withHeader(const Lines& events) {
  Lines lines = headerTemplate();
  lines.insert(lines.end(), events.begin(), events.end());
  return lines;
}

// Flattens the times into start, end, start, end, in event order and in centiseconds. A field that
// does not read as a time gives -1, which no row expects, so a damaged field fails the comparison
// instead of being left out.
std::vector<int> timesOf(const ScriptDocument& document) {
  std::vector<int> times;
  for (const std::string_view line : document.events()) {
    times.push_back(centisecondsOf(readField(line, columns::kStartTime)).value_or(-1));
    times.push_back(centisecondsOf(readField(line, columns::kEndTime)).value_or(-1));
  }
  return times;
}

// --- shift, sync and frame rate --------------------------------------------------

struct RetimeCase {
  const char* name;
  // Runs twice on the same document, once directly and once inside expectExactUndoRedo, so an
  // operation must not keep state between its calls.
  std::function<Outcome(EventEditor&)> operation;
  // Start and end of each of the three events afterwards; empty for a refusal.
  std::vector<int> times;
  const char* step;  // the undo step, or the start of the refusal's message
};
CORVILEN_PRINT_ROW_NAME(RetimeCase)

// Events at 1.00-3.00, 10.00-12.00 and 20.00-25.00.
const RetimeCase kRetimes[] = {
    {"ShiftAllForward",
     [](EventEditor& e) { return e.shiftTimes(e.eventsFrom(0), 150); },
     {250, 450, 1150, 1350, 2150, 2650},
     "Shift times"},
    {"ShiftChosenStartsBack",
     [](EventEditor& e) {
       // The event numbers here count from 0, while the messages count from 1. Event 0 starts at
       // 100, so moving it by -100 lands exactly on 0, which is still allowed; one centisecond
       // more, as in the row ShiftBelowZeroRefused, gives -1 and a refusal.
       return e.shiftTimes({0, 2}, -100, TimesToMove::StartOnly);
     },
     {0, 300, 1000, 1200, 1900, 2500},
     "Shift times"},
    {"ShiftFromTheSecondEndsOnly",
     [](EventEditor& e) { return e.shiftTimes(e.eventsFrom(1), 5, TimesToMove::EndOnly); },
     {100, 300, 1000, 1205, 2000, 2505},
     "Shift times"},
    {"ShiftBelowZeroRefused",
     [](EventEditor& e) { return e.shiftTimes(e.eventsFrom(0), -101); },
     {},
     "Event 1 would move before 0:00:00.00"},
    {"ShiftPastTheLastTimeRefused",
     [](EventEditor& e) {
       // Event 1 ends at 1200 and still fits after the shift. Event 2 ends at 2500, which becomes
       // kLastCentisecond + 100, one second too late, so the message must name "Event 3", counted
       // from 1.
       return e.shiftTimes({1, 2}, kLastCentisecond - 2400);
     },
     {},
     "Event 3 would move"},
    {"SyncThroughTwoStarts",
     [](EventEditor& e) { return e.syncTwoPoints(0, 200, 1, 2000); },
     {200, 600, 2000, 2400, 4000, 5000},
     "Synchronize by two events"},
    {"SyncOneEventTwiceRefused",
     [](EventEditor& e) { return e.syncTwoPoints(1, 200, 1, 900); },
     {},
     "Choose two different events."},
    {"SyncNoSuchEventRefused",
     [](EventEditor& e) { return e.syncTwoPoints(0, 200, 3, 900); },
     {},
     "The script has no event 4."},
    {"SyncBelowZeroRefused",
     [](EventEditor& e) { return e.syncTwoPoints(1, 0, 2, 100); },
     {},
     "Event 1 would move before"},
    {"FrameRate25To23976",
     [](EventEditor& e) { return e.changeFrameRate(25, 23.976); },
     {104, 313, 1043, 1251, 2085, 2607},
     "Change frame rate"},
    {"FrameRateZeroRefused",
     [](EventEditor& e) { return e.changeFrameRate(25, 0); },
     {},
     "Frame rates must be above 0"},
};

class RetimeTest : public testing::TestWithParam<RetimeCase> {};

// Each row starts from the same three events. A refusal must leave one message and no undo step; a
// success must give the expected times, name its step, and come back exactly on undo.
TEST_P(RetimeTest, OneStepOrNothingChanged) {
  const RetimeCase& row = GetParam();
  ScriptDocument document;
  document.load(withHeader({timed(100, 300), timed(1000, 1200), timed(2000, 2500)}));
  EventEditor editor(document);
  // A copy of the lines, so it keeps the state before the operation while the document changes
  // underneath.
  const Lines before = document.events().toLines();
  const std::vector<std::string> entries = document.displayEntries();

  const Outcome outcome = row.operation(editor);

  // A refusal can come from an event that was not chosen. In SyncBelowZeroRefused the starts 1000
  // and 2000 go to 0 and 100, a scale of 0.1, which would put the start of event 0 at (100 - 1000)
  // * 0.1 = -90.
  if (row.times.empty()) {
    ASSERT_EQ(outcome.kind, Outcome::Kind::Refused);
    ASSERT_EQ(outcome.messages.size(), 1u);
    // Rows give just the beginning of the message, enough to tell which event and which rule
    // caused the refusal.
    EXPECT_TRUE(outcome.messages.front().text.startsWith(row.step))
        << outcome.messages.front().text.toStdString();
    EXPECT_EQ(document.events(), before);
    EXPECT_FALSE(document.canUndo());
    return;
  }
  ASSERT_EQ(outcome.kind, Outcome::Kind::Done);
  // Sync maps times linearly: starts 100 and 1000 going to 200 and 2000 give a scale of 1800 / 900
  // = 2, so 2500 becomes 200 + 2400 * 2 = 5000. The frame rate change multiplies by the old rate
  // over the new one and rounds: 300 * 25 / 23.976 = 312.8, written as 313.
  EXPECT_EQ(timesOf(document), row.times);
  EXPECT_EQ(document.undoText(), row.step);
  // The entries show the new times.
  EXPECT_NE(document.displayEntries(), entries);
  // The entry must hold the start time exactly as the line now spells it, so list and script
  // cannot drift apart.
  EXPECT_NE(document.displayEntry(0).find(readField(document.line(0), columns::kStartTime)),
            std::string::npos);
  document.undo();
  EXPECT_EQ(document.events(), before);
  EXPECT_EQ(document.displayEntries(), entries);
  // After undo the step could still be redone. Clearing the stack drops it, so the second run
  // starts from an empty history.
  document.undoStack().clear();
  expectExactUndoRedo(document, [&] { ASSERT_TRUE(row.operation(editor).done()); });
}

INSTANTIATE_TEST_SUITE_P(Batch, RetimeTest, testing::ValuesIn(kRetimes), CaseName());

// The first change rounds by at most 0.5. Going back multiplies that error by 25 / 23.976 to about
// 0.52, and the second rounding can then miss the old time by at most 1.
TEST(RetimeTest, FrameRateThereAndBackDriftsAtMostOneCentisecond) {
  Lines events;
  // The step of 17'917 spreads the starts over almost ten hours, and the remainder keeps them
  // below 3'500'000, under the last time of 9:59:59.99, which is 3'599'999. The first change
  // shortens the times, so neither change pushes an event past the end.
  for (int i = 0; i < 200; ++i)
    events.push_back(timed(i * 17'917 % 3'500'000, i * 17'917 % 3'500'000 + 3));
  ScriptDocument document;
  document.load(withHeader(events));
  EventEditor editor(document);
  const std::vector<int> before = timesOf(document);
  ASSERT_TRUE(editor.changeFrameRate(23.976, 25).done());
  ASSERT_TRUE(editor.changeFrameRate(25, 23.976).done());
  const std::vector<int> after = timesOf(document);
  for (std::size_t i = 0; i < before.size(); ++i) EXPECT_LE(std::abs(after[i] - before[i]), 1) << i;
}

// --- replace, in the script's code page ----------------------------------------

// "Привет мир" and "мир, мир {\i1}мир{\i0}" in Windows-1251.
const char* const kHello = "\xCF\xF0\xE8\xE2\xE5\xF2 \xEC\xE8\xF0";
// One byte stands for one character in this code page, so offsets count bytes and characters
// alike: the second word starts at 5 and is 3 long.
const char* const kWorlds = "\xEC\xE8\xF0, \xEC\xE8\xF0 {\\i1}\xEC\xE8\xF0{\\i0}";

// The editor works on the document beside it, so document must be declared first: members are
// built in the order of their declaration. The constructor body runs after both exist.
struct Cyrillic {
  Cyrillic() {
    document.load(withHeader(
        {timed(0, 100, kHello), timed(200, 300, kWorlds), timed(400, 500, "plain\\Nmir")}));
    document.setCodePage(CodePage::Cp1251);
  }
  ScriptDocument document;
  EventEditor editor{document};
};

TEST(ReplaceTest, ReplaceAllReadsAndWritesTheScriptsCodePage) {
  Cyrillic script;
  const Lines before = script.document.events().toLines();
  EXPECT_EQ(script.editor.editorText(0), QString::fromUtf8("Привет мир"));
  // The editor text shows the line break code \N as a real newline, which takes one character
  // instead of two.
  EXPECT_EQ(script.editor.editorText(2), "plain\nmir");

  // The search word is in capitals and the script's words are not, so the matches below also show
  // that case is ignored unless asked for.
  const TextSearch search(QString::fromUtf8("МИР"), {.wholeWord = true});
  const Outcome outcome =
      script.editor.replaceAll(search, script.editor.eventsFrom(0), QString::fromUtf8("свет"));
  ASSERT_EQ(outcome.kind, Outcome::Kind::Done);
  ASSERT_EQ(outcome.messages.size(), 1u);
  EXPECT_EQ(outcome.messages.front().form, Message::Form::StatusBar);
  // Event 0 holds the word once and event 1 three times, which makes 4 in 2 events. The word in
  // event 2 is in Latin letters and does not match.
  EXPECT_EQ(outcome.messages.front().text, "4 replacements in 2 events.");
  EXPECT_EQ(readText(script.document.line(0)), "\xCF\xF0\xE8\xE2\xE5\xF2 \xF1\xE2\xE5\xF2");
  EXPECT_EQ(readText(script.document.line(1)),
            "\xF1\xE2\xE5\xF2, \xF1\xE2\xE5\xF2 {\\i1}\xF1\xE2\xE5\xF2{\\i0}");
  EXPECT_EQ(readText(script.document.line(2)), "plain\\Nmir");
  EXPECT_EQ(script.document.undoText(), "Replace");
  // Takes the replacements back, so that the next search finds the three words of event 1 again.
  script.document.undo();
  EXPECT_EQ(script.document.events(), before);

  // Only the events given are searched.
  EXPECT_EQ(script.editor.replaceAll(search, {1}, "x").messages.front().text,
            "3 replacements in 1 event.");
}

TEST(ReplaceTest, WhatTheCodePageCannotStoreIsRefusedAndNothingChanges) {
  Cyrillic script;
  const Lines before = script.document.events().toLines();
  const TextSearch search(QString::fromUtf8("мир"), {});
  // 1251 has no "ü", which 1252 would store.
  for (const Outcome& outcome :
       {script.editor.replaceAll(search, script.editor.eventsFrom(0), QString::fromUtf8("Welt ü")),
        script.editor.replaceRange(0, {7, 3}, QString::fromUtf8("ü")),
        script.editor.correctWord(0, {"мир", {{7, 3}}}, QString::fromUtf8("ü")),
        script.editor.correctEverywhere(QString::fromUtf8("мир"), QString::fromUtf8("ü"))}) {
    // The braced list is built before the loop starts, so all four operations have already run on
    // the same script when the first outcome is checked. The range {7, 3} is the second word of
    // event 0, after six letters and a space.
    ASSERT_EQ(outcome.kind, Outcome::Kind::Refused);
    EXPECT_EQ(outcome.messages.front().text,
              QString::fromUtf8("The replacement holds “ü”, which the script's code page, "
                                "Windows-1251 (Cyrillic), cannot store. Nothing was replaced."));
  }
  EXPECT_EQ(script.document.events(), before);
  EXPECT_FALSE(script.document.canUndo());
}

TEST(ReplaceTest, NothingFoundOrTooCostlyChangesNothing) {
  Cyrillic script;
  const Outcome missing =
      script.editor.replaceAll(TextSearch("absent", {}), script.editor.eventsFrom(0), "x");
  // Finding nothing is no error: the outcome is Unchanged with a message, not Refused as for the
  // costly expression below.
  EXPECT_EQ(missing.kind, Outcome::Kind::Unchanged);
  EXPECT_EQ(missing.messages.front().text, QString::fromUtf8("“absent” was not found."));
  // Only an expression that runs away on a text is refused.
  script.document.setLine(1, replaceText(script.document.line(1), std::string(60, 'a') + "!"));
  // Empties the history after the preparation, so that canUndo at the end speaks of replaceAll
  // alone.
  script.document.undoStack().clear();
  // Both branches of the group can take an "a", and the "!" at the end keeps the whole from
  // matching, so a backtracking search would try a number of ways that grows exponentially with
  // the 60 letters.
  const Outcome costly = script.editor.replaceAll(
      TextSearch("^(a|a?)+$", {.regularExpression = true}), script.editor.eventsFrom(0), "x");
  EXPECT_EQ(costly.kind, Outcome::Kind::Refused);
  EXPECT_EQ(costly.messages.front().text,
            "The expression is too costly to search with; simplify it. Nothing was replaced.");
  EXPECT_FALSE(script.document.canUndo());
}

// The walk goes on however long it takes, asking as it goes; the answer
// "stop" leaves the script as it was.
TEST(ReplaceTest, AWalkIsAskedAsItGoesAndACancelReplacesNothing) {
  Lines events;
  for (int i = 0; i < 2000; ++i) events.push_back(timed(i * 100, i * 100 + 50, "plain word"));
  ScriptDocument document;
  document.load(withHeader(events));
  EventEditor editor(document);
  const std::vector<int> all = editor.eventsFrom(0);
  std::vector<std::size_t> asked;
  // The callback receives the position reached and the total, and answers true to go on. The order
  // and number of the calls are checked, but not at which events they come.
  const Outcome done = editor.replaceAll(TextSearch("word", {}), all, "term",
                                         [&](std::size_t at, std::size_t total) {
                                           EXPECT_EQ(total, all.size());
                                           asked.push_back(at);
                                           return true;
                                         });
  EXPECT_EQ(done.kind, Outcome::Kind::Done);
  EXPECT_EQ(done.messages.front().text, "2000 replacements in 2000 events.");
  EXPECT_GE(asked.size(), 2u);
  EXPECT_TRUE(std::is_sorted(asked.begin(), asked.end()));
  document.undo();

  const Lines before = document.events().toLines();
  // Agrees only at position 0, so the first question at a later event stops the walk, when some
  // events have already been searched.
  const Outcome cancelled = editor.replaceAll(TextSearch("word", {}), all, "term",
                                              [&](std::size_t at, std::size_t) { return at == 0; });
  EXPECT_EQ(cancelled.kind, Outcome::Kind::Unchanged);
  EXPECT_EQ(cancelled.messages.front().text, "Replace all cancelled; nothing was replaced.");
  EXPECT_EQ(document.events(), before);
  // No step was made: the undone one can still be redone.
  EXPECT_EQ(document.undoStack().index(), 0);
  // Pushing a command onto an undo stack deletes the undone ones after it, so a step that can
  // still be redone proves that nothing was pushed.
  EXPECT_TRUE(document.canRedo());
}

// Each text operation is one step that undo and redo give back byte for
// byte, in the script's code page.
TEST(ReplaceTest, EveryTextOperationUndoesAndRedoesExactly) {
  const std::function<Outcome(EventEditor&)> operations[] = {
      [](EventEditor& e) {
        return e.replaceAll(TextSearch(QString::fromUtf8("мир"), {}), e.eventsFrom(0),
                            QString::fromUtf8("свет"));
      },
      [](EventEditor& e) {
        return e.replaceRange(1, {5, 3}, QString::fromUtf8("дом"));
      },
      [](EventEditor& e) {
        // The corrected word is longer than the one it replaces, so undo has to restore the length
        // of the line as well as its letters.
        return e.correctWord(0, {"мир", {{7, 3}}}, QString::fromUtf8("мирок"));
      },
      [](EventEditor& e) {
        return e.correctEverywhere(QString::fromUtf8("мир"), QString::fromUtf8("дом"));
      },
  };
  for (std::size_t i = 0; i < std::size(operations); ++i) {
    SCOPED_TRACE("operation " + std::to_string(i));
    // A fresh script for each operation, so that no one of them sees the text or history left by
    // another.
    Cyrillic script;
    expectExactUndoRedo(script.document, [&] { ASSERT_TRUE(operations[i](script.editor).done()); });
  }
}

TEST(ReplaceTest, OneMatchAndSpellingCorrectionsAreStepsOfTheirOwn) {
  Cyrillic script;
  // The second "мир" of event 2.
  ASSERT_TRUE(script.editor.replaceRange(1, {5, 3}, QString::fromUtf8("дом")).done());
  EXPECT_EQ(script.editor.editorText(1), QString::fromUtf8("мир, дом {\\i1}мир{\\i0}"));
  EXPECT_EQ(script.document.undoText(), "Replace");
  // A word split by a block: its pieces go, the blocks stay.
  script.document.load(withHeader({timed(0, 100, "{\\k20}Hel{\\k30}lo wrold, wrold\\Nwrold")}));
  // The word lies in two pieces: "Hel" at 6, behind the six characters of {\k20}, and "lo" at 15,
  // behind {\k30}. The correction goes into the first piece and the second is emptied.
  ASSERT_TRUE(script.editor.correctWord(0, {"Hello", {{6, 3}, {15, 2}}}, "Hi").done());
  EXPECT_EQ(script.editor.editorText(0), "{\\k20}Hi{\\k30} wrold, wrold\nwrold");
  EXPECT_EQ(script.document.undoText(), "Correct spelling");
  ASSERT_TRUE(script.editor.correctEverywhere("wrold", "world").done());
  EXPECT_EQ(readText(script.document.line(0)), "{\\k20}Hi{\\k30} world, world\\Nworld");
  // The two corrections. The replacement made before the second load no longer counts, as loading
  // starts a new history.
  EXPECT_EQ(script.document.undoStack().count(), 2);
}

// --- the checks follow the operations -------------------------------------------

// Random operations of every kind, undos and redos; after each, the findings
// kept up to date from the document's notices equal a full check's. With
// 30 events the checker follows each changed line; with 200, a batch
// command changes more lines than it follows one by one, and it reads them
// again in one sweep.
class DocumentChecksTest : public ::testing::TestWithParam<int> {};

TEST_P(DocumentChecksTest, FollowRandomOperationsAsAFullCheckWould) {
  // A fixed seed repeats the same run, so a failing round can be looked at again. The numbers may
  // still differ between standard libraries, as the distribution's method is not prescribed.
  std::mt19937 random(1920);
  const auto number = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  const auto text = [&] {
    static const char* const pieces[] = {"Hi", "{\\i1}", "a long stretch of words", "\\N",
                                         "x",  " ",      "{\\pos(10,10)}",          "0123456789"};
    std::string result;
    for (int i = number(0, 6); i > 0; --i) result += pieces[number(0, 7)];
    return result;
  };
  Lines events;
  for (int i = 0; i < GetParam(); ++i) {
    const int start = number(0, 4000);
    // Lengths start at -50, so some events end before they start and give the checks something to
    // find. Starts within 40 seconds make many events overlap.
    events.push_back(timed(start, start + number(-50, 900), text()));
  }
  ScriptDocument document;
  document.load(withHeader(events));
  EventEditor editor(document);
  // Built after the load and kept for all rounds, so its findings come from following the changes,
  // not from a new start.
  DocumentChecks checks(document);
  int waiting = 0;
  QObject::connect(&checks, &DocumentChecks::rowsWaiting, [&] { ++waiting; });

  for (int round = 0; round < 400; ++round) {
    const int count = document.eventCount();
    const int chosen = number(0, count - 1);
    document.setEventSelection(chosen);
    document.setDisplaySelection(chosen);
    // The outcomes are ignored on purpose: a refused or empty operation is a valid round too, and
    // the findings must still equal a full check.
    switch (number(0, 11)) {
      case 0:
        editor.putTypedTime(TimeOf::Start, timeCodeOf(number(0, 4000)));
        break;
      case 1:
        editor.putTypedTime(TimeOf::End, timeCodeOf(number(0, 5000)));
        break;
      case 2:
        editor.transferText(text());
        break;
      case 3:
        editor.newEvent();
        break;
      case 4:
        editor.insertEvent();
        break;
      case 5:
        // Keeps at least two events, so that the ranges up to count - 1 stay valid and the sync
        // below has two different events.
        if (count > 2) editor.deleteEvent();
        break;
      case 6:
        editor.duplicateEvent();
        break;
      case 7:
        editor.shiftTimes(editor.eventsFrom(number(0, count - 1)), number(-300, 300),
                          static_cast<TimesToMove>(number(0, 2)));
        break;
      case 8:
        editor.syncTwoPoints(0, number(0, 3000), count - 1, number(0, 6000));
        break;
      case 9:
        // Of the pieces above only "x" contains that letter, so this changes just the lines that
        // drew it and makes them longer.
        editor.replaceAll(TextSearch("x", {}), editor.eventsFrom(0), "a long stretch");
        break;
      case 10:
        document.undo();
        break;
      case 11:
        document.redo();
        break;
    }
    // No event loop runs in this test, so waiting work has to be finished here before the findings
    // are compared.
    checks.flush();
    const std::vector<Finding> full =
        checkScript(document.header(), document.events(), builtInProfiles().front());
    // Stops at the first round that differs, as the rounds after it would build on findings
    // already wrong.
    ASSERT_EQ(checks.checker().allFindings(document.events()), full) << "round " << round;
  }
  // Changed lines were told, not read afresh every time.
  EXPECT_GT(waiting, 0);
}

INSTANTIATE_TEST_SUITE_P(Events, DocumentChecksTest, ::testing::Values(30, 200),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::to_string(info.param);
                         });

}  // namespace
}  // namespace corvilen
