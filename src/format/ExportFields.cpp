#include "ExportFields.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>

#include "CodePage.h"
#include "DialogueFields.h"
#include "Parameters.h"

namespace corvilen {
namespace exporting {

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const auto a = static_cast<unsigned char>(text[i]);
    const auto b = static_cast<unsigned char>(prefix[i]);
    // Most effects are written as the prefix is: no lookup in the locale.
    if (a != b && std::tolower(a) != std::tolower(b)) return false;
  }
  return true;
}

std::optional<long long> wholeNumber(std::string_view text) {
  text = trimmed(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::vector<std::string_view> splitAt(std::string_view text, char separator, std::size_t maxParts) {
  std::vector<std::string_view> parts;
  while (parts.size() + 1 < maxParts) {
    const std::size_t at = text.find(separator);
    if (at == std::string_view::npos) break;
    parts.push_back(text.substr(0, at));
    text.remove_prefix(at + 1);
  }
  parts.push_back(text);
  return parts;
}

void warn(ExportWarnings* warnings, long long eventNumber, const std::string& text) {
  if (!warnings) return;
  if (eventNumber > 0)
    warnings->push_back("event " + std::to_string(eventNumber) + ": " + text);
  else
    warnings->push_back(text);
}

// ---------------------------------------------------------------- colours

// A colour as SSA writes it: decimal, or "&H" and hex digits (a closing "&"
// or ";" and anything after the digits is ignored, as readers do).
std::optional<std::uint32_t> parseColour(std::string_view text) {
  text = trimmed(text);
  if (startsWithNoCase(text, "&H")) {
    text.remove_prefix(2);
    std::uint64_t value = 0;
    std::size_t digits = 0;
    while (digits < text.size() && std::isxdigit(static_cast<unsigned char>(text[digits]))) {
      const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[digits])));
      value = (value << 4) | static_cast<std::uint64_t>(c <= '9' ? c - '0' : c - 'a' + 10);
      ++digits;
    }
    if (digits == 0 || digits > 8) return std::nullopt;
    return static_cast<std::uint32_t>(value);
  }
  const std::optional<long long> value = wholeNumber(text);
  if (!value) return std::nullopt;
  return static_cast<std::uint32_t>(*value);
}

std::string assColour(std::uint32_t value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "&H%08X", value);
  return buffer;
}

std::string htmlColour(std::uint32_t bgr) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", bgr & 0xFF, (bgr >> 8) & 0xFF,
                (bgr >> 16) & 0xFF);
  return buffer;
}

// ---------------------------------------------------------------- alignment

// SSA alignment (1-3 bottom, 5-7 top, 9-11 middle; left, centre, right) to
// the numpad layout of ASS (1-3 bottom, 4-6 middle, 7-9 top).
std::optional<int> numpadOfSsaAlignment(long long ssa) {
  if (ssa < 1 || ssa > 11 || (ssa & 3) == 0) return std::nullopt;
  const int column = static_cast<int>(ssa & 3);
  if (ssa & 4) return column + 6;
  if (ssa & 8) return column + 3;
  return column;
}

// ---------------------------------------------------------------- styles

// SSA v4: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour,
// TertiaryColour, BackColour, Bold, Italic, BorderStyle, Outline, Shadow,
// Alignment, MarginL, MarginR, MarginV, AlphaLevel, Encoding.
constexpr std::size_t kSsaStyleFields = 18;
constexpr std::string_view kSsaStyleDefaults[kSsaStyleFields] = {
    "Default", "Arial", "20", "16777215", "65535", "0",  "0",  "0", "0",
    "1",       "2",     "2",  "2",        "10",    "10", "10", "0", "0"};

std::optional<Style> convertStyle(std::string_view definition, ExportWarnings* warnings,
                                  CodePage page) {
  std::vector<std::string_view> fields = splitAt(definition, ',', 64);
  std::string name(trimmed(fields[0]));
  if (name.empty()) {
    warn(warnings, 0, "a style without a name was left out");
    return std::nullopt;
  }
  if (fields.size() != kSsaStyleFields)
    warn(warnings, 0,
         "style " + utf8FromBytes(name, page) + " has " + std::to_string(fields.size()) +
             " fields instead of 18; missing ones were given defaults");
  fields.resize(kSsaStyleFields, std::string_view());
  auto field = [&](std::size_t i) {
    std::string_view value = trimmed(fields[i]);
    return value.empty() ? kSsaStyleDefaults[i] : value;
  };
  auto number = [&](std::size_t i) {
    std::optional<long long> value = wholeNumber(field(i));
    if (!value) {
      warn(warnings, 0,
           "style " + utf8FromBytes(name, page) + ": \"" + utf8FromBytes(field(i), page) +
               "\" is not a number; " + std::string(kSsaStyleDefaults[i]) + " is used");
      value = wholeNumber(kSsaStyleDefaults[i]);
    }
    return std::to_string(*value);
  };
  auto colour = [&](std::size_t i) {
    std::optional<std::uint32_t> value = parseColour(field(i));
    if (!value) {
      warn(warnings, 0,
           "style " + utf8FromBytes(name, page) + ": \"" + utf8FromBytes(field(i), page) +
               "\" is not a colour; " + std::string(kSsaStyleDefaults[i]) + " is used");
      value = parseColour(kSsaStyleDefaults[i]);
    }
    return *value;
  };

  Style style;
  style.name = name;
  const std::uint32_t primary = colour(3);
  const std::string bold = number(7);
  const std::string italic = number(8);
  std::optional<int> alignment = numpadOfSsaAlignment(wholeNumber(field(12)).value_or(0));
  if (!alignment) {
    warn(warnings, 0,
         "style " + utf8FromBytes(name, page) + ": alignment \"" + utf8FromBytes(field(12), page) +
             "\" is not an SSA alignment; bottom centre is used");
    alignment = 2;
  }
  style.look = {bold != "0", italic != "0", primary & 0xFFFFFF, *alignment};
  style.line = "Style: " + utf8FromBytes(name, page) + "," + utf8FromBytes(field(1), page) + "," +
               number(2) + "," + assColour(primary) + "," + assColour(colour(4)) + "," +
               assColour(colour(5)) + "," + assColour(colour(6)) + "," + bold + "," + italic +
               ",0,0,100,100,0,0," + number(9) + "," + number(10) + "," + number(11) + "," +
               std::to_string(*alignment) + "," + number(13) + "," + number(14) + "," + number(15) +
               "," + number(17);
  return style;
}

// The active style definitions of the header, each name once, its later
// definition winning, in the order the names first appear.
std::vector<Style> stylesOf(const Lines& header, ExportWarnings* warnings, CodePage page) {
  std::vector<Style> styles;
  for (const std::string& line : header) {
    if (!line.starts_with("Style:")) continue;
    std::optional<Style> style = convertStyle(std::string_view(line).substr(6), warnings, page);
    if (!style) continue;
    auto same = std::find_if(styles.begin(), styles.end(),
                             [&](const Style& s) { return s.name == style->name; });
    if (same != styles.end())
      *same = std::move(*style);
    else
      styles.push_back(std::move(*style));
  }
  return styles;
}

// ---------------------------------------------------------------- events

std::optional<ParsedEvent> parseEvent(std::string_view line, long long number,
                                      ExportWarnings* warnings) {
  if (trimmed(line).empty()) return std::nullopt;
  const DialogueFields read = readDialogueFields(line);
  if (read.status == DialogueFields::Status::NotDialogue) {
    if (!line.starts_with(";")) warn(warnings, number, "not a \"Dialogue:\" line; left out");
    return std::nullopt;
  }
  if (read.status == DialogueFields::Status::TooFewFields) {
    warn(warnings, number, "has fewer than ten fields; left out");
    return std::nullopt;
  }
  const auto& fields = read.fields;
  ParsedEvent event;
  event.start = trimmed(fields[1]);
  event.end = trimmed(fields[2]);
  if (!isDialogueTime(event.start) || !isDialogueTime(event.end)) {
    warn(warnings, number, "its times are not H:MM:SS.cc; left out");
    return std::nullopt;
  }
  event.style = trimmed(fields[3]);
  event.name = trimmed(fields[4]);
  event.marginL = trimmed(fields[5]);
  event.marginR = trimmed(fields[6]);
  event.marginV = trimmed(fields[7]);
  event.effect = trimmed(fields[8]);
  std::string_view text = fields[9];
  // The native layout puts one space after the effect's comma.
  if (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  if (!text.empty() && text.front() == '{') {
    const std::size_t close = text.find('}');
    if (close != std::string_view::npos) {
      event.hasBlock = true;
      event.block = text.substr(1, close - 1);
      text.remove_prefix(close + 1);
    }
  }
  event.text = text;
  return event;
}

std::string_view commentOf(std::string_view block) {
  return trimmed(block.substr(0, block.find('\\')));
}

bool isColourTag(std::string_view tag) { return tag.starts_with("c&") || tag.starts_with("1c&"); }

// "\c&HBBGGRR;" or "\c&HBBGGRR&" to its value.
std::optional<std::uint32_t> colourOfTag(std::string_view tag) {
  return parseColour(tag.substr(tag.find('&')));
}

int speedOf(std::string_view text, long long number, ExportWarnings* warnings) {
  const std::optional<long long> speed = wholeNumber(text);
  if (!speed) {
    warn(warnings, number, "speed \"" + utf8FromBytes(text) + "\" is not a number; 30 is used");
    return 30;
  }
  if (*speed < kSpeedMin || *speed > kSpeedMax) {
    const int clamped = static_cast<int>(std::clamp<long long>(*speed, kSpeedMin, kSpeedMax));
    warn(warnings, number,
         "speed " + std::to_string(*speed) + " is outside 1-99; " + std::to_string(clamped) +
             " is used");
    return clamped;
  }
  return static_cast<int>(*speed);
}

EffectReading readEffect(std::string_view effect, const ExportContext& context, long long number,
                         ExportWarnings* warnings) {
  using Kind = EffectTranslation::Kind;
  if (effect.empty() || effect == "!Effect") return {};
  if (startsWithNoCase(effect, "Scroll Up;")) {
    // Speed, Y1 and Y2, split as splitAt(..., ';', 4) splits them, without a
    // list of its own: every event of a script is read for the checks.
    std::array<std::string_view, 4> values;
    std::size_t count = 0;
    std::string_view rest = effect.substr(10);
    for (; count + 1 < values.size(); ++count) {
      const std::size_t at = rest.find(';');
      if (at == std::string_view::npos) break;
      values[count] = rest.substr(0, at);
      rest.remove_prefix(at + 1);
    }
    values[count++] = rest;
    const int speed = speedOf(values[0], number, warnings);
    auto y = [&](std::size_t i, int fallback, const char* what) {
      std::optional<long long> value =
          i < count ? wholeNumber(values[i]) : std::optional<long long>();
      if (!value) {
        warn(warnings, number,
             std::string(what) + " of the scroll box is missing or not a number; " +
                 std::to_string(fallback) + " is used");
        return static_cast<long long>(fallback);
      }
      return *value;
    };
    long long y1 = y(1, 0, "Y1");
    long long y2 = y(2, context.playResY, "Y2");
    const long long givenY1 = y1, givenY2 = y2;
    y2 = std::clamp<long long>(y2, kMinimumBoxHeight, context.playResY);
    y1 = std::clamp<long long>(y1, 0, y2 - kMinimumBoxHeight);
    if (y1 != givenY1 || y2 != givenY2)
      warn(warnings, number,
           "scroll box " + std::to_string(givenY1) + "-" + std::to_string(givenY2) +
               " lies outside the play area 0-" + std::to_string(context.playResY) +
               "; exported as " + std::to_string(y1) + "-" + std::to_string(y2));
    return {Kind::Scroll, effectDelayOfSpeed(speed), y1, y2};
  }
  if (startsWithNoCase(effect, "Banner;")) {
    const std::string_view rest = effect.substr(7);
    const int speed = speedOf(rest.substr(0, rest.find(';')), number, warnings);
    return {Kind::Banner, effectDelayOfSpeed(speed), 0, 0};
  }
  warn(warnings, number, "effect \"" + utf8FromBytes(effect) + "\" is unknown; kept as written");
  return {Kind::Other, 0, 0, 0};
}

EffectTranslation translateEffect(std::string_view effect, const ExportContext& context,
                                  long long number, ExportWarnings* warnings) {
  using Kind = EffectTranslation::Kind;
  const EffectReading read = readEffect(effect, context, number, warnings);
  switch (read.kind) {
    case Kind::Scroll:
      return {"Scroll up;" + std::to_string(read.y1) + ";" + std::to_string(read.y2) + ";" +
                  std::to_string(read.delay),
              Kind::Scroll};
    case Kind::Banner:
      return {"Banner;" + std::to_string(read.delay), Kind::Banner};
    case Kind::Other:
      return {std::string(effect), Kind::Other};
    case Kind::None:
      break;
  }
  return {};
}

// NUL, CR and LF cannot stand inside a line of the exported file.
bool holdsLineBreakOrNul(std::string_view text) {
  // The checks pay for this on every event: memchr reads a vector at a
  // time, and none of the three is found in almost every line.
  const auto holds = [&](char c) { return std::memchr(text.data(), c, text.size()) != nullptr; };
  return !text.empty() && (holds('\n') || holds('\r') || holds('\0'));
}

// The native layout's end is after its start; a player shows nothing else.
void warnIfEndsBeforeStart(const ParsedEvent& event, long long number, ExportWarnings* warnings) {
  if (dialogueTime(event.end).value_or(0) > dialogueTime(event.start).value_or(0)) return;
  warn(warnings, number,
       "ends at " + std::string(event.end) + ", not after its start at " +
           std::string(event.start) + "; players will not show it");
}

void warnEffectShownStill(const ParsedEvent& event, const ExportContext& context, long long number,
                          std::string_view format, CodePage page, ExportWarnings* warnings) {
  if (event.effect.empty() || event.effect == "!Effect") return;
  const std::string name(format);
  switch (readEffect(event.effect, context, number, nullptr).kind) {
    case EffectTranslation::Kind::Scroll:
      warn(warnings, number, name + " cannot scroll; shown as a still text");
      break;
    case EffectTranslation::Kind::Banner:
      warn(warnings, number, name + " has no banner; shown as a still text");
      break;
    case EffectTranslation::Kind::Other:
      warn(warnings, number,
           name + " has no effects; \"" + utf8FromBytes(event.effect, page) + "\" dropped");
      break;
    case EffectTranslation::Kind::None:
      break;
  }
}

std::string lineSafe(std::string text, long long number, ExportWarnings* warnings) {
  bool replaced = false;
  for (char& c : text) {
    if (c == '\0' || c == '\r' || c == '\n') {
      c = ' ';
      replaced = true;
    }
  }
  if (replaced) warn(warnings, number, "a line break or NUL inside the line became a space");
  return text;
}

}  // namespace exporting

using namespace exporting;

int effectDelayOfSpeed(int speed) {
  speed = std::clamp(speed, kSpeedMin, kSpeedMax);
  // About 4 x speed pixels a second; libass takes whole milliseconds.
  return std::max(1, static_cast<int>(std::lround(250.0 / speed)));
}

std::optional<PlayerFormat> playerFormatOfPath(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension == ".ass") return PlayerFormat::Ass;
  if (extension == ".srt") return PlayerFormat::Srt;
  if (extension == ".vtt") return PlayerFormat::WebVtt;
  if (extension == ".ttml" || extension == ".xml" || extension == ".dfxp")
    return PlayerFormat::Ttml;
  if (extension == ".stl") return PlayerFormat::Stl;
  return std::nullopt;
}

std::string_view extensionOf(PlayerFormat format) {
  switch (format) {
    case PlayerFormat::Ass:
      return ".ass";
    case PlayerFormat::Srt:
      return ".srt";
    case PlayerFormat::WebVtt:
      return ".vtt";
    case PlayerFormat::Ttml:
      return ".ttml";
    case PlayerFormat::Stl:
      return ".stl";
  }
  return ".ass";
}

std::string_view nameOf(PlayerFormat format) {
  switch (format) {
    case PlayerFormat::Ass:
      return "ASS";
    case PlayerFormat::Srt:
      return "SRT";
    case PlayerFormat::WebVtt:
      return "WebVTT";
    case PlayerFormat::Ttml:
      return "TTML";
    case PlayerFormat::Stl:
      return "EBU STL";
  }
  return "ASS";
}

bool usesFrames(PlayerFormat format) {
  return format == PlayerFormat::Ttml || format == PlayerFormat::Stl;
}

bool offersPlainText(PlayerFormat format) { return format == PlayerFormat::Srt; }

void writeExport(const std::filesystem::path& path, const ExportResult& result) {
  if (result.bytes) {
    writeBytes(path, *result.bytes);
    return;
  }
  writeLines(path, result.lines);
}

ExportContext exportContextOf(const Lines& header, ExportWarnings* warnings) {
  ExportContext context;
  for (const std::string& line : header) {
    if (!line.starts_with("PlayResY:")) continue;
    const std::optional<long long> value = wholeNumber(std::string_view(line).substr(9));
    if (value && *value > 0 && *value <= 100000) {
      context.playResY = static_cast<int>(*value);
      return context;
    }
  }
  warn(warnings, 0,
       "the header gives no usable PlayResY; " + std::to_string(kDefaultPlayResY) + " is used");
  return context;
}

ExportResult exportScript(const Lines& header, LineList events, PlayerFormat format, CodePage page,
                          const ExportOptions& options) {
  switch (format) {
    case PlayerFormat::Ass:
      return exportAss(header, events, page);
    case PlayerFormat::Srt:
      return exportSrt(header, events, page, options.plainText);
    case PlayerFormat::WebVtt:
      return exportWebVtt(header, events, page);
    case PlayerFormat::Ttml: {
      if (options.frameRate)
        return exportTtml(header, events, *options.frameRate, page, options.title);
      ExportResult result = exportTtml(header, events, FrameRate{}, page, options.title);
      result.warnings.insert(result.warnings.begin(),
                             "no frame rate was given; the times are frames at 25 per second");
      return result;
    }
    case PlayerFormat::Stl: {
      if (options.frameRate)
        return exportStl(header, events, *options.frameRate, page, options.title);
      ExportResult result = exportStl(header, events, FrameRate{}, page, options.title);
      result.warnings.insert(result.warnings.begin(),
                             "no frame rate was given; the times are frames at 25 per second");
      return result;
    }
  }
  return exportAss(header, events, page);
}

}  // namespace corvilen
