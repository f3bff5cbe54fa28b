// The timing post-processor: small scripts and cut lists with the times they
// must end with, applied as one undo step that gives every time back; and
// the snap fix of a crosses-cut finding.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "CaseName.h"
#include "EventLine.h"
#include "PostProcess.h"
#include "Script.h"
#include "TimeCode.h"

namespace corvilen {
namespace {

using testing_support::CaseName;

std::string timed(int start, int end) {
  std::string line = templateLine(TemplateEnd::TenSeconds);
  line = replaceField(line, columns::kStartTime, timeCodeOf(start));
  return replaceField(line, columns::kEndTime, timeCodeOf(end));
}

Lines eventsOf(const std::vector<int>& times) {
  Lines events;
  for (std::size_t i = 0; i + 1 < times.size(); i += 2)
    events.push_back(timed(times[i], times[i + 1]));
  return events;
}

std::vector<int> timesOf(LineList events) {
  std::vector<int> times;
  for (const std::string_view line : events) {
    times.push_back(centisecondsOf(readField(line, columns::kStartTime)).value_or(-1));
    times.push_back(centisecondsOf(readField(line, columns::kEndTime)).value_or(-1));
  }
  return times;
}

std::vector<int> applied(std::vector<int> times, const std::vector<TimingChange>& changes) {
  for (const TimingChange& change : changes) {
    times[2 * change.event] = change.newStart;
    times[2 * change.event + 1] = change.newEnd;
  }
  return times;
}

PostProcessRules rules(long long leadIn = 0, long long leadOut = 0, int snap = 6) {
  PostProcessRules r;
  r.leadInMs = leadIn;
  r.leadOutMs = leadOut;
  r.snapFrames = snap;
  return r;
}

constexpr FrameRate k25{25, 1};
constexpr FrameRate kFilm{24000, 1001};

struct PostProcessCase {
  const char* name;
  std::vector<int> times;  // start and end of each event, centiseconds
  std::vector<long long> cuts;
  PostProcessRules rules;
  std::vector<int> expected;
  std::vector<std::string> reasons;  // of each changed event, in event order
  FrameRate rate = k25;
  std::vector<int> chosen = {};  // empty: every event
};
CORVILEN_PRINT_ROW_NAME(PostProcessCase)

// At 25 frames a second a frame is 4 centiseconds: 1.00 is frame 25.
const PostProcessCase kCases[] = {
    {"GapOfFiveFramesClosedToTwo",
     {100, 200, 220, 340},
     {},
     rules(),
     {100, 212, 220, 340},
     {"gap closed"}},
    {"GapOfOneFrameWidenedToTwo",
     {100, 216, 220, 340},
     {},
     rules(),
     {100, 212, 220, 340},
     {"gap closed"}},
    {"GapOfTwelveFramesLeftAlone", {100, 200, 248, 340}, {}, rules(), {100, 200, 248, 340}, {}},
    {"GapOfTwoFramesLeftAlone", {100, 212, 220, 340}, {}, rules(), {100, 212, 220, 340}, {}},
    {"OverlapLeftAlone", {100, 250, 200, 300}, {}, rules(), {100, 250, 200, 300}, {}},
    {"StartSnappedBackOntoCut", {412, 600}, {100}, rules(), {400, 600}, {"snapped to cut"}},
    {"StartSnappedOnOntoCut", {388, 600}, {100}, rules(), {400, 600}, {"snapped to cut"}},
    {"StartBeyondSnapLeftAlone", {428, 600}, {100}, rules(), {428, 600}, {}},
    {"EndSnappedTwoFramesBeforeCut", {100, 384}, {100}, rules(), {100, 392}, {"snapped to cut"}},
    {"EndInNextShotPulledBack", {100, 412}, {100}, rules(), {100, 392}, {"snapped to cut"}},
    // The gap after the snapped end is ten frames, but the next event starts
    // in the next shot: the end stays before the cut.
    {"EndNeverCrossesCutToCloseGap",
     {100, 380, 432, 600},
     {100},
     rules(),
     {100, 392, 432, 600},
     {"snapped to cut"}},
    {"EndNotMovedAcrossCutWithoutSnapping",
     {100, 392, 432, 600},
     {100},
     rules(0, 0, 0),
     {100, 392, 432, 600},
     {}},
    // The next event starts on the cut: closing the gap ends two frames before it.
    {"GapBeforeEventOnCutClosed",
     {100, 360, 400, 600},
     {100},
     rules(),
     {100, 392, 400, 600},
     {"gap closed"}},
    {"NextStartSnappedThenGapClosed",
     {100, 360, 408, 600},
     {100},
     rules(),
     {100, 392, 400, 600},
     {"gap closed", "snapped to cut"}},
    {"LeadInAndLeadOut", {200, 300}, {}, rules(120, 200), {188, 320}, {"lead-in, lead-out"}},
    {"LeadInStopsTwoFramesAfterPrevious",
     {100, 200, 220, 340},
     {},
     rules(400),
     {60, 200, 208, 340},
     {"lead-in", "lead-in"}},
    {"LeadOutStopsTwoFramesBeforeNext",
     {100, 200, 220, 300},
     {},
     rules(0, 500),
     {100, 212, 220, 348},
     {"lead-out", "lead-out"}},
    {"LeadOutStopsBeforeCut", {100, 380}, {100}, rules(0, 500, 0), {100, 392}, {"lead-out"}},
    // Closing the gap would leave the first event at 0.80 s, under 0.83 s.
    {"NeverShorterThanMinimum", {100, 184, 188, 300}, {}, rules(), {100, 184, 188, 300}, {}},
    // Snapping the second start onto the cut would leave it at 0.76 s; it
    // keeps its start, and the first end, which went to two frames before
    // the cut, keeps two frames before that start.
    {"ShortEventKeepsItsStartAndTheEndBeforeIt",
     {100, 376, 392, 476},
     {100},
     rules(),
     {100, 384, 392, 476},
     {"gap closed"}},
    {"OnlyChosenEventsChange",
     {100, 200, 220, 340, 350, 400},
     {},
     rules(),
     {100, 200, 220, 340, 350, 400},
     {},
     k25,
     {1}},
    {"ChosenEventFitsUnchosenNeighbour",
     {100, 200, 220, 340},
     {},
     rules(),
     {100, 212, 220, 340},
     {"gap closed"},
     k25,
     {0}},
    {"EventsOutOfOrder", {220, 340, 100, 200}, {}, rules(), {220, 340, 100, 212}, {"gap closed"}},
    // At 23.976 a frame is 41.7 ms: 2.00 falls in frame 47, 2.20 in frame
    // 52; frame 50 starts at 2.0854 s, so its first whole centisecond is 2.09.
    {"FilmRateGapClosedToTwoFrames",
     {100, 200, 220, 340},
     {},
     rules(),
     {100, 209, 220, 340},
     {"gap closed"},
     kFilm},
    {"FilmRateStartOnCut", {420, 600}, {99}, rules(), {413, 600}, {"snapped to cut"}, kFilm},
};

class PostProcessTable : public ::testing::TestWithParam<PostProcessCase> {};

TEST_P(PostProcessTable, GivesTheTimesExpected) {
  const PostProcessCase& row = GetParam();
  const Lines events = eventsOf(row.times);
  std::vector<int> chosen = row.chosen;
  if (chosen.empty())
    for (int i = 0; i < static_cast<int>(events.size()); ++i) chosen.push_back(i);
  const TimingMarks marks{row.rate, row.cuts, {}};
  const std::vector<TimingChange> changes = postProcess(events, chosen, marks, row.rules);
  EXPECT_EQ(applied(row.times, changes), row.expected);
  std::vector<std::string> reasons;
  for (const TimingChange& change : changes) reasons.push_back(timingReasonText(change.reasons));
  EXPECT_EQ(reasons, row.reasons);
  // What the frame rules proposed is final: running them again changes
  // nothing more (a lead-in or lead-out would move the times again).
  if (row.rules.leadInMs == 0 && row.rules.leadOutMs == 0) {
    EXPECT_TRUE(postProcess(eventsOf(row.expected), chosen, marks, row.rules).empty());
  }
}

INSTANTIATE_TEST_SUITE_P(PostProcess, PostProcessTable, ::testing::ValuesIn(kCases), CaseName());

TEST(PostProcess, AppliedAsOneStepThatUndoGivesBack) {
  const std::vector<int> times = {100, 200, 220, 340, 412, 600, 700, 780};
  Lines script = headerTemplate();
  for (const std::string& line : eventsOf(times)) script.push_back(line);
  ScriptDocument document;
  document.load(script);
  const std::vector<TimingChange> changes =
      postProcess(document.events(), {0, 1, 2, 3}, TimingMarks{k25, {100}, {}}, rules(0, 200));
  ASSERT_EQ(changes.size(), 4u);
  const Outcome outcome = applyTimingChanges(document, StepName::PostProcessTiming, changes);
  EXPECT_EQ(outcome.kind, Outcome::Kind::Done);
  EXPECT_EQ(outcome.messages.front().text, "4 events changed.");
  EXPECT_EQ(timesOf(document.events()), applied(times, changes));
  EXPECT_EQ(document.undoStack().count(), 1);
  EXPECT_EQ(document.undoStack().undoText(), "Post-process timing");
  document.undo();
  EXPECT_EQ(timesOf(document.events()), times);
  document.redo();
  EXPECT_EQ(timesOf(document.events()), applied(times, changes));
}

TEST(PostProcess, NothingToChangeLeavesNoStep) {
  ScriptDocument document;
  Lines script = headerTemplate();
  script.push_back(timed(100, 300));
  document.load(script);
  const Outcome outcome = applyTimingChanges(document, StepName::PostProcessTiming, {});
  EXPECT_EQ(outcome.kind, Outcome::Kind::Unchanged);
  EXPECT_EQ(document.undoStack().count(), 0);
}

// Random scripts (overlaps, touching events, events out of order), cuts and
// rules: whatever the rules do, no overlap appears that was not there, no
// event is made shorter than the minimum, an end that moves later never
// reaches into the next shot, and events not chosen keep their times.
TEST(PostProcess, RandomScriptsKeepTheGuarantees) {
  std::mt19937 random(32);
  const auto below = [&](int bound) { return static_cast<int>(random() % bound); };
  for (int round = 0; round < 300; ++round) {
    std::vector<int> times;
    int at = below(300);
    for (int i = 0; i < 30; ++i) {
      const int start = below(8) == 0 ? std::max(0, at - below(150)) : at + below(60);
      const int end = start + 20 + below(400);
      times.push_back(start);
      times.push_back(end);
      at = std::max(at, start);
      at += below(3) == 0 ? 0 : below(200);
    }
    if (below(4) == 0) std::swap(times[2], times[6]), std::swap(times[3], times[7]);
    const FrameRate rate = below(2) == 0 ? k25 : kFilm;
    std::vector<long long> cuts;
    for (long long frame = below(40); frame < at / 3; frame += 10 + below(120))
      cuts.push_back(frame);
    PostProcessRules r = rules(below(3) * 60, below(3) * 80, below(14));
    r.closeGapFrames = below(16);
    r.minGapFrames = below(4);
    std::vector<int> chosen;
    for (int i = 0; i < 30; ++i)
      if (below(5) != 0) chosen.push_back(i);
    const Lines events = eventsOf(times);
    const std::vector<TimingChange> changes =
        postProcess(events, chosen, TimingMarks{rate, cuts, {}}, r);
    const std::vector<int> after = applied(times, changes);
    const auto frame = [&](int cs) { return frameOfMs(cs * 10LL, rate); };
    for (const TimingChange& change : changes) {
      SCOPED_TRACE("round " + std::to_string(round) + ", event " +
                   std::to_string(change.event + 1));
      EXPECT_TRUE(std::find(chosen.begin(), chosen.end(), change.event) != chosen.end());
      const int before = change.oldEnd - change.oldStart;
      const int now = change.newEnd - change.newStart;
      EXPECT_TRUE(now >= r.minDuration || now >= before) << before << " -> " << now;
      EXPECT_GT(now, 0);
      if (frame(change.newEnd) > frame(change.oldEnd)) {
        const auto cut = std::lower_bound(cuts.begin(), cuts.end(), frame(change.oldEnd));
        EXPECT_TRUE(cut == cuts.end() || *cut >= frame(change.newEnd))
            << "end " << change.oldEnd << " -> " << change.newEnd << " across frame " << *cut;
      }
    }
    for (int a = 0; a < 30; ++a)
      for (int b = 0; b < 30; ++b) {
        if (a == b) continue;
        const bool overlapped = times[2 * a] < times[2 * b + 1] && times[2 * b] < times[2 * a + 1];
        const bool overlaps = after[2 * a] < after[2 * b + 1] && after[2 * b] < after[2 * a + 1];
        EXPECT_TRUE(overlapped || !overlaps)
            << "round " << round << ": events " << a + 1 << " and " << b + 1
            << " overlap: " << times[2 * a] << "-" << times[2 * a + 1] << " -> " << after[2 * a]
            << "-" << after[2 * a + 1] << ", " << times[2 * b] << "-" << times[2 * b + 1] << " -> "
            << after[2 * b] << "-" << after[2 * b + 1];
      }
  }
}

// --- crosses-cut and its snap fix ------------------------------------------------

struct CrossingCase {
  const char* name;
  int start, end;
  std::vector<long long> cuts;
  bool crosses;
  int newStart, newEnd;  // the snap fix's times (when it crosses)
};
CORVILEN_PRINT_ROW_NAME(CrossingCase)

// The Default profile: a crossing under 6 frames on one side; a 2-frame gap.
const CrossingCase kCrossings[] = {
    {"EndsThreeFramesIntoNextShot", 100, 412, {100}, true, 100, 392},
    {"StartsThreeFramesBeforeCut", 388, 600, {100}, true, 400, 600},
    {"SixFramesEachSideIsNoFinding", 376, 424, {100}, false, 0, 0},
    {"EndingOnTheCutCrossesNothing", 100, 400, {100}, false, 0, 0},
    {"StartingOnTheCutCrossesNothing", 400, 600, {100}, false, 0, 0},
    {"SecondCutCounts", 100, 808, {50, 200}, true, 100, 792},
    {"NoCutsNoFinding", 100, 412, {}, false, 0, 0},
};

class CrossingTable : public ::testing::TestWithParam<CrossingCase> {};

TEST_P(CrossingTable, FoundAndSnapped) {
  const CrossingCase& row = GetParam();
  CheckContext context;
  context.cuts = row.cuts;
  const Lines events = {timed(row.start, row.end)};
  const bool found = (ownKindsOf(events[0], context) & bitOf(CheckKind::CrossesCut)) != 0;
  EXPECT_EQ(found, row.crosses);
  const std::optional<TimingChange> fix = snapToCut(events, 0, context);
  ASSERT_EQ(fix.has_value(), row.crosses);
  if (!fix) return;
  EXPECT_EQ(fix->newStart, row.newStart);
  EXPECT_EQ(fix->newEnd, row.newEnd);
  context.cuts = row.cuts;
  EXPECT_EQ(ownKindsOf(timed(fix->newStart, fix->newEnd), context) & bitOf(CheckKind::CrossesCut),
            0);
}

INSTANTIATE_TEST_SUITE_P(CrossesCut, CrossingTable, ::testing::ValuesIn(kCrossings), CaseName());

TEST(CrossesCut, FindingSaysWhereAndHowMuch) {
  Lines script = headerTemplate();
  const Lines events = {timed(100, 412)};
  CheckContext context{builtInProfiles().front(), 25, exportContextOf(script), {100}};
  ScriptChecker checker;
  checker.reset(script, events, context);
  const std::vector<Finding> findings = checker.allFindings(events);
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findingLine(findings[0]),
            "event 1: crosses-cut: shows 75 frames before the shot change at 0:00:04.00 and 3 "
            "after it, under 6 on one side");
}

TEST(CrossesCut, SnapThatLeavesTooShortIsRefused) {
  CheckContext context;
  context.cuts = {100};
  // 3.96 to 4.40: one frame before the cut, the rest after; snapping the
  // start leaves 0.40 s.
  const Lines events = {timed(396, 440)};
  std::string why;
  EXPECT_FALSE(snapToCut(events, 0, context, &why));
  EXPECT_EQ(why,
            "Snapping event 1 to the shot change would leave it shorter than the minimum of "
            "0:00:00.83; nothing was changed.");
}

}  // namespace
}  // namespace corvilen
