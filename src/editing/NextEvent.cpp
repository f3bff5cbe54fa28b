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
  // The times as the preview and the waveform read them, so that the new
  // event starts where the user sees this one end.
  const std::string look(document_.line(event));
  const std::optional<int> start = eventStart(look);
  const std::optional<int> end = eventEnd(look);
  const std::string tag = document_.displayEntryStart(event, kTypeTagLength);
  const auto scope = document_.step(StepName::NewEvent);
  Outcome made = newEvent();
  if (!made.done()) return made;
  // Timing one line after another keeps the look of the last one; the text
  // starts empty, so that typing needs no selecting first.
  const Outcome looked = attempt([&](Outcome&) {
    const int added = current();
    document_.setLine(added, replaceText(withLookOf(document_.line(added), look), ""));
    if (tag == kSubtitleTag || tag == kScrollTag || tag == kBannerTag)
      document_.setDisplayEntry(added, retagEntry(document_.displayEntry(added), tag));
  });
  if (!looked.done()) return looked;
  if (!start || !end) return made;
  const int from = std::min(*end, kLastCentisecond);
  for (const Outcome& put :
       {putTime(TimeOf::Start, typedTimeOfCentiseconds(std::max(0, from))),
        putTime(TimeOf::End, typedTimeOfCentiseconds(
                                 std::min(from + kNextEventCentiseconds, kLastCentisecond)))})
    if (!put.done()) return put;
  return made;
}

}  // namespace corvilen
