// What the scene finds at a moment (how many events are on screen, the
// first ones drawn, the current one stacked first, the latest end) agrees
// with a fresh look at the lines after every kind of change, on crowded
// moments of more events than are drawn and on empty ones, as edits, inserts,
// deletes, batches and other moments follow one another at random.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "EventLine.h"
#include "PreviewScene.h"
#include "Script.h"
#include "TimeCode.h"

namespace corvilen {
namespace {

class RandomLines : public preview::ScriptSource {
 public:
  const Lines& headerLines() const override { return header_; }
  int eventCount() const override { return static_cast<int>(lines_.size()); }
  std::string_view eventLine(int index) const override { return lines_[index]; }
  int currentEvent() const override { return current_; }

  // Near the place's time in script order (a fifth of a second apart), as
  // scripts are timed; some elsewhere, some lasting up to a minute, some
  // ending before they start, some with no readable times.
  std::string line(std::mt19937& random, int place) const {
    const int roll = std::uniform_int_distribution<int>(0, 99)(random);
    const int start = roll < 2 ? std::uniform_int_distribution<int>(0, 12'000)(random)
                               : place * 20 + std::uniform_int_distribution<int>(0, 50)(random);
    const int length = roll % 31 == 0 ? std::uniform_int_distribution<int>(-500, 6000)(random)
                                      : std::uniform_int_distribution<int>(-20, 300)(random);
    return lineOf(start, start + length, roll == 42);
  }
  static std::string lineOf(int startCs, int endCs, bool unreadable = false) {
    std::string line = templateLine(TemplateEnd::TenSeconds);
    line = replaceField(line, columns::kStartTime, timeCodeOf(startCs));
    line = replaceField(line, columns::kEndTime, timeCodeOf(std::max(0, endCs)));
    return unreadable ? replaceField(line, columns::kStartTime, "x:xx:xx.xx") : line;
  }

  std::vector<std::string> lines_;
  int current_ = -1;

 private:
  Lines header_ = headerTemplate();
};

struct Look {
  std::vector<int> drawn;
  int onScreen = 0;
  long long latestEnd = -1;
};

Look freshLook(const RandomLines& source, long long ms) {
  Look look;
  for (int index = 0; index < source.eventCount(); ++index) {
    long long start = -1;
    long long end = -1;
    if (!preview::eventTimes(source.eventLine(index), start, end)) continue;
    look.latestEnd = std::max(look.latestEnd, end);
    if (!(start <= ms && ms < end)) continue;
    if (look.onScreen++ < preview::PreviewScene::kMostDrawn) look.drawn.push_back(index);
  }
  return look;
}

TEST(SceneMoment, FollowsEveryChangeAsAFreshLookFindsIt) {
  std::mt19937 random(29);
  RandomLines source;
  for (int i = 0; i < 600; ++i) source.lines_.push_back(source.line(random, i));
  // A crowd of more events than are drawn, all at one time.
  for (int i = 200; i < 400; ++i) source.lines_[i] = RandomLines::lineOf(1000, 2000);
  preview::PreviewScene scene;
  scene.setSource(&source);
  long long moment = 3000;
  for (int round = 0; round < 3000; ++round) {
    const int count = source.eventCount();
    const int at = std::uniform_int_distribution<int>(0, count - 1)(random);
    std::string operation;
    // Mostly new times and other moments, between which the look's own
    // summaries must follow.
    switch (std::uniform_int_distribution<int>(0, 12)(random)) {
      case 0:
      case 1:
      case 2:
      case 3:
      case 4:
        operation = "new times";
        source.lines_[at] = source.line(random, at);
        scene.eventsChanged(at, at);
        break;
      case 5: {
        const int added = std::uniform_int_distribution<int>(1, 3)(random);
        operation = "inserted";
        for (int i = 0; i < added; ++i)
          source.lines_.insert(source.lines_.begin() + at, source.line(random, at));
        scene.eventsInserted(at, added);
        break;
      }
      case 6: {
        const int removed =
            std::min(count - 1 - at, std::uniform_int_distribution<int>(0, 2)(random));
        if (removed <= 0 || count < 200) break;
        operation = "removed";
        source.lines_.erase(source.lines_.begin() + at, source.lines_.begin() + at + removed);
        scene.eventsRemoved(at, removed);
        break;
      }
      case 11: {
        // A few rows in one notice, some leaving the screen and some coming.
        operation = "a few rows";
        const int last =
            std::min(count - 1, at + std::uniform_int_distribution<int>(1, 40)(random));
        for (int index = at; index <= last; ++index)
          source.lines_[index] = std::uniform_int_distribution<int>(0, 1)(random) == 0
                                     ? source.line(random, index)
                                     : RandomLines::lineOf(1000, 2000);
        scene.eventsChanged(at, last);
        break;
      }
      case 7: {
        // More rows than are placed one by one: sorted afresh.
        operation = "a batch";
        const int last = std::min(count - 1, at + 100);
        for (int index = at; index <= last; ++index)
          source.lines_[index] = source.line(random, index);
        scene.eventsChanged(at, last);
        break;
      }
      case 8:
      case 9:
        operation = "another moment";
        moment = std::uniform_int_distribution<int>(0, 1)(random) == 0
                     ? std::uniform_int_distribution<int>(10'000, 20'000)(random)
                     : std::uniform_int_distribution<int>(0, 130'000)(random);
        break;
      default:
        operation = "another current event";
        source.current_ = at;
        break;
    }
    const Look fresh = freshLook(source, moment);
    const std::string where = operation + " in round " + std::to_string(round);
    ASSERT_EQ(scene.eventsAt(moment), fresh.drawn) << where;
    ASSERT_EQ(scene.onScreenAt(moment), fresh.onScreen) << where;
    ASSERT_EQ(scene.latestEnd(), fresh.latestEnd) << where;
    const auto subtitles = scene.subtitlesAt(moment);
    ASSERT_EQ(subtitles->onScreen, fresh.onScreen) << where;
    // The current event is drawn, stacked first, when a crowd hides it.
    const int current = source.currentEvent();
    const bool currentShows =
        current >= 0 && current < source.eventCount() &&
        preview::ScreenTimes::onScreen({static_cast<std::int32_t>(scene.times(current).start),
                                        static_cast<std::int32_t>(scene.times(current).end)},
                                       moment);
    if (fresh.onScreen > preview::PreviewScene::kMostDrawn && currentShows) {
      const auto found =
          std::find_if(subtitles->events.begin(), subtitles->events.end(),
                       [&](const preview::TrackEvent& event) { return event.index == current; });
      ASSERT_NE(found, subtitles->events.end()) << where;
      EXPECT_EQ(found->order, -1) << where;
    }
  }
}

}  // namespace
}  // namespace corvilen
