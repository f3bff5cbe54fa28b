// The ASS form of a script that the preview feeds to libass: the header once,
// and one Dialogue line (with the export's notes) per event on screen. This
// is the one place the preview meets the exporter.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "CodePage.h"
#include "Export.h"
#include "Script.h"

namespace corvilen::preview {

// [Script Info], the styles and the [Events] Format line.
std::string assHeader(const Lines& header, CodePage page = kDefaultCodePage);

struct AssEvent {
  std::string dialogue;            // empty when the line is no event
  std::vector<std::string> notes;  // what a player will not show as written
};

// eventNumber (1-based) names the event in the notes.
AssEvent assEvent(const Lines& header, std::string_view eventLine, long long eventNumber,
                  CodePage page = kDefaultCodePage);
// The same with the header read once (exportContextOf, its code page set).
// The Dialogue line carries the times of the event line's columns.
AssEvent assEvent(const ExportContext& context, std::string_view eventLine, long long eventNumber);

// Start and end of an event line in milliseconds, as eventStart and
// eventEnd read them; false when either column range holds no time code.
bool eventTimes(std::string_view eventLine, long long& start, long long& end);

// A moment of the event at which its text is well on screen: the middle of
// a plain event, the text halfway up its box for a scroll text, halfway
// across for a banner (read from the Dialogue line's effect).
long long showingMoment(const std::string& dialogue, long long start, long long end);

// H:MM:SS.cc of a time in milliseconds (hundredths cut, not rounded).
std::string timeCode(long long milliseconds);

}  // namespace corvilen::preview
