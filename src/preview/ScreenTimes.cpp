/*
 * Keeps three sorted lists of times beside the script-order table, so that counting, finding and
 * measuring events avoid a full pass. A bulk load runs reset, then fills, then beginIndex with
 * indexStep until it returns true; until then the lists are only partly sorted, and the binary
 * searches over them mean nothing. Afterwards single edits go through set, insert and erase, which
 * change table and lists together. Block spans are built lazily by collect and form an unbroken
 * run from block 0, whose length edits cut back.
 */
#include "ScreenTimes.h"

#include <algorithm>
#include <array>
#include <climits>
#include <utility>

namespace corvilen::preview {

namespace {

// Times of a time code (under 10 hours, 36 million milliseconds) fit in 26
// bits: two passes of 13 bits sort a million of them in a few milliseconds
// each, where a comparison sort takes tens. Fewer, or larger values, are
// sorted by comparison.
constexpr int kDigitBits = 13;
constexpr std::int32_t kRadixLimit = 1 << (2 * kDigitBits);
constexpr std::size_t kRadixFrom = 1 << 16;

// Both passes over a list must get the same answer here, as the low-digit pass alone leaves it
// unsorted. That holds while neither the list's size nor largest_ changes between steps.
bool radixSorted(const std::vector<std::int32_t>& values, std::int32_t largest) {
  return values.size() >= kRadixFrom && largest < kRadixLimit;
}

// One pass of the sort: by the digit at shift, stable, through scratch.
void radixPass(std::vector<std::int32_t>& values, std::vector<std::int32_t>& scratch, int shift) {
  constexpr std::uint32_t kMask = (1u << kDigitBits) - 1;
  // Counts become starting positions: counts 2, 0, 3 turn into 0, 2, 2. Each value then takes its
  // digit's position and moves it on by one, so equal digits keep their order, which the
  // high-digit pass relies on.
  std::vector<std::size_t> place(std::size_t{1} << kDigitBits, 0);
  for (std::int32_t value : values) ++place[(static_cast<std::uint32_t>(value) >> shift) & kMask];
  std::size_t total = 0;
  for (std::size_t& count : place) total += std::exchange(count, total);
  scratch.resize(values.size());
  for (std::int32_t value : values)
    scratch[place[(static_cast<std::uint32_t>(value) >> shift) & kMask]++] = value;
  values.swap(scratch);
}

void insertSorted(std::vector<std::int32_t>& values, std::int32_t value) {
  values.insert(std::upper_bound(values.begin(), values.end(), value), value);
}

// Equal values are interchangeable, so dropping one copy is right whichever event it came from; a
// value not found changes nothing.
void eraseSorted(std::vector<std::int32_t>& values, std::int32_t value) {
  const auto found = std::lower_bound(values.begin(), values.end(), value);
  if (found != values.end() && *found == value) values.erase(found);
}

}  // namespace

void ScreenTimes::reset(int count) {
  clear();
  times_.assign(static_cast<std::size_t>(std::max(0, count)), KeptTimes{});
}

void ScreenTimes::clear() {
  times_.clear();
  times_.shrink_to_fit();
  starts_.clear();
  starts_.shrink_to_fit();
  ends_.clear();
  ends_.shrink_to_fit();
  otherEnds_.clear();
  otherEnds_.shrink_to_fit();
  spans_.clear();
  spans_.shrink_to_fit();
  summarized_ = 0;
}

void ScreenTimes::indexAll() {
  beginIndex();
  while (!indexStep()) {
  }
}

void ScreenTimes::beginIndex() {
  starts_.clear();
  ends_.clear();
  otherEnds_.clear();
  largest_ = 0;
  starts_.reserve(times_.size());
  ends_.reserve(times_.size());
  for (const KeptTimes& times : times_) {
    if (canShow(times)) {
      starts_.push_back(times.start);
      ends_.push_back(times.end);
      // Ends alone are enough for the maximum, since an event that can show starts before it ends.
      largest_ = std::max(largest_, times.end);
    } else if (readable(times)) {
      otherEnds_.push_back(times.end);
    }
  }
  summarized_ = 0;
  indexStep_ = 0;
}

bool ScreenTimes::indexStep() {
  // Starts and ends, each by its low digit and then its high one (or by
  // comparison in one step), then the few that end before they start.
  const int step = indexStep_++;
  std::vector<std::int32_t>& values = step < 2 ? starts_ : ends_;
  switch (step) {
    case 0:
    case 2:
      if (radixSorted(values, largest_))
        radixPass(values, scratch_, 0);
      else
        std::sort(values.begin(), values.end());
      return false;
    case 1:
    case 3:
      if (radixSorted(values, largest_)) radixPass(values, scratch_, kDigitBits);
      return false;
    default:
      // An event whose end equals its start is in this list too.
      std::sort(otherEnds_.begin(), otherEnds_.end());
      scratch_.clear();
      scratch_.shrink_to_fit();
      indexStep_ = kIndexed;
      return true;
  }
}

void ScreenTimes::add(KeptTimes times) {
  if (canShow(times)) {
    insertSorted(starts_, times.start);
    insertSorted(ends_, times.end);
  } else if (readable(times)) {
    insertSorted(otherEnds_, times.end);
  }
}

void ScreenTimes::remove(KeptTimes times) {
  if (canShow(times)) {
    eraseSorted(starts_, times.start);
    eraseSorted(ends_, times.end);
  } else if (readable(times)) {
    eraseSorted(otherEnds_, times.end);
  }
}

long long ScreenTimes::latestEnd() const {
  long long latest = -1;
  if (!ends_.empty()) latest = ends_.back();
  if (!otherEnds_.empty()) latest = std::max<long long>(latest, otherEnds_.back());
  return latest;
}

void ScreenTimes::set(int index, KeptTimes times) {
  KeptTimes& kept = times_[static_cast<std::size_t>(index)];
  if (kept.start == times.start && kept.end == times.end) return;
  // The old times must leave the lists before they are overwritten, because they are looked up by
  // value.
  remove(kept);
  kept = times;
  add(kept);
  const int block = index / kBlock;
  // Computed afresh rather than widened, as the old times may have been the block's extreme.
  if (block < summarized_) spans_[static_cast<std::size_t>(block)] = summarize(block);
}

void ScreenTimes::forgetSummariesFrom(int index) {
  // Events from index on shift between blocks, so their spans no longer fit. With index 130,
  // blocks 0 and 1 stay valid and block 2 onwards is dropped.
  summarized_ = std::min(summarized_, index / kBlock);
}

void ScreenTimes::insert(int first, int count) {
  // Blank entries are neither showable nor readable, so the sorted lists need no change.
  times_.insert(times_.begin() + first, static_cast<std::size_t>(count), KeptTimes{});
  forgetSummariesFrom(first);
}

void ScreenTimes::erase(int first, int count) {
  const auto from = times_.begin() + first;
  for (auto at = from; at != from + count; ++at) remove(*at);
  times_.erase(from, from + count);
  forgetSummariesFrom(first);
}

// An event from 1000 to 2000 counts at 1000 but not at 2000, where it is in both counts and
// cancels out.
int ScreenTimes::countAt(long long milliseconds) const {
  // Every event that ends by the moment also started by it.
  const auto startedBy =
      std::upper_bound(starts_.begin(), starts_.end(), milliseconds) - starts_.begin();
  const auto endedBy = std::upper_bound(ends_.begin(), ends_.end(), milliseconds) - ends_.begin();
  return static_cast<int>(startedBy - endedBy);
}

ScreenTimes::Span ScreenTimes::summarize(int block) const {
  // A block with nothing to show keeps this inverted span, which contains no moment, so collect
  // skips it.
  Span span{INT32_MAX, INT32_MIN};
  const int first = block * kBlock;
  const int last = std::min(size(), first + kBlock);
  for (int index = first; index < last; ++index) {
    const KeptTimes times = times_[static_cast<std::size_t>(index)];
    if (!canShow(times)) continue;
    span.start = std::min(span.start, times.start);
    span.end = std::max(span.end, times.end);
  }
  return span;
}

void ScreenTimes::collect(int from, long long milliseconds, std::size_t want,
                          std::vector<int>& found) {
  const int count = size();
  int index = std::max(0, from);
  while (index < count && found.size() < want) {
    // Spans are used only on a block's first index; a look starting mid-block tests the rest of
    // that block event by event. A block beyond summarized_ is also tested singly, since
    // summarizing it would leave a gap in the run.
    if (index % kBlock == 0) {
      const int block = index / kBlock;
      if (block == summarized_) {
        if (spans_.size() <= static_cast<std::size_t>(block))
          spans_.resize(static_cast<std::size_t>(block) + 1);
        spans_[static_cast<std::size_t>(block)] = summarize(block);
        ++summarized_;
      }
      if (block < summarized_) {
        const Span span = spans_[static_cast<std::size_t>(block)];
        if (!(span.start <= milliseconds && milliseconds < span.end)) {
          index += kBlock;
          continue;
        }
      }
    }
    if (onScreen(times_[static_cast<std::size_t>(index)], milliseconds)) found.push_back(index);
    ++index;
  }
}

}  // namespace corvilen::preview
