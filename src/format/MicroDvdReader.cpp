// MicroDVD: "{start}{end}text" in frames, "|" between lines, and the
// control codes {y:i}, {c:$BBGGRR}, {f:font} and {s:size} (lower case for
// one line, upper case for the whole cue).
#include <charconv>
#include <cmath>

#include "SubtitleReaders.h"

namespace corvilen {
namespace {

struct Frames {
  long long start = 0;
  std::optional<long long> end;
  std::string_view text;
};

std::optional<long long> bracedNumber(std::string_view line, std::size_t& at, bool mayBeEmpty,
                                      bool& empty) {
  if (at >= line.size() || line[at] != '{') return std::nullopt;
  const std::size_t close = line.find('}', at);
  if (close == std::string_view::npos) return std::nullopt;
  const std::string_view digits = trimmedText(line.substr(at + 1, close - at - 1));
  empty = digits.empty();
  long long value = 0;
  if (!empty) {
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size() || value < 0)
      return std::nullopt;
  } else if (!mayBeEmpty) {
    return std::nullopt;
  }
  at = close + 1;
  return value;
}

std::optional<Frames> framesOf(std::string_view line) {
  line = trimmedText(line);
  std::size_t at = 0;
  bool empty = false;
  const std::optional<long long> start = bracedNumber(line, at, false, empty);
  if (!start) return std::nullopt;
  const std::optional<long long> end = bracedNumber(line, at, true, empty);
  if (!end) return std::nullopt;
  Frames frames{*start, empty ? std::nullopt : end, line.substr(at)};
  return frames;
}

std::optional<double> frameRateText(std::string_view text) {
  text = trimmedText(text);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !(value > 1 && value < 1000))
    return std::nullopt;
  return value;
}

// The SSA tags for one control code ("y:i,b", "c:$0000FF"); empty when SSA
// has none for it.
std::string tagsOfCode(char kind, std::string_view value, bool& known) {
  known = true;
  std::string tags;
  switch (kind) {
    case 'y':
      for (const char style : value) {
        if (style == 'i' || style == 'b' || style == 'u' || style == 's')
          tags += std::string("\\") + style + "1";
      }
      return tags;
    case 'c':
      if (!value.empty() && value.front() == '$') {
        const std::optional<std::uint32_t> colour =
            readSsaColour("&H" + std::string(value.substr(1)));
        if (colour) return ssaColourTag(*colour);
      }
      break;
    case 'f':
      if (!value.empty()) return "\\fn" + std::string(value);
      break;
    case 's': {
      long long size = 0;
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), size);
      if (error == std::errc() && end == value.data() + value.size() && size > 0)
        return "\\fs" + std::to_string(size);
      break;
    }
    default:
      break;
  }
  known = false;
  return tags;
}

// The tags that undo a line's own codes at its end.
std::string resetsOf(std::string_view tags) {
  std::string resets;
  for (std::size_t at = tags.find('\\'); at != std::string_view::npos;
       at = tags.find('\\', at + 1)) {
    const std::string_view tag = tags.substr(at + 1);
    if (tag.size() >= 2 && (tag[0] == 'i' || tag[0] == 'b' || tag[0] == 'u' || tag[0] == 's') &&
        tag[1] == '1')
      resets += std::string("\\") + tag[0] + "0";
  }
  return resets;
}

}  // namespace

bool isMicroDvdLine(std::string_view line) { return framesOf(line).has_value(); }

std::optional<double> declaredFrameRate(std::string_view utf8) {
  std::optional<double> rate;
  bool decided = false;
  forEachTextLine(utf8, [&](std::string_view line) {
    if (decided || trimmedText(line).empty()) return;
    decided = true;
    if (const std::optional<Frames> frames = framesOf(line)) rate = frameRateText(frames->text);
  });
  return rate;
}

ReadCues readMicroDvd(std::string_view utf8, double framesPerSecond) {
  ReadCues read;
  if (!(framesPerSecond > 0)) framesPerSecond = 23.976;
  long long number = 0;
  bool first = true;
  forEachTextLine(utf8, [&](std::string_view line) {
    if (trimmedText(line).empty()) return;
    const std::optional<Frames> frames = framesOf(line);
    const bool wasFirst = first;
    first = false;
    if (!frames) {
      read.report.note("line that is no MicroDVD cue left out", 0);
      return;
    }
    if (wasFirst && frameRateText(frames->text)) return;  // the frame rate
    ++number;
    auto milliseconds = [&](long long frame) {
      return std::llround(static_cast<double>(frame) * 1000.0 / framesPerSecond);
    };
    Cue cue;
    cue.number = number;
    cue.start = milliseconds(frames->start);
    cue.end = milliseconds(frames->end.value_or(frames->start + std::llround(framesPerSecond * 2)));
    if (!frames->end) read.report.note("cue without an end frame shown for two seconds", number);
    std::string wholeCue;
    std::string lines;
    std::string_view text = frames->text;
    bool firstLine = true;
    for (;;) {
      const std::size_t bar = text.find('|');
      std::string_view part = text.substr(0, bar);
      std::string own;
      while (part.size() > 3 && part.front() == '{' && part[2] == ':') {
        const std::size_t close = part.find('}');
        if (close == std::string_view::npos) break;
        const char kind = part[1];
        bool known = false;
        const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(kind)));
        const std::string tags = tagsOfCode(lower, part.substr(3, close - 3), known);
        if (!known) read.report.note("MicroDVD control code left out", number);
        (kind == lower ? own : wholeCue) += tags;
        part.remove_prefix(close + 1);
      }
      if (!firstLine) lines += "\\N";
      firstLine = false;
      if (!own.empty()) lines += "{" + own + "}";
      lines += part;
      const std::string resets = resetsOf(own);
      if (bar == std::string_view::npos) break;
      if (!resets.empty()) lines += "{" + resets + "}";
      text.remove_prefix(bar + 1);
    }
    cue.text = wholeCue.empty() ? lines : "{" + wholeCue + "}" + lines;
    if (trimmedText(lines).empty()) {
      read.report.note("empty cue left out", number);
      return;
    }
    read.cues.push_back(std::move(cue));
  });
  return read;
}

}  // namespace corvilen
