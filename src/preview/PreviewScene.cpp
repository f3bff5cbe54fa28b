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
  latestEndKnown_ = false;
  count_ = source_ ? source_->eventCount() : 0;
  if (!source_) return;
  // The play area is known at once, before any picture is drawn.
  header();
  if (kept_) times_.resize(static_cast<std::size_t>(count_));
}

bool PreviewScene::readMoreTimes(std::chrono::microseconds budget) {
  if (!reading()) return true;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point until =
      budget == std::chrono::microseconds::max() ? Clock::time_point::max() : Clock::now() + budget;
  // The clock is read once per few thousand events (a fraction of a
  // millisecond of reading).
  constexpr int kBetweenLooks = 4096;
  while (timesRead_ < count_) {
    const int last = std::min(count_, timesRead_ + kBetweenLooks);
    for (; timesRead_ < last; ++timesRead_) times_[timesRead_] = lineTimes(timesRead_);
    if (timesRead_ < count_ && Clock::now() >= until) return false;
  }
  // What was asked while reading saw only part of the times.
  forgetMoment();
  latestEndKnown_ = false;
  return true;
}

void PreviewScene::clear() {
  times_.clear();
  timesRead_ = 0;
  header_.reset();
  forgetMoment();
  latestEndKnown_ = false;
  count_ = 0;
}

void PreviewScene::forgetMoment() {
  shownAt_ = kNoMoment;
  shown_.clear();
  exported_.clear();
}

void PreviewScene::setTimesKept(bool kept) {
  if (kept == kept_) return;
  kept_ = kept;
  forgetMoment();
  latestEndKnown_ = false;
  if (kept_) {
    readAllTimes();
  } else {
    times_.clear();
    timesRead_ = 0;
    times_.shrink_to_fit();
    shown_.shrink_to_fit();
  }
}

void PreviewScene::readAllTimes() {
  times_.clear();
  timesRead_ = 0;
  if (!source_) return;
  times_.resize(count_);
  for (int index = 0; index < count_; ++index) readTimes(index);
  timesRead_ = count_;
}

PreviewScene::KeptTimes PreviewScene::lineTimes(int index) const {
  long long start = -1;
  long long end = -1;
  const bool readable = eventTimes(source_->eventLine(index), start, end) && start >= 0 &&
                        start <= INT32_MAX && end >= 0 && end <= INT32_MAX;
  return readable ? KeptTimes{static_cast<std::int32_t>(start), static_cast<std::int32_t>(end)}
                  : KeptTimes{};
}

void PreviewScene::readTimes(int index) {
  const KeptTimes before = times_[index];
  const KeptTimes now = lineTimes(index);
  times_[index] = now;
  if (!latestEndKnown_) return;
  if (now.end > latestEnd_)
    latestEnd_ = now.end;
  else if (before.end == latestEnd_ && now.end < before.end)
    latestEndKnown_ = false;  // found again when asked
}

long long PreviewScene::latestEnd() {
  if (!kept_ || reading()) return -1;
  if (!latestEndKnown_) {
    latestEnd_ = -1;
    for (const KeptTimes& times : times_) latestEnd_ = std::max<long long>(latestEnd_, times.end);
    latestEndKnown_ = true;
  }
  return latestEnd_;
}

void PreviewScene::eventsChanged(int first, int last) {
  if (!source_ || !kept_) return;
  first = std::max(0, first);
  last = std::min(last, eventCount() - 1);
  if (first > last) return;
  // Events not read yet are read with their new lines.
  if (reading()) {
    for (int index = first; index <= std::min(last, timesRead_ - 1); ++index)
      times_[index] = lineTimes(index);
    return;
  }
  const bool oneByOne = last - first < kRowsPlacedOneByOne;
  if (!oneByOne) forgetMoment();
  for (int index = first; index <= last; ++index) {
    readTimes(index);
    if (!oneByOne) continue;
    exported_.erase(index);
    if (shownAt_ == kNoMoment) continue;
    const auto place = std::lower_bound(shown_.begin(), shown_.end(), index);
    const bool was = place != shown_.end() && *place == index;
    const bool is = onScreen(times_[index], shownAt_);
    if (is && !was)
      shown_.insert(place, index);
    else if (was && !is)
      shown_.erase(place);
  }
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
  if (reading()) return startReading();
  count_ += count;
  if (!kept_) return;
  timesRead_ = count_;
  times_.insert(times_.begin() + first, count, KeptTimes{});
  for (int index = first; index < first + count; ++index) readTimes(index);
  if (count >= kRowsPlacedOneByOne) return forgetMoment();
  shiftMoment(first, count);
  if (shownAt_ == kNoMoment) return;
  auto place = std::lower_bound(shown_.begin(), shown_.end(), first);
  for (int index = first; index < first + count; ++index)
    if (onScreen(times_[index], shownAt_)) place = shown_.insert(place, index) + 1;
}

void PreviewScene::eventsRemoved(int first, int count) {
  if (!source_ || first < 0 || count <= 0 || first + count > eventCount()) return reset();
  if (reading()) return startReading();
  count_ -= count;
  if (!kept_) return;
  timesRead_ = count_;
  for (int index = first; index < first + count && latestEndKnown_; ++index)
    if (times_[index].end == latestEnd_) latestEndKnown_ = false;
  times_.erase(times_.begin() + first, times_.begin() + first + count);
  if (count >= kRowsPlacedOneByOne) return forgetMoment();
  const auto from = std::lower_bound(shown_.begin(), shown_.end(), first);
  shown_.erase(from, std::lower_bound(from, shown_.end(), first + count));
  std::erase_if(exported_, [&](const auto& entry) {
    return entry.first >= first && entry.first < first + count;
  });
  shiftMoment(first + count, -count);
}

EventTimes PreviewScene::times(int index) const {
  if (index < 0 || index >= eventCount()) return {};
  const KeptTimes kept = kept_ && index < timesRead_ ? times_[index] : lineTimes(index);
  return {kept.start, kept.end};
}

const std::vector<int>& PreviewScene::eventsAt(long long milliseconds) {
  if (kept_ && milliseconds == shownAt_) return shown_;
  // Nothing is drawn until every time is read.
  if (reading()) {
    shown_.clear();
    shownAt_ = kNoMoment;
    return shown_;
  }
  // A plain pass over two numbers per event: at 100,000 events it costs a
  // fraction of a millisecond, and it cannot go stale the way a sorted
  // index would after each time edit. While the times are kept the result
  // stays for this moment and follows the changes, so an edit asks for no
  // pass.
  shown_.clear();
  const int count = eventCount();
  for (int index = 0; index < count; ++index)
    if (onScreen(kept_ ? times_[index] : lineTimes(index), milliseconds)) shown_.push_back(index);
  shownAt_ = kept_ && milliseconds >= 0 ? milliseconds : kNoMoment;
  return shown_;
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
  subtitles->onScreen = static_cast<int>(shown.size());
  std::vector<int> drawn;
  // Stacked first on a crowded moment, so that the event being edited is
  // in view rather than pushed off the screen by the others.
  int first = -1;
  if (shown.size() <= static_cast<std::size_t>(kMostDrawn)) {
    drawn = shown;
  } else {
    drawn.assign(shown.begin(), shown.begin() + kMostDrawn);
    const int current = source_->currentEvent();
    if (std::binary_search(shown.begin(), shown.end(), current)) {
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
