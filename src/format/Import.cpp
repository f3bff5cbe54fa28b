#include "Import.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "Codes.h"
#include "EventLine.h"
#include "Export.h"
#include "Parameters.h"
#include "SubtitleReaders.h"
#include "TextDecoding.h"

namespace corvilen {
namespace {

constexpr long long kLastCentisecond = 9LL * 360000 + 59 * 6000 + 59 * 100 + 99;

std::string timeCode(long long centiseconds) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%lld:%02lld:%02lld.%02lld", centiseconds / 360000,
                centiseconds / 6000 % 60, centiseconds / 100 % 60, centiseconds % 100);
  return buffer;
}

std::string number(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2f", value);
  std::string text = buffer;
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}

std::optional<double> decimal(std::string_view text) {
  text = trimmedText(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end == text.data() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// ---------------------------------------------------------------- tags

// A tag of an override block, split into its name and its argument:
// "fs20" is ("fs", "20"), "1c&HFF&" is ("1c", "&HFF&"), "fnArial" is ("fn",
// "Arial"), "pos(1,2)" is ("pos", "(1,2)").
struct Tag {
  std::string_view name;
  std::string_view argument;
};

Tag splitTag(std::string_view tag) {
  if (tag.starts_with("fn")) return {tag.substr(0, 2), tag.substr(2)};
  if (tag.starts_with("r")) return {tag.substr(0, 1), tag.substr(1)};
  std::size_t letters = 0;
  if (!tag.empty() && std::isdigit(static_cast<unsigned char>(tag[0]))) ++letters;
  while (letters < tag.size() && std::isalpha(static_cast<unsigned char>(tag[letters]))) ++letters;
  return {tag.substr(0, letters), tag.substr(letters)};
}

bool rendersInSsa(std::string_view name) {
  static constexpr std::string_view kKept[] = {"i",  "b", "u", "s",  "c",  "1c", "fs",
                                               "fn", "k", "K", "kf", "ko", "a",  "r"};
  return std::find(std::begin(kKept), std::end(kKept), name) != std::end(kKept);
}

template <typename Visit>
void forEachTagOf(std::string_view block, Visit&& visit) {
  std::size_t at = block.find('\\');
  while (at != std::string_view::npos) {
    std::size_t next = block.find('\\', at + 1);
    // A parenthesised argument may hold backslashes (\clip, \t).
    const std::size_t open = block.find('(', at + 1);
    if (open != std::string_view::npos && (next == std::string_view::npos || open < next)) {
      const std::size_t close = block.find(')', open);
      next = block.find('\\', close == std::string_view::npos ? block.size() : close);
    }
    const std::string_view tag =
        trimmedText(block.substr(at + 1, next == std::string_view::npos ? next : next - at - 1));
    if (!tag.empty()) visit(tag);
    at = next;
  }
}

struct Look {
  std::string font;
  double size = 20;
  long long bold = 0;
  bool italic = false;
  std::uint32_t colour = 0xFFFFFF;
  int alignment = 2;
};

Look lookOf(const CueLook& cue, double scale) {
  return {cue.font, cue.size * scale, cue.bold, cue.italic, cue.colour, cue.alignment};
}

int ssaOfNumpad(long long numpad) {
  if (numpad < 1 || numpad > 9) return 0;
  const int column = static_cast<int>((numpad - 1) % 3) + 1;
  if (numpad >= 7) return column + 4;
  if (numpad >= 4) return column + 8;
  return column;
}

class CueMapper {
 public:
  CueMapper(double scale, bool stripTrailingResets, ImportReport& report)
      : scale_(scale), stripTrailingResets_(stripTrailingResets), report_(report) {}

  // The event line (UTF-8) for a cue; nullopt when it is left out.
  std::optional<std::string> line(const Cue& cue) {
    cue_ = cue.number;
    long long start = (cue.start + 5) / 10;
    long long end = (cue.end + 5) / 10;
    if (start > kLastCentisecond) {
      report_.note("cue that starts after 9:59:59.99 left out", cue_);
      return std::nullopt;
    }
    if (end > kLastCentisecond) {
      report_.note("end after 9:59:59.99 set to 9:59:59.99", cue_);
      end = kLastCentisecond;
    }
    if (end < start) report_.note("cue that ends before it starts kept as it is", cue_);

    const Look base = lookOf(cue.look, scale_);
    Look look = base;
    std::string_view text = cue.text;
    std::string kept;  // tags of the leading block that stay in the text
    bool drawing = false;
    if (text.starts_with('{')) {
      const std::size_t close = text.find('}');
      if (close != std::string_view::npos) {
        applyLeadingBlock(text.substr(1, close - 1), base, look, kept, drawing);
        text.remove_prefix(close + 1);
      }
    }
    std::string rest = filteredText(text, drawing);
    if (stripTrailingResets_) stripResetsAtEnd(rest);

    std::string extra;
    std::string event = templateLine(TemplateEnd::TenSeconds);
    event = replaceField(event, columns::kStartTime, timeCode(start));
    event = replaceField(event, columns::kEndTime, timeCode(end));
    event = replaceField(event, columns::kEffect, effectField(cue.effect));
    event = replaceField(event, columns::kFont, fontCode(look.font, extra));
    event = replaceField(event, columns::kPosition, positionCode(look.alignment, extra));
    event = replaceField(event, columns::kSize, sizeCode(look.size, extra));
    event = replaceField(event, columns::kEmphasis, emphasisCode(look.bold, look.italic, extra));
    event = replaceField(event, columns::kColor, colourCode(look.colour, extra));
    extra += kept;
    std::string fullText = extra.empty() ? std::move(rest) : "{" + extra + "}" + rest;
    for (char& c : fullText)
      if (c == '\r' || c == '\n' || c == '\0') c = ' ';
    return replaceText(event, fullText);
  }

 private:
  void applyLeadingBlock(std::string_view block, const Look& base, Look& look, std::string& kept,
                         bool& drawing) {
    forEachTagOf(block, [&](std::string_view whole) {
      const Tag tag = splitTag(whole);
      const std::string_view argument = trimmedText(tag.argument);
      if (tag.name == "fn") {
        look.font = argument.empty() ? base.font : std::string(argument);
      } else if (tag.name == "fs") {
        const std::optional<double> size = decimal(argument);
        look.size = size && *size > 0 ? *size * scale_ : base.size;
      } else if (tag.name == "b") {
        const std::optional<double> bold = decimal(argument);
        look.bold = bold ? static_cast<long long>(*bold) : base.bold;
      } else if (tag.name == "i") {
        const std::optional<double> italic = decimal(argument);
        look.italic = italic ? *italic != 0 : base.italic;
      } else if (tag.name == "c" || tag.name == "1c") {
        const std::optional<std::uint32_t> colour = readSsaColour(argument);
        look.colour = colour ? *colour : base.colour;
      } else if (tag.name == "a" || tag.name == "an") {
        const std::optional<double> value = decimal(argument);
        const int ssa = !value            ? 0
                        : tag.name == "a" ? static_cast<int>(*value)
                                          : ssaOfNumpad(static_cast<long long>(*value));
        if (ssa >= 1 && ssa <= 11 && (ssa & 3) != 0)
          look.alignment = ssa;
        else
          report_.note("position \\" + std::string(whole) + " is no place; left out", cue_);
      } else if (tag.name == "r" && argument.empty()) {
        look = base;
      } else if (tag.name == "p") {
        drawing = decimal(argument).value_or(0) > 0;
        if (drawing) report_.note("drawing left out", cue_);
      } else if (rendersInSsa(tag.name)) {
        kept += '\\';
        kept += whole;
      } else {
        dropped(tag.name);
      }
    });
  }

  void dropped(std::string_view name) {
    report_.note(
        "\\" + std::string(name.empty() ? "?" : name) + " left out (SSA v4 cannot show it)", cue_);
  }

  // The text after the leading block: blocks keep what SSA v4 renders, and
  // the text of a drawing is left out. A block that loses nothing stays
  // exactly as written.
  std::string filteredText(std::string_view text, bool drawing) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
      const std::size_t open = text.find('{', at);
      const std::size_t close = open == std::string_view::npos ? open : text.find('}', open);
      const std::size_t plainEnd = close == std::string_view::npos ? text.size() : open;
      if (!drawing) out.append(text.substr(at, plainEnd - at));
      if (close == std::string_view::npos) break;
      const std::string_view block = text.substr(open + 1, close - open - 1);
      out += filteredBlock(block, drawing);
      at = close + 1;
    }
    return out;
  }

  std::string filteredBlock(std::string_view block, bool& drawing) {
    bool changed = false;
    std::string tags;
    forEachTagOf(block, [&](std::string_view whole) {
      const Tag tag = splitTag(whole);
      if (tag.name == "p") {
        drawing = decimal(tag.argument).value_or(0) > 0;
        if (drawing) report_.note("drawing left out", cue_);
        changed = true;
      } else if (tag.name == "1c") {
        tags += "\\c" + std::string(tag.argument);
        changed = true;
      } else if (tag.name == "fs" && scale_ != 1.0) {
        const std::optional<double> size = decimal(tag.argument);
        tags += "\\fs" + (size ? number(*size * scale_) : std::string());
        changed = true;
      } else if (tag.name == "an") {
        report_.note("\\an inside the text left out", cue_);
        changed = true;
      } else if (rendersInSsa(tag.name)) {
        tags += '\\';
        tags += whole;
      } else {
        dropped(tag.name);
        changed = true;
      }
    });
    if (!changed) return "{" + std::string(block) + "}";
    std::string comment(trimmedText(block.substr(0, block.find('\\'))));
    if (tags.empty() && comment.empty()) return {};
    return "{" + comment + tags + "}";
  }

  static void stripResetsAtEnd(std::string& text) {
    while (text.ends_with('}')) {
      const std::size_t open = text.rfind('{');
      if (open == std::string::npos) return;
      const std::string_view block =
          std::string_view(text).substr(open + 1, text.size() - open - 2);
      if (!block.starts_with('\\')) return;
      bool onlyResets = true;
      forEachTagOf(block, [&](std::string_view whole) {
        const Tag tag = splitTag(whole);
        if (!(tag.name == "i" || tag.name == "b" || tag.name == "u" || tag.name == "s" ||
              tag.name == "c"))
          onlyResets = false;
      });
      if (!onlyResets) return;
      text.resize(open);
    }
  }

  std::string effectField(std::string_view effect) {
    const std::string_view subtitle = effectWithSeparator(EventType::Subtitle);
    const std::string plain(subtitle.substr(0, columns::kEffect.width));
    if (effect.empty() || effect == "!Effect") return plain;
    auto values = [&](std::string_view list) {
      std::vector<long long> numbers;
      std::size_t at = 0;
      while (at <= list.size()) {
        const std::size_t semicolon = list.find(';', at);
        const std::string_view part = list.substr(
            at, semicolon == std::string_view::npos ? list.size() - at : semicolon - at);
        numbers.push_back(static_cast<long long>(decimal(part).value_or(-1)));
        if (semicolon == std::string_view::npos) break;
        at = semicolon + 1;
      }
      return numbers;
    };
    if (startsWithNoCase(effect, "Scroll up;")) {
      const std::vector<long long> v = values(effect.substr(10));
      if (v.size() >= 3 && v[0] >= 0 && v[1] >= 0 && v[2] >= 0) {
        long long y1 = std::llround(static_cast<double>(std::min(v[0], v[1])) * scale_);
        long long y2 = std::llround(static_cast<double>(std::max(v[0], v[1])) * scale_);
        y1 = std::clamp<long long>(y1, kY1Min, kYMax - kMinimumBoxHeight);
        y2 = std::clamp<long long>(y2, kY2Min, kYMax);
        if (breaksBoxRule(static_cast<int>(y1), static_cast<int>(y2))) {
          y2 = y1 + kMinimumBoxHeight;
          report_.note("scroll box lower than 5 lines made 5 lines high", cue_);
        }
        return " Scroll Up;" + padSpeed(speedOfDelay(v[2])) + ";" + padY(static_cast<int>(y1)) +
               ";" + padY(static_cast<int>(y2));
      }
    } else if (startsWithNoCase(effect, "Banner;")) {
      const std::vector<long long> v = values(effect.substr(7));
      if (!v.empty() && v[0] >= 0) {
        if (v.size() > 1 && v[1] == 1)
          report_.note("banner moving left to right moves right to left", cue_);
        return "            Banner;" + padSpeed(speedOfDelay(v[0]));
      }
    }
    report_.note("effect \"" + std::string(effect) + "\" left out", cue_);
    return plain;
  }

  int speedOfDelay(long long delay) {
    int best = kSpeedMin;
    long long bestDistance = -1;
    for (int speed = kSpeedMin; speed <= kSpeedMax; ++speed) {
      const long long distance = std::llabs(effectDelayOfSpeed(speed) - delay);
      if (bestDistance < 0 || distance < bestDistance) {
        best = speed;
        bestDistance = distance;
      }
    }
    if (bestDistance != 0)
      report_.note("effect delay without a speed of its own; the nearest speed is used", cue_);
    return best;
  }

  std::string fontCode(const std::string& font, std::string& extra) {
    for (const Choice& choice : choices(Vocabulary::Font))
      if (equalNoCase(choice.item, font)) return std::string(choice.code);
    if (font.find_first_of("\\{}") == std::string::npos && !font.empty()) {
      extra += "\\fn" + font;
      report_.note("font without a choice of its own: Arial, with the font kept as a tag", cue_);
    } else {
      report_.note("font name that cannot stand in a tag: Arial is used", cue_);
    }
    return std::string(choices(Vocabulary::Font)[0].code);
  }

  std::string positionCode(int alignment, std::string& extra) {
    const auto places = choices(Vocabulary::Position);
    for (const Choice& choice : places) {
      const std::optional<double> value = decimal(choice.code.substr(2));
      if (value && static_cast<int>(*value) == alignment) return std::string(choice.code);
    }
    extra += "\\a" + std::to_string(alignment);
    report_.note("middle centre: bottom centre, with \\a10 kept as a tag", cue_);
    return "\\a2   ";
  }

  std::string sizeCode(double size, std::string& extra) {
    std::string_view nearest;
    double nearestDistance = 0;
    for (const Choice& choice : choices(Vocabulary::Size)) {
      const double value = decimal(choice.item).value_or(0);
      if (value == size) return std::string(choice.code);
      const double distance = std::fabs(value - size);
      if (nearest.empty() || distance < nearestDistance) {
        nearest = choice.code;
        nearestDistance = distance;
      }
    }
    extra += "\\fs" + number(size);
    report_.note("size without a choice of its own: the nearest, with the size kept as a tag",
                 cue_);
    return std::string(nearest);
  }

  std::string emphasisCode(long long bold, bool italic, std::string& extra) {
    const bool isBold = bold == 1 || bold >= 600;
    if (bold != 0 && bold != 1) {
      extra += "\\b" + std::to_string(bold);
      report_.note("font weight kept as a tag", cue_);
    }
    return std::string(codeOfChoice(Vocabulary::Emphasis, (isBold ? 1 : 0) + (italic ? 2 : 0)));
  }

  std::string colourCode(std::uint32_t colour, std::string& extra) {
    std::string_view nearest;
    long long nearestDistance = -1;
    for (const Choice& choice : choices(Vocabulary::Color)) {
      const std::uint32_t value = readSsaColour(choice.code.substr(2)).value_or(0);
      if (value == colour) return std::string(choice.code);
      long long distance = 0;
      for (int shift = 0; shift < 24; shift += 8) {
        const long long d = static_cast<long long>((value >> shift) & 0xFF) -
                            static_cast<long long>((colour >> shift) & 0xFF);
        distance += d * d;
      }
      if (nearestDistance < 0 || distance < nearestDistance) {
        nearest = choice.code;
        nearestDistance = distance;
      }
    }
    extra += ssaColourTag(colour);
    report_.note("colour without a choice of its own: the nearest, with the colour kept as a tag",
                 cue_);
    return std::string(nearest);
  }

  double scale_;
  bool stripTrailingResets_;
  ImportReport& report_;
  long long cue_ = 0;
};

// ---------------------------------------------------------------- code pages

constexpr CodePage kSearchOrder[] = {CodePage::Cp1252, CodePage::Cp1250, CodePage::Cp1251,
                                     CodePage::Cp1253, CodePage::Cp1254, CodePage::Cp1255,
                                     CodePage::Cp1256, CodePage::Cp1257, CodePage::Cp1258};

std::u32string distinctNonAscii(const Lines& lines) {
  std::u32string found;
  std::vector<bool> seen;
  for (const std::string& line : lines) {
    for (std::size_t i = 0; i < line.size();) {
      if (static_cast<unsigned char>(line[i]) < 0x80) {
        ++i;
        continue;
      }
      const std::optional<char32_t> c = nextUtf8Character(line, i);
      if (!c) {
        ++i;
        continue;
      }
      if (seen.size() <= *c) seen.resize(*c + 1, false);
      if (!seen[*c]) {
        seen[*c] = true;
        found += *c;
      }
    }
  }
  return found;
}

std::u32string notHeld(const std::u32string& characters, CodePage page) {
  std::u32string missing;
  for (const char32_t c : characters)
    if (!byteOfUnicode(c, page)) missing += c;
  return missing;
}

void encodeInPlace(std::string& line, CodePage page) {
  std::string out;
  out.reserve(line.size());
  for (std::size_t i = 0; i < line.size();) {
    if (static_cast<unsigned char>(line[i]) < 0x80) {
      out += line[i++];
      continue;
    }
    const std::optional<char32_t> c = nextUtf8Character(line, i);
    if (!c) {
      ++i;
      out += '?';
      continue;
    }
    out += byteOfUnicode(*c, page).value_or('?');
  }
  line = std::move(out);
}

bool isAsciiOnly(const std::string& line) {
  for (const char c : line)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

DecodedText decodeOrRefuse(std::string bytes, std::string_view encoding) {
  if (bytes.empty()) throw ImportError("the file is empty");
  try {
    return decodeText(std::move(bytes), encoding);
  } catch (const DecodingError& error) {
    throw ImportError(error.what());
  }
}

SubtitleFormat formatOrRefuse(std::string_view utf8) {
  std::string_view first = utf8.substr(0, utf8.find_first_of("\r\n"));
  if (first == signatureLine())
    throw ImportError("it is a Corvilen script already; open it with File > Open");
  const std::optional<SubtitleFormat> format = detectSubtitleFormat(utf8);
  if (!format)
    throw ImportError(
        "it holds no subtitles in a format import reads (SRT, ASS, SSA, WebVTT, MicroDVD)");
  return *format;
}

}  // namespace

std::optional<SubtitleFormat> detectSubtitleFormat(std::string_view utf8) {
  std::optional<SubtitleFormat> found;
  bool first = true;
  int looked = 0;
  forEachTextLine(utf8, [&](std::string_view raw) {
    const std::string_view line = trimmedText(raw);
    if (found || line.empty() || looked > 200) return;
    ++looked;
    if (first) {
      first = false;
      if (line.starts_with("WEBVTT")) {
        found = SubtitleFormat::WebVtt;
        return;
      }
      if (isMicroDvdLine(line)) {
        found = SubtitleFormat::MicroDvd;
        return;
      }
    }
    if (equalNoCase(line, "[Script Info]") || equalNoCase(line, "[V4+ Styles]") ||
        equalNoCase(line, "[V4 Styles]") || equalNoCase(line, "[Events]")) {
      found = SubtitleFormat::Ass;
      return;
    }
    if (isSrtTimingLine(line)) found = SubtitleFormat::Srt;
  });
  return found;
}

std::string_view formatName(SubtitleFormat format) {
  switch (format) {
    case SubtitleFormat::Srt:
      return "SRT";
    case SubtitleFormat::Ass:
      return "ASS/SSA";
    case SubtitleFormat::WebVtt:
      return "WebVTT";
    case SubtitleFormat::MicroDvd:
      return "MicroDVD";
  }
  return "";
}

SubtitleProbe probeSubtitles(std::string bytes, std::string_view encoding) {
  const DecodedText decoded = decodeOrRefuse(std::move(bytes), encoding);
  SubtitleProbe probe{formatOrRefuse(decoded.utf8), std::nullopt};
  if (probe.format == SubtitleFormat::MicroDvd)
    probe.declaredFrameRate = declaredFrameRate(decoded.utf8);
  return probe;
}

ImportResult importSubtitles(std::string bytes, const ImportOptions& options) {
  ImportResult result;
  ReadCues read;
  {
    DecodedText decoded = decodeOrRefuse(std::move(bytes), options.encoding);
    result.encoding = decoded.encoding;
    result.format = formatOrRefuse(decoded.utf8);
    switch (result.format) {
      case SubtitleFormat::Srt:
        read = readSrt(decoded.utf8);
        break;
      case SubtitleFormat::Ass:
        read = readAss(decoded.utf8);
        break;
      case SubtitleFormat::WebVtt:
        read = readWebVtt(decoded.utf8);
        break;
      case SubtitleFormat::MicroDvd: {
        const double rate = options.framesPerSecond.value_or(
            declaredFrameRate(decoded.utf8).value_or(kDefaultFrameRate));
        read = readMicroDvd(decoded.utf8, rate);
        break;
      }
    }
    if (decoded.replaced > 0)
      read.report.say(std::to_string(decoded.replaced) + " bytes that are not " + decoded.encoding +
                      " were read as U+FFFD");
  }
  if (read.cues.empty()) throw ImportError("no subtitle was found in it");

  CueMapper mapper(read.scale, result.format != SubtitleFormat::Ass, read.report);
  Lines events;
  events.reserve(read.cues.size());
  for (Cue& cue : read.cues) {
    if (std::optional<std::string> line = mapper.line(cue)) events.push_back(std::move(*line));
    cue.text = std::string();  // let go of the text as the line takes its place
  }
  read.cues = std::vector<Cue>();
  if (events.empty()) throw ImportError("none of its subtitles starts before 10 hours");

  result.header = headerTemplate();
  if (read.activeGeneralFont)
    result.header[kGeneralFontLine] = std::string(generalFontLine(GeneralFont::Active));

  // The code page: the user's, else the first that holds every character.
  const std::u32string characters = distinctNonAscii(events);
  CodePage page = options.codePage.value_or(kDefaultCodePage);
  std::u32string missing = notHeld(characters, page);
  if (!options.codePage && !missing.empty()) {
    for (const CodePage candidate : kSearchOrder) {
      std::u32string candidateMissing = notHeld(characters, candidate);
      if (candidateMissing.size() < missing.size()) {
        page = candidate;
        missing = std::move(candidateMissing);
      }
      if (missing.empty()) break;
    }
  }
  result.codePage = page;
  result.unencodable = missing;
  result.warnings = read.report.lines();
  if (!missing.empty()) {
    if (!options.lossy) {
      result.header.clear();
      return result;
    }
    result.warnings.push_back(std::to_string(missing.size()) + " characters that " +
                              std::string(codePageName(page)) +
                              " cannot hold became \"?\": " + describeCharacters(missing));
  }
  for (std::string& line : events)
    if (!isAsciiOnly(line)) encodeInPlace(line, page);
  result.events = std::move(events);
  return result;
}

ImportResult importSubtitleFile(const std::filesystem::path& path, const ImportOptions& options,
                                ByteProgress* progress) {
  return importSubtitles(readRegularFile(path, progress), options);
}

std::string describeCharacters(const std::u32string& characters) {
  std::string out;
  const std::size_t shown = std::min<std::size_t>(characters.size(), 12);
  for (std::size_t i = 0; i < shown; ++i) {
    if (i > 0) out += ", ";
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "U+%04X ", static_cast<unsigned>(characters[i]));
    out += buffer;
    appendUtf8(out, characters[i]);
  }
  if (characters.size() > shown)
    out += " and " + std::to_string(characters.size() - shown) + " more";
  return out;
}

}  // namespace corvilen
