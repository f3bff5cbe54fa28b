/*
 * Walks the events' editor texts in a circle, for searching and for spelling. A search runs to its
 * end in one call and keeps no position; the match remembered afterwards is checked again before
 * it may be replaced. The spelling walk stops at each finding and resumes from a stored event and
 * offset, so begin comes first and goOnAt moves it past a finding.
 */
#include "TextWalks.h"

#include <algorithm>

#include "CodePage.h"
#include "EventText.h"

namespace corvilen {

FindWalk::End FindWalk::find(const ScriptDocument& document, const TextSearch& search,
                             const std::vector<int>& events, int current, TextRange caret,
                             bool forward, const Progress& keepGoing, FoundText& found) {
  if (events.empty()) return End::NotFound;
  auto here = std::find(events.begin(), events.end(), current);
  const bool inScope = here != events.end();
  const std::size_t first = inScope ? static_cast<std::size_t>(here - events.begin()) : 0;
  const std::size_t count = events.size();
  const std::size_t askEvery = search.options().regularExpression ? 1 : 256;
  QString text;
  for (std::size_t step = 0; step <= count; ++step) {
    if (keepGoing && step % askEvery == 0 && !keepGoing(step, count + 1)) return End::Cancelled;
    // Backward with three events from index 1, the steps visit 1, 0, 2 and 1 again; that last
    // visit reads the whole text, since only step 0 uses the caret.
    const std::size_t at =
        forward ? (first + step) % count : (first + count - step % count) % count;
    const int event = events[at];
    readEditorText(document.line(event), text, document.codePage());
    std::optional<TextRange> match;
    const bool fromCaret = step == 0 && inScope;
    if (forward)
      match = search.findNext(text, fromCaret ? caret.end() : 0);
    else
      match = search.findPrevious(text, fromCaret ? caret.start : -1);
    if (search.failure() == SearchFailure::TooCostly) return End::TooCostly;
    if (match) {
      found = {event, *match};
      return End::Found;
    }
  }
  return End::NotFound;
}

std::optional<FoundText> FindWalk::replaceable(const ScriptDocument& document,
                                               const TextSearch& search, int current,
                                               TextRange caret) const {
  if (!shown_ || shown_->event != current || caret != shown_->range) return std::nullopt;
  const QString text = readEditorText(document.line(current), document.codePage());
  // Searching again from the match's start rejects it if the text or the search has changed since
  // it was shown.
  if (search.findNext(text, shown_->range.start) != shown_->range) return std::nullopt;
  return shown_;
}

void SpellingWalk::begin(int current) {
  start_ = std::max(current, 0);
  at_ = {start_, 0};
  wrapped_ = false;
}

const std::optional<SpellingWalk::Finding>& SpellingWalk::next(const ScriptDocument& document,
                                                               const Misspellings& misspellings) {
  shown_.reset();
  const int events = document.eventCount();
  QString text;
  while (events > 0) {
    // These are references into at_, so changing event or from moves the walk itself. A finding
    // leaves both alone: without goOnAt the next call meets the same word.
    auto& [event, from] = at_;
    // Begun at event 2 of 4, the walk reads 2, 3, 0, 1 and ends here on reaching 2 again.
    if (wrapped_ && event >= start_) break;
    readEditorText(document.line(event), text, document.codePage());
    for (SpellingWord& word : misspellings(text)) {
      if (word.start() < from) continue;
      shown_ = Finding{event, std::move(word)};
      break;
    }
    if (shown_) break;
    from = 0;
    if (++event == events) {
      event = 0;
      wrapped_ = true;
      if (start_ == 0) break;
    }
  }
  return shown_;
}

}  // namespace corvilen
