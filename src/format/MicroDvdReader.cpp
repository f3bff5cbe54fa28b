// MicroDVD: "{start}{end}text" in frames, "|" between lines, and the
// control codes {y:i}, {c:$BBGGRR}, {f:font} and {s:size} (lower case for
// one line, upper case for the whole cue).
#include <algorithm>
#include <charconv>
#include <cmath>

#include "SubtitleReaders.h"

namespace corvilen {
namespace {

struct Frames {
  long long start = 0;
  std::optional<long long> end;
  std::string_view text;
  bool padded = false;    // blanks around the braces or their numbers
  bool negative = false;  // a frame before the first
};

// A frame number in braces; blanks around it and before its brace are
// read (padded) and so is a "-" (negative).
std::optional<long long> bracedNumber(std::string_view line, std::size_t& at, bool mayBeEmpty,
                                      bool& empty, bool& padded, bool& negative) {
  while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) {
    ++at;
    padded = true;
  }
  if (at >= line.size() || line[at] != '{') return std::nullopt;
  const std::size_t close = line.find('}', at);
  if (close == std::string_view::npos) return std::nullopt;
  const std::string_view inside = line.substr(at + 1, close - at - 1);
  std::string_view digits = trimmedText(inside);
  if (digits.size() != inside.size()) padded = true;
  empty = digits.empty();
  long long value = 0;
  if (!empty) {
    const bool minus = digits.front() == '-';
    if (minus) digits.remove_prefix(1);
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || !isAsciiDigit(digits.front()) || error != std::errc() ||
        end != digits.data() + digits.size())
      return std::nullopt;
    if (minus) {
      value = -value;
      negative = true;
    }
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
  Frames frames;
  const std::optional<long long> start =
      bracedNumber(line, at, false, empty, frames.padded, frames.negative);
  if (!start) return std::nullopt;
  const std::optional<long long> end =
      bracedNumber(line, at, true, empty, frames.padded, frames.negative);
  if (!end) return std::nullopt;
  frames.start = *start;
  frames.end = empty ? std::nullopt : end;
  frames.text = line.substr(at);
  return frames;
}

std::optional<double> frameRateText(std::string_view text) {
  text = trimmedText(text);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !(value > 1 && value <= 1000))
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
  // The first cue, after any lines that are no cue.
  forEachLine(utf8, [&](std::string_view line) {
    if (decided) return;
    if (const std::optional<Frames> frames = framesOf(line)) {
      decided = true;
      rate = frameRateText(frames->text);
    }
  });
  return rate;
}

namespace {

class MicroDvdReader final : public SubtitleReader {
 public:
  MicroDvdReader(CueSink sink, double framesPerSecond)
      : SubtitleReader(std::move(sink)),
        framesPerSecond_(framesPerSecond > 0 ? framesPerSecond : 23.976) {}

  void line(std::string_view line) override {
    if (trimmedText(line).empty()) return;
    const std::optional<Frames> frames = framesOf(line);
    if (!frames) {
      report_.note("line that is no MicroDVD cue left out", 0);
      return;
    }
    const bool wasFirst = first_;
    first_ = false;
    if (wasFirst && frameRateText(frames->text)) return;  // the frame rate
    ++number_;
    if (frames->padded) report_.note("cue with blanks around its frame numbers read", number_);
    // Frames are counted in double, and a time far past any film is held at
    // about 30 years, which the writer reports as after 9:59:59.99: a frame
    // number near the largest integer neither overflows nor wraps to a
    // time before zero.
    auto milliseconds = [&](double frame) {
      constexpr double kFarMilliseconds = 1e12;
      return std::llround(std::min(frame * 1000.0 / framesPerSecond_, kFarMilliseconds));
    };
    const auto start = static_cast<double>(frames->start);
    Cue cue;
    cue.number = number_;
    cue.look = &look_;
    cue.start = milliseconds(start);
    cue.end =
        milliseconds(frames->end ? static_cast<double>(*frames->end)
                                 : start + static_cast<double>(std::llround(framesPerSecond_ * 2)));
    if (!frames->end) report_.note("cue without an end frame shown for two seconds", number_);
    if (frames->negative) {
      if (cue.end <= 0) {
        report_.note("cue that ends at or before 0:00:00.00 left out", number_);
        return;
      }
      if (cue.start < 0) {
        report_.note("negative start time read as 0:00:00.00", number_);
        cue.start = 0;
      }
    }
    wholeCue_.clear();
    lines_.clear();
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
        if (!known) report_.note("MicroDVD control code left out", number_);
        (kind == lower ? own : wholeCue_) += tags;
        part.remove_prefix(close + 1);
      }
      if (!firstLine) lines_ += "\\N";
      firstLine = false;
      if (!own.empty()) lines_ += "{" + own + "}";
      lines_ += part;
      const std::string resets = resetsOf(own);
      if (bar == std::string_view::npos) break;
      if (!resets.empty()) lines_ += "{" + resets + "}";
      text.remove_prefix(bar + 1);
    }
    if (trimmedText(lines_).empty()) {
      report_.note("empty cue left out", number_);
      return;
    }
    if (wholeCue_.empty()) {
      cue.text = lines_;
    } else {
      text_.clear();
      text_ += '{';
      text_ += wholeCue_;
      text_ += '}';
      text_ += lines_;
      cue.text = text_;
    }
    send(cue);
  }

 private:
  double framesPerSecond_;
  bool first_ = true;
  long long number_ = 0;
  const CueLook look_{};
  std::string wholeCue_, lines_, text_;
};

}  // namespace

std::unique_ptr<SubtitleReader> microDvdReader(CueSink sink, double framesPerSecond) {
  return std::make_unique<MicroDvdReader>(std::move(sink), framesPerSecond);
}

}  // namespace corvilen
