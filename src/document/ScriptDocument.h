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
#include <vector>

#include "CodePage.h"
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
};
QString stepText(StepName name);

// What a display entry holds besides its line: the type tag and the number
// before the times. The times and the text are read from the line whenever
// the entry is shown, so a large script keeps no second copy of its text.
// An entry that no longer follows its line (a chained malformed line) keeps
// its whole text instead.
struct EntryPrefix {
  std::int32_t number = 0;
  std::uint8_t tag = 0;  // 0 none, 1 "[T]", 2 "[S]", 3 "[B]"
  std::shared_ptr<const std::string> verbatim;

  bool operator==(const EntryPrefix& other) const;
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
  const Lines& events() const { return events_; }
  int eventCount() const { return static_cast<int>(events_.size()); }

  // The code page the script's bytes are shown, typed, exported and checked
  // in. Choosing one changes no line, no entry and no step of the history.
  corvilen::CodePage codePage() const { return codePage_; }
  void setCodePage(corvilen::CodePage page) { codePage_ = page; }
  // These throw ListIndexError for an index outside the list.
  const std::string& line(int index) const;
  const std::string& headerLine(int index) const;
  std::string displayEntry(int index) const;
  const EntryPrefix& entryPrefixAt(int index) const;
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
  // Takes over the lines of a script file: the first 17 are the header block,
  // the rest the events; entries numbered by position.
  void load(Lines lines);
  // Takes over a script whose entries are given as they stand.
  void adopt(Lines header, Lines events, const std::vector<std::string>& entries);
  // After Apply: the entries numbered by position again. The renumbering
  // joins the step the script stands on, so undoing past it gives the
  // entries back as they were.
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

  // --- changes (each joins the open step, or makes a step of its own) ------
  void setLine(int index, std::string line);
  void setHeaderLine(int index, std::string line);
  // The entry as given; it must belong to the line at index.
  void setDisplayEntry(int index, std::string_view entry);
  // The entry's own prefix followed by the line's times and text.
  void rebuildDisplayEntry(int index);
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
  // Row signals for the list model, in the order a Qt model needs them.
  void rowsAboutToBeInserted(int first, int last);
  void rowsInserted();
  void rowsAboutToBeRemoved(int first, int last);
  void rowsRemoved();
  void aboutToReset();
  void resetDone();
  void rowChanged(int row);
  void displaySelectionChanged(int index);

 private:
  friend class StepScope;
  class Step;
  struct Edit;

  void beginStep(StepName name, std::int64_t mergeKey);
  void endStep();
  void record(Edit edit);
  // Applies an edit forwards or backwards, with the row signals.
  void apply(const Edit& edit, bool forwards);
  void replaceAll(Lines header, Lines events, std::vector<EntryPrefix> entries);
  // The entries of a whole event list, numbered by position, the type tag
  // carried from line to line.
  std::vector<EntryPrefix> numberedEntries();
  void checkIndex(int index) const;
  void forgetHistory();
  // Both selections onto the event the replayed step changed.
  int settleAfterReplay();

  Lines header_;
  Lines events_;
  corvilen::CodePage codePage_ = corvilen::kDefaultCodePage;
  std::vector<EntryPrefix> entries_;
  std::string carriedTypeTag_;
  int eventSelection_ = -1;
  int displaySelection_ = -1;

  QUndoStack undoStack_;
  std::unique_ptr<Step> openStep_;
  int stepDepth_ = 0;
  int replayFocus_ = -1;
};

}  // namespace corvilen
