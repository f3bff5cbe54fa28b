// "Commit and go to next event": the next event, or a new one after the last.
#include <algorithm>

#include "DialogueFields.h"
#include "EventEditor.h"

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
  const std::optional<DialogueTimes> times = dialogueTimes(document_.line(event));
  const auto scope = document_.step(StepName::NewEvent);
  Outcome made = newEvent();
  if (!made.done() || !times) return made;
  const int from = static_cast<int>(std::min<long long>(times->end / 10, kLastCentisecond));
  for (const Outcome& put :
       {putTime(TimeOf::Start, typedTimeOfCentiseconds(std::max(0, from))),
        putTime(TimeOf::End, typedTimeOfCentiseconds(
                                 std::min(from + kNextEventCentiseconds, kLastCentisecond)))})
    if (!put.done()) return put;
  return made;
}

}  // namespace corvilen
