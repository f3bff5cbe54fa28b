// The open script: header block, event lines, the display entry of every
// event, the two selections, the applied state and the undo history. Every
// change of the script goes through here, so that entry i always belongs to
// line i and every change can be undone.
#pragma once

#include <QObject>
#include <QString>
#include <QUndoStack>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "CodePage.h"
#include "FileFingerprint.h"
#include "Script.h"

namespace corvilen {

// The names the undo history shows for its steps.
enum class StepName {
  Typing,
  StartTime,
  EndTime,
  Position,
  Colour,
  Size,
  Emphasis,
  Font,
  EventType,
  Speed,
  Box,
  Tag,
  NewEvent,
  InsertEvent,
  DeleteEvent,
  DuplicateEvent,
  SetTimeAsPreviousEnd,
  GeneralFont,
  // Batch timing.
  ShiftTimes,
  SyncTimes,
  ChangeFrameRate,
  // Find and replace, and the spelling dialog's corrections.
  Replace,
  CorrectSpelling,
  // The changes of a recovery copy, put over the file they were made to.
  Restore,
  // Timing to the picture and the speech.
  PostProcessTiming,
  TimeTranscript,
  SnapToCut,
  // Translating against a reference.
  CopyReferenceText,
  CopyReferenceTimes,
};
QString stepText(StepName name);

// What a change notice is about. Rows are event indexes, first to last.
enum class Change {
  Lines,     // event lines (or their display entries) first..last changed in place
  Inserted,  // events first..last were inserted
  Removed,   // events first..last were removed (indexes before the removal)
  Header,    // header lines first..last changed
  Replaced,  // the whole script was replaced (Open, adopt); first..last are the new events
};

// A text shared by its copies, in one pointer: an entry's own text, which
// the entry list and the undo history hold alike.
class SharedText {
 public:
  SharedText() = default;
  explicit SharedText(std::string text);
  SharedText(const SharedText& other) noexcept;
  SharedText(SharedText&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
  SharedText& operator=(SharedText other) noexcept {
    std::swap(block_, other.block_);
    return *this;
  }
  ~SharedText();

  explicit operator bool() const { return block_ != nullptr; }
  const std::string& operator*() const;
  const std::string* operator->() const { return &**this; }

 private:
  struct Block;
  Block* block_ = nullptr;
};

// What a display entry holds besides its line: the type tag and the number
// before the times. The times and the text are read from the line whenever
// the entry is shown, so a large script keeps no second copy of its text.
// An entry that no longer follows its line (a chained malformed line) keeps
// its whole text instead.
struct EntryPrefix {
  std::int32_t number = 0;
  std::uint8_t tag = 0;  // 0 none, 1 "[T]", 2 "[S]", 3 "[B]"
  SharedText verbatim;

  bool operator==(const EntryPrefix& other) const;
};

// The display entries of a script, four bytes each: the number and the type
// tag packed into one word, or, for the rare entry that does not fit (its
// own text, a number beyond 2^29), the place of its whole prefix in a side
// table whose places are reused.
class PackedEntries {
 public:
  std::size_t size() const { return words_.size(); }
  EntryPrefix operator[](std::size_t row) const;
  void set(std::size_t row, EntryPrefix prefix);
  void insert(std::size_t row, EntryPrefix prefix);
  void erase(std::size_t row);
  void reserve(std::size_t count) { words_.reserve(count); }
  void push_back(EntryPrefix prefix) { insert(size(), std::move(prefix)); }

 private:
  static constexpr std::uint32_t kSpilled = 0x8000'0000u;
  std::uint32_t pack(EntryPrefix prefix);
  void release(std::uint32_t word);

  std::vector<std::uint32_t> words_;
  std::vector<EntryPrefix> spilled_;
  std::vector<std::uint32_t> freeSpilled_;
};

// The entry shown for line with this prefix.
std::string entryText(const EntryPrefix& prefix, std::string_view line);
// The most compact prefix that shows exactly entry beside line.
EntryPrefix prefixOf(std::string_view entry, std::string_view line);

class ScriptDocument : public QObject {
  Q_OBJECT

 public:
  explicit ScriptDocument(QObject* parent = nullptr);
  ~ScriptDocument() override;

  // --- reading ------------------------------------------------------------
  const Lines& header() const { return header_; }
  // The event lines: slices of the file they were opened from, and copies
  // of their own for the lines changed since.
  const EventLines& events() const { return events_; }
  int eventCount() const { return static_cast<int>(events_.size()); }

  // The code page the script's bytes are shown, typed, exported and checked
  // in. Choosing one changes no line, no entry and no step of the history.
  corvilen::CodePage codePage() const { return codePage_; }
  void setCodePage(corvilen::CodePage page) { codePage_ = page; }
  // These throw ListIndexError for an index outside the list.
  std::string_view line(int index) const;
  const std::string& headerLine(int index) const;
  std::string displayEntry(int index) const;
  // The entry's first maxBytes bytes (all of it when shorter), made without
  // reading the rest of a long line.
  std::string displayEntryStart(int index, std::size_t maxBytes) const;
  // Every display entry built out, for tests and small scripts.
  std::vector<std::string> displayEntries() const;

  // The event list selection (the current event) and the display list
  // selection (what the user picked in the list); -1 for none.
  int eventSelection() const { return eventSelection_; }
  int displaySelection() const { return displaySelection_; }
  void setEventSelection(int index) { eventSelection_ = index; }
  // Emits displaySelectionChanged when the index changes.
  void setDisplaySelection(int index);

  // The type tag the next whole build of the entries carries into its first
  // line: empty at start, then the tag of the last line tested.
  const std::string& carriedTypeTag() const { return carriedTypeTag_; }

  // --- whole script (no undo step; the history starts afresh) --------------
  // The entries of a script file's events (the lines from the first event
  // on), numbered by position from the type tag carried into the first:
  // made on the thread that reads a large file, since a million events take
  // the window's thread tens of milliseconds.
  struct NumberedEntries {
    std::string carriedFrom;  // the tag carried into the first line
    PackedEntries entries;
    std::string carriedOn;  // the tag of the last line tested
  };
  static NumberedEntries numberEntries(const EventLines& lines, std::size_t firstEvent,
                                       std::string carriedFrom);
  // Takes over the lines of a script file: the first 17 are the header block,
  // the rest the events; entries numbered by position (the ones given when
  // they were made for these lines from this document's carried tag).
  void load(EventLines lines);
  void load(EventLines lines, NumberedEntries numbered);
  // Takes over a script whose entries are given as they stand.
  void adopt(Lines header, Lines events, const std::vector<std::string>& entries);
  // After Apply: the entries numbered by position again. The renumbering
  // joins the step the script stands on, so undoing past it gives the
  // entries back as they were; steps undone before it can still be redone,
  // their entries taken into the new numbering (a redone edit keeps the
  // number its entry now carries; a redone copy repeats its source's).
  void renumber();
  // After Apply: the history marks what the file now holds.
  void markClean() { undoStack_.setClean(); }
  // Both, as a successful Apply does.
  void markApplied() {
    renumber();
    markClean();
  }
  // True when the script differs from what was last opened or applied.
  bool hasUnappliedChanges() const { return !undoStack_.isClean(); }

  // --- identity -------------------------------------------------------------
  // The file the script was opened from and is applied to; empty before the
  // first Open. Emits pathChanged when it changes.
  const QString& path() const { return path_; }
  void setPath(const QString& path);

  // What the file at path() was when it was opened or last applied (nullopt:
  // not known, as for a script never read from or written to a file), so that
  // Apply can tell whether another program changed it since.
  const std::optional<corvilen::FileFingerprint>& fileOnDisk() const { return fileOnDisk_; }
  void setFileOnDisk(std::optional<corvilen::FileFingerprint> print) {
    fileOnDisk_ = std::move(print);
  }
  // True when another program changed, replaced, deleted or truncated the
  // file at path() since fileOnDisk() was taken, or put a link in its place.
  // With compareBytes false only its status is looked at (nothing is read).
  bool fileChangedOnDisk(bool compareBytes = true) const;

  // --- changes (each joins the open step, or makes a step of its own) ------
  void setLine(int index, std::string line);
  void setHeaderLine(int index, std::string line);
  // The entry as given; it must belong to the line at index.
  void setDisplayEntry(int index, std::string_view entry);
  // The entry's own prefix followed by the line's times and text.
  void rebuildDisplayEntry(int index);
  // Many lines at once (a batch command): each line takes the place of the
  // event line at its index and the entry is rebuilt, as setLine and
  // rebuildDisplayEntry would do one after the other, but kept in the step
  // as one compact change with the new lines moved in. Indexes ascending
  // (an index given twice is taken in turn); every index is checked before
  // anything changes. With a type tag, every entry given also takes that tag
  // (as retagEntry gives it), also where its line stays as it is.
  void setLines(std::vector<std::pair<int, std::string>> lines, std::string_view tag = {});
  void insertEvent(int index, std::string line, std::string_view entry);
  // Copies the line and entry at source to position index.
  void copyEvent(int source, int index);
  void removeEvent(int index);

  // A named step: the changes made while the outermost scope is open become
  // one undo step, pushed when it closes (also when an error ends the
  // operation). A scope in which nothing changed leaves no step. Steps with
  // the same non-zero merge key follow each other as one.
  class StepScope {
   public:
    StepScope(ScriptDocument& document, StepName name, std::int64_t mergeKey = 0);
    ~StepScope();
    StepScope(const StepScope&) = delete;
    StepScope& operator=(const StepScope&) = delete;

   private:
    ScriptDocument& document_;
  };
  StepScope step(StepName name, std::int64_t mergeKey = 0) { return {*this, name, mergeKey}; }
  // A merge key for one kind of repeated change on one event.
  static std::int64_t mergeKey(StepName name, int event, int control = 0);

  // --- history ------------------------------------------------------------
  QUndoStack& undoStack() { return undoStack_; }
  const QUndoStack& undoStack() const { return undoStack_; }
  bool canUndo() const { return undoStack_.canUndo(); }
  bool canRedo() const { return undoStack_.canRedo(); }
  QString undoText() const { return undoStack_.undoText(); }
  QString redoText() const { return undoStack_.redoText(); }
  // Undo or redo one step; both selections then stand on the event the step
  // changed, which is returned (-1 when there is none).
  int undo();
  int redo();

 signals:
  // The one source of change notices. Insertions, removals and a whole
  // replacement are sent as they happen; changes of lines, entries and
  // header lines are gathered and sent once when the step closes (and once
  // after each undo or redo), as one range per kind.
  void changed(corvilen::Change kind, int first, int last);
  // Sent just before an insertion, removal or replacement, for list models
  // that must announce rows before they move.
  void aboutToChange(corvilen::Change kind, int first, int last);
  void displaySelectionChanged(int index);
  void pathChanged(const QString& path);
  // The script became equal to, or different from, what was last opened or
  // applied.
  void cleanChanged(bool clean);

 private:
  friend class StepScope;
  class Step;
  struct Edit;
  struct LineBatch;
  struct EntryWorlds;

  void beginStep(StepName name, std::int64_t mergeKey);
  void endStep();
  void record(Edit edit);
  // Applies an edit forwards or backwards, with the row signals.
  void apply(const Edit& edit, bool forwards);
  void replaceAll(Lines header, EventLines events, PackedEntries entries);
  // The entries of a whole event list, numbered by position, the type tag
  // carried from line to line.
  PackedEntries numberedEntries();
  void checkIndex(int index) const;
  void forgetHistory();
  // Both selections onto the event the replayed step changed.
  int settleAfterReplay();
  // Gathers a change of lines or header lines for the next notice.
  void gather(Change kind, int row);
  // Sends the gathered notices.
  void sendGathered();

  QString path_;
  std::optional<corvilen::FileFingerprint> fileOnDisk_;
  Lines header_;
  EventLines events_;
  corvilen::CodePage codePage_ = corvilen::kDefaultCodePage;
  PackedEntries entries_;
  std::string carriedTypeTag_;
  int eventSelection_ = -1;
  int displaySelection_ = -1;

  QUndoStack undoStack_;
  std::unique_ptr<Step> openStep_;
  int stepDepth_ = 0;
  int replayFocus_ = -1;
  struct Range {
    int first = -1;
    int last = -1;
  };
  Range gatheredLines_;
  Range gatheredHeader_;
};

}  // namespace corvilen
