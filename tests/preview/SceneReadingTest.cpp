// The preview's scene reads a new script's times in slices: until the last
// slice it draws nothing, edits and insertions on the way are not lost, and
// once read it holds what a reading in one piece holds.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "EventLine.h"
#include "PreviewScene.h"
#include "Script.h"
#include "TimeCode.h"

namespace corvilen {
namespace {

class ManyLines : public preview::ScriptSource {
 public:
  explicit ManyLines(int count) {
    for (int i = 0; i < count; ++i) lines_.push_back(lineAt(i, (i % 500) * 100));
  }
  static std::string lineAt(int index, int startCs) {
    std::string line = templateLine(TemplateEnd::TenSeconds);
    line = replaceField(line, columns::kStartTime, timeCodeOf(startCs));
    return replaceText(replaceField(line, columns::kEndTime, timeCodeOf(startCs + 250)),
                       "event " + std::to_string(index));
  }
  const Lines& headerLines() const override { return header_; }
  int eventCount() const override { return static_cast<int>(lines_.size()); }
  std::string_view eventLine(int index) const override { return lines_[index]; }
  int currentEvent() const override { return 0; }
  std::vector<std::string> lines_;

 private:
  Lines header_ = headerTemplate();
};

constexpr std::chrono::microseconds kNoTime{0};

// The events on screen at the moment, as a scene reading in one piece finds them.
std::vector<int> freshLook(const ManyLines& source, long long ms) {
  preview::PreviewScene scene;
  scene.setSource(&source);
  return scene.eventsAt(ms);
}

long long freshTimes(const ManyLines& source, int index) {
  preview::PreviewScene scene;
  scene.setSource(&source);
  return scene.times(index).start;
}

TEST(SceneReading, DrawsNothingUntilReadAndThenWhatOnePieceReads) {
  ManyLines source(20'000);
  preview::PreviewScene scene;
  scene.setSource(&source);
  scene.startReading();
  int slices = 0;
  while (!scene.readMoreTimes(kNoTime)) {
    ++slices;
    EXPECT_TRUE(scene.eventsAt(1000).empty());
    EXPECT_EQ(scene.latestEnd(), -1);
  }
  EXPECT_GT(slices, 2);
  EXPECT_EQ(scene.eventsAt(1000), freshLook(source, 1000));
  EXPECT_EQ(scene.latestEnd(), 500 * 1000 - 1000 + 2500);
  EXPECT_EQ(scene.times(19'999).start, 499 * 1000);
}

TEST(SceneReading, ChangesOnTheWayAreKept) {
  ManyLines source(20'000);
  preview::PreviewScene scene;
  scene.setSource(&source);
  scene.startReading();
  ASSERT_FALSE(scene.readMoreTimes(kNoTime));
  // An event already read and one not yet read move to 10 s.
  for (int index : {3, 19'000}) {
    source.lines_[index] = ManyLines::lineAt(index, 1000);
    scene.eventsChanged(index, index);
  }
  ASSERT_FALSE(scene.readMoreTimes(kNoTime));
  // Insertions and removals before and after the place reached move the
  // times read, and the reading goes on.
  source.lines_.insert(source.lines_.begin() + 5, ManyLines::lineAt(5, 1000));
  scene.eventsInserted(5, 1);
  source.lines_.erase(source.lines_.begin() + 100, source.lines_.begin() + 102);
  scene.eventsRemoved(100, 2);
  source.lines_.insert(source.lines_.begin() + 18'000, ManyLines::lineAt(18'000, 1050));
  scene.eventsInserted(18'000, 1);
  source.lines_.erase(source.lines_.begin() + 18'500);
  scene.eventsRemoved(18'500, 1);
  EXPECT_TRUE(scene.reading());
  while (!scene.readMoreTimes(kNoTime)) {
  }
  EXPECT_EQ(scene.eventCount(), 19'999);
  for (int index : {0, 5, 99, 100, 17'999, 18'000, 18'001, 18'500, 19'998})
    EXPECT_EQ(scene.times(index).start, freshTimes(source, index)) << index;
  EXPECT_EQ(scene.eventsAt(10'500), freshLook(source, 10'500));
  EXPECT_EQ(scene.times(3).start, 10'000);
  EXPECT_EQ(scene.times(5).start, 10'000);
  EXPECT_EQ(scene.times(18'999).start, 10'000);
}

// Kept again (the panel shown after it was closed), the times are read in
// slices too: nothing is drawn until the last, and a change on the way is
// kept.
TEST(SceneReading, TimesKeptAgainAreReadInSlices) {
  ManyLines source(20'000);
  preview::PreviewScene scene;
  scene.setSource(&source);
  scene.setTimesKept(false);
  EXPECT_FALSE(scene.reading());
  scene.setTimesKept(true);
  EXPECT_TRUE(scene.reading());
  int slices = 0;
  while (!scene.readMoreTimes(kNoTime)) {
    if (++slices == 1) {
      source.lines_[19'500] = ManyLines::lineAt(19'500, 1000);
      scene.eventsChanged(19'500, 19'500);
    }
    EXPECT_TRUE(scene.eventsAt(1000).empty());
    EXPECT_EQ(scene.latestEnd(), -1);
  }
  EXPECT_GT(slices, 2);
  EXPECT_EQ(scene.eventsAt(10'500), freshLook(source, 10'500));
  EXPECT_EQ(scene.onScreenAt(10'500), static_cast<int>(freshLook(source, 10'500).size()));
  EXPECT_EQ(scene.times(19'500).start, 10'000);
  EXPECT_EQ(scene.latestEnd(), 500 * 1000 - 1000 + 2500);
}

}  // namespace
}  // namespace corvilen
