#include "PostProcess.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "EventLine.h"
#include "EventTimes.h"
#include "Frames.h"
#include "TimeCode.h"

namespace corvilen {
namespace {

constexpr long long kNoFrame = std::numeric_limits<long long>::max() / 4;

// One timed event while the rules run: frames as the rule counts them
// (first shown, and the one after the last shown), and its times as written.
struct Item {
  int event = 0;
  bool chosen = false;
  int startCs = 0;
  int endCs = 0;
  long long start0 = 0;
  long long end0 = 0;
  long long start = 0;
  long long end = 0;
  unsigned startWhy = 0;  // why the start moved
  unsigned endWhy = 0;    // why the end moved
};

class Frames {
 public:
  Frames(FrameRate rate, const std::vector<long long>& cuts) : rate_(rate), cuts_(cuts) {}

  long long ofCs(long long cs) const { return frameOfMs(cs * 10, rate_); }
  long long ofMs(long long ms) const { return frameOfMs(ms, rate_); }
  // The centiseconds a frame starts at, within the time code's range.
  int csOf(long long frame) const {
    return static_cast<int>(
        std::min<long long>(firstCentisecondOfFrame(frame, rate_) / 10, kLastCentisecond));
  }
  // The cut nearest to frame within limit frames (the earlier on a tie).
  std::optional<long long> nearestCut(long long frame, long long limit) const {
    if (limit <= 0 || cuts_.empty()) return std::nullopt;
    const auto after = std::lower_bound(cuts_.begin(), cuts_.end(), frame);
    std::optional<long long> best;
    if (after != cuts_.begin() && frame - *(after - 1) <= limit) best = *(after - 1);
    if (after != cuts_.end() && *after - frame <= limit &&
        (!best || *after - frame < frame - *best))
      best = *after;
    return best;
  }
  // The first cut at or after frame, or kNoFrame.
  long long cutFrom(long long frame) const {
    const auto at = std::lower_bound(cuts_.begin(), cuts_.end(), frame);
    return at == cuts_.end() ? kNoFrame : *at;
  }

 private:
  FrameRate rate_;
  const std::vector<long long>& cuts_;
};

// The centiseconds an item's frame stands for: its own time while the frame
// is the one it fell in.
int startCsOf(const Item& item, const Frames& frames) {
  return item.start == item.start0 ? item.startCs : frames.csOf(item.start);
}
int endCsOf(const Item& item, const Frames& frames) {
  return item.end == item.end0 ? item.endCs : frames.csOf(item.end);
}

void revert(Item& item) {
  item.start = item.start0;
  item.end = item.end0;
  item.startWhy = item.endWhy = 0;
}

std::string withTimes(std::string_view line, int start, int end) {
  std::string changed(line);
  changed.replace(columns::kStartTime.firstColumn - 1, columns::kStartTime.width,
                  timeCodeOf(start));
  changed.replace(columns::kEndTime.firstColumn - 1, columns::kEndTime.width, timeCodeOf(end));
  return changed;
}

}  // namespace

PostProcessRules postProcessRules(const CheckProfile& profile, double framesPerSecond) {
  PostProcessRules rules;
  rules.leadInMs = profile.leadInMs;
  rules.leadOutMs = profile.leadOutMs;
  rules.closeGapFrames = profile.closeGapFrames;
  rules.minGapFrames = minGapFrames(profile, framesPerSecond);
  rules.snapFrames = profile.snapFrames;
  rules.minDuration = profile.minDuration;
  return rules;
}

std::string timingReasonText(unsigned reasons) {
  std::string text;
  const auto add = [&](unsigned bit, const char* name) {
    if (!(reasons & bit)) return;
    if (!text.empty()) text += ", ";
    text += name;
  };
  add(kLeadIn, "lead-in");
  add(kLeadOut, "lead-out");
  add(kGapClosed, "gap closed");
  add(kSnappedToCut, "snapped to cut");
  return text;
}

std::vector<TimingChange> postProcess(LineList events, const std::vector<int>& chosen,
                                      const TimingMarks& marks, const PostProcessRules& rules) {
  const Frames frames(marks.rate, marks.cuts);
  const long long gap = std::max(rules.minGapFrames, 0);
  const long long close = std::max(rules.closeGapFrames, 0);
  const long long snap = std::max(rules.snapFrames, 0);

  std::vector<char> isChosen(events.size(), 0);
  for (const int event : chosen)
    if (event >= 0 && static_cast<std::size_t>(event) < events.size()) isChosen[event] = 1;

  std::vector<Item> items;
  items.reserve(events.size());
  for (int event = 0; event < static_cast<int>(events.size()); ++event) {
    const std::string_view line = events[event];
    const std::optional<int> start = eventStart(line);
    const std::optional<int> end = eventEnd(line);
    if (!start || !end || *end <= *start) continue;
    Item item;
    item.event = event;
    item.chosen = isChosen[event] != 0;
    item.startCs = *start;
    item.endCs = *end;
    item.start0 = item.start = frames.ofCs(*start);
    item.end0 = item.end = frames.ofCs(*end);
    items.push_back(item);
  }
  // In time order; the script's own order among equal starts.
  if (!std::is_sorted(items.begin(), items.end(),
                      [](const Item& a, const Item& b) { return a.startCs < b.startCs; }))
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return a.startCs < b.startCs; });

  // The starts first (lead-in, then the cut nearby), each as if alone: the
  // ends before them are fitted to these.
  std::vector<long long> ledStart(items.size());
  std::vector<long long> proposed(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    Item& item = items[i];
    long long start = item.start0;
    if (item.chosen && rules.leadInMs > 0)
      start = frames.ofMs(item.startCs * 10LL - rules.leadInMs);
    ledStart[i] = start;
    if (item.chosen) {
      if (const std::optional<long long> cut = frames.nearestCut(start, snap);
          cut && *cut < item.end0)
        start = *cut;
    }
    proposed[i] = start;
  }

  long long latestEnd = -kNoFrame;  // the latest end among the events before, as they end now
  for (std::size_t i = 0; i < items.size(); ++i) {
    Item& item = items[i];
    if (!item.chosen) {
      latestEnd = std::max(latestEnd, item.end);
      continue;
    }
    // An earlier start stops the minimum gap after the events before it,
    // and never goes before where it was when they already reach closer.
    const long long floor = std::min(item.start0, latestEnd + gap);
    const bool snapped = proposed[i] != ledStart[i];
    if (snapped && proposed[i] >= floor) {
      item.start = proposed[i];
      item.startWhy = kSnappedToCut;
    } else {
      item.start = std::max(ledStart[i], floor);
      if (item.start < item.start0) item.startWhy = kLeadIn;
    }

    const bool hasNext = i + 1 < items.size();
    // The next event's start: an earlier start there stops at this end, so
    // fitting this end to its proposal makes no overlap.
    const long long nextStart = hasNext ? proposed[i + 1] : kNoFrame;
    const bool overlapsNext = hasNext && items[i + 1].start0 < item.end0;
    // An end moves on at most to the minimum gap before the next start, and
    // never into the next shot.
    const long long reach = overlapsNext ? item.end0 : std::max(item.end0, nextStart - gap);
    const long long shotEnd = frames.cutFrom(item.end0);
    const long long extendTo = std::min(reach, std::max(item.end0, shotEnd - gap));

    long long end = item.end0;
    if (rules.leadOutMs > 0) {
      end = std::min(frames.ofMs(item.endCs * 10LL + rules.leadOutMs), extendTo);
      if (end > item.end0) item.endWhy |= kLeadOut;
      end = std::max(end, item.end0);
    }
    if (const std::optional<long long> cut = frames.nearestCut(end, snap)) {
      const long long target = *cut - gap;
      // Onto the cut less the gap: back out of the next shot, or on up to it
      // when nothing stands between.
      if (target != end && target > item.start && (target < end || target <= reach)) {
        end = target;
        item.endWhy |= kSnappedToCut;
      }
    }
    if (hasNext && !overlapsNext) {
      const long long space = nextStart - end;
      const bool cutBetween = frames.cutFrom(end) < nextStart;
      if (space >= 0 && space < close && space != gap) {
        const long long target = nextStart - gap;
        if (target < end || !cutBetween) {
          if (target > item.start) {
            end = target;
            item.endWhy |= kGapClosed;
          }
        }
      }
    }
    item.end = end;
    if (item.end == item.end0) item.endWhy = 0;

    // No rule leaves the event shorter than the minimum (or shorter still).
    const int duration = endCsOf(item, frames) - startCsOf(item, frames);
    const int before = item.endCs - item.startCs;
    if (duration < rules.minDuration && duration < before) {
      item.end = item.end0;
      item.endWhy = 0;
      const int kept = endCsOf(item, frames) - startCsOf(item, frames);
      if (kept < rules.minDuration && kept < before) {
        revert(item);
        // The end before was fitted to the start as proposed, which is now
        // given up: it keeps the minimum gap before the start it keeps.
        if (i > 0) {
          Item& previous = items[i - 1];
          if (previous.chosen && previous.end != previous.end0 && previous.end > item.start - gap) {
            previous.end = std::max(previous.end0, item.start - gap);
            previous.endWhy = previous.end == previous.end0 ? 0u : unsigned{kGapClosed};
          }
        }
      }
    }
    latestEnd = std::max(latestEnd, item.end);
  }

  // The times as written: a moved frame's first whole centisecond, except
  // that a start moved into the frame an unmoved end before it falls in
  // starts at that end, which lies later in the frame.
  std::vector<std::size_t> order(items.size());
  std::vector<int> startCs(items.size()), endCs(items.size());
  const auto writeTimes = [&] {
    for (std::size_t i = 0; i < items.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return items[a].start < items[b].start; });
    int latest = -1;
    for (const std::size_t i : order) {
      startCs[i] = startCsOf(items[i], frames);
      endCs[i] = endCsOf(items[i], frames);
      if (items[i].start != items[i].start0 && latest > startCs[i] &&
          frames.ofCs(latest) == items[i].start && latest < endCs[i])
        startCs[i] = latest;
      latest = std::max(latest, endCs[i]);
    }
  };
  // Whatever the rules missed between events that overlapped others before:
  // a changed event that now overlaps one it did not is put back (or, when
  // it is unchanged, the other one).
  const auto overlap = [](int s1, int e1, int s2, int e2) { return s1 < e2 && s2 < e1; };
  for (bool again = true; again;) {
    again = false;
    writeTimes();
    std::vector<std::size_t> showing;  // earlier events still showing at the start
    for (const std::size_t i : order) {
      std::erase_if(showing, [&](std::size_t j) { return endCs[j] <= startCs[i]; });
      for (const std::size_t j : showing) {
        if (!overlap(startCs[j], endCs[j], startCs[i], endCs[i]) ||
            overlap(items[j].startCs, items[j].endCs, items[i].startCs, items[i].endCs))
          continue;
        Item& item = items[i];
        revert(item.start != item.start0 || item.end != item.end0 ? item : items[j]);
        again = true;
        break;
      }
      if (again) break;
      showing.push_back(i);
    }
  }

  std::vector<TimingChange> changes;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Item& item = items[i];
    if (item.start == item.start0 && item.end == item.end0) continue;
    const TimingChange change{item.event, item.startCs, item.endCs,
                              startCs[i], endCs[i],     item.startWhy | item.endWhy};
    if (change.newStart == change.oldStart && change.newEnd == change.oldEnd) continue;
    changes.push_back(change);
  }
  std::sort(changes.begin(), changes.end(),
            [](const TimingChange& a, const TimingChange& b) { return a.event < b.event; });
  return changes;
}

std::optional<TimingChange> snapToCut(LineList events, int event, const CheckContext& context,
                                      std::string* why) {
  if (event < 0 || static_cast<std::size_t>(event) >= events.size()) return std::nullopt;
  const std::string_view line = events[event];
  const std::optional<int> start = eventStart(line);
  const std::optional<int> end = eventEnd(line);
  if (!start || !end) return std::nullopt;
  const std::optional<CutCrossing> crossing = crossedCut(*start, *end, context);
  if (!crossing) return std::nullopt;
  const FrameRate rate = frameRateOfNumber(context.framesPerSecond).value_or(FrameRate{25, 1});
  const Frames frames(rate, context.cuts);
  TimingChange change{event, *start, *end, *start, *end, kSnappedToCut};
  if (crossing->before < crossing->after) {
    change.newStart = frames.csOf(crossing->cut);
  } else {
    const long long target = crossing->cut - minGapFrames(context.profile, context.framesPerSecond);
    change.newEnd = frames.csOf(std::max(target, frames.ofCs(*start)));
  }
  const int duration = change.newEnd - change.newStart;
  if (duration < context.profile.minDuration || duration <= 0) {
    if (why)
      *why = "Snapping event " + std::to_string(event + 1) +
             " to the shot change would leave it shorter than the minimum of " +
             timeCodeOf(context.profile.minDuration) + "; nothing was changed.";
    return std::nullopt;
  }
  return change;
}

Outcome applyTimingChanges(ScriptDocument& document, StepName name,
                           const std::vector<TimingChange>& changes) {
  Outcome outcome;
  try {
    std::vector<std::pair<int, std::string>> lines;
    lines.reserve(changes.size());
    for (const TimingChange& change : changes)
      lines.emplace_back(change.event,
                         withTimes(document.line(change.event), change.newStart, change.newEnd));
    std::sort(lines.begin(), lines.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    const auto moved = static_cast<qsizetype>(lines.size());
    if (moved > 0) {
      const auto scope = document.step(name);
      document.setLines(std::move(lines));
    }
    outcome.kind = moved == 0 ? Outcome::Kind::Unchanged : Outcome::Kind::Done;
    outcome.messages.push_back(
        {Message::Form::StatusBar,
         moved == 1 ? QString("1 event changed.") : QString("%1 events changed.").arg(moved),
         {}});
  } catch (const std::exception& error) {
    outcome.kind = Outcome::Kind::Failed;
    outcome.messages.push_back({Message::Form::Error, QString::fromLocal8Bit(error.what()), {}});
  }
  return outcome;
}

}  // namespace corvilen
