// Timing a transcript: the text cut into subtitles, the subtitles spread over
// given speech stretches and loudness, and the new events added as one step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CaseName.h"
#include "EventEditor.h"
#include "EventLine.h"
#include "ReviewMarks.h"
#include "Script.h"
#include "TimeCode.h"
#include "Transcript.h"

namespace corvilen {
namespace {

using testing_support::CaseName;

// A blank line between written lines makes blocks, each one subtitle with its inner line breaks
// kept; without such a line each written line is a subtitle. A line of spaces counts as blank.
struct SubtitlesCase {
  const char* name;
  const char* text;
  QStringList subtitles;
};
CORVILEN_PRINT_ROW_NAME(SubtitlesCase)

const SubtitlesCase kSubtitles[] = {
    {"OnePerLine", "First line\nSecond line\n", {"First line", "Second line"}},
    {"BlocksBetweenBlankLines",
     "One\ntwo\n\nThree\n \nFour\nfive",
     {"One\ntwo", "Three", "Four\nfive"}},
    {"WindowsLineEnds", "A\r\nB\r\n", {"A", "B"}},
    {"BlankLinesAroundTheTextMakeNoBlocks", "\n\nA\nB\n\n", {"A", "B"}},
    {"SpacesTrimmed", "  A  \n\tB", {"A", "B"}},
    {"NothingButBlanks", " \n\n", {}},
};

class SubtitlesTable : public ::testing::TestWithParam<SubtitlesCase> {};

TEST_P(SubtitlesTable, CutAsWritten) {
  EXPECT_EQ(transcriptSubtitles(QString::fromUtf8(GetParam().text)), GetParam().subtitles);
}

INSTANTIATE_TEST_SUITE_P(Transcript, SubtitlesTable, ::testing::ValuesIn(kSubtitles), CaseName());

// Silent everywhere but in the stretches given, loud there except for dips.
Loudness loudnessOf(const std::vector<SpeechStretch>& loud, const std::vector<long long>& dips,
                    long long lengthMs) {
  Loudness loudness;
  // There are 400 levels to a second, one per 2.5 ms, so 6000 ms give 2400. Speech and dips have
  // to lie within lengthMs, since the loops below write by index.
  loudness.levels.assign(static_cast<std::size_t>(lengthMs * 400 / 1000), 0);
  for (const SpeechStretch& s : loud)
    for (long long i = s.startMs * 400 / 1000; i < s.endMs * 400 / 1000; ++i)
      loudness.levels[static_cast<std::size_t>(i)] = 180;
  // Runs after the speech loop so that a dip overrides the loud level. It covers 40 ms on either
  // side of its middle, 32 levels in all.
  for (const long long dip : dips)
    for (long long i = (dip - 40) * 400 / 1000; i < (dip + 40) * 400 / 1000; ++i)
      loudness.levels[static_cast<std::size_t>(i)] = 10;
  return loudness;
}

struct SpreadCase {
  const char* name;
  std::vector<int> lengths;
  std::vector<SpeechStretch> speech;
  std::vector<long long> dips;  // quiet moments inside the speech
  TranscriptRules rules;
  std::vector<SpeechStretch> expected;
};
CORVILEN_PRINT_ROW_NAME(SpreadCase)

TranscriptRules over(long long from, long long to, long long mergeGap = 250) {
  // Rules not set here keep their defaults. The merge gap decides whether a pause separates
  // stretches: the 100 ms breath in the table is bridged at 250 and kept at 50.
  TranscriptRules rules;
  rules.fromMs = from;
  rules.toMs = to;
  rules.mergeGapMs = mergeGap;
  return rules;
}

// Inside unbroken speech the characters set the cut: lengths 10 and 30 over 4000 ms put it at
// 1000, and 40 ms off each side give 960 and 1040. Where a cut falls on a kept pause, the lines
// take the edges of the speech untrimmed.
const SpreadCase kSpreads[] = {
    {"OneLinePerStretch",
     {12, 30, 8},
     {{1000, 2000}, {3000, 5500}, {6000, 6800}},
     {},
     over(0, 10000),
     {{1000, 2000}, {3000, 5500}, {6000, 6800}}},
    // Three equal lines over six seconds of speech: the cuts go from 2.0 s
    // and 4.0 s to the quiet moments near them, 80 ms apart.
    {"LongStretchSplitAtQuietestPoints",
     {10, 10, 10},
     {{0, 6000}},
     {2300, 3800},
     over(0, 6000),
     {{0, 2245}, {2325, 3772}, {3852, 6000}}},
    {"WithoutLoudnessSplitWhereTheCharactersSay",
     {10, 30},
     {{0, 4000}},
     {},
     over(0, 4000),
     {{0, 960}, {1040, 4000}}},
    // The first line's share of the speech ends 100 ms of speech before the
    // second pause and far from the first: the pause inside it stays.
    {"PauseInsideALineKept",
     {20, 10},
     {{0, 1000}, {1300, 2000}, {3000, 4000}},
     {},
     over(0, 5000),
     {{0, 2000}, {3000, 4000}}},
    {"BreathShorterThanGapMerged",
     {10, 10},
     {{0, 1000}, {1100, 2100}},
     {},
     over(0, 3000),
     {{0, 1010}, {1090, 2100}}},
    {"PauseLongerThanGapKept",
     {10, 10},
     {{0, 1000}, {1100, 2100}},
     {},
     over(0, 3000, 50),
     {{0, 1000}, {1100, 2100}}},
    {"NoSpeechSpreadsOverTheStretch",
     {10, 10},
     {},
     {},
     over(1000, 3000),
     {{1000, 1960}, {2040, 3000}}},
    {"SpeechOutsideTheStretchIgnored",
     {10, 10},
     {{0, 900}, {1000, 2000}, {3000, 4000}, {6000, 7000}},
     {},
     over(950, 5000),
     {{1000, 2000}, {3000, 4000}}},
};

class SpreadTable : public ::testing::TestWithParam<SpreadCase> {};

TEST_P(SpreadTable, TimesEachLine) {
  const SpreadCase& row = GetParam();
  // Rows without dips pass an empty Loudness, so characters and pauses alone decide their cuts.
  const Loudness loudness =
      row.dips.empty() ? Loudness{} : loudnessOf(row.speech, row.dips, row.rules.toMs);
  const std::vector<SpeechStretch> times =
      spreadTranscript(row.lengths, row.speech, loudness, row.rules);
  ASSERT_EQ(times.size(), row.expected.size());
  for (std::size_t i = 0; i < times.size(); ++i) {
    EXPECT_NEAR(times[i].startMs, row.expected[i].startMs, 10) << "line " << i + 1;
    EXPECT_NEAR(times[i].endMs, row.expected[i].endMs, 10) << "line " << i + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(Transcript, SpreadTable, ::testing::ValuesIn(kSpreads), CaseName());

// Ten sentences of different lengths over ten stretches whose lengths follow
// the characters only roughly: each still gets its own stretch.
TEST(Transcript, TenLinesFindTheirTenStretches) {
  const std::vector<int> lengths = {22, 35, 18, 41, 27, 30, 15, 44, 25, 33};
  std::vector<SpeechStretch> speech;
  long long at = 500;
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    // 60 ms a character, with 300 ms added for the first of every three lines and 200 taken off
    // the others: 22 characters give 1620 ms, 35 give 1900.
    const long long spoken = lengths[i] * 60 + (i % 3 == 0 ? 300 : -200);
    speech.push_back({at, at + spoken});
    // The pauses run from 400 to 850 ms, above the default merge gap of 250, so no two stretches
    // are joined. After the loop, at lies past the last speech and can close the range.
    at += spoken + 400 + static_cast<long long>(i % 4) * 150;
  }
  const std::vector<SpeechStretch> times = spreadTranscript(lengths, speech, {}, over(0, at));
  // Compared exactly, without the 10 ms tolerance of the table, because each line should take the
  // edges of its own stretch.
  EXPECT_EQ(times, speech);
}

// --- the new events --------------------------------------------------------------

std::string timed(int start, int end) {
  // Times here are hundredths of a second: timed(100, 200) runs from 0:00:01.00 to 0:00:02.00.
  // Speech stretches and the limits of addTimedSubtitles are in milliseconds.
  std::string line = templateLine(TemplateEnd::TenSeconds);
  line = replaceField(line, columns::kStartTime, timeCodeOf(start));
  return replaceField(line, columns::kEndTime, timeCodeOf(end));
}

Lines scriptOf(const std::vector<std::string>& events) {
  Lines lines = headerTemplate();
  lines.insert(lines.end(), events.begin(), events.end());
  return lines;
}

std::vector<std::string> linesOf(const ScriptDocument& document) {
  std::vector<std::string> lines;
  // Copies each view into a string, so the list can still be compared after the document has been
  // edited.
  for (const std::string_view line : document.events()) lines.emplace_back(line);
  return lines;
}

TEST(Transcript, NewEventsGoIntoTimeOrderAsOneStep) {
  ScriptDocument document;
  document.load(scriptOf({timed(100, 200), timed(500, 600)}));
  const std::vector<std::string> before = linesOf(document);
  std::vector<int> made;
  // The old events start at 1.00 and 5.00 s, so new ones at 0.00 and 3.00 s land at 0 and 2. made
  // holds places in the finished list: the 2 already counts the first insertion.
  const Outcome outcome = addTimedSubtitles(document, {"Early", "Middle\nline two"},
                                            {{0, 900}, {3000, 4500}}, false, 0, 10000, &made);
  ASSERT_EQ(outcome.kind, Outcome::Kind::Done);
  EXPECT_EQ(outcome.messages.front().text, "2 events timed from the transcript.");
  EXPECT_EQ(made, (std::vector<int>{0, 2}));
  ASSERT_EQ(document.eventCount(), 4);
  EXPECT_EQ(readField(document.line(0), columns::kStartTime), "0:00:00.00");
  EXPECT_EQ(readField(document.line(0), columns::kEndTime), "0:00:00.90");
  EXPECT_EQ(readText(document.line(0)), "Early");
  EXPECT_EQ(readField(document.line(2), columns::kStartTime), "0:00:03.00");
  // The line break inside the subtitle is stored as \N in the event's text.
  EXPECT_EQ(readText(document.line(2)), "Middle\\Nline two");
  EXPECT_EQ(document.line(1), before[0]);
  EXPECT_EQ(document.line(3), before[1]);
  EXPECT_EQ(document.undoStack().count(), 1);
  EXPECT_EQ(document.undoStack().undoText(), "Time a transcript");
  document.undo();
  EXPECT_EQ(linesOf(document), before);
}

TEST(Transcript, ReplacesOnlyTheEventsInsideTheChosenStretch) {
  ScriptDocument document;
  // 1.00-2.00 inside 0.50-3.00; 2.50-3.50 reaches out of it.
  document.load(scriptOf({timed(100, 200), timed(250, 350)}));
  // With true, events wholly within 500 to 3000 ms are replaced. The one from 2.50 to 3.50 s
  // starts inside but ends outside, so it stays.
  const Outcome outcome = addTimedSubtitles(document, {"New"}, {{600, 2400}}, true, 500, 3000);
  ASSERT_EQ(outcome.kind, Outcome::Kind::Done);
  EXPECT_EQ(outcome.messages.front().text, "1 event timed from the transcript, 1 replaced.");
  ASSERT_EQ(document.eventCount(), 2);
  EXPECT_EQ(readText(document.line(0)), "New");
  EXPECT_EQ(readField(document.line(1), columns::kStartTime), "0:00:02.50");
}

TEST(Transcript, TextTheCodePageCannotHoldIsRefused) {
  ScriptDocument document;
  document.load(scriptOf({timed(100, 200)}));
  const Outcome outcome = addTimedSubtitles(document, {"Fine", QString::fromUtf8("\u65e5\u672c")},
                                            {{0, 500}, {600, 900}}, false, 0, 1000);
  EXPECT_EQ(outcome.kind, Outcome::Kind::Refused);
  // "Fine" is not added either: one subtitle that cannot be stored refuses the whole call.
  EXPECT_EQ(document.eventCount(), 1);
  EXPECT_EQ(document.undoStack().count(), 0);
}

// The marks follow their events through insertions and removals before
// them, and go when an event's line changes or the event goes.
TEST(Transcript, ReviewMarksFollowTheirEvents) {
  ScriptDocument document;
  document.load(scriptOf({timed(100, 200), timed(500, 600)}));
  ReviewMarks marks(document);
  std::vector<int> made;
  addTimedSubtitles(document, {"A", "B", "C"}, {{0, 900}, {3000, 4000}, {7000, 8000}}, false, 0,
                    10000, &made);
  marks.mark(made);
  EXPECT_EQ(marks.events(), (std::vector<int>{0, 2, 4}));
  EventEditor editor(document);
  document.setDisplaySelection(0);
  document.setEventSelection(0);
  ASSERT_TRUE(editor.insertEvent().done());  // after event 1
  // The inserted event takes index 1, so the marks at 2 and 4 move up by one and the mark at 0
  // stays.
  EXPECT_EQ(marks.events(), (std::vector<int>{0, 3, 5}));
  // The user fine-tunes B's end: its mark goes.
  document.setDisplaySelection(3);
  // B stands at 3 since the insertion.
  document.setEventSelection(3);
  ASSERT_TRUE(editor.putTypedTime(TimeOf::End, "0:00:04.20").done());
  EXPECT_EQ(marks.events(), (std::vector<int>{0, 5}));
  // Apply's renumbering changes entries, not lines: the marks stay.
  document.renumber();
  EXPECT_EQ(marks.events(), (std::vector<int>{0, 5}));
  document.setDisplaySelection(0);
  ASSERT_TRUE(editor.deleteEvent().kind == Outcome::Kind::Refused);  // the first stays
  // Between the refused and the successful deletion just the display selection moves, so that is
  // what deleteEvent goes by.
  document.setDisplaySelection(1);
  ASSERT_TRUE(editor.deleteEvent().done());
  // With event 1 gone, C moves from 5 to 4.
  EXPECT_EQ(marks.events(), (std::vector<int>{0, 4}));
  document.load(scriptOf({timed(100, 200)}));
  // Loading replaces the events, so no mark may carry over to the new script.
  EXPECT_EQ(marks.count(), 0);
}

}  // namespace
}  // namespace corvilen
