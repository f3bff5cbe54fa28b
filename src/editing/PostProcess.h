// The timing post-processor: lead-in and lead-out, small gaps closed to the
// minimum gap, starts and ends put on nearby shot changes, over many events
// at once. Everything is worked out in whole frames of the video's rate, and
// a rule that would make an overlap that was not there, or leave an event
// shorter than the minimum, is not applied to that event. The result is a
// list of proposed changes that the window shows before any is made.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Checks.h"
#include "Outcome.h"
#include "Script.h"
#include "ScriptDocument.h"
#include "TimingMarks.h"

namespace corvilen {

struct PostProcessRules {
  long long leadInMs = 0;
  long long leadOutMs = 0;
  int closeGapFrames = 12;  // N: gaps shorter than this are closed
  int minGapFrames = 2;     // M: ...to this many frames; ends stop this far before a cut
  int snapFrames = 6;       // K: a start or end this near a cut goes onto it
  int minDuration = 83;     // centiseconds; no rule leaves an event shorter
};
// The rules a check profile gives at a frame rate.
PostProcessRules postProcessRules(const CheckProfile& profile, double framesPerSecond);

// Why an event's times change, as bits.
enum TimingReason : unsigned {
  kLeadIn = 1,
  kLeadOut = 2,
  kGapClosed = 4,
  kSnappedToCut = 8,
};
// "lead-in, gap closed, snapped to cut".
std::string timingReasonText(unsigned reasons);

// One event's new times (centiseconds).
struct TimingChange {
  int event = 0;  // 0-based
  int oldStart = 0;
  int oldEnd = 0;
  int newStart = 0;
  int newEnd = 0;
  unsigned reasons = 0;
  bool operator==(const TimingChange&) const = default;
};

// The changes the rules make to the chosen events (0-based, ascending), by
// event. Events without both times, or ending before they start, are left
// alone; the others count as neighbours whether chosen or not.
std::vector<TimingChange> postProcess(LineList events, const std::vector<int>& chosen,
                                      const TimingMarks& marks, const PostProcessRules& rules);

// The snap fix of a crosses-cut finding: the event's start onto the cut when
// it shows less before it, else its end the minimum gap before it. nullopt
// when it crosses no cut; a change that would leave the event shorter than
// the minimum is not offered either (why says so).
std::optional<TimingChange> snapToCut(LineList events, int event, const CheckContext& context,
                                      std::string* why = nullptr);

// Writes the changes' times as one undo step named name; a done outcome says
// in the status bar how many events changed.
Outcome applyTimingChanges(ScriptDocument& document, StepName name,
                           const std::vector<TimingChange>& changes);

}  // namespace corvilen
