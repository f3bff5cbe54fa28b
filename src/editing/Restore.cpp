// A recovery copy's changes put back over the opened file, as one step.
#include <algorithm>

#include "EventEditor.h"
#include "EventLine.h"

namespace corvilen {

Outcome EventEditor::restoreScript(LineList script) {
  return attempt([&](Outcome&) {
    if (script.size() < kHeaderLineCount)
      throw std::runtime_error("The recovery copy holds no whole header block.");
    const std::size_t copied = script.size() - kHeaderLineCount;
    const auto copiedEvent = [&](std::size_t index) { return script[kHeaderLineCount + index]; };
    const auto scope = document_.step(StepName::Restore);
    for (int row = 0; row < static_cast<int>(kHeaderLineCount); ++row)
      if (document_.headerLine(row) != script[static_cast<std::size_t>(row)])
        document_.setHeaderLine(row, std::string(script[static_cast<std::size_t>(row)]));

    // The events alike at both ends stay as they are (and keep their slices
    // of the file); only the stretch between differs.
    const std::size_t opened = static_cast<std::size_t>(document_.eventCount());
    std::size_t front = 0;
    while (front < opened && front < copied &&
           document_.line(static_cast<int>(front)) == copiedEvent(front))
      ++front;
    std::size_t back = 0;
    while (back < opened - front && back < copied - front &&
           document_.line(static_cast<int>(opened - 1 - back)) == copiedEvent(copied - 1 - back))
      ++back;
    const std::size_t openedMiddle = opened - front - back;
    const std::size_t copiedMiddle = copied - front - back;
    const std::size_t common = std::min(openedMiddle, copiedMiddle);

    std::vector<std::pair<int, std::string>> lines;
    for (std::size_t i = front; i < front + common; ++i)
      if (document_.line(static_cast<int>(i)) != copiedEvent(i))
        lines.emplace_back(static_cast<int>(i), std::string(copiedEvent(i)));
    std::vector<int> changed;
    for (const auto& [row, line] : lines) changed.push_back(row);
    if (!lines.empty()) document_.setLines(std::move(lines));
    // A changed type shows in the entry's tag, as the type selector left it
    // before the copy was taken; rebuilding the entry keeps the tag it had.
    for (const int row : changed) {
      const std::string entry = document_.displayEntry(row);
      const std::string tag = detectTypeTag(document_.line(row), entry.substr(0, kTypeTagLength));
      if (entry.compare(0, kTypeTagLength, tag) != 0)
        document_.setDisplayEntry(row, retagEntry(entry, tag));
    }
    // Removed from the end of the stretch, so that the rows before stay put.
    for (std::size_t i = openedMiddle; i > common; --i)
      document_.removeEvent(static_cast<int>(front + i - 1));
    for (std::size_t i = common; i < copiedMiddle; ++i) {
      const std::string_view line = copiedEvent(front + i);
      const auto row = static_cast<int>(front + i);
      document_.insertEvent(row, std::string(line),
                            displayEntry(line, row + 1, detectTypeTag(line, kSubtitleTag)));
    }
    const int first = document_.eventCount() > 0
                          ? static_cast<int>(std::min<std::size_t>(front, copied - 1))
                          : -1;
    document_.setEventSelection(first);
    document_.setDisplaySelection(first);
  });
}

}  // namespace corvilen
