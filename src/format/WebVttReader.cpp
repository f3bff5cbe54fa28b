// WebVTT: the header, NOTE, STYLE and REGION blocks are skipped; a cue's
// settings give its place where one of SSA's places fits.
#include <charconv>

#include "SubtitleReaders.h"

namespace corvilen {
namespace {

std::optional<double> percentOf(std::string_view value) {
  if (!value.ends_with('%')) return std::nullopt;
  value.remove_suffix(1);
  double number = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  if (error != std::errc() || end != value.data() + value.size()) return std::nullopt;
  return number;
}

// SSA alignment for a row (0 top, 1 middle, 2 bottom) and a column (0 left,
// 1 centre, 2 right).
int ssaAlignment(int row, int column) {
  static constexpr int kBase[3] = {5, 9, 1};
  return kBase[row] + column;
}

int placeOf(std::string_view settings) {
  int row = 2;
  int column = 1;
  bool positioned = false;
  std::size_t at = 0;
  while (at < settings.size()) {
    while (at < settings.size() && (settings[at] == ' ' || settings[at] == '\t')) ++at;
    std::size_t end = at;
    while (end < settings.size() && settings[end] != ' ' && settings[end] != '\t') ++end;
    const std::string_view token = settings.substr(at, end - at);
    at = end;
    const std::size_t colon = token.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view key = token.substr(0, colon);
    std::string_view value = token.substr(colon + 1);
    value = value.substr(0, value.find(','));
    if (key == "line") {
      if (const std::optional<double> percent = percentOf(value)) {
        row = *percent < 35 ? 0 : *percent > 65 ? 2 : 1;
      } else {
        long long line = 0;
        const auto [stop, error] = std::from_chars(value.data(), value.data() + value.size(), line);
        if (error == std::errc() && stop == value.data() + value.size()) row = line >= 0 ? 0 : 2;
      }
    } else if (key == "position") {
      if (const std::optional<double> percent = percentOf(value)) {
        column = *percent < 35 ? 0 : *percent > 65 ? 2 : 1;
        positioned = true;
      }
    } else if (key == "align" && !positioned) {
      if (value == "start" || value == "left") column = 0;
      if (value == "center" || value == "middle") column = 1;
      if (value == "end" || value == "right") column = 2;
    }
  }
  return ssaAlignment(row, column);
}

}  // namespace

ReadCues readWebVtt(std::string_view utf8) {
  ReadCues read;
  const std::vector<std::string_view> lines = textLines(utf8);
  long long number = 0;
  std::size_t i = 0;
  // The header block: "WEBVTT" and whatever follows it up to a blank line.
  while (i < lines.size() && !trimmedText(lines[i]).empty()) ++i;
  while (i < lines.size()) {
    while (i < lines.size() && trimmedText(lines[i]).empty()) ++i;
    const std::size_t first = i;
    while (i < lines.size() && !trimmedText(lines[i]).empty()) ++i;
    if (first == i) break;
    const std::string_view head = trimmedText(lines[first]);
    if (head.starts_with("NOTE") || head.starts_with("STYLE") || head.starts_with("REGION"))
      continue;
    // An identifier line may stand before the times.
    std::size_t timing = first;
    if (lines[timing].find("-->") == std::string_view::npos && timing + 1 < i) ++timing;
    const std::string_view timingLine = trimmedText(lines[timing]);
    const std::size_t arrow = timingLine.find("-->");
    if (arrow == std::string_view::npos) continue;
    ++number;
    std::size_t at = 0;
    const std::string_view startText = trimmedText(timingLine.substr(0, arrow));
    const std::optional<long long> start = readClockTime(startText, at, true);
    std::string_view rest = trimmedText(timingLine.substr(arrow + 3));
    std::size_t atEnd = 0;
    const std::optional<long long> end = readClockTime(rest, atEnd, true);
    if (!start || !end) {
      read.report.note("cue whose times cannot be read left out", number);
      continue;
    }
    Cue cue;
    cue.start = *start;
    cue.end = *end;
    cue.number = number;
    cue.look.alignment = placeOf(rest.substr(atEnd));
    std::string joined;
    for (std::size_t line = timing + 1; line < i; ++line) {
      if (line > timing + 1) joined += '\n';
      joined += lines[line];
    }
    cue.text = markupToSsa(joined, true, cue.look.colour);
    if (trimmedText(cue.text).empty()) {
      read.report.note("empty cue left out", number);
      continue;
    }
    read.cues.push_back(std::move(cue));
  }
  return read;
}

}  // namespace corvilen
