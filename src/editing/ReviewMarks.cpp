/*
 * Keeps a sorted list of event numbers, each with a copy of its line, in step with the document.
 * Marking adds entries, and the document's changed signal then shifts or drops them. Listeners
 * hear of it only when the list really differs.
 */
#include "ReviewMarks.h"

#include <algorithm>

#include "ScriptDocument.h"

namespace corvilen {

ReviewMarks::ReviewMarks(ScriptDocument& document, QObject* parent)
    : QObject(parent), document_(document) {
  connect(&document, &ScriptDocument::changed, this, &ReviewMarks::follow);
}

void ReviewMarks::mark(const std::vector<int>& events) {
  bool any = false;
  for (const int event : events) {
    if (event < 0 || event >= document_.eventCount() || marked(event)) continue;
    // Inserting here keeps marks_ sorted by event, which the binary search in marked relies on.
    const auto at = std::lower_bound(marks_.begin(), marks_.end(), event,
                                     [](const Mark& m, int e) { return m.event < e; });
    marks_.insert(at, Mark{event, std::string(document_.line(event))});
    any = true;
  }
  if (any) emit marksChanged();
}

bool ReviewMarks::marked(int event) const {
  const auto at = std::lower_bound(marks_.begin(), marks_.end(), event,
                                   [](const Mark& m, int e) { return m.event < e; });
  return at != marks_.end() && at->event == event;
}

std::vector<int> ReviewMarks::events() const {
  std::vector<int> events;
  events.reserve(marks_.size());
  for (const Mark& m : marks_) events.push_back(m.event);
  return events;
}

void ReviewMarks::follow(Change kind, int first, int last) {
  if (marks_.empty()) return;
  const std::size_t before = marks_.size();
  bool moved = false;
  switch (kind) {
    case Change::Replaced:
      marks_.clear();
      break;
    case Change::Inserted:
      for (Mark& m : marks_)
        if (m.event >= first) {
          // With first 3 and last 4, a mark on event 3 moves to 5 and one on 2 stays; the equal
          // shift keeps the order.
          m.event += last - first + 1;
          moved = true;
        }
      break;
    case Change::Removed:
      std::erase_if(marks_, [&](const Mark& m) { return m.event >= first && m.event <= last; });
      for (Mark& m : marks_)
        if (m.event > last) {
          m.event -= last - first + 1;
          moved = true;
        }
      break;
    case Change::Lines:
      // An event written again with the very line it was marked with keeps its mark.
      std::erase_if(marks_, [&](const Mark& m) {
        return m.event >= first && m.event <= last && m.event < document_.eventCount() &&
               document_.line(m.event) != m.line;
      });
      break;
    case Change::Header:
      break;
  }
  // A shift leaves the count as it was, so moved reports it; a drop shows in the size.
  if (moved || marks_.size() != before) emit marksChanged();
}

}  // namespace corvilen
