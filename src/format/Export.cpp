/*
 * Converts an SSA script's header and event lines into an ASS or an SRT file. Both ways share the
 * same readers: stylesOf for the header, parseEvent for an event and translateEffect for its
 * effect field. The ASS way then rewrites each event as one line, while the SRT way folds style,
 * block and inline tags into a look per run of text and writes that as nested markup. Text stays
 * in the script's code page while it is taken apart and becomes UTF-8 only as output or warnings
 * are put together. Unusable input is replaced or left out, mostly with a warning, and does not
 * stop the export.
 */
#include "Export.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>

#include "CodePage.h"
#include "Parameters.h"

namespace corvilen {
namespace {

// Removes spaces and tabs only, so a CR or NUL stays for lineSafe to deal with. The result is a
// view into the same memory.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    // std::tolower is undefined for negative values, which a plain char above 127 can have.
    const auto a = static_cast<unsigned char>(text[i]);
    const auto b = static_cast<unsigned char>(prefix[i]);
    if (std::tolower(a) != std::tolower(b)) return false;
  }
  return true;
}

// Accepts text only if all of it is one number: " +12 " gives 12, while "12px", an empty text or a
// value too large for long long gives nullopt.
std::optional<long long> wholeNumber(std::string_view text) {
  text = trimmed(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// Cuts at most maxParts - 1 times, so the last part keeps any further separators: "a;b;c" with two
// parts gives "a" and "b;c". There is at least one part even for an empty text, which is why
// callers may read the first unchecked.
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
  // A null list means that the caller wants the result without the messages. Event numbers count
  // from 1, so 0 stands for the header and gets no prefix.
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
      // Each digit shifts the value by four bits: "&H1F" gives 1, then 1 * 16 + 15 = 31. A run of
      // more than eight digits is refused after the loop, so bits shifted out of value do no harm.
      value = (value << 4) | static_cast<std::uint64_t>(c <= '9' ? c - '0' : c - 'a' + 10);
      ++digits;
    }
    if (digits == 0 || digits > 8) return std::nullopt;
    return static_cast<std::uint32_t>(value);
  }
  const std::optional<long long> value = wholeNumber(text);
  if (!value) return std::nullopt;
  // The conversion keeps the low 32 bits, so a negative decimal is taken as its unsigned pattern:
  // -1 becomes 0xFFFFFFFF.
  return static_cast<std::uint32_t>(*value);
}

// Eight digits keep the top byte, which htmlColour ignores: 65535 becomes "&H0000FFFF".
std::string assColour(std::uint32_t value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "&H%08X", value);
  return buffer;
}

// SSA keeps red in the lowest byte and HTML writes it first, so the bytes are turned round:
// 0x0000FF becomes "#ff0000".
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
  // The low two bits are the column, 1 to 3, so 4 and 8 are refused for having none. Bit 4 marks
  // the top and bit 8 the middle: 6 is column 2 at the top and gives 8, 10 is column 2 in the
  // middle and gives 5.
  if (ssa < 1 || ssa > 11 || (ssa & 3) == 0) return std::nullopt;
  const int column = static_cast<int>(ssa & 3);
  if (ssa & 4) return column + 6;
  if (ssa & 8) return column + 3;
  return column;
}

// ---------------------------------------------------------------- styles

struct StyleLook {
  // The part of a style that SRT can show; exportSrt keeps this and drops the rest of the
  // definition.
  bool bold = false;
  bool italic = false;
  std::uint32_t colour = 0xFFFFFF;
};

struct Style {
  std::string name;
  std::string line;  // the whole "Style:" line of the ASS file, UTF-8
  StyleLook look;
};

// SSA v4: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour,
// TertiaryColour, BackColour, Bold, Italic, BorderStyle, Outline, Shadow,
// Alignment, MarginL, MarginR, MarginV, AlphaLevel, Encoding.
constexpr std::size_t kSsaStyleFields = 18;
// Indexed by the field's position in the definition. The defaults of number and colour fields must
// parse themselves, since convertStyle uses the result of reading them without a check.
constexpr std::string_view kSsaStyleDefaults[kSsaStyleFields] = {
    "Default", "Arial", "20", "16777215", "65535", "0",  "0",  "0", "0",
    "1",       "2",     "2",  "2",        "10",    "10", "10", "0", "0"};

std::optional<Style> convertStyle(std::string_view definition, ExportWarnings* warnings,
                                  CodePage page) {
  // The limit is well above 18, so that surplus fields are counted for the warning below before
  // resize cuts them off.
  std::vector<std::string_view> fields = splitAt(definition, ',', 64);
  std::string name(trimmed(fields[0]));
  if (name.empty()) {
    warn(warnings, 0, "a style without a name was left out");
    return std::nullopt;
  }
  if (fields.size() != kSsaStyleFields)
    warn(warnings, 0,
         "style " + utf8FromBytes(name) + " has " + std::to_string(fields.size()) +
             " fields instead of 18; missing ones were given defaults");
  // Missing fields become empty views, and field turns an empty value into its default, so later
  // reads need no bounds check.
  fields.resize(kSsaStyleFields, std::string_view());
  auto field = [&](std::size_t i) {
    std::string_view value = trimmed(fields[i]);
    return value.empty() ? kSsaStyleDefaults[i] : value;
  };
  // Gives the number back as normal decimal text: "+020" becomes "20". This is also what lets bold
  // and italic be compared with "0" as strings, since "00" has become "0" by then.
  auto number = [&](std::size_t i) {
    std::optional<long long> value = wholeNumber(field(i));
    if (!value) {
      warn(warnings, 0,
           "style " + utf8FromBytes(name) + ": \"" + utf8FromBytes(field(i)) +
               "\" is not a number; " + std::string(kSsaStyleDefaults[i]) + " is used");
      value = wholeNumber(kSsaStyleDefaults[i]);
    }
    return std::to_string(*value);
  };
  auto colour = [&](std::size_t i) {
    std::optional<std::uint32_t> value = parseColour(field(i));
    if (!value) {
      warn(warnings, 0,
           "style " + utf8FromBytes(name) + ": \"" + utf8FromBytes(field(i)) +
               "\" is not a colour; " + std::string(kSsaStyleDefaults[i]) + " is used");
      value = parseColour(kSsaStyleDefaults[i]);
    }
    return *value;
  };

  Style style;
  style.name = name;
  // The primary colour, bold and italic are each used twice below. Reading them once here keeps a
  // bad value from being warned about twice.
  const std::uint32_t primary = colour(3);
  const std::string bold = number(7);
  const std::string italic = number(8);
  // Text that is no number becomes 0, which is no valid alignment, and so takes the same fallback
  // as a number out of range.
  std::optional<int> alignment = numpadOfSsaAlignment(wholeNumber(field(12)).value_or(0));
  if (!alignment) {
    warn(warnings, 0,
         "style " + utf8FromBytes(name) + ": alignment \"" + utf8FromBytes(field(12)) +
             "\" is not an SSA alignment; bottom centre is used");
    alignment = 2;
  }
  // Any number other than 0 counts as on, including the -1 that SSA writes for true. The look
  // keeps only the 24 colour bits.
  style.look = {bold != "0", italic != "0", primary & 0xFFFFFF};
  // The order must match the "Format:" line that assHeaderLines writes. SSA's tertiary colour goes
  // into the outline colour, the fixed "0,0,100,100,0,0" fills Underline to Angle, which SSA
  // lacks, and field 16, AlphaLevel, has no column and is left out.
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
    // Names are compared as the script's bytes, case included, which is also how exportSrt looks
    // up an event's style.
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

struct ParsedEvent {
  // The fields are views into the event line, so that line must outlive the struct.
  std::string_view start;
  std::string_view end;
  std::string_view style;
  std::string_view name;
  std::string_view marginL, marginR, marginV;
  std::string_view effect;
  std::string_view block;  // the leading override block without its braces; empty if none
  // Tells an empty block "{}" from no block at all, which block alone cannot do.
  bool hasBlock = false;
  std::string_view text;  // everything after the block
};

constexpr std::string_view kDialoguePrefix = "Dialogue:";

bool validTime(std::string_view time) {
  // H:MM:SS.cc; readers take up to three hour digits.
  const std::size_t colon = time.find(':');
  // The size is tied to the first colon: "1:02:03.45" has it at 1 and is 1 + 9 = 10 long. With
  // that settled, the indexes below are all in range.
  if (colon == 0 || colon > 3 || colon == std::string_view::npos || time.size() != colon + 9)
    return false;
  for (std::size_t i = 0; i < time.size(); ++i) {
    const char c = time[i];
    const bool expected = i == colon || i == colon + 3 ? c == ':'
                          : i == colon + 6             ? c == '.'
                                           : std::isdigit(static_cast<unsigned char>(c)) != 0;
    if (!expected) return false;
  }
  // Only the tens of minutes and seconds need a check here; the loop has already made sure that
  // they are digits.
  return time[colon + 1] <= '5' && time[colon + 4] <= '5';
}

// Takes only a time that validTime accepted, as the numbers are read without a check. "0:01:02.50"
// gives 62 * 1000 + 50 * 10 = 62500.
long long millisecondsOf(std::string_view time) {
  const std::size_t colon = time.find(':');
  const long long hours = *wholeNumber(time.substr(0, colon));
  const long long minutes = *wholeNumber(time.substr(colon + 1, 2));
  const long long seconds = *wholeNumber(time.substr(colon + 4, 2));
  const long long centis = *wholeNumber(time.substr(colon + 7, 2));
  return ((hours * 60 + minutes) * 60 + seconds) * 1000 + centis * 10;
}

// Blank lines and lines starting with ";" are passed over silently; other lines that cannot be
// used are left out with a warning.
std::optional<ParsedEvent> parseEvent(std::string_view line, long long number,
                                      ExportWarnings* warnings) {
  if (trimmed(line).empty()) return std::nullopt;
  if (!line.starts_with(kDialoguePrefix)) {
    if (!line.starts_with(";")) warn(warnings, number, "not a \"Dialogue:\" line; left out");
    return std::nullopt;
  }
  // Marked, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text.
  std::array<std::string_view, 10> fields;
  std::string_view rest = line.substr(kDialoguePrefix.size());
  std::size_t count = 0;
  // Stops after nine commas, so that commas in the text stay part of the tenth field.
  for (; count < 9; ++count) {
    const std::size_t comma = rest.find(',');
    if (comma == std::string_view::npos) break;
    fields[count] = rest.substr(0, comma);
    rest.remove_prefix(comma + 1);
  }
  fields[9] = rest;
  // Checked before any field is used, because a short line leaves some of the views empty and the
  // rest of the line in the last one.
  if (count < 9) {
    warn(warnings, number, "has fewer than ten fields; left out");
    return std::nullopt;
  }
  ParsedEvent event;
  event.start = trimmed(fields[1]);
  event.end = trimmed(fields[2]);
  if (!validTime(event.start) || !validTime(event.end)) {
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
  // A "{" without a "}" opens no block and stays in the text, brace included.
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

// Calls visit for each tag of an override block, split at each backslash,
// padding removed; empty tags (padding between backslashes) are skipped.
// Text before the first backslash is a comment that readers ignore; it is
// not a tag.
template <typename Visit>
void forEachTag(std::string_view block, Visit&& visit) {
  // A block "note\b1 \i0" visits "b1" and "i0". The last tag has no following backslash and runs
  // to the end of the block.
  std::size_t at = block.find('\\');
  while (at != std::string_view::npos) {
    const std::size_t next = block.find('\\', at + 1);
    const std::string_view tag =
        trimmed(block.substr(at + 1, next == std::string_view::npos ? next : next - at - 1));
    if (!tag.empty()) visit(tag);
    at = next;
  }
}

// Without a backslash the whole block is the comment, since substr then takes everything.
std::string_view commentOf(std::string_view block) {
  return trimmed(block.substr(0, block.find('\\')));
}

// Only the primary colour with a value counts. "\c" alone is a reset, which applyTags handles
// itself, and tags such as "\3c" are not matched.
bool isColourTag(std::string_view tag) { return tag.starts_with("c&") || tag.starts_with("1c&"); }

// "\c&HBBGGRR;" or "\c&HBBGGRR&" to its value.
std::optional<std::uint32_t> colourOfTag(std::string_view tag) {
  // The "&" is there because callers test isColourTag first; without one, substr would throw.
  return parseColour(tag.substr(tag.find('&')));
}

// The native override block in compact standard form, appended to out
// (Windows-1252 still).
void appendCompactBlock(std::string& out, std::string_view block, long long number,
                        ExportWarnings* warnings) {
  out += commentOf(block);
  forEachTag(block, [&](std::string_view tag) {
    // The number test keeps "\alpha" out, and "\an" is already in numpad form; both fall through
    // to the plain copy below. "\a6" becomes "\an8".
    if (tag.starts_with("a") && !tag.starts_with("an") && wholeNumber(tag.substr(1))) {
      const std::optional<int> numpad = numpadOfSsaAlignment(*wholeNumber(tag.substr(1)));
      if (!numpad) {
        warn(warnings, number,
             "position \\" + utf8FromBytes(tag) + " is no SSA alignment; the style's is used");
        return;
      }
      out += "\\an";
      out += static_cast<char>('0' + *numpad);
    } else if (isColourTag(tag)) {
      const std::optional<std::uint32_t> colour = colourOfTag(tag);
      if (!colour) {
        warn(warnings, number, "colour \\" + utf8FromBytes(tag) + " is no colour; left out");
        return;
      }
      char buffer[16];
      // Pads to six digits and drops an alpha byte, so "\c&HFF;" is written as "\c&H0000FF&".
      std::snprintf(buffer, sizeof buffer, "&H%06X&", *colour & 0xFFFFFF);
      out += tag.front() == '1' ? "\\1c" : "\\c";
      out += buffer;
    } else {
      out += '\\';
      out += tag;
    }
  });
}

struct EffectTranslation {
  // The ASS export writes the text, while the SRT export looks only at the kind to choose its
  // warning.
  std::string effect;
  enum class Kind { None, Scroll, Banner, Other } kind = Kind::None;
};

// Gives a usable speed for any input: text that is no number becomes 30, and a number out of range
// moves to the nearer limit.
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

EffectTranslation translateEffect(std::string_view effect, const ExportContext& context,
                                  long long number, ExportWarnings* warnings) {
  using Kind = EffectTranslation::Kind;
  // The placeholder "!Effect" counts as no effect, just as an empty field does.
  if (effect.empty() || effect == "!Effect") return {};
  if (startsWithNoCase(effect, "Scroll Up;")) {
    // The 10 skips "Scroll Up;". What follows is speed, Y1 and Y2; a fourth part takes up the
    // rest, so that extra values do not spoil Y2.
    const std::vector<std::string_view> values = splitAt(effect.substr(10), ';', 4);
    const int speed = speedOf(values[0], number, warnings);
    // A value that is absent and one that is no number are treated alike: fallback is used and the
    // warning names what.
    auto y = [&](std::size_t i, int fallback, const char* what) {
      std::optional<long long> value =
          i < values.size() ? wholeNumber(values[i]) : std::optional<long long>();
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
    // Y2 is settled first, because the upper limit of Y1 is taken from it. The given values are
    // kept so that the warning can show both pairs.
    y2 = std::clamp<long long>(y2, kMinimumBoxHeight, context.playResY);
    y1 = std::clamp<long long>(y1, 0, y2 - kMinimumBoxHeight);
    if (y1 != givenY1 || y2 != givenY2)
      warn(warnings, number,
           "scroll box " + std::to_string(givenY1) + "-" + std::to_string(givenY2) +
               " lies outside the play area 0-" + std::to_string(context.playResY) +
               "; exported as " + std::to_string(y1) + "-" + std::to_string(y2));
    // The order changes here: SSA puts the speed first, ASS puts the delay after the two heights.
    return {"Scroll up;" + std::to_string(y1) + ";" + std::to_string(y2) + ";" +
                std::to_string(effectDelayOfSpeed(speed)),
            Kind::Scroll};
  }
  if (startsWithNoCase(effect, "Banner;")) {
    const int speed = speedOf(splitAt(effect.substr(7), ';', 2)[0], number, warnings);
    return {"Banner;" + std::to_string(effectDelayOfSpeed(speed)), Kind::Banner};
  }
  warn(warnings, number, "effect \"" + utf8FromBytes(effect) + "\" is unknown; kept as written");
  return {std::string(effect), Kind::Other};
}

// NUL, CR and LF cannot stand inside a line of the exported file.
std::string lineSafe(std::string text, long long number, ExportWarnings* warnings) {
  bool replaced = false;
  for (char& c : text) {
    // Each byte is replaced by one space, so the length stays and a CR LF becomes two spaces.
    // However many are replaced, one warning is given.
    if (c == '\0' || c == '\r' || c == '\n') {
      c = ' ';
      replaced = true;
    }
  }
  if (replaced) warn(warnings, number, "a line break or NUL inside the line became a space");
  return text;
}

// ---------------------------------------------------------------- SRT

struct Look {
  bool bold = false;
  bool italic = false;
  // No value means that no font tag is open or wanted.
  std::optional<std::uint32_t> colour;
  bool operator==(const Look&) const = default;
};

struct Run {
  Look look;
  std::string text;  // Windows-1252
};

// A look changed by the b, i, c and r tags of a block; every other tag is
// counted as dropped.
void applyTags(std::string_view block, Look& look, const Look& base, int& dropped) {
  forEachTag(block, [&](std::string_view tag) {
    // A bare "\b" or "\i" returns to the base look, not to off: in a bold style "\b" makes the
    // text bold again.
    if (tag == "b" || tag == "i") {
      (tag == "b" ? look.bold : look.italic) = tag == "b" ? base.bold : base.italic;
    } else if ((tag[0] == 'b' || tag[0] == 'i') && wholeNumber(tag.substr(1))) {
      // SSA's bold may be a switch or a font weight: 1 and 700 turn it on, 0 and 400 turn it off.
      // Tags such as "\bord2" do not get here, as "ord2" is no number.
      const long long value = *wholeNumber(tag.substr(1));
      if (tag[0] == 'b')
        look.bold = value == 1 || value >= 600;
      else
        look.italic = value != 0;
    } else if (isColourTag(tag)) {
      if (std::optional<std::uint32_t> colour = colourOfTag(tag))
        look.colour = *colour & 0xFFFFFF;
      else
        ++dropped;
    } else if (tag == "c" || tag == "1c") {
      look.colour = base.colour;
    } else if (tag.starts_with("r")) {
      // A style name after "\r" is not looked up; the look goes back to the event's base either
      // way.
      look = base;
    } else {
      ++dropped;
    }
  });
}

// Tags nest as font > b > i, and a change closes only what it must, so the
// markup stays well formed for every reader.
std::string srtMarkup(const std::vector<Run>& runs, CodePage page) {
  std::string out;
  Look open;  // what is open now; no colour means no <font>
  // The three closers call inward, so closing an outer tag first closes those nested in it. open
  // is updated with each one and tells the opening steps below what must be written again.
  auto closeItalic = [&] {
    if (open.italic) out += "</i>";
    open.italic = false;
  };
  auto closeBold = [&] {
    closeItalic();
    if (open.bold) out += "</b>";
    open.bold = false;
  };
  auto closeFont = [&] {
    closeBold();
    if (open.colour) out += "</font>";
    open.colour.reset();
  };
  for (const Run& run : runs) {
    if (run.text.empty()) continue;
    // Closing comes before opening, outermost first. From bold italic to plain italic, closeBold
    // writes "</i></b>" and clears both flags, and the italic step then writes "<i>" again.
    if (open.colour != run.look.colour) closeFont();
    if (open.bold != run.look.bold) closeBold();
    if (open.italic != run.look.italic) closeItalic();
    if (run.look.colour && !open.colour) {
      out += "<font color=\"" + htmlColour(*run.look.colour) + "\">";
      open.colour = run.look.colour;
    }
    if (run.look.bold && !open.bold) {
      out += "<b>";
      open.bold = true;
    }
    if (run.look.italic && !open.italic) {
      out += "<i>";
      open.italic = true;
    }
    out += utf8FromBytes(run.text, page);
  }
  // Nothing stays open at the end, so each line that srtLines builds is complete by itself.
  closeFont();
  return out;
}

// The cue's lines: "\N" breaks a line, "\n" is a space (as in SSA's default
// wrapping), "\h" a no-break space; looks change at tags.
std::vector<std::string> srtLines(std::string_view text, Look look, const Look& base, int& dropped,
                                  CodePage page) {
  // look is a copy that lives through the whole text. A line break clears the runs but not the
  // look, so bold begun on one line is opened again on the next.
  std::vector<std::string> lines;
  std::vector<Run> runs;
  auto append = [&](char c) {
    // A new run starts only when the look has really changed, so tags that change nothing add no
    // markup.
    if (runs.empty() || !(runs.back().look == look)) runs.push_back({look, {}});
    runs.back().text += c;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '{') {
      const std::size_t close = text.find('}', i);
      // An unclosed "{" is no block and is shown as text, as parseEvent leaves it.
      if (close != std::string_view::npos) {
        applyTags(text.substr(i + 1, close - i - 1), look, base, dropped);
        i = close;
        continue;
      }
    }
    if (c == '\\' && i + 1 < text.size()) {
      const char next = text[i + 1];
      if (next == 'N') {
        lines.push_back(srtMarkup(runs, page));
        runs.clear();
        ++i;
        continue;
      }
      if (next == 'n' || next == 'h') {
        // The no-break space is added as a byte, since runs hold code page text until srtMarkup
        // converts them.
        append(next == 'n' ? ' ' : '\xA0');
        ++i;
        continue;
      }
    }
    append(c);
  }
  // The last line has no "\N" after it and is added here, so even an empty text gives one line.
  lines.push_back(srtMarkup(runs, page));
  // An empty line would end the cue for every SRT reader.
  for (std::string& line : lines)
    if (line.empty()) line = "\u00A0";
  return lines;
}

// 3723450 gives "01:02:03,450". Hours are not wrapped, so from 100 on they take three digits.
std::string srtTime(long long ms) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld,%03lld", ms / 3600000, ms / 60000 % 60,
                ms / 1000 % 60, ms % 1000);
  return buffer;
}

}  // namespace

// The delay is milliseconds per pixel, so it falls as speed rises: 30 gives 250 / 30 = 8.33,
// rounded to 8, and 99 gives 3. Rounding makes neighbouring high speeds share a delay.
int effectDelayOfSpeed(int speed) {
  speed = std::clamp(speed, kSpeedMin, kSpeedMax);
  // About 4 x speed pixels a second; libass takes whole milliseconds.
  return std::max(1, static_cast<int>(std::lround(250.0 / speed)));
}

std::optional<PlayerFormat> playerFormatOfPath(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  // Lower case first, so that "Film.ASS" is recognised too; an extension other than these two
  // gives nullopt.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension == ".ass") return PlayerFormat::Ass;
  if (extension == ".srt") return PlayerFormat::Srt;
  return std::nullopt;
}

std::string_view extensionOf(PlayerFormat format) {
  return format == PlayerFormat::Ass ? ".ass" : ".srt";
}

// The first usable PlayResY wins. An unusable one is passed over without a message, and the single
// warning comes only when no line was usable. The code page is not set here; exportAss fills it
// in.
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

Lines assHeaderLines(const Lines& header, ExportWarnings* warnings, CodePage page) {
  const ExportContext context = exportContextOf(header, warnings);
  Lines lines{"[Script Info]"};
  // Only a comment on the very first header line is carried over.
  if (!header.empty() && header.front().starts_with(";"))
    lines.push_back(utf8FromBytes(header.front(), page));
  lines.push_back("ScriptType: v4.00+");
  lines.push_back("PlayResX: " + std::to_string(kPlayResX));
  lines.push_back("PlayResY: " + std::to_string(context.playResY));
  // Colours are meant as the RGB values written, not as video-range YCbCr.
  lines.push_back("YCbCr Matrix: None");
  lines.push_back("");
  lines.push_back("[V4+ Styles]");
  // These names fix the order of the values that convertStyle joins; a change here needs the same
  // change there.
  lines.push_back(
      "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
      "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, "
      "BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding");
  for (Style& style : stylesOf(header, warnings, page)) lines.push_back(std::move(style.line));
  lines.push_back("");
  lines.push_back("[Events]");
  // assDialogueLine writes its fields in this order, and this must stay the last line, since
  // exportAss appends the events right after it.
  lines.push_back(
      "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text");
  return lines;
}

std::optional<std::string> assDialogueLine(std::string_view eventLine, const ExportContext& context,
                                           long long eventNumber, ExportWarnings* warnings) {
  const std::optional<ParsedEvent> event = parseEvent(eventLine, eventNumber, warnings);
  if (!event) return std::nullopt;
  const EffectTranslation effect = translateEffect(event->effect, context, eventNumber, warnings);
  std::string line;
  line.reserve(eventLine.size());
  // SSA's first field, Marked, is dropped, and layer 0 stands in its place.
  line += "Dialogue: 0,";
  for (std::string_view field : {event->start, event->end, event->style, event->name,
                                 event->marginL, event->marginR, event->marginV}) {
    line += field;
    line += ',';
  }
  line += effect.effect;
  line += ',';
  if (event->hasBlock) {
    const std::size_t opened = line.size();
    line += '{';
    appendCompactBlock(line, event->block, eventNumber, warnings);
    // A block that comes out empty is withdrawn together with its brace. "{\a4}" is an example: 4
    // is no alignment, nothing is added after "{", and the line goes back to the length in opened.
    if (line.size() == opened + 1)
      line.resize(opened);
    else
      line += '}';
  }
  line += event->text;
  // Conversion comes last because every piece joined above is still in the script's code page.
  return utf8FromBytes(lineSafe(std::move(line), eventNumber, warnings), context.codePage);
}

ExportResult exportAss(const Lines& header, const Lines& events, CodePage page) {
  ExportResult result;
  result.lines = assHeaderLines(header, &result.warnings, page);
  result.lines.reserve(result.lines.size() + events.size());
  // Read a second time without a warnings list, since assHeaderLines has already reported a
  // missing PlayResY.
  ExportContext context = exportContextOf(header);
  context.codePage = page;
  for (std::size_t i = 0; i < events.size(); ++i) {
    std::optional<std::string> line =
        assDialogueLine(events[i], context, static_cast<long long>(i + 1), &result.warnings);
    if (line) result.lines.push_back(std::move(*line));
  }
  return result;
}

ExportResult exportSrt(const Lines& header, const Lines& events, CodePage page) {
  ExportResult result;
  ExportWarnings* warnings = &result.warnings;
  const ExportContext context = exportContextOf(header, warnings);
  // The transparent comparison lets find take the event's string_view without building a string.
  std::map<std::string, StyleLook, std::less<>> looks;
  {
    ExportWarnings ignored;  // the ASS styles are not part of an SRT file
    for (const Style& style : stylesOf(header, &ignored, page)) looks[style.name] = style.look;
  }
  long long cue = 0;
  for (std::size_t i = 0; i < events.size(); ++i) {
    const long long number = static_cast<long long>(i + 1);
    const std::optional<ParsedEvent> event = parseEvent(events[i], number, warnings);
    if (!event) continue;
    // Only the kind is needed here, so messages about speed or scroll box, which SRT does not
    // show, are suppressed.
    const EffectTranslation effect = translateEffect(event->effect, context, number, nullptr);
    if (effect.kind == EffectTranslation::Kind::Scroll)
      warn(warnings, number, "SRT cannot scroll; shown as a still text");
    else if (effect.kind == EffectTranslation::Kind::Banner)
      warn(warnings, number, "SRT has no banner; shown as a still text");
    else if (effect.kind == EffectTranslation::Kind::Other)
      warn(warnings, number,
           "SRT has no effects; \"" + utf8FromBytes(event->effect) + "\" dropped");

    Look base;
    // Both branches set a colour, so text in the SRT file gets a font tag even when it is plain
    // white. An event whose style is not defined is shown white, neither bold nor italic.
    if (auto style = looks.find(event->style); style != looks.end())
      base = {style->second.bold, style->second.italic, style->second.colour};
    else
      base.colour = 0xFFFFFF;
    int dropped = 0;
    if (event->hasBlock) {
      // The block sets the whole event's look; its font, size and position
      // are the player's to choose in SRT, so they are not counted.
      int ignored = 0;
      // The block changes base itself, so a later "\r" or bare "\b" in the text returns to the
      // look after the block, not to the style's.
      applyTags(event->block, base, base, ignored);
      forEachTag(event->block, [&](std::string_view tag) {
        if (!tag.starts_with("a")) return;
        // Value 2 is bottom centre in both numberings, "\a" and "\an", and is where players put
        // SRT text anyway, so it needs no warning.
        const std::optional<long long> ssa = wholeNumber(tag.substr(tag.starts_with("an") ? 2 : 1));
        const bool bottomCentre = ssa && *ssa == 2;
        if (!bottomCentre)
          warn(warnings, number, "SRT has no positions; \\" + utf8FromBytes(tag) + " dropped");
      });
    }
    // The text is made line-safe first, as a raw line break in it could end the cue early. dropped
    // counts only tags inside the text, not those of the leading block.
    const std::vector<std::string> lines =
        srtLines(lineSafe(std::string(event->text), number, warnings), base, base, dropped, page);
    if (dropped > 0)
      warn(
          warnings, number,
          std::to_string(dropped) + (dropped == 1 ? " tag" : " tags") + " SRT cannot hold dropped");
    // Cues are counted apart from events: if event 2 is left out, event 3 becomes cue 2, while
    // warnings still say event 3.
    result.lines.push_back(std::to_string(++cue));
    result.lines.push_back(srtTime(millisecondsOf(event->start)) + " --> " +
                           srtTime(millisecondsOf(event->end)));
    result.lines.insert(result.lines.end(), lines.begin(), lines.end());
    // The blank line is what ends a cue in SRT.
    result.lines.push_back("");
  }
  return result;
}

ExportResult exportScript(const Lines& header, const Lines& events, PlayerFormat format,
                          CodePage page) {
  return format == PlayerFormat::Ass ? exportAss(header, events, page)
                                     : exportSrt(header, events, page);
}

}  // namespace corvilen
