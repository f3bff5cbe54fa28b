// ASS (v4.00+) and SSA (v4) files of other programs: the [Script Info]
// canvas, the styles under either section name with Format lines in any
// field order, and the Dialogue lines of [Events].
#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

#include "SubtitleReaders.h"

namespace corvilen {
namespace {

enum class Section { None, Info, Styles, Events, Other };

std::vector<std::string> lowerNames(std::string_view list) {
  std::vector<std::string> names;
  std::size_t at = 0;
  for (;;) {
    const std::size_t comma = list.find(',', at);
    std::string_view name =
        trimmedText(list.substr(at, comma == std::string_view::npos ? comma : comma - at));
    std::string lower;
    for (const char c : name)
      lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    names.push_back(std::move(lower));
    if (comma == std::string_view::npos) break;
    at = comma + 1;
  }
  return names;
}

// The fields of a line after its "Key:", as many as the format names; the
// last takes the rest (an event's text holds commas).
std::vector<std::string_view> fieldsOf(std::string_view rest, std::size_t count) {
  std::vector<std::string_view> fields;
  while (fields.size() + 1 < count) {
    const std::size_t comma = rest.find(',');
    if (comma == std::string_view::npos) break;
    fields.push_back(rest.substr(0, comma));
    rest.remove_prefix(comma + 1);
  }
  fields.push_back(rest);
  return fields;
}

std::optional<double> numberOf(std::string_view text) {
  text = trimmedText(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end == text.data() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Numpad alignment (ASS) to SSA's numbers.
int ssaOfNumpad(long long numpad) {
  if (numpad < 1 || numpad > 9) return 2;
  const int column = static_cast<int>((numpad - 1) % 3) + 1;
  if (numpad >= 7) return column + 4;
  if (numpad >= 4) return column + 8;
  return column;
}

int validSsaAlignment(long long ssa) {
  if (ssa < 1 || ssa > 11 || (ssa & 3) == 0) return 2;
  return static_cast<int>(ssa);
}

const std::vector<std::string> kAssStyleFormat = lowerNames(
    "Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, "
    "Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, "
    "Alignment, MarginL, MarginR, MarginV, Encoding");
const std::vector<std::string> kSsaStyleFormat = lowerNames(
    "Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, TertiaryColour, BackColour, Bold, "
    "Italic, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, AlphaLevel, "
    "Encoding");
const std::vector<std::string> kAssEventFormat =
    lowerNames("Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text");
const std::vector<std::string> kSsaEventFormat =
    lowerNames("Marked, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text");

std::optional<std::size_t> indexOf(const std::vector<std::string>& names, std::string_view name) {
  const auto found = std::find(names.begin(), names.end(), name);
  if (found == names.end()) return std::nullopt;
  return static_cast<std::size_t>(found - names.begin());
}

}  // namespace

ReadCues readAss(std::string_view utf8) {
  ReadCues read;
  Section section = Section::None;
  bool numpadStyles = false;
  std::vector<std::string> styleFormat;
  std::vector<std::string> eventFormat;
  std::optional<double> playResX, playResY;
  std::map<std::string, CueLook, std::less<>> styles;
  std::optional<std::pair<std::string, std::uint32_t>> mainB;  // font and colour of MainB
  long long number = 0;

  forEachTextLine(utf8, [&](std::string_view raw) {
    const std::string_view line = trimmedText(raw);
    if (line.empty() || line.front() == ';' || line.starts_with("!:")) return;
    // An event's text keeps the spaces at its end.
    const std::string_view untrimmedEnd = raw.substr(raw.find(line.front()));
    if (line.front() == '[' && line.back() == ']') {
      const std::string_view name = line.substr(1, line.size() - 2);
      if (equalNoCase(name, "Script Info")) {
        section = Section::Info;
      } else if (equalNoCase(name, "V4+ Styles") || equalNoCase(name, "V4 Styles+")) {
        section = Section::Styles;
        numpadStyles = true;
        styleFormat = kAssStyleFormat;
      } else if (equalNoCase(name, "V4 Styles")) {
        section = Section::Styles;
        numpadStyles = false;
        styleFormat = kSsaStyleFormat;
      } else if (equalNoCase(name, "Events")) {
        section = Section::Events;
        if (eventFormat.empty()) eventFormat = numpadStyles ? kAssEventFormat : kSsaEventFormat;
      } else {
        section = Section::Other;
      }
      return;
    }
    const std::size_t colon = untrimmedEnd.find(':');
    if (colon == std::string_view::npos) return;
    const std::string_view key = trimmedText(untrimmedEnd.substr(0, colon));
    const std::string_view value = untrimmedEnd.substr(colon + 1);
    switch (section) {
      case Section::Info:
        if (equalNoCase(key, "PlayResX")) playResX = numberOf(value);
        if (equalNoCase(key, "PlayResY")) playResY = numberOf(value);
        return;
      case Section::Styles: {
        if (equalNoCase(key, "Format")) {
          styleFormat = lowerNames(value);
          return;
        }
        if (!equalNoCase(key, "Style")) return;
        const std::vector<std::string_view> fields = fieldsOf(value, styleFormat.size());
        auto field = [&](std::string_view name) -> std::optional<std::string_view> {
          const std::optional<std::size_t> index = indexOf(styleFormat, name);
          if (!index || *index >= fields.size()) return std::nullopt;
          return trimmedText(fields[*index]);
        };
        CueLook look;
        std::string name(field("name").value_or(""));
        while (!name.empty() && name.front() == '*') name.erase(0, 1);
        if (const auto font = field("fontname"); font && !font->empty()) look.font = *font;
        if (const auto size = field("fontsize")) look.size = numberOf(*size).value_or(look.size);
        if (const auto colour = field("primarycolour"))
          look.colour = readSsaColour(*colour).value_or(look.colour);
        if (const auto bold = field("bold")) {
          const long long value = static_cast<long long>(numberOf(*bold).value_or(0));
          look.bold = value == -1 ? 1 : value;
        }
        if (const auto italic = field("italic")) look.italic = numberOf(*italic).value_or(0) != 0;
        if (const auto alignment = field("alignment")) {
          const long long value = static_cast<long long>(numberOf(*alignment).value_or(2));
          look.alignment = numpadStyles ? ssaOfNumpad(value) : validSsaAlignment(value);
        }
        if (name == "MainB") mainB = std::make_pair(look.font, look.colour);
        styles[name] = look;
        return;
      }
      case Section::Events: {
        if (equalNoCase(key, "Format")) {
          eventFormat = lowerNames(value);
          return;
        }
        const bool dialogue = equalNoCase(key, "Dialogue");
        if (!dialogue && !equalNoCase(key, "Comment")) return;
        ++number;
        if (!dialogue) {
          read.report.note("comment line left out", number);
          return;
        }
        const std::vector<std::string_view> fields = fieldsOf(value, eventFormat.size());
        auto field = [&](std::string_view name) -> std::optional<std::string_view> {
          const std::optional<std::size_t> index = indexOf(eventFormat, name);
          if (!index || *index >= fields.size()) return std::nullopt;
          return fields[*index];
        };
        std::size_t at = 0, atEnd = 0;
        const std::string_view startText = trimmedText(field("start").value_or(""));
        const std::string_view endText = trimmedText(field("end").value_or(""));
        const std::optional<long long> start = readClockTime(startText, at, false);
        const std::optional<long long> end = readClockTime(endText, atEnd, false);
        if (!start || !end) {
          read.report.note("line whose times cannot be read left out", number);
          return;
        }
        Cue cue;
        cue.start = *start;
        cue.end = *end;
        cue.number = number;
        std::string_view style = trimmedText(field("style").value_or(""));
        while (!style.empty() && style.front() == '*') style.remove_prefix(1);
        if (auto found = styles.find(style); found != styles.end())
          cue.look = found->second;
        else if (auto fallback = styles.find("Default"); fallback != styles.end())
          cue.look = fallback->second;
        cue.effect = trimmedText(field("effect").value_or(""));
        const std::optional<std::string_view> text = field("text");
        if (text) cue.text = *text;
        read.cues.push_back(std::move(cue));
        return;
      }
      case Section::None:
      case Section::Other:
        return;
    }
  });
  // The canvas libass assumes when the file names none.
  double height = 288;
  if (playResY && *playResY > 0)
    height = *playResY;
  else if (playResX && *playResX > 0)
    height = *playResX * 3 / 4;
  read.scale = 480.0 / height;
  read.activeGeneralFont = mainB && mainB->first == "Arial" && mainB->second == 0xE0E0E0;
  return read;
}

}  // namespace corvilen
