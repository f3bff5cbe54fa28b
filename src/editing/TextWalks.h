// The walks of Find and of Check spelling through the events, with the state
// they keep between one command and the next: the match a Find showed, and
// where the spelling check stands. Each reads the events' editor texts (the
// text field in the script's code page, "\N" a line break) and changes
// nothing; replacing is the EventEditor's.
#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "ScriptDocument.h"
#include "SpellingWords.h"
#include "TextSearch.h"

namespace corvilen {

// A piece of one event's editor text.
struct FoundText {
  int event;
  TextRange range;
};

class FindWalk {
 public:
  enum class End { Found, NotFound, TooCostly, Cancelled };

  // Told how many of the walk's steps are done, of how many; false stops it.
  using Progress = std::function<bool(std::size_t done, std::size_t total)>;

  // Every event of events (ascending) once, starting in current at the caret
  // (from the selection's end forward, before its start backward) when it
  // is among them, then once more the current one from its other end, so
  // that a search wraps round. Plain text asks keepGoing every 256 events,
  // an expression, which may take long on each text, every event. Only an
  // expression that runs away on one text (TooCostly) or a false from
  // keepGoing stops the walk early. found holds the match when Found.
  static End find(const ScriptDocument& document, const TextSearch& search,
                  const std::vector<int>& events, int current, TextRange caret, bool forward,
                  const Progress& keepGoing, FoundText& found);

  // The match the window shows now.
  void remember(FoundText shown) { shown_ = shown; }
  void forget() { shown_.reset(); }
  // The match shown, while it is still selected in the current event and
  // still a match there: what Replace replaces. Otherwise nullopt.
  std::optional<FoundText> replaceable(const ScriptDocument& document, const TextSearch& search,
                                       int current, TextRange caret) const;

 private:
  std::optional<FoundText> shown_;
};

class SpellingWalk {
 public:
  struct Finding {
    int event;
    SpellingWord word;
  };
  // The misspelled words of an editor text, in order.
  using Misspellings = std::function<std::vector<SpellingWord>(const QString& editorText)>;

  // A check that starts at the beginning of event current (the first when
  // there is none) and goes once round the script.
  void begin(int current);
  // The next misspelling from where the walk stands; nullopt once it has
  // come round to where it began. It is kept as shown() until the next call.
  const std::optional<Finding>& next(const ScriptDocument& document,
                                     const Misspellings& misspellings);
  const std::optional<Finding>& shown() const { return shown_; }
  // The walk goes on in event at that offset of its editor text (after a
  // word it skipped or a replacement it put in).
  void goOnAt(int event, int offset) { at_ = {event, offset}; }

 private:
  int start_ = 0;
  std::pair<int, int> at_{0, 0};  // event and offset where the walk goes on
  bool wrapped_ = false;
  std::optional<Finding> shown_;
};

}  // namespace corvilen
