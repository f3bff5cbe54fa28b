// The commands that take what a reference holds into the current event.
#include "CodePage.h"
#include "EventEditor.h"
#include "EventLine.h"
#include "TimeCode.h"

namespace corvilen {

// Converts the text to the script's code page before a step is opened, so one character the page
// lacks refuses the whole text and leaves the event as it was.
Outcome EventEditor::copyReferenceText(std::string_view utf8Text) {
  const std::optional<std::string> bytes = bytesFromUtf8(utf8Text, document_.codePage());
  if (!bytes)
    return Outcome::refused(QString("The reference's text holds characters that %1 cannot store. "
                                    "Nothing was changed.")
                                .arg(QString::fromUtf8(codePageName(document_.codePage()))),
                            "Error!");
  return attempt([&](Outcome& outcome) {
    const auto scope = document_.step(StepName::CopyReferenceText);
    outcome = transferText(*bytes);
  });
}

Outcome EventEditor::copyReferenceTimes(long long startMs, long long endMs) {
  // Both fields must pass before either is written, so a refusal never leaves one time copied
  // without the other.
  for (const TimeOf which : {TimeOf::Start, TimeOf::End}) {
    Outcome holds = holdsTime(which);
    if (!holds.done()) return holds;
  }
  // Rounds to the nearest centisecond, halves up: 1234 ms gives 123, 1235 ms gives 124.
  const long long start = (startMs + 5) / 10;
  const long long end = (endMs + 5) / 10;
  // Tested after rounding, since that can carry a time over the limit: 35999994 ms still fits,
  // 35999995 ms becomes 3600000 and is refused. The casts to int below rely on this.
  if (start < 0 || end < 0 || start > kLastCentisecond || end > kLastCentisecond)
    return Outcome::refused(
        "The reference's times are past 9:59:59.99, which a script cannot hold. Nothing was "
        "changed.",
        "Error!");
  return attempt([&](Outcome&) {
    const int event = current();
    const auto scope = document_.step(StepName::CopyReferenceTimes);
    // Both times go into a copy that is stored once, so the document never holds the new start
    // with the old end.
    std::string line(document_.line(event));
    line = replaceField(line, columns::kStartTime, timeCodeOf(static_cast<int>(start)));
    line = replaceField(line, columns::kEndTime, timeCodeOf(static_cast<int>(end)));
    document_.setLine(event, std::move(line));
    document_.rebuildDisplayEntry(event);
  });
}

}  // namespace corvilen
