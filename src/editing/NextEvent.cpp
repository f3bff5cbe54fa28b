// "Commit and go to next event": the next event, or a new one after the last.
#include <algorithm>

#include "EventEditor.h"
#include "EventTimes.h"

namespace corvilen {

Outcome EventEditor::goToNextEvent() {
  const int event = current();
  if (event < 0 || event >= document_.eventCount()) return Outcome::unchanged();
  if (event + 1 < document_.eventCount()) {
    document_.setDisplaySelection(event + 1);
    document_.setEventSelection(event + 1);
    return {};
  }
  // The end as the preview and the waveform read it, so that the new event
  // starts where the user sees this one end.
  // Both times, as the preview needs them to show the event.
  const std::string_view line = document_.line(event);
  const std::optional<int> end = eventStart(line) ? eventEnd(line) : std::nullopt;
  const auto scope = document_.step(StepName::NewEvent);
  Outcome made = newEvent();
  if (!made.done() || !end) return made;
  const int from = *end;
  for (const Outcome& put :
       {putTime(TimeOf::Start, typedTimeOfCentiseconds(std::max(0, from))),
        putTime(TimeOf::End, typedTimeOfCentiseconds(
                                 std::min(from + kNextEventCentiseconds, kLastCentisecond)))})
    if (!put.done()) return put;
  return made;
}

}  // namespace corvilen
