// The start and end of every event, kept by the preview while it shows, and
// what finds the events on screen at a moment without a pass over them all:
// the starts and ends of the events that can show, each sorted (how many are
// on screen at a moment is two binary searches), and for each block of 64
// events in script order the earliest start and latest end among them (a
// look for the first events on screen passes over a block that cannot hold
// one). 16 bytes an event, and a few per block.
#pragma once

#include <cstdint>
#include <vector>

namespace corvilen::preview {

// An event's times as kept: a time code reaches 9:59:59.99, some 36 million
// milliseconds, so 32 bits hold either; -1 when the line has no readable
// times.
struct KeptTimes {
  std::int32_t start = -1;
  std::int32_t end = -1;
};

class ScreenTimes {
 public:
  static bool onScreen(KeptTimes times, long long milliseconds) {
    return times.start >= 0 && times.start <= milliseconds && milliseconds < times.end;
  }

  // Events not read yet: times of -1 each, filled and then indexed.
  void reset(int count);
  void clear();
  int size() const { return static_cast<int>(times_.size()); }
  KeptTimes operator[](int index) const { return times_[static_cast<std::size_t>(index)]; }

  // Sets times without keeping the look up to date; indexAll() then builds
  // it afresh (for a whole reading, or more changes than are worth placing
  // one by one).
  void fill(int index, KeptTimes times) { times_[static_cast<std::size_t>(index)] = times; }
  void indexAll();
  // indexAll() in steps of a few milliseconds at a million events:
  // beginIndex() takes the times in, each indexStep() sorts a little more and
  // says whether the look is whole. A fill on the way begins again.
  void beginIndex();
  bool indexStep();

  // Changes kept up to date in the look.
  void set(int index, KeptTimes times);
  // Unreadable entries at first; set() gives each its times.
  void insert(int first, int count);
  void erase(int first, int count);

  // The latest end of an event with readable times (-1 for none).
  long long latestEnd() const;
  // How many events are on screen at the moment.
  int countAt(long long milliseconds) const;
  // Appends to found the events on screen at the moment from index from on,
  // in script order, until found holds want of them or none is left.
  void collect(int from, long long milliseconds, std::size_t want, std::vector<int>& found);

 private:
  static constexpr int kBlock = 64;
  struct Span {
    std::int32_t start;
    std::int32_t end;
  };
  static bool canShow(KeptTimes times) { return times.start >= 0 && times.end > times.start; }
  static bool readable(KeptTimes times) { return times.start >= 0 && times.end >= 0; }
  void add(KeptTimes times);
  void remove(KeptTimes times);
  Span summarize(int block) const;
  // Moves the summaries' end back to the block holding index.
  void forgetSummariesFrom(int index);

  std::vector<KeptTimes> times_;      // in script order
  std::vector<std::int32_t> starts_;  // of the events that can show, sorted
  std::vector<std::int32_t> ends_;
  // The ends of the events that end before they start, sorted: they show
  // nowhere but reach as far for the slider.
  std::vector<std::int32_t> otherEnds_;
  // The blocks before summarized_ have their span in spans_; the others are
  // summarized again as a look passes over them.
  std::vector<Span> spans_;
  int summarized_ = 0;
  // Where a sorting in steps stands.
  static constexpr int kIndexed = 5;
  int indexStep_ = kIndexed;
  std::int32_t largest_ = 0;
  std::vector<std::int32_t> scratch_;
};

}  // namespace corvilen::preview
