// The exporter of the format layer makes the ASS; this file only cuts it to
// the pieces the renderer takes.
#include "AssExport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "EventLine.h"
#include "EventTimes.h"
#include "Export.h"

namespace corvilen::preview {

bool eventTimes(std::string_view eventLine, long long& start, long long& end) {
  // The times the editor shows and the checks read, so that the preview
  // shows an event exactly when they say it is on.
  const std::optional<int> startCs = eventStart(eventLine);
  const std::optional<int> endCs = eventEnd(eventLine);
  if (!startCs || !endCs) return false;
  start = *startCs * 10LL;
  end = *endCs * 10LL;
  return true;
}

namespace {

// The exporter writes the times its comma fields hold; on a line whose
// columns say otherwise libass must draw the event at the columns' times,
// the ones the preview chose it by. The exporter's line begins
// "Dialogue: 0,START,END," with no comma inside either time.
void putColumnTimes(std::string& dialogue, std::string_view eventLine) {
  if (!eventStart(eventLine) || !eventEnd(eventLine)) return;
  constexpr std::string_view kLead = "Dialogue: 0,";
  if (!dialogue.starts_with(kLead)) return;
  const std::size_t startEnds = dialogue.find(',', kLead.size());
  if (startEnds == std::string::npos) return;
  const std::size_t endEnds = dialogue.find(',', startEnds + 1);
  if (endEnds == std::string::npos) return;
  const std::string times =
      readField(eventLine, columns::kStartTime) + "," + readField(eventLine, columns::kEndTime);
  dialogue.replace(kLead.size(), endEnds - kLead.size(), times);
}

}  // namespace

std::string assHeader(const Lines& header, CodePage page) {
  std::string text;
  for (const std::string& line : assHeaderLines(header, nullptr, page)) {
    text += line;
    text += '\n';
  }
  return text;
}

AssEvent assEvent(const Lines& header, std::string_view eventLine, long long eventNumber,
                  CodePage page) {
  ExportContext context = exportContextOf(header);
  context.codePage = page;
  return assEvent(context, eventLine, eventNumber);
}

AssEvent assEvent(const ExportContext& context, std::string_view eventLine, long long eventNumber) {
  AssEvent event;
  if (auto dialogue = assDialogueLine(eventLine, context, eventNumber, &event.notes))
    event.dialogue = std::move(*dialogue);
  if (!event.dialogue.empty()) putColumnTimes(event.dialogue, eventLine);
  return event;
}

long long showingMoment(const std::string& dialogue, long long start, long long end) {
  const long long middle = start + (end - start) / 2;
  // Dialogue: Layer,Start,End,Style,Name,MarginL,MarginR,MarginV,Effect,Text
  std::size_t field = 0;
  for (int comma = 0; comma < 8 && field != std::string::npos; ++comma)
    field = dialogue.find(',', field + 1);
  if (field == std::string::npos) return middle;
  const std::string effect = dialogue.substr(field + 1, dialogue.find(',', field + 1) - field - 1);
  std::vector<int> numbers;
  for (std::size_t at = effect.find(';'); at != std::string::npos; at = effect.find(';', at + 1))
    numbers.push_back(std::atoi(effect.c_str() + at + 1));
  long long travel = -1;  // milliseconds until the text is well in view
  if (effect.rfind("Scroll up;", 0) == 0 && numbers.size() >= 3)
    travel = static_cast<long long>(numbers[2]) * std::abs(numbers[1] - numbers[0]) / 2;
  else if (effect.rfind("Banner;", 0) == 0 && !numbers.empty())
    travel = static_cast<long long>(numbers[0]) * 320;
  if (travel < 0 || start + travel >= end) return middle;
  return start + travel;
}

std::string timeCode(long long milliseconds) {
  if (milliseconds < 0) milliseconds = 0;
  const long long hundredths = milliseconds / 10;
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld.%02lld", hundredths / 360000,
                hundredths / 6000 % 60, hundredths / 100 % 60, hundredths % 100);
  return text;
}

}  // namespace corvilen::preview
