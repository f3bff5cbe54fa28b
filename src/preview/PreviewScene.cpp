#include "PreviewScene.h"

#include <algorithm>
#include <climits>
#include <string>

#include "AssExport.h"
#include "EventLine.h"
#include "EventText.h"

namespace corvilen::preview {

namespace {

// A change of more rows than this reads the moment afresh rather than
// placing each row in the kept list.
constexpr int kRowsPlacedOneByOne = 64;

}  // namespace

PreviewScene::PreviewScene() = default;

PreviewScene::~PreviewScene() = default;

void PreviewScene::setSource(const ScriptSource* source) {
  source_ = source;
  reset();
}

void PreviewScene::reset() {
  startReading();
  readMoreTimes(std::chrono::microseconds::max());
}

void PreviewScene::startReading() {
  times_.clear();
  timesRead_ = 0;
  header_.reset();
  forgetMoment();
  count_ = source_ ? source_->eventCount() : 0;
  if (!source_) return;
  // The play area is known at once, before any picture is drawn.
  header();
  // Nothing to sort in an empty script.
  indexed_ = !kept_ || count_ == 0;
  indexing_ = false;
  // Room for the times is made by the first slice of reading.
  times_.clear();
}

bool PreviewScene::readMoreTimes(std::chrono::microseconds budget) {
  if (!reading()) return true;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point until =
      budget == std::chrono::microseconds::max() ? Clock::time_point::max() : Clock::now() + budget;
  // The clock is read once per few thousand events (a fraction of a
  // millisecond of reading).
  constexpr int kBetweenLooks = 4096;
  if (timesRead_ == 0 && times_.size() != count_) times_.reset(count_);
  // Each call does some work, however little time it is given.
  bool worked = timesRead_ < count_;
  while (timesRead_ < count_) {
    const int last = std::min(count_, timesRead_ + kBetweenLooks);
    for (; timesRead_ < last; ++timesRead_) times_.fill(timesRead_, lineTimes(timesRead_));
    if (timesRead_ < count_ && Clock::now() >= until) return false;
  }
  // Sorting the times (some 20 ms at a million events) takes the times in
  // and sorts them in steps of a few milliseconds; a step starts only in the
  // first half of the time given, so that a turn never holds much more than
  // it (a small script is read and sorted in one turn).
  const Clock::time_point halfway =
      budget == std::chrono::microseconds::max() ? Clock::time_point::max() : until - budget / 2;
  if (!indexing_) {
    if (worked && Clock::now() >= halfway) return false;
    indexing_ = true;
    times_.beginIndex();
    worked = true;
  }
  do {
    if (worked && Clock::now() >= halfway) return false;
    worked = true;
  } while (!times_.indexStep());
  indexing_ = false;
  indexed_ = true;
  // What was asked while reading saw only part of the times.
  forgetMoment();
  return true;
}

void PreviewScene::clear() {
  times_.clear();
  timesRead_ = 0;
  header_.reset();
  forgetMoment();
  count_ = 0;
  indexed_ = true;
  indexing_ = false;
}

void PreviewScene::forgetMoment() {
  shownAt_ = kNoMoment;
  shown_.clear();
  onScreen_ = 0;
  exported_.clear();
}

void PreviewScene::setTimesKept(bool kept) {
  if (kept == kept_) return;
  kept_ = kept;
  forgetMoment();
  timesRead_ = 0;
  indexed_ = !kept_ || !source_ || count_ == 0;
  indexing_ = false;
  // Kept again, the times are read in slices from the start; the first
  // makes room for them.
  times_.clear();
}

KeptTimes PreviewScene::lineTimes(int index) const {
  long long start = -1;
  long long end = -1;
  const bool readable = eventTimes(source_->eventLine(index), start, end) && start >= 0 &&
                        start <= INT32_MAX && end >= 0 && end <= INT32_MAX;
  return readable ? KeptTimes{static_cast<std::int32_t>(start), static_cast<std::int32_t>(end)}
                  : KeptTimes{};
}

void PreviewScene::readTimes(int index) { times_.set(index, lineTimes(index)); }

long long PreviewScene::latestEnd() {
  if (!kept_ || reading()) return -1;
  return times_.latestEnd();
}

void PreviewScene::eventsChanged(int first, int last) {
  if (!source_ || !kept_) return;
  first = std::max(0, first);
  last = std::min(last, eventCount() - 1);
  if (first > last) return;
  // Events not read yet are read with their new lines.
  if (reading()) {
    for (int index = first; index <= std::min(last, timesRead_ - 1); ++index)
      times_.fill(index, lineTimes(index));
    // The sorting under way took the times before: it begins again on the
    // next turn.
    if (first < timesRead_) indexing_ = false;
    return;
  }
  if (last - first >= kRowsPlacedOneByOne) {
    // A batch of changes (a shift of every event) sorts the times afresh
    // rather than placing each.
    forgetMoment();
    for (int index = first; index <= last; ++index) times_.fill(index, lineTimes(index));
    times_.indexAll();
    return;
  }
  for (int index = first; index <= last; ++index) {
    readTimes(index);
    exported_.erase(index);
    placeInMoment(index);
  }
  completeMoment();
}

void PreviewScene::placeInMoment(int index) {
  if (shownAt_ == kNoMoment) return;
  const auto place = std::lower_bound(shown_.begin(), shown_.end(), index);
  const bool was = place != shown_.end() && *place == index;
  const bool is = onScreen(times_[index], shownAt_);
  if (is && !was) {
    // Past the last one drawn of a full list, it is one of those not drawn.
    if (shown_.size() < static_cast<std::size_t>(kMostDrawn) || index < shown_.back()) {
      shown_.insert(place, index);
      if (shown_.size() > static_cast<std::size_t>(kMostDrawn)) shown_.pop_back();
    }
  } else if (was && !is) {
    shown_.erase(place);
  }
}

void PreviewScene::completeMoment() {
  if (shownAt_ == kNoMoment) return;
  onScreen_ = times_.countAt(shownAt_);
  const auto want = static_cast<std::size_t>(std::min(onScreen_, kMostDrawn));
  if (shown_.size() < want)
    times_.collect(shown_.empty() ? 0 : shown_.back() + 1, shownAt_, want, shown_);
}

void PreviewScene::shiftMoment(int first, int delta) {
  for (int& index : shown_)
    if (index >= first) index += delta;
  // The export's notes name each event by its number: moved events are
  // exported again when drawn.
  std::erase_if(exported_, [first](const auto& entry) { return entry.first >= first; });
}

void PreviewScene::eventsInserted(int first, int count) {
  if (!source_ || first < 0 || first > eventCount() || count <= 0) return reset();
  if (reading()) return insertWhileReading(first, count);
  count_ += count;
  if (!kept_) return;
  timesRead_ = count_;
  times_.insert(first, count);
  if (count >= kRowsPlacedOneByOne) {
    forgetMoment();
    for (int index = first; index < first + count; ++index) times_.fill(index, lineTimes(index));
    times_.indexAll();
    return;
  }
  for (int index = first; index < first + count; ++index) readTimes(index);
  shiftMoment(first, count);
  for (int index = first; index < first + count; ++index) placeInMoment(index);
  completeMoment();
}

// Rows inserted or removed during a reading move the times read: the reading
// goes on (a script edited as fast as it is read is still read to its end),
// and a sorting under way begins again on the next turn.
void PreviewScene::insertWhileReading(int first, int count) {
  count_ += count;
  // No room made yet: the first slice makes it for the new count.
  if (times_.size() == 0) return;
  times_.insert(first, count);
  if (first < timesRead_) {
    for (int index = first; index < first + count; ++index) times_.fill(index, lineTimes(index));
    timesRead_ += count;
    indexing_ = false;
  }
}

void PreviewScene::removeWhileReading(int first, int count) {
  count_ -= count;
  if (times_.size() == 0) return;
  times_.erase(first, count);
  if (first < timesRead_) {
    timesRead_ -= std::min(count, timesRead_ - first);
    indexing_ = false;
  }
}

void PreviewScene::eventsRemoved(int first, int count) {
  if (!source_ || first < 0 || count <= 0 || first + count > eventCount()) return reset();
  if (reading()) return removeWhileReading(first, count);
  count_ -= count;
  if (!kept_) return;
  timesRead_ = count_;
  if (count >= kRowsPlacedOneByOne) {
    forgetMoment();
    times_.erase(first, count);
    times_.indexAll();
    return;
  }
  times_.erase(first, count);
  const auto from = std::lower_bound(shown_.begin(), shown_.end(), first);
  shown_.erase(from, std::lower_bound(from, shown_.end(), first + count));
  std::erase_if(exported_, [&](const auto& entry) {
    return entry.first >= first && entry.first < first + count;
  });
  shiftMoment(first + count, -count);
  completeMoment();
}

EventTimes PreviewScene::times(int index) const {
  if (index < 0 || index >= eventCount()) return {};
  const KeptTimes kept = kept_ && index < timesRead_ ? times_[index] : lineTimes(index);
  return {kept.start, kept.end};
}

const std::vector<int>& PreviewScene::eventsAt(long long milliseconds) {
  if (kept_ && milliseconds == shownAt_) return shown_;
  shown_.clear();
  onScreen_ = 0;
  shownAt_ = kNoMoment;
  // Nothing is drawn until every time is read.
  if (reading()) return shown_;
  if (!kept_) {
    // Nothing kept to look in: a pass over the lines.
    const int count = eventCount();
    for (int index = 0; index < count; ++index) {
      if (!onScreen(lineTimes(index), milliseconds)) continue;
      if (onScreen_++ < kMostDrawn) shown_.push_back(index);
    }
    return shown_;
  }
  // The count from the sorted times, the events drawn from the first block
  // that can hold one: no pass over every event, and the result stays for
  // this moment and follows the changes, so an edit asks for no look.
  if (milliseconds < 0) return shown_;
  shownAt_ = milliseconds;
  completeMoment();
  return shown_;
}

int PreviewScene::onScreenAt(long long milliseconds) {
  eventsAt(milliseconds);
  return onScreen_;
}

long long PreviewScene::showingMoment(int index) const {
  const EventTimes shown = times(index);
  if (!source_ || shown.start < 0) return -1;
  const AssEvent event =
      assEvent(source_->headerLines(), source_->eventLine(index), index + 1, source_->codePage());
  return preview::showingMoment(event.dialogue, shown.start, shown.end);
}

QSize PreviewScene::playResolution() const { return renderer_.playResolution(); }

QSize PreviewScene::pictureSize() const {
  return videoDisplay_.isEmpty() ? playResolution() : videoDisplay_;
}

void PreviewScene::setVideo(QSize storage, QSize display) {
  videoStorage_ = storage;
  videoDisplay_ = display;
}

const std::shared_ptr<const std::string>& PreviewScene::header() {
  if (!header_ && source_) {
    header_ =
        std::make_shared<const std::string>(assHeader(source_->headerLines(), source_->codePage()));
    renderer_.setHeader(*header_);
    context_ = exportContextOf(source_->headerLines());
    context_.codePage = source_->codePage();
  }
  return header_;
}

std::shared_ptr<const AssEvent> PreviewScene::exported(int index) {
  const auto found = exported_.find(index);
  if (found != exported_.end()) return found->second;
  const std::string_view line = source_->eventLine(index);
  AssEvent made;
  // A text longer than an event may hold (written by another program)
  // would be converted for every change; it is not drawn.
  if (line.size() > static_cast<std::size_t>(columns::kFixedPartLength) + kMaxEventTextBytes)
    made.notes.push_back("event " + std::to_string(index + 1) + ": its text is longer than the " +
                         std::to_string(kMaxEventTextBytes) +
                         " bytes an event can hold, and is not drawn");
  else
    made = assEvent(context_, line, index + 1);
  auto event = std::make_shared<const AssEvent>(std::move(made));
  exported_.emplace(index, event);
  return event;
}

std::shared_ptr<const Subtitles> PreviewScene::subtitlesAt(long long milliseconds) {
  auto subtitles = std::make_shared<Subtitles>();
  if (!source_) return subtitles;
  subtitles->header = header();
  const std::vector<int>& shown = eventsAt(milliseconds);
  subtitles->onScreen = onScreen_;
  std::vector<int> drawn = shown;
  // Stacked first on a crowded moment, so that the event being edited is
  // in view rather than pushed off the screen by the others.
  int first = -1;
  if (onScreen_ > static_cast<int>(shown.size()) && !drawn.empty()) {
    const int current = source_->currentEvent();
    const EventTimes times = this->times(current);
    if (current >= 0 && times.start >= 0 && times.start <= milliseconds &&
        milliseconds < times.end) {
      first = current;
      if (current > drawn.back()) drawn.back() = current;
    }
  }
  subtitles->events.reserve(drawn.size());
  for (int index : drawn)
    subtitles->events.push_back({index, index == first ? -1 : index, exported(index)});
  // Only the events drawn keep their ASS form.
  if (exported_.size() > drawn.size()) {
    std::unordered_map<int, std::shared_ptr<const AssEvent>> kept;
    for (const TrackEvent& event : subtitles->events) kept.emplace(event.index, event.event);
    exported_ = std::move(kept);
  }
  return subtitles;
}

}  // namespace corvilen::preview
