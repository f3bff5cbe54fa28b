#include "Reference.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdlib>
#include <limits>

#include "EventLine.h"
#include "EventText.h"
#include "EventTimes.h"

namespace corvilen {
namespace {

// How far a cue's times are from an event's: among equal overlaps, the cue
// timed most like the event is its reference.
long long distance(const auto& cue, long long start, long long end) {
  return std::llabs(cue.start - start) + std::llabs(cue.end - end);
}

int clampedMs(long long ms) {
  return static_cast<int>(std::clamp<long long>(ms, 0, std::numeric_limits<int>::max()));
}

}  // namespace

Reference Reference::read(const std::filesystem::path& path, const ImportOptions& options,
                          ByteProgress* progress) {
  Reference reference;
  SubtitleFile file(path);
  reference.reading_ = file.forEachCue(
      options, [&](const Cue& cue) { reference.add(cue.start, cue.end, cue.text); },
      [&] { reference = Reference(); }, progress);
  reference.finish();
  return reference;
}

void Reference::add(long long start, long long end, std::string_view ssaText) {
  const std::size_t offset = texts_.size();
  appendVisibleText(texts_, ssaText);
  // A file holds at most 256 MiB, so the offsets fit; beyond, a text is cut.
  constexpr std::size_t kMost = std::numeric_limits<std::uint32_t>::max();
  if (texts_.size() > kMost) texts_.resize(std::max(offset, kMost));
  cues_.push_back({clampedMs(start), clampedMs(end), static_cast<std::uint32_t>(offset),
                   static_cast<std::uint32_t>(texts_.size() - offset)});
}

void Reference::finish() {
  const std::size_t count = cues_.size();
  byStart_.resize(count);
  for (std::size_t i = 0; i < count; ++i) byStart_[i] = static_cast<std::uint32_t>(i);
  // Most files are in time order already, and need no sort; the sort is
  // stable, so equal starts keep the file's order.
  const auto earlier = [&](std::uint32_t a, std::uint32_t b) {
    return cues_[a].start < cues_[b].start;
  };
  if (!std::is_sorted(byStart_.begin(), byStart_.end(), earlier))
    std::stable_sort(byStart_.begin(), byStart_.end(), earlier);
  starts_.resize(count);
  for (std::size_t i = 0; i < count; ++i) starts_[i] = cues_[byStart_[i]].start;
  leaves_ = std::bit_ceil(std::max<std::size_t>(count, 1));
  latestEnd_.assign(2 * leaves_, INT_MIN);
  for (std::size_t i = 0; i < count; ++i) latestEnd_[leaves_ + i] = cues_[byStart_[i]].end;
  for (std::size_t node = leaves_ - 1; node >= 1; --node)
    latestEnd_[node] = std::max(latestEnd_[2 * node], latestEnd_[2 * node + 1]);
}

ReferenceCue Reference::cue(std::size_t index) const {
  const Stored& stored = cues_.at(index);
  return {stored.start, stored.end, std::string_view(texts_).substr(stored.offset, stored.length)};
}

// visit(cue, overlap) for each cue overlapping [start, end).
template <typename Visit>
void Reference::forEachOverlapping(long long start, long long end, Visit&& visit) const {
  if (cues_.empty()) return;
  const bool moment = end <= start;
  // Only cues that start before the end can overlap: a prefix of the order.
  const auto limitAt =
      moment ? std::upper_bound(starts_.begin(), starts_.end(), start)
             : std::lower_bound(starts_.begin(), starts_.end(),
                                std::min<long long>(end, std::numeric_limits<int>::max()));
  const std::size_t limit = static_cast<std::size_t>(limitAt - starts_.begin());
  if (limit == 0) return;
  // Of those, the ones that end after the start; a range whose latest end
  // does not reach past it is left whole.
  struct Range {
    std::size_t node, first, last;  // [first, last) of the order
  };
  Range stack[64];
  int depth = 0;
  stack[depth++] = {1, 0, leaves_};
  while (depth > 0) {
    const Range range = stack[--depth];
    if (range.first >= limit || latestEnd_[range.node] <= start) continue;
    if (range.last - range.first == 1) {
      const std::uint32_t index = byStart_[range.first];
      const Stored& cue = cues_[index];
      const long long overlap =
          moment ? 0 : std::min<long long>(end, cue.end) - std::max<long long>(start, cue.start);
      // A cue that lasts no time shows nothing, inside the event or not.
      if (moment || overlap > 0) visit(index, overlap, distance(cue, start, end));
      continue;
    }
    const std::size_t middle = (range.first + range.last) / 2;
    // The right half first on the stack, so that the left comes out first.
    stack[depth++] = {2 * range.node + 1, middle, range.last};
    stack[depth++] = {2 * range.node, range.first, middle};
  }
}

std::vector<std::size_t> Reference::overlapping(long long start, long long end) const {
  struct Found {
    std::uint32_t index;
    long long overlap;
    long long distance;
  };
  std::vector<Found> found;
  forEachOverlapping(start, end, [&](std::uint32_t index, long long overlap, long long distance) {
    found.push_back({index, overlap, distance});
  });
  // Found in the order of starts (then file order): a stable sort keeps that
  // order among equals.
  std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    if (a.overlap != b.overlap) return a.overlap > b.overlap;
    return a.distance < b.distance;
  });
  std::vector<std::size_t> indexes;
  indexes.reserve(found.size());
  for (const Found& f : found) indexes.push_back(f.index);
  return indexes;
}

std::optional<std::size_t> Reference::match(long long start, long long end) const {
  std::optional<std::size_t> best;
  long long bestOverlap = -1, bestDistance = 0;
  // In the order of starts: only a better cue replaces the one found.
  forEachOverlapping(start, end, [&](std::uint32_t index, long long overlap, long long distance) {
    if (overlap > bestOverlap || (overlap == bestOverlap && distance < bestDistance)) {
      best = index;
      bestOverlap = overlap;
      bestDistance = distance;
    }
  });
  return best;
}

std::optional<std::size_t> referenceMatchOf(const Reference& reference, std::string_view line) {
  const std::optional<int> start = eventStart(line);
  const std::optional<int> end = eventEnd(line);
  if (!start || !end) return std::nullopt;
  return reference.match(10LL * *start, 10LL * *end);
}

bool isUntranslated(const Reference& reference, std::string_view line, CodePage page) {
  const std::string shown = visibleText(
      std::string_view(line).substr(std::min<std::size_t>(line.size(), columns::kFixedPartLength)));
  if (shown.empty()) return true;
  const std::optional<std::size_t> match = referenceMatchOf(reference, line);
  if (!match) return false;
  const std::string_view original = reference.cue(*match).text;
  // A byte of the page is one to three bytes of UTF-8: texts of other sizes
  // differ without a conversion.
  if (original.size() < shown.size() || original.size() > 3 * shown.size()) return false;
  return utf8FromBytes(shown, page) == original;
}

ImportResult newTranslationScript(SubtitleFile& file, ImportOptions options,
                                  ByteProgress* progress) {
  // The texts are left out, so none of their characters needs the page.
  options.lossy = true;
  ImportResult result = file.import(options, progress);
  for (std::string& line : result.events) line = replaceText(line, "");
  result.unencodable.clear();
  return result;
}

}  // namespace corvilen
