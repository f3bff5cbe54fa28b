// ASS (v4.00+) and SSA (v4) files of other programs: the [Script Info]
// canvas, the styles under either section name with Format lines in any
// field order, and the Dialogue lines of [Events].
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>

#include "SubtitleReaders.h"

namespace corvilen {
namespace {

enum class Section { None, Info, Styles, Events, Other };

// Cuts a comma-separated list into trimmed, lowercased names, keeping their order, so a position
// here is the position of the field in a line. An empty list gives one empty name, and an empty
// item stays as an empty name, so the later positions do not shift.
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

// Numpad alignment (ASS) to SSA's numbers.
int ssaOfNumpad(long long numpad) {
  // The column 1 to 3 comes from the remainder; the top row then adds 4 and the middle row 8.
  // Numpad 8 is column 2 and becomes 6, numpad 5 becomes 10, and 2 stays 2. Anything outside 1 to
  // 9 is read as 2, bottom centre.
  if (numpad < 1 || numpad > 9) return 2;
  const int column = static_cast<int>((numpad - 1) % 3) + 1;
  if (numpad >= 7) return column + 4;
  if (numpad >= 4) return column + 8;
  return column;
}

int validSsaAlignment(long long ssa) {
  // The low two bits hold the column, so 4 and 8, which have none, are refused along with numbers
  // outside 1 to 11; all of them become 2.
  if (ssa < 1 || ssa > 11 || (ssa & 3) == 0) return 2;
  return static_cast<int>(ssa);
}

// These four formats hold until a Format line in the section replaces them, so files without
// Format lines can still be read.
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
  // When a name stands twice in a format, the first position wins.
  if (found == names.end()) return std::nullopt;
  return static_cast<std::size_t>(found - names.begin());
}

// The canvas libass assumes when the file names none.
double scaleOfCanvas(std::optional<double> playResX, std::optional<double> playResY) {
  // A positive height decides; a width alone is taken as the 4:3 canvas it belongs to. Width 640
  // gives height 480 and scale 1, while the default 288 gives about 1.67. Zero and negative sizes
  // count as not given.
  double height = 288;
  if (playResY && *playResY > 0)
    height = *playResY;
  else if (playResX && *playResX > 0)
    height = *playResX * 3 / 4;
  return 480.0 / height;
}

// A line as the reader sees it: blank, a comment, a section head, or a
// "Key: value" line.
struct AssLine {
  enum class Kind { Skip, Section, Entry } kind = Kind::Skip;
  std::string_view name;   // the section's name
  std::string_view key;    // trimmed
  std::string_view value;  // after the colon, as written
};

// The parts returned are views into raw, so they last no longer than the line they were cut from.
AssLine splitAssLine(std::string_view raw) {
  AssLine split;
  const std::string_view line = trimmedText(raw);
  if (line.empty() || line.front() == ';' || line.starts_with("!:")) return split;
  // One character cannot be both brackets, so the name's length, two less than the line's, does
  // not go below zero.
  if (line.front() == '[' && line.back() == ']') {
    split.kind = AssLine::Kind::Section;
    split.name = line.substr(1, line.size() - 2);
    return split;
  }
  // An event's text keeps the spaces at its end.
  const std::string_view untrimmedEnd = raw.substr(raw.find(line.front()));
  // The key ends at the first colon; later ones, such as those in an event's times, stay in the
  // value.
  const std::size_t colon = untrimmedEnd.find(':');
  if (colon == std::string_view::npos) return split;
  split.kind = AssLine::Kind::Entry;
  split.key = trimmedText(untrimmedEnd.substr(0, colon));
  split.value = untrimmedEnd.substr(colon + 1);
  return split;
}

// Reads the file in one pass. An event is sent as soon as its line is read, so it finds just the
// styles that stand above it. section_ decides what a "Key: value" line means, and lines before
// the first section head are ignored.
class AssReader final : public SubtitleReader {
 public:
  using SubtitleReader::SubtitleReader;

  void line(std::string_view raw) override {
    const AssLine split = splitAssLine(raw);
    if (split.kind == AssLine::Kind::Section) {
      enter(split.name);
      return;
    }
    if (split.kind == AssLine::Kind::Skip) return;
    const std::string_view key = split.key;
    const std::string_view value = split.value;
    switch (section_) {
      case Section::Info:
        if (equalNoCase(key, "PlayResX")) playResX_ = decimal(value);
        if (equalNoCase(key, "PlayResY")) playResY_ = decimal(value);
        return;
      case Section::Styles:
        if (equalNoCase(key, "Format")) {
          styleFormat_ = lowerNames(value);
          return;
        }
        if (equalNoCase(key, "Style")) readStyle(value);
        return;
      case Section::Events:
        if (equalNoCase(key, "Format")) {
          setEventFormat(lowerNames(value));
          return;
        }
        if (equalNoCase(key, "Dialogue")) {
          readEvent(value);
        } else if (equalNoCase(key, "Comment")) {
          // Comment lines take a number too, so the numbers in the report count Dialogue and
          // Comment lines together, in file order.
          ++number_;
          report_.note("comment line left out", number_);
        }
        return;
      case Section::None:
      case Section::Other:
        return;
    }
  }

  // Worked out from the PlayRes lines read so far, so the answer holds for the file only once its
  // [Script Info] has passed.
  double scale() const override { return scaleOfCanvas(playResX_, playResY_); }

  bool activeGeneralFont() const override {
    return mainB_ && mainB_->first == "Arial" && mainB_->second == 0xE0E0E0;
  }

 private:
  void enter(std::string_view name) {
    if (equalNoCase(name, "Script Info")) {
      section_ = Section::Info;
    } else if (equalNoCase(name, "V4+ Styles") || equalNoCase(name, "V4 Styles+")) {
      // The section's name decides both how alignment numbers are read and which fields are
      // assumed. Entering a styles section again drops the Format line of the one before.
      section_ = Section::Styles;
      numpadStyles_ = true;
      styleFormat_ = kAssStyleFormat;
    } else if (equalNoCase(name, "V4 Styles")) {
      section_ = Section::Styles;
      numpadStyles_ = false;
      styleFormat_ = kSsaStyleFormat;
    } else if (equalNoCase(name, "Events")) {
      section_ = Section::Events;
      // A format already set survives a second [Events] section. The two defaults differ only in
      // their first field, which setEventFormat does not look up, so having seen no styles yet
      // does no harm here.
      if (eventFormat_.empty()) setEventFormat(numpadStyles_ ? kAssEventFormat : kSsaEventFormat);
    } else {
      section_ = Section::Other;
    }
  }

  // Looks the positions up once per format rather than once per event. A field the format does not
  // name has no position, and field() then gives nothing for it.
  void setEventFormat(std::vector<std::string> names) {
    eventFormat_ = std::move(names);
    start_ = indexOf(eventFormat_, "start");
    end_ = indexOf(eventFormat_, "end");
    style_ = indexOf(eventFormat_, "style");
    effect_ = indexOf(eventFormat_, "effect");
    text_ = indexOf(eventFormat_, "text");
  }

  // The fields of a line after its "Key:", as many as the format names; the
  // last takes the rest (an event's text holds commas).
  void split(std::string_view rest, std::size_t count) {
    // With a count of 3, "a,b,c,d" gives "a", "b" and "c,d". A line with too few commas gives
    // fewer fields, and there is at least one, even for an empty line. The fields are views, good
    // only while the line is being handled.
    fields_.clear();
    while (fields_.size() + 1 < count) {
      const std::size_t comma = rest.find(',');
      if (comma == std::string_view::npos) break;
      fields_.push_back(rest.substr(0, comma));
      rest.remove_prefix(comma + 1);
    }
    fields_.push_back(rest);
  }

  std::optional<std::string_view> field(std::optional<std::size_t> index) const {
    if (!index || *index >= fields_.size()) return std::nullopt;
    return fields_[*index];
  }

  void readStyle(std::string_view value) {
    split(value, styleFormat_.size());
    auto field = [&](std::string_view name) -> std::optional<std::string_view> {
      const std::optional<std::string_view> found = this->field(indexOf(styleFormat_, name));
      if (!found) return std::nullopt;
      return trimmedText(*found);
    };
    // Begins from CueLook's own defaults, and a field that is missing or cannot be read leaves its
    // default in place.
    CueLook look;
    // Leading asterisks are dropped here and in readEvent alike; stripped in one place only, the
    // names would no longer match.
    std::string name(field("name").value_or(""));
    while (!name.empty() && name.front() == '*') name.erase(0, 1);
    if (const auto font = field("fontname"); font && !font->empty()) look.font = *font;
    if (const auto size = field("fontsize")) look.size = decimal(*size).value_or(look.size);
    if (const auto colour = field("primarycolour"))
      look.colour = readSsaColour(*colour).value_or(look.colour);
    if (const auto bold = field("bold")) {
      const long long value = wholeDecimal(*bold).value_or(0);
      // The -1 that these files write for "on" becomes 1; other numbers are kept as they are, so a
      // weight such as 700 is not lost.
      look.bold = value == -1 ? 1 : value;
    }
    if (const auto italic = field("italic")) look.italic = decimal(*italic).value_or(0) != 0;
    if (const auto alignment = field("alignment")) {
      const long long value = wholeDecimal(*alignment).value_or(2);
      look.alignment = numpadStyles_ ? ssaOfNumpad(value) : validSsaAlignment(value);
    }
    if (name == "MainB") mainB_ = std::make_pair(look.font, look.colour);
    // A second style of the same name overwrites the first in place. Map entries do not move when
    // others are added, so pointers handed out by lookOfStyle stay valid.
    styles_[name] = look;
    // The remembered name may have fallen back to "Default" for want of this very style, so it has
    // to be looked up again.
    lastStyle_.reset();
  }

  const CueLook& lookOfStyle(std::string_view style) {
    // A run of events in the same style skips the map. Otherwise the order is the exact name, with
    // case mattering, then the file's "Default", then the built-in look, so there is always a look
    // to return.
    if (lastStyle_ && *lastStyle_ == style) return *lastLook_;
    const CueLook* look = &defaultLook_;
    if (auto found = styles_.find(style); found != styles_.end())
      look = &found->second;
    else if (auto fallback = styles_.find("Default"); fallback != styles_.end())
      look = &fallback->second;
    lastStyle_ = std::string(style);
    lastLook_ = look;
    return *look;
  }

  void readEvent(std::string_view value) {
    // Counted before anything can fail, so a line left out is reported under its own number and
    // those after it keep theirs.
    ++number_;
    split(value, eventFormat_.size());
    std::size_t at = 0, atEnd = 0;
    const std::string_view startText = trimmedText(field(start_).value_or(""));
    const std::string_view endText = trimmedText(field(end_).value_or(""));
    // A "-" before a time: players show such an event from 0.
    const bool negativeStart = startText.starts_with('-');
    const bool negativeEnd = endText.starts_with('-');
    // The flag used as an offset skips the "-" when there is one, so the clock reader sees a plain
    // time; the sign is put back below.
    std::optional<long long> start = readClockTime(startText.substr(negativeStart), at, false);
    std::optional<long long> end = readClockTime(endText.substr(negativeEnd), atEnd, false);
    if (!start || !end) {
      report_.note("line whose times cannot be read left out", number_);
      return;
    }
    if (negativeStart) start = -*start;
    if (negativeEnd) end = -*end;
    // Applies only when a "-" was present. An event from -0:00:01.00 to 0:00:02.00 goes on and has
    // its start raised to 0; one that ends at -0:00:01.00 would never be seen.
    if ((negativeStart || negativeEnd) && *end <= 0) {
      report_.note("line that ends at or before 0:00:00.00 left out", number_);
      return;
    }
    if (*start < 0) {
      report_.note("negative start time read as 0:00:00.00", number_);
      start = 0;
    }
    Cue cue;
    cue.start = *start;
    cue.end = *end;
    cue.number = number_;
    std::string_view style = trimmedText(field(style_).value_or(""));
    while (!style.empty() && style.front() == '*') style.remove_prefix(1);
    cue.look = &lookOfStyle(style);
    cue.effect = trimmedText(field(effect_).value_or(""));
    // Not trimmed, unlike the other fields, because spaces at the ends of the text belong to it.
    cue.text = field(text_).value_or("");
    // Text without "\r" is passed on as it stands; the rewritten text lives in resets_, which the
    // next rewrite overwrites.
    if (cue.text.find("\\r") != std::string_view::npos) cue.text = withNamedResets(cue.text);
    send(cue);
  }

  // "\rName" brings back the look of the file's style Name, which the script
  // does not have: it is written out as that look's tags. A name the file
  // has no style for is a plain "\r" (back to the event's own style), as
  // players read it.
  std::string_view withNamedResets(std::string_view text) {
    resets_.clear();
    bool inBlock = false;
    for (std::size_t i = 0; i < text.size();) {
      const char c = text[i];
      if (c == '{') inBlock = true;
      if (c == '}') inBlock = false;
      // Outside braces a "\r" is ordinary text and is copied, as is whatever is not a reset inside
      // them.
      if (!inBlock || c != '\\' || i + 1 >= text.size() || text[i + 1] != 'r') {
        resets_ += c;
        ++i;
        continue;
      }
      // The name runs to the next tag or to the end of the block, so it may hold spaces.
      std::size_t end = i + 2;
      while (end < text.size() && text[end] != '\\' && text[end] != '}') ++end;
      const std::string_view name = trimmedText(text.substr(i + 2, end - i - 2));
      const auto style = name.empty() ? styles_.end() : styles_.find(name);
      if (style == styles_.end()) {
        resets_ += "\\r";
      } else {
        const CueLook& look = style->second;
        char size[32];
        std::snprintf(size, sizeof size, "%g", look.size);
        // For a style in Arial 20, neither bold nor italic, "\rAlt" becomes "\fnArial\fs20\b0\i0"
        // followed by the colour tag. Bold and italic are written even when off, since the text
        // before may have turned them on.
        resets_ += "\\fn" + look.font + "\\fs" + size + "\\b" + std::to_string(look.bold) +
                   (look.italic ? "\\i1" : "\\i0") + ssaColourTag(look.colour);
      }
      // The character that ended the name is left for the next round, so a "}" still closes the
      // block.
      i = end;
    }
    return resets_;
  }

  Section section_ = Section::None;
  bool numpadStyles_ = false;
  std::vector<std::string> styleFormat_;
  std::vector<std::string> eventFormat_;
  std::optional<std::size_t> start_, end_, style_, effect_, text_;  // in eventFormat_
  std::vector<std::string_view> fields_;
  std::string resets_;  // an event's text with its named resets written out
  std::optional<double> playResX_, playResY_;
  // The transparent comparison lets a string_view be looked up without making a string for it.
  std::map<std::string, CueLook, std::less<>> styles_;
  const CueLook defaultLook_{};
  std::optional<std::string> lastStyle_;  // the style looked up last, and its look
  // Points into styles_ or at defaultLook_, both of which live as long as the reader; it means
  // something only while lastStyle_ is set.
  const CueLook* lastLook_ = nullptr;
  std::optional<std::pair<std::string, std::uint32_t>> mainB_;  // font and colour of MainB
  long long number_ = 0;
};

}  // namespace

std::unique_ptr<SubtitleReader> assReader(CueSink sink) {
  return std::make_unique<AssReader>(std::move(sink));
}

void AssCanvas::line(std::string_view raw) {
  // Events are most of the file; only [Script Info] matters here.
  if (!info_ && !raw.starts_with('[') && !raw.starts_with(' ') && !raw.starts_with('\t')) return;
  // Outside [Script Info] only lines that could be a section head get this far; an indented one
  // counts, since splitAssLine trims.
  const AssLine split = splitAssLine(raw);
  if (split.kind == AssLine::Kind::Section) {
    info_ = equalNoCase(split.name, "Script Info");
  } else if (info_ && split.kind == AssLine::Kind::Entry) {
    if (equalNoCase(split.key, "PlayResX")) playResX_ = decimal(split.value);
    if (equalNoCase(split.key, "PlayResY")) playResY_ = decimal(split.value);
  }
}

double AssCanvas::scale() const { return scaleOfCanvas(playResX_, playResY_); }

// Uses the same line splitting and the same rule for the canvas as AssReader, so both give one
// scale for the same PlayRes lines.
double assCanvasScale(std::string_view utf8) {
  AssCanvas canvas;
  forEachLine(utf8, [&](std::string_view line) { canvas.line(line); });
  return canvas.scale();
}

}  // namespace corvilen
