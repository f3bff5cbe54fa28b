#include "ScriptDocument.h"

#include <QFile>
#include <QUndoCommand>
#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cstdint>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "Errors.h"
#include "EventLine.h"
#include "Stretches.h"

namespace corvilen {

namespace {

constexpr std::array<std::string_view, 4> kTags{"", kSubtitleTag, kScrollTag, kBannerTag};

std::uint8_t tagIndex(std::string_view tag) {
  for (std::size_t i = 1; i < kTags.size(); ++i)
    if (kTags[i] == tag) return static_cast<std::uint8_t>(i);
  return 0;
}

std::uint8_t tagIndex(EventType type) {
  switch (type) {
    case EventType::Scroll:
      return 2;
    case EventType::Banner:
      return 3;
    case EventType::Subtitle:
      break;
  }
  return 1;
}

std::string_view columns(std::string_view line, std::size_t first, std::size_t width) {
  if (first >= line.size()) return {};
  return line.substr(first, width);
}

// True when both lines give the same times and text to a display entry.
bool sameEntryBody(std::string_view a, std::string_view b) {
  const auto start = static_cast<std::size_t>(columns::kStartTime.firstColumn - 1);
  const auto end = static_cast<std::size_t>(columns::kEndTime.firstColumn - 1);
  const auto text = static_cast<std::size_t>(columns::kTextColumn - 1);
  return columns(a, start, columns::kStartTime.width) ==
             columns(b, start, columns::kStartTime.width) &&
         columns(a, end, columns::kEndTime.width) == columns(b, end, columns::kEndTime.width) &&
         columns(a, text, std::string_view::npos) == columns(b, text, std::string_view::npos);
}

// An entry taken apart: its type tag, its number and, for an entry that
// keeps a text of its own, what follows the number.
struct EntryParts {
  std::uint8_t tag = 0;
  std::int32_t number = 0;
  bool ownText = false;
  std::string rest;
};

// Nothing for an entry of its own whose start is no type tag and number.
std::optional<EntryParts> partsOf(const EntryPrefix& entry) {
  if (!entry.verbatim) return EntryParts{entry.tag, entry.number, false, {}};
  const std::string_view text = *entry.verbatim;
  EntryParts parts;
  parts.ownText = true;
  std::size_t position = 0;
  if (text.size() >= kTypeTagLength) {
    parts.tag = tagIndex(text.substr(0, kTypeTagLength));
    if (parts.tag != 0) position = kTypeTagLength;
  }
  if (position >= text.size() || text[position] != '#') return std::nullopt;
  const char* first = text.data() + position + 1;
  const auto [end, error] = std::from_chars(first, text.data() + text.size(), parts.number);
  if (error != std::errc() || end == first) return std::nullopt;
  parts.rest = std::string(end, text.data() + text.size());
  return parts;
}

}  // namespace

QString stepText(StepName name) {
  switch (name) {
    case StepName::Typing:
      return "Typing";
    case StepName::StartTime:
      return "Start time";
    case StepName::EndTime:
      return "End time";
    case StepName::Position:
      return "Position";
    case StepName::Colour:
      return "Colour";
    case StepName::Size:
      return "Size";
    case StepName::Emphasis:
      return "Emphasis";
    case StepName::Font:
      return "Font";
    case StepName::EventType:
      return "Event type";
    case StepName::Speed:
      return "Speed";
    case StepName::Box:
      return "Box";
    case StepName::Tag:
      return "Tag";
    case StepName::NewEvent:
      return "New event";
    case StepName::InsertEvent:
      return "Insert event";
    case StepName::DeleteEvent:
      return "Delete event";
    case StepName::DuplicateEvent:
      return "Duplicate event";
    case StepName::SetTimeAsPreviousEnd:
      return "Set time as previous ending time";
    case StepName::GeneralFont:
      return "General font";
    case StepName::ShiftTimes:
      return "Shift times";
    case StepName::SyncTimes:
      return "Synchronize by two events";
    case StepName::ChangeFrameRate:
      return "Change frame rate";
    case StepName::Replace:
      return "Replace";
    case StepName::CorrectSpelling:
      return "Correct spelling";
    case StepName::Restore:
      return "Restore changes";
    case StepName::PostProcessTiming:
      return "Post-process timing";
    case StepName::TimeTranscript:
      return "Time a transcript";
    case StepName::SnapToCut:
      return "Snap to cut";
    case StepName::CopyReferenceText:
      return "Copy reference text";
    case StepName::CopyReferenceTimes:
      return "Copy reference times";
  }
  return {};
}

struct SharedText::Block {
  std::atomic<int> uses{1};
  std::string text;
};

SharedText::SharedText(std::string text) : block_(new Block{{1}, std::move(text)}) {}

SharedText::SharedText(const SharedText& other) noexcept : block_(other.block_) {
  if (block_) block_->uses.fetch_add(1, std::memory_order_relaxed);
}

SharedText::~SharedText() {
  if (block_ && block_->uses.fetch_sub(1, std::memory_order_acq_rel) == 1) delete block_;
}

const std::string& SharedText::operator*() const { return block_->text; }

bool EntryPrefix::operator==(const EntryPrefix& other) const {
  if (verbatim || other.verbatim) return verbatim && other.verbatim && *verbatim == *other.verbatim;
  return number == other.number && tag == other.tag;
}

std::string entryText(const EntryPrefix& prefix, std::string_view line) {
  if (prefix.verbatim) return *prefix.verbatim;
  return displayEntry(line, prefix.number, kTags[prefix.tag]);
}

EntryPrefix prefixOf(std::string_view entry, std::string_view line) {
  EntryPrefix prefix;
  std::size_t position = 0;
  if (entry.size() >= kTypeTagLength) {
    prefix.tag = tagIndex(entry.substr(0, kTypeTagLength));
    if (prefix.tag != 0) position = kTypeTagLength;
  }
  if (position < entry.size() && entry[position] == '#') {
    const char* first = entry.data() + position + 1;
    const char* last = entry.data() + entry.size();
    const auto [end, error] = std::from_chars(first, last, prefix.number);
    if (error == std::errc() && end != first && entryText(prefix, line) == entry) return prefix;
  }
  return {0, 0, SharedText(std::string(entry))};
}

EntryPrefix PackedEntries::operator[](std::size_t row) const {
  const std::uint32_t word = words_[row];
  if (word & kSpilled) return spilled_[word & ~kSpilled];
  return {static_cast<std::int32_t>(word >> 2), static_cast<std::uint8_t>(word & 3u), {}};
}

std::uint32_t PackedEntries::pack(EntryPrefix prefix) {
  if (!prefix.verbatim && prefix.number >= 0 && prefix.number < (1 << 29) && prefix.tag < 4)
    return static_cast<std::uint32_t>(prefix.number) << 2 | prefix.tag;
  if (!freeSpilled_.empty()) {
    const std::uint32_t place = freeSpilled_.back();
    freeSpilled_.pop_back();
    spilled_[place] = std::move(prefix);
    return place | kSpilled;
  }
  spilled_.push_back(std::move(prefix));
  return static_cast<std::uint32_t>(spilled_.size() - 1) | kSpilled;
}

void PackedEntries::release(std::uint32_t word) {
  if (!(word & kSpilled)) return;
  spilled_[word & ~kSpilled] = {};
  freeSpilled_.push_back(word & ~kSpilled);
}

void PackedEntries::set(std::size_t row, EntryPrefix prefix) {
  const std::uint32_t word = pack(std::move(prefix));
  release(words_.at(row));
  words_[row] = word;
}

void PackedEntries::insert(std::size_t row, EntryPrefix prefix) {
  const std::uint32_t word = pack(std::move(prefix));
  words_.insert(words_.begin() + static_cast<std::ptrdiff_t>(row), word);
}

void PackedEntries::erase(std::size_t row) {
  release(words_.at(row));
  words_.erase(words_.begin() + static_cast<std::ptrdiff_t>(row));
}

// Many lines changed in place by one command (setLines). Each line keeps
// the one version of itself that is not in the list: the line before while
// the change stands, the line after while it is undone; applying the change
// either way exchanges the two. Entries change only where they keep their
// own text: an entry that follows its line shows the new line as it is.
struct ScriptDocument::LineBatch {
  struct Line {
    int index;
    std::string other;
  };
  struct Entry {
    int index;
    EntryPrefix before;
    EntryPrefix after;
  };
  std::vector<Line> lines;     // ascending
  std::vector<Entry> entries;  // ascending

  int first() const {
    if (lines.empty()) return entries.front().index;
    return entries.empty() ? lines.front().index
                           : std::min(lines.front().index, entries.front().index);
  }
  int last() const {
    if (lines.empty()) return entries.back().index;
    return entries.empty() ? lines.back().index
                           : std::max(lines.back().index, entries.back().index);
  }
};

// One change of the lists, kept so that it can be made backwards and
// forwards again.
struct ScriptDocument::Edit {
  enum class Kind { Line, Header, Entry, Insert, Remove, Lines };
  Kind kind;
  int index;
  std::string before;  // Line, Header; Remove: the removed line
  std::string after;   // Line, Header; Insert: the inserted line
  EntryPrefix entryBefore;
  EntryPrefix entryAfter;
  // Lines: the lines and entries changed, shared by the copies of the edit
  // (a step that merges another takes its edits over).
  std::shared_ptr<LineBatch> batch;
  // Insert made by copying: the event whose entry was copied, so that the
  // copy follows that entry when Apply numbers it again.
  int source = -1;

  bool changesNothing() const {
    switch (kind) {
      case Kind::Line:
      case Kind::Header:
        return before == after;
      case Kind::Entry:
        return entryBefore == entryAfter;
      case Kind::Insert:
      case Kind::Remove:
      case Kind::Lines:
        break;
    }
    return false;
  }
};

// The entries as the steps that can be redone recorded them (before an
// Apply) beside the same entries as they stand after it. Walking those steps
// in order, each recorded entry is carried over: what the step changed (a
// type tag, a number, a text of its own) stays, what it left as it was takes
// the value the new numbering gave.
struct ScriptDocument::EntryWorlds {
  PackedEntries recorded;
  PackedEntries renumbered;

  // Entry as the step changed it from what it was before (in recorded
  // numbers), over now (in new numbers).
  static EntryPrefix carried(const EntryPrefix& entry, const EntryPrefix& before,
                             const EntryPrefix& now) {
    if (entry == before) return now;
    const std::optional<EntryParts> changed = partsOf(entry);
    const std::optional<EntryParts> was = partsOf(before);
    const std::optional<EntryParts> is = partsOf(now);
    if (!changed || !was || !is) return entry;
    EntryParts result = *changed;
    if (changed->tag == was->tag) result.tag = is->tag;
    if (changed->number == was->number) result.number = is->number;
    if (!result.ownText) return {result.number, result.tag, {}};
    return {0, 0,
            SharedText(std::string(kTags[result.tag]) + "#" + std::to_string(result.number) +
                       result.rest)};
  }

  void carry(Edit& edit) {
    const auto row = static_cast<std::size_t>(edit.index);
    switch (edit.kind) {
      case Edit::Kind::Line:
      case Edit::Kind::Header:
        return;
      case Edit::Kind::Entry: {
        EntryPrefix after = std::exchange(
            edit.entryAfter, carried(edit.entryAfter, edit.entryBefore, renumbered[row]));
        edit.entryBefore = renumbered[row];
        recorded.set(row, std::move(after));
        renumbered.set(row, edit.entryAfter);
        return;
      }
      case Edit::Kind::Lines:
        for (LineBatch::Entry& entry : edit.batch->entries) {
          const auto at = static_cast<std::size_t>(entry.index);
          EntryPrefix after =
              std::exchange(entry.after, carried(entry.after, entry.before, renumbered[at]));
          entry.before = renumbered[at];
          recorded.set(at, std::move(after));
          renumbered.set(at, entry.after);
        }
        return;
      case Edit::Kind::Insert: {
        EntryPrefix entry = edit.entryAfter;
        if (edit.source >= 0) {
          const auto from = static_cast<std::size_t>(edit.source);
          edit.entryAfter = carried(entry, recorded[from], renumbered[from]);
        }
        recorded.insert(row, std::move(entry));
        renumbered.insert(row, edit.entryAfter);
        return;
      }
      case Edit::Kind::Remove:
        edit.entryBefore = renumbered[row];
        recorded.erase(row);
        renumbered.erase(row);
        return;
    }
  }
};

// One undo step. Its changes are made as they are recorded, so the first
// redo that the stack asks for when it takes the step is already done.
class ScriptDocument::Step : public QUndoCommand {
 public:
  Step(ScriptDocument& document, StepName name, std::int64_t mergeKey)
      : QUndoCommand(stepText(name)),
        document_(document),
        mergeKey_(mergeKey),
        focusAfterUndo_(document.eventSelection()) {}

  int id() const override { return mergeKey_ != 0 ? 1 : -1; }

  bool mergeWith(const QUndoCommand* other) override {
    const auto* next = static_cast<const Step*>(other);
    if (sealed_ || next->mergeKey_ != mergeKey_) return false;
    for (const Edit& edit : next->edits_) add(edit);
    focusAfterRedo_ = next->focusAfterRedo_;
    setObsolete(std::all_of(edits_.begin(), edits_.end(),
                            [](const Edit& edit) { return edit.changesNothing(); }));
    return true;
  }

  void undo() override {
    for (auto edit = edits_.rbegin(); edit != edits_.rend(); ++edit) document_.apply(*edit, false);
    document_.replayFocus_ = focusAfterUndo_;
    document_.sendGathered();
  }

  void redo() override {
    if (done_) {
      done_ = false;
      return;
    }
    for (const Edit& edit : edits_) document_.apply(edit, true);
    document_.replayFocus_ = focusAfterRedo_;
    document_.sendGathered();
  }

  // A change of a line or an entry joins an earlier change of the same one,
  // so that a step holds each at most once however often it changed.
  void add(Edit edit) {
    // Undo shows the event the step changed: the one it removed, or the
    // first one it edited; a step that only adds events shows the event that
    // was current before it.
    if (edit.kind == Edit::Kind::Remove ||
        (edits_.empty() && (edit.kind == Edit::Kind::Line || edit.kind == Edit::Kind::Entry ||
                            edit.kind == Edit::Kind::Lines)))
      focusAfterUndo_ = edit.index;
    if (edit.kind == Edit::Kind::Insert || edit.kind == Edit::Kind::Remove ||
        edit.kind == Edit::Kind::Lines) {
      // Indexes before an insert or a removal name other events after it; a
      // batch of lines is made and undone whole, so a later change of one
      // of its lines is a change of its own after it.
      sinceMove_.clear();
      edits_.push_back(std::move(edit));
      return;
    }
    // Found by a look-up, so that a step changing every event of a large
    // script (Replace all) grows in linear time.
    const std::int64_t key =
        static_cast<std::int64_t>(edit.kind) << 32 | static_cast<std::uint32_t>(edit.index);
    const auto [earlier, isNew] = sinceMove_.try_emplace(key, edits_.size());
    if (!isNew) {
      Edit& same = edits_[earlier->second];
      same.after = std::move(edit.after);
      same.entryAfter = std::move(edit.entryAfter);
      return;
    }
    edits_.push_back(std::move(edit));
  }

  bool empty() const {
    return std::all_of(edits_.begin(), edits_.end(),
                       [](const Edit& edit) { return edit.changesNothing(); });
  }
  void finish(int focus) { focusAfterRedo_ = focus; }
  // Apply renumbered the entries after this step; undoing it takes the
  // numbers back first. Nothing merges into it from now on.
  void appendRenumbering(std::vector<Edit> edits) {
    renumberingFrom_ = std::min(renumberingFrom_, edits_.size());
    for (Edit& edit : edits) edits_.push_back(std::move(edit));
    sealed_ = true;
  }
  // A step that can be redone, when Apply numbered the entries again: its
  // entries are taken into the new numbering (see ScriptDocument::renumber).
  // An earlier Apply's renumbering that joined the step numbers every entry
  // by position again, also those that the new numbering has moved.
  void followRenumbering(EntryWorlds& worlds) {
    const std::size_t own = std::min(renumberingFrom_, edits_.size());
    for (std::size_t at = 0; at < own; ++at) worlds.carry(edits_[at]);
    if (own < edits_.size()) {
      for (std::size_t at = own; at < edits_.size(); ++at)
        worlds.recorded.set(static_cast<std::size_t>(edits_[at].index), edits_[at].entryAfter);
      edits_.resize(own);
      for (std::size_t row = 0; row < worlds.recorded.size(); ++row) {
        EntryPrefix numbered = worlds.recorded[row];
        if (worlds.renumbered[row] == numbered) continue;
        edits_.push_back({Edit::Kind::Entry,
                          static_cast<int>(row),
                          {},
                          {},
                          worlds.renumbered[row],
                          numbered,
                          {}});
        worlds.renumbered.set(row, std::move(numbered));
      }
    }
    sealed_ = true;
  }

 private:
  ScriptDocument& document_;
  std::int64_t mergeKey_;
  std::vector<Edit> edits_;
  // Where each line and entry changed since the last insert or removal stands in edits_.
  std::unordered_map<std::int64_t, std::size_t> sinceMove_;
  int focusAfterUndo_;
  int focusAfterRedo_ = -1;
  bool done_ = true;
  bool sealed_ = false;
  // Where the renumbering of an Apply joined edits_ (none: the end).
  std::size_t renumberingFrom_ = static_cast<std::size_t>(-1);
};

ScriptDocument::ScriptDocument(QObject* parent) : QObject(parent) {
  connect(&undoStack_, &QUndoStack::cleanChanged, this, &ScriptDocument::cleanChanged);
}

void ScriptDocument::setPath(const QString& path) {
  if (path == path_) return;
  path_ = path;
  // What was known of the old file says nothing about the new one.
  fileOnDisk_.reset();
  emit pathChanged(path_);
}

ScriptDocument::~ScriptDocument() = default;

bool ScriptDocument::fileChangedOnDisk(bool compareBytes) const {
  if (!fileOnDisk_ || path_.isEmpty()) return false;
  return corvilen::fileChangedSince(QFile::encodeName(path_).toStdString(), fileOnDisk_,
                                    compareBytes);
}

void ScriptDocument::checkIndex(int index) const {
  if (index < 0 || index >= eventCount()) throw ListIndexError(index);
}

std::string_view ScriptDocument::line(int index) const {
  checkIndex(index);
  return events_[static_cast<std::size_t>(index)];
}

const std::string& ScriptDocument::headerLine(int index) const {
  if (index < 0 || index >= static_cast<int>(header_.size())) throw ListIndexError(index);
  return header_[static_cast<std::size_t>(index)];
}

std::string ScriptDocument::displayEntry(int index) const {
  checkIndex(index);
  const auto row = static_cast<std::size_t>(index);
  return entryText(entries_[row], events_[row]);
}

std::string ScriptDocument::displayEntryStart(int index, std::size_t maxBytes) const {
  checkIndex(index);
  const auto row = static_cast<std::size_t>(index);
  const EntryPrefix prefix = entries_[row];
  // The entry is the prefix, the times and the text as it stands in the
  // line, so the line's start makes the entry's start.
  std::string entry =
      prefix.verbatim
          ? std::string(std::string_view(*prefix.verbatim).substr(0, maxBytes))
          : entryText(prefix,
                      events_[row].substr(
                          0, static_cast<std::size_t>(columns::kFixedPartLength) + maxBytes));
  if (entry.size() > maxBytes) entry.resize(maxBytes);
  return entry;
}

std::vector<std::string> ScriptDocument::displayEntries() const {
  std::vector<std::string> entries;
  entries.reserve(entries_.size());
  for (int row = 0; row < eventCount(); ++row) entries.push_back(displayEntry(row));
  return entries;
}

void ScriptDocument::setDisplaySelection(int index) {
  if (index == displaySelection_) return;
  displaySelection_ = index;
  emit displaySelectionChanged(index);
}

// --- whole script -----------------------------------------------------------

ScriptDocument::NumberedEntries ScriptDocument::numberEntries(const EventLines& lines,
                                                              std::size_t firstEvent,
                                                              std::string carriedFrom) {
  NumberedEntries numbered;
  numbered.carriedFrom = std::move(carriedFrom);
  numbered.carriedOn = numbered.carriedFrom;
  if (firstEvent >= lines.size()) return numbered;
  PackedEntries& entries = numbered.entries;
  entries.reserve(lines.size() - firstEvent);
  std::uint8_t tag = tagIndex(numbered.carriedFrom);
  // Each line is read here for the first time since the file was indexed;
  // asking for lines a little ahead keeps the reads from waiting on memory
  // one line at a time.
  constexpr std::size_t kAhead = 16;
  for (std::size_t row = firstEvent; row < lines.size(); ++row) {
    if (row + kAhead < lines.size()) {
      const std::string_view ahead = lines[row + kAhead];
      if (ahead.size() > kTypeColumnsLastByte) {
        __builtin_prefetch(ahead.data() + kTypeColumnsFirstByte);
        __builtin_prefetch(ahead.data() + kTypeColumnsLastByte);
      }
    }
    EventType type{};
    if (detectEventType(lines[row], type)) tag = tagIndex(type);
    entries.push_back({static_cast<std::int32_t>(row - firstEvent + 1), tag, {}});
  }
  numbered.carriedOn = std::string(kTags[tag]);
  return numbered;
}

PackedEntries ScriptDocument::numberedEntries() {
  NumberedEntries numbered = numberEntries(events_, 0, carriedTypeTag_);
  carriedTypeTag_ = std::move(numbered.carriedOn);
  return std::move(numbered.entries);
}

void ScriptDocument::replaceAll(Lines header, EventLines events, PackedEntries entries) {
  sendGathered();
  emit aboutToChange(Change::Replaced, 0, static_cast<int>(events.size()) - 1);
  header_ = std::move(header);
  events_ = std::move(events);
  entries_ = std::move(entries);
  displaySelection_ = -1;
  emit changed(Change::Replaced, 0, eventCount() - 1);
}

void ScriptDocument::load(EventLines lines) { load(std::move(lines), {}); }

void ScriptDocument::load(EventLines lines, NumberedEntries numbered) {
  // The first 17 lines are the header block, the rest the events.
  const std::size_t headerCount = std::min(kHeaderLineCount, lines.size());
  // Entries made for other lines, or from another carried tag, are made
  // again here.
  const bool given = numbered.carriedFrom == carriedTypeTag_ &&
                     numbered.entries.size() == lines.size() - headerCount &&
                     !(numbered.entries.size() == 0 && numbered.carriedOn != carriedTypeTag_);
  Lines header(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(headerCount));
  lines.eraseFront(headerCount);
  sendGathered();
  emit aboutToChange(Change::Replaced, 0, static_cast<int>(lines.size()) - 1);
  // The old script goes before the new entries are made, so that a large
  // script is never held twice over.
  header_ = std::move(header);
  events_ = std::move(lines);
  entries_ = {};
  if (given) {
    entries_ = std::move(numbered.entries);
    carriedTypeTag_ = std::move(numbered.carriedOn);
  } else {
    numbered = {};
    entries_ = numberedEntries();
  }
  displaySelection_ = -1;
  forgetHistory();
  emit changed(Change::Replaced, 0, eventCount() - 1);
}

void ScriptDocument::forgetHistory() {
  // Changes recorded so far belong to the script that was replaced.
  if (openStep_) openStep_ = std::make_unique<Step>(*this, StepName::Typing, 0);
  undoStack_.clear();
}

void ScriptDocument::adopt(Lines header, Lines events, const std::vector<std::string>& entries) {
  if (entries.size() != events.size())
    throw std::logic_error("every event line needs its display entry");
  PackedEntries prefixes;
  prefixes.reserve(entries.size());
  for (std::size_t row = 0; row < entries.size(); ++row)
    prefixes.push_back(prefixOf(entries[row], events[row]));
  replaceAll(std::move(header), std::move(events), std::move(prefixes));
  forgetHistory();
}

void ScriptDocument::renumber() {
  PackedEntries fresh = numberedEntries();
  // Apply changes no line, so the steps that can be redone still fit the
  // script; only the entries they recorded are taken into the new numbering,
  // so that redoing one gives the numbers the entries now carry.
  if (undoStack_.index() < undoStack_.count()) {
    EntryWorlds worlds{entries_, fresh};
    for (int index = undoStack_.index(); index < undoStack_.count(); ++index)
      const_cast<Step*>(static_cast<const Step*>(undoStack_.command(index)))
          ->followRenumbering(worlds);
  }
  std::vector<Edit> renumbering;
  for (std::size_t row = 0; row < fresh.size(); ++row) {
    if (entries_[row] == fresh[row]) continue;
    gather(Change::Lines, static_cast<int>(row));
    if (undoStack_.index() > 0)
      renumbering.push_back(
          {Edit::Kind::Entry, static_cast<int>(row), {}, {}, entries_[row], fresh[row], {}});
  }
  if (undoStack_.index() > 0) {
    // The step the script now stands on; the stack hands it out read-only
    // but it is this document's own.
    auto* below =
        const_cast<Step*>(static_cast<const Step*>(undoStack_.command(undoStack_.index() - 1)));
    below->appendRenumbering(std::move(renumbering));
  }
  entries_ = std::move(fresh);
  // Only the rows whose numbers changed are reported, so a list keeps its
  // selection and its place.
  sendGathered();
}

// --- changes ----------------------------------------------------------------

void ScriptDocument::setLine(int index, std::string line) {
  checkIndex(index);
  const auto row = static_cast<std::size_t>(index);
  if (events_[row] == line) return;
  // An entry shows the times and text it was built from until it is rebuilt.
  const EntryPrefix entry = entries_[row];
  if (!entry.verbatim && !sameEntryBody(events_[row], line)) {
    EntryPrefix frozen{0, 0, SharedText(entryText(entry, events_[row]))};
    record({Edit::Kind::Entry, index, {}, {}, entry, std::move(frozen), {}});
  }
  record({Edit::Kind::Line, index, std::string(events_[row]), std::move(line), {}, {}, {}});
}

void ScriptDocument::setHeaderLine(int index, std::string line) {
  const std::string& before = headerLine(index);
  if (before == line) return;
  record({Edit::Kind::Header, index, before, std::move(line), {}, {}, {}});
}

void ScriptDocument::setDisplayEntry(int index, std::string_view entry) {
  checkIndex(index);
  const auto row = static_cast<std::size_t>(index);
  EntryPrefix prefix = prefixOf(entry, events_[row]);
  if (prefix == entries_[row]) return;
  record({Edit::Kind::Entry, index, {}, {}, entries_[row], std::move(prefix), {}});
}

void ScriptDocument::rebuildDisplayEntry(int index) {
  checkIndex(index);
  const auto row = static_cast<std::size_t>(index);
  // An entry that follows its line is rebuilt already.
  const EntryPrefix entry = entries_[row];
  if (!entry.verbatim) return;
  setDisplayEntry(index, rebuildEntry(*entry.verbatim, events_[row]));
}

void ScriptDocument::setLines(std::vector<std::pair<int, std::string>> lines,
                              std::string_view tag) {
  const auto ascending = [](const auto& a, const auto& b) { return a.first < b.first; };
  if (std::adjacent_find(lines.begin(), lines.end(), [&](const auto& a, const auto& b) {
        return !ascending(a, b);
      }) != lines.end()) {
    // An index given twice: the changes are made one after the other.
    for (auto& [index, line] : lines) {
      if (!tag.empty()) setDisplayEntry(index, retagEntry(displayEntry(index), tag));
      setLine(index, std::move(line));
      rebuildDisplayEntry(index);
    }
    return;
  }
  for (const auto& change : lines) checkIndex(change.first);
  const std::uint8_t tagged = tag.empty() ? 0 : tagIndex(tag);
  // Which lines are new, found side by side for a large batch: comparing
  // reads every line before and after, and that reading is what costs.
  std::vector<std::uint8_t> same(lines.size());
  inStretches(lines.size(), stretchCount(lines.size()), [&](int, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i)
      same[i] = events_[static_cast<std::size_t>(lines[i].first)] == lines[i].second;
  });
  auto batch = std::make_shared<LineBatch>();
  batch->lines.reserve(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    auto& [index, line] = lines[i];
    const auto row = static_cast<std::size_t>(index);
    const EntryPrefix entry = entries_[row];
    EntryPrefix after = entry;
    // An entry that follows its line takes the tag as a number; one that
    // keeps its own text takes it in its text.
    if (!tag.empty()) {
      if (!entry.verbatim && tagged != 0)
        after.tag = tagged;
      else
        after = prefixOf(retagEntry(entryText(entry, events_[row]), tag), events_[row]);
    }
    // An entry that follows its line shows the new line as it is; one that
    // keeps its own text is rebuilt from it.
    if (after.verbatim) after = prefixOf(rebuildEntry(*after.verbatim, line), line);
    if (!(after == entry)) batch->entries.push_back({index, entry, std::move(after)});
    if (!same[i]) batch->lines.push_back({index, std::move(line)});
  }
  if (batch->lines.empty() && batch->entries.empty()) return;
  const int first = batch->first();
  record({Edit::Kind::Lines, first, {}, {}, {}, {}, std::move(batch)});
}

void ScriptDocument::insertEvent(int index, std::string line, std::string_view entry) {
  if (index < 0 || index > eventCount()) throw ListIndexError(index);
  EntryPrefix prefix = prefixOf(entry, line);
  record({Edit::Kind::Insert, index, {}, std::move(line), {}, std::move(prefix), {}});
}

void ScriptDocument::copyEvent(int source, int index) {
  checkIndex(source);
  if (index < 0 || index > eventCount()) throw ListIndexError(index);
  const auto row = static_cast<std::size_t>(source);
  Edit copy{Edit::Kind::Insert, index, {}, std::string(events_[row]), {}, entries_[row], {}};
  copy.source = source;
  record(std::move(copy));
}

void ScriptDocument::removeEvent(int index) {
  checkIndex(index);
  const auto row = static_cast<std::size_t>(index);
  record({Edit::Kind::Remove, index, std::string(events_[row]), {}, entries_[row], {}, {}});
}

void ScriptDocument::apply(const Edit& edit, bool forwards) {
  const auto row = static_cast<std::size_t>(edit.index);
  const bool inserting = (edit.kind == Edit::Kind::Insert) == forwards;
  switch (edit.kind) {
    case Edit::Kind::Line:
      events_.set(row, forwards ? edit.after : edit.before);
      gather(Change::Lines, edit.index);
      return;
    case Edit::Kind::Header:
      header_[row] = forwards ? edit.after : edit.before;
      gather(Change::Header, edit.index);
      return;
    case Edit::Kind::Entry:
      entries_.set(row, forwards ? edit.entryAfter : edit.entryBefore);
      gather(Change::Lines, edit.index);
      return;
    case Edit::Kind::Lines: {
      LineBatch& batch = *edit.batch;
      for (LineBatch::Line& line : batch.lines)
        events_.exchange(static_cast<std::size_t>(line.index), line.other);
      for (const LineBatch::Entry& entry : batch.entries)
        entries_.set(static_cast<std::size_t>(entry.index), forwards ? entry.after : entry.before);
      gather(Change::Lines, batch.first());
      gather(Change::Lines, batch.last());
      return;
    }
    case Edit::Kind::Insert:
    case Edit::Kind::Remove:
      break;
  }
  // Rows gathered so far are told before others move under them.
  sendGathered();
  if (inserting) {
    const bool insert = edit.kind == Edit::Kind::Insert;
    emit aboutToChange(Change::Inserted, edit.index, edit.index);
    events_.insert(row, insert ? edit.after : edit.before);
    entries_.insert(row, insert ? edit.entryAfter : edit.entryBefore);
    emit changed(Change::Inserted, edit.index, edit.index);
  } else {
    emit aboutToChange(Change::Removed, edit.index, edit.index);
    events_.erase(row);
    entries_.erase(row);
    emit changed(Change::Removed, edit.index, edit.index);
  }
}

void ScriptDocument::gather(Change kind, int row) {
  Range& range = kind == Change::Header ? gatheredHeader_ : gatheredLines_;
  range.first = range.first < 0 ? row : std::min(range.first, row);
  range.last = std::max(range.last, row);
}

void ScriptDocument::sendGathered() {
  for (const Change kind : {Change::Header, Change::Lines}) {
    Range& range = kind == Change::Header ? gatheredHeader_ : gatheredLines_;
    if (range.first < 0) continue;
    const Range sent = std::exchange(range, Range{});
    emit changed(kind, sent.first, sent.last);
  }
}

void ScriptDocument::record(Edit edit) {
  // A change made outside any step is a step of its own.
  std::optional<StepScope> own;
  if (stepDepth_ == 0) {
    StepName name = StepName::Typing;
    if (edit.kind == Edit::Kind::Header) name = StepName::GeneralFont;
    if (edit.kind == Edit::Kind::Insert) name = StepName::InsertEvent;
    if (edit.kind == Edit::Kind::Remove) name = StepName::DeleteEvent;
    own.emplace(*this, name);
  }
  apply(edit, true);
  openStep_->add(std::move(edit));
}

// --- steps ------------------------------------------------------------------

ScriptDocument::StepScope::StepScope(ScriptDocument& document, StepName name, std::int64_t mergeKey)
    : document_(document) {
  document_.beginStep(name, mergeKey);
}

ScriptDocument::StepScope::~StepScope() { document_.endStep(); }

std::int64_t ScriptDocument::mergeKey(StepName name, int event, int control) {
  return (static_cast<std::int64_t>(name) + 1) << 48 | static_cast<std::int64_t>(control) << 32 |
         static_cast<std::uint32_t>(event);
}

void ScriptDocument::beginStep(StepName name, std::int64_t mergeKey) {
  if (stepDepth_++ == 0) openStep_ = std::make_unique<Step>(*this, name, mergeKey);
}

void ScriptDocument::endStep() {
  if (--stepDepth_ > 0) return;
  std::unique_ptr<Step> step = std::move(openStep_);
  if (step && !step->empty()) {
    step->finish(eventSelection_);
    undoStack_.push(step.release());
  }
  sendGathered();
}

// --- history ----------------------------------------------------------------

int ScriptDocument::undo() {
  if (stepDepth_ > 0 || !undoStack_.canUndo()) return -1;
  replayFocus_ = -1;
  undoStack_.undo();
  return settleAfterReplay();
}

int ScriptDocument::redo() {
  if (stepDepth_ > 0 || !undoStack_.canRedo()) return -1;
  replayFocus_ = -1;
  undoStack_.redo();
  return settleAfterReplay();
}

int ScriptDocument::settleAfterReplay() {
  const int focus = replayFocus_ >= 0 && replayFocus_ < eventCount() ? replayFocus_
                    : eventCount() > 0 ? std::min(eventSelection_, eventCount() - 1)
                                       : -1;
  eventSelection_ = focus;
  setDisplaySelection(focus);
  return focus;
}

}  // namespace corvilen
