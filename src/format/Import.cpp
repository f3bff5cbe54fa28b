#include "Import.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>

#include "Codes.h"
#include "EbuStl.h"
#include "EventLine.h"
#include "EventText.h"
#include "Export.h"
#include "Parameters.h"
#include "SubtitleReaders.h"
#include "TextDecoding.h"

namespace corvilen {
namespace {

// Text eight bytes at a time: masks with the high bit of each byte that is
// so, without a branch per byte.
constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = kOnes * 0x80;

// The bytes below 0x20.
constexpr std::uint64_t bytesBelowSpace(std::uint64_t word) {
  return ~((word & ~kHighBits) + kOnes * 0x60) & ~word & kHighBits;
}

// The bytes of an ASCII word that are c.
constexpr std::uint64_t bytesEqual(std::uint64_t ascii, unsigned char c) {
  const std::uint64_t x = ascii ^ (kOnes * c);
  return ~(x + kOnes * 0x7F) & kHighBits;
}

constexpr long long kLastCentisecond = 9LL * 360000 + 59 * 6000 + 59 * 100 + 99;

std::string number(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2f", value);
  std::string text = buffer;
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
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
  if (!tag.empty() && isAsciiDigit(tag[0])) ++letters;
  while (letters < tag.size() && isAsciiLetter(tag[letters])) ++letters;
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
  // The next "(" after at, found again only once at has passed it, so that a
  // block of many tags is read in one pass.
  std::size_t open = at == std::string_view::npos ? at : block.find('(', at + 1);
  while (at != std::string_view::npos) {
    std::size_t next = block.find('\\', at + 1);
    // A parenthesised argument may hold backslashes (\clip, \t).
    if (open != std::string_view::npos && open <= at) open = block.find('(', at + 1);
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
  std::string_view font;
  double size = 20;
  long long bold = 0;
  bool italic = false;
  std::uint32_t colour = 0xFFFFFF;
  int alignment = 2;
  bool operator==(const Look&) const = default;
};

int ssaOfNumpad(long long numpad) {
  if (numpad < 1 || numpad > 9) return 0;
  const int column = static_cast<int>((numpad - 1) % 3) + 1;
  if (numpad >= 7) return column + 4;
  if (numpad >= 4) return column + 8;
  return column;
}

// The template line up to its text: every event line starts as this, and
// its fields are written over it in place.
const std::string& fixedPartOfTemplate() {
  static const std::string fixed =
      templateLine(TemplateEnd::TenSeconds).substr(0, columns::kFixedPartLength);
  return fixed;
}

constexpr std::size_t offsetOf(Field field) {
  return static_cast<std::size_t>(field.firstColumn - 1);
}

// "H:MM:SS.cc" at out; the hours are one digit below 10 hours.
void writeTimeCode(char* out, long long centiseconds) {
  auto two = [](char* at, long long value) {
    at[0] = static_cast<char>('0' + value / 10);
    at[1] = static_cast<char>('0' + value % 10);
  };
  out[0] = static_cast<char>('0' + centiseconds / 360000);
  out[1] = ':';
  two(out + 2, centiseconds / 6000 % 60);
  out[4] = ':';
  two(out + 5, centiseconds / 100 % 60);
  out[7] = '.';
  two(out + 8, centiseconds % 100);
}

// Maps cues onto event lines (UTF-8 still) as they come, each line built in
// one buffer over the template's fixed part, and notes the characters
// beyond ASCII for the choice of the code page.
class EventWriter {
 public:
  // Each event line goes to onLine as soon as it is made, in UTF-8, with
  // whether it holds characters beyond ASCII and the characters so far.
  using Emit =
      std::function<void(std::string& line, bool beyondAscii, const std::u32string& characters)>;

  EventWriter(double scale, bool stripTrailingResets, ImportReport& report, Emit onLine)
      : scale_(scale),
        stripTrailingResets_(stripTrailingResets),
        report_(report),
        onLine_(std::move(onLine)) {}

  void add(const Cue& cue) {
    cue_ = cue.number;
    if (cue.text.size() > kMaxEventTextBytes)
      throw ImportError("cue " + std::to_string(cue.number) + " has " +
                        std::to_string(cue.text.size()) + " bytes of text, more than the " +
                        std::to_string(kMaxEventTextBytes) + " an event can hold");
    const long long start = (cue.start + 5) / 10;
    long long end = (cue.end + 5) / 10;
    if (start > kLastCentisecond) {
      report_.note("cue that starts after 9:59:59.99 left out", cue_);
      return;
    }
    if (end > kLastCentisecond) {
      report_.note("end after 9:59:59.99 set to 9:59:59.99", cue_);
      end = kLastCentisecond;
    }
    if (end < start) report_.note("cue that ends before it starts kept as it is", cue_);

    const Look base{cue.look->font,   cue.look->size * scale_, cue.look->bold,
                    cue.look->italic, cue.look->colour,        cue.look->alignment};
    Look look = base;
    std::string_view text = cue.text;
    kept_.clear();  // tags of the leading block that stay in the text
    bool drawing = false;
    if (text.starts_with('{')) {
      const std::size_t close = text.find('}');
      if (close != std::string_view::npos) {
        applyLeadingBlock(text.substr(1, close - 1), base, look, drawing);
        text.remove_prefix(close + 1);
      }
    }
    // Room for the leading block's codes too, so that a huge cue's line is
    // never copied into a larger buffer while the old one is still held.
    line_.reserve(fixedPartOfTemplate().size() + text.size() + kept_.size() + 128);
    line_.assign(fixedPartOfTemplate());
    base_ = base;
    if (cue.tagsFinal) {
      line_.append(text);
    } else {
      appendFilteredText(text, drawing);
      if (stripTrailingResets_) stripResetsAtEnd();
    }

    writeTimeCode(line_.data() + offsetOf(columns::kStartTime), start);
    writeTimeCode(line_.data() + offsetOf(columns::kEndTime), end);
    if (!cue.effect.empty() && cue.effect != "!Effect") {
      const std::string effect = effectField(cue.effect);
      if (effect.size() != static_cast<std::size_t>(columns::kEffect.width))
        throw std::logic_error("effect field of another width");
      line_.replace(offsetOf(columns::kEffect), effect.size(), effect);
    }
    const Codes& codes = codesOf(look);
    for (const std::string_view note : codes.notes) report_.note(note, cue_);
    line_.replace(offsetOf(columns::kFont), codes.fixed.size(), codes.fixed);
    if (!codes.extra.empty() || !kept_.empty()) {
      std::string block = "{" + codes.extra + kept_ + "}";
      line_.insert(columns::kFixedPartLength, block);
    }
    bool ascii = true;
    std::size_t i = columns::kFixedPartLength;
    for (; i + 8 <= line_.size(); i += 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, line_.data() + i, 8);
      if ((word & kHighBits) != 0) ascii = false;
      // Only a byte below 0x20 may be a line end or a NUL.
      if (bytesBelowSpace(word) == 0) continue;
      for (std::size_t j = i; j < i + 8; ++j)
        if (line_[j] == '\r' || line_[j] == '\n' || line_[j] == '\0') line_[j] = ' ';
    }
    for (; i < line_.size(); ++i) {
      char& c = line_[i];
      if (c == '\r' || c == '\n' || c == '\0') c = ' ';
      if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
    }
    if (!ascii) noteCharacters(line_);
    ++events_;
    // The line may be moved from: it is built anew for the next cue.
    onLine_(line_, !ascii, characters_);
  }

  std::size_t events() const { return events_; }
  // The characters beyond ASCII, each once, in the order found.
  const std::u32string& characters() const { return characters_; }

 private:
  // The fixed fields from the font to the colour (columns 88-145) for a
  // look, the tags that keep what the fields cannot hold, and the report's
  // notes. Consecutive cues mostly share their look, so the last is kept.
  struct Codes {
    std::string font;
    Look look;
    std::string fixed;
    std::string extra;
    std::vector<std::string_view> notes;
  };

  const Codes& codesOf(const Look& look) {
    if (codesValid_ && codes_.look == look) return codes_;
    codes_.font.assign(look.font);
    codes_.look = look;
    codes_.look.font = codes_.font;
    codes_.extra.clear();
    codes_.notes.clear();
    codes_.fixed = fontCode(codes_.font);
    codes_.fixed += positionCode(look.alignment);
    codes_.fixed += sizeCode(look.size);
    codes_.fixed += emphasisCode(look.bold, look.italic);
    codes_.fixed += colourCode(look.colour);
    codesValid_ = true;
    return codes_;
  }

  void noteCharacters(std::string_view line) {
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
      if (seen_.size() <= *c) seen_.resize(*c + 1, false);
      if (!seen_[*c]) {
        seen_[*c] = true;
        characters_ += *c;
      }
    }
  }

  void applyLeadingBlock(std::string_view block, const Look& base, Look& look, bool& drawing) {
    forEachTagOf(block, [&](std::string_view whole) {
      const Tag tag = splitTag(whole);
      const std::string_view argument = trimmedText(tag.argument);
      if (tag.name == "fn") {
        look.font = argument.empty() ? base.font : argument;
      } else if (tag.name == "fs") {
        const std::optional<double> size = decimal(argument);
        look.size = size && *size > 0 ? *size * scale_ : base.size;
      } else if (tag.name == "b") {
        const std::optional<long long> bold = wholeDecimal(argument);
        look.bold = bold ? *bold : base.bold;
      } else if (tag.name == "i") {
        const std::optional<double> italic = decimal(argument);
        look.italic = italic ? *italic != 0 : base.italic;
      } else if (tag.name == "c" || tag.name == "1c") {
        const std::optional<std::uint32_t> colour = readSsaColour(argument);
        look.colour = colour ? *colour : base.colour;
      } else if (tag.name == "a" || tag.name == "an") {
        const std::optional<long long> value = wholeDecimal(argument);
        const int ssa = !value ? 0
                        : tag.name == "a"
                            ? (*value >= 1 && *value <= 11 ? static_cast<int>(*value) : 0)
                            : ssaOfNumpad(*value);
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
        kept_ += '\\';
        kept_ += whole;
      } else {
        dropped(tag.name);
      }
    });
  }

  void dropped(std::string_view name) {
    report_.note(
        "\\" + std::string(name.empty() ? "?" : name) + " left out (SSA v4 cannot show it)", cue_);
  }

  // The text after the leading block, appended to the line: blocks keep
  // what SSA v4 renders, and the text of a drawing is left out. A block that
  // loses nothing stays exactly as written.
  // Notes in blocksAtEnd_ where the blocks written after the last text begin.
  void appendFilteredText(std::string_view text, bool drawing) {
    blocksAtEnd_.clear();
    std::size_t at = 0;
    while (at < text.size()) {
      const std::size_t open = text.find('{', at);
      const std::size_t close = open == std::string_view::npos ? open : text.find('}', open);
      const std::size_t plainEnd = close == std::string_view::npos ? text.size() : open;
      if (!drawing && plainEnd > at) {
        line_.append(text.substr(at, plainEnd - at));
        blocksAtEnd_.clear();
      }
      if (close == std::string_view::npos) break;
      const std::size_t blockStart = line_.size();
      appendFilteredBlock(text.substr(open + 1, close - open - 1), drawing);
      if (line_.size() > blockStart) blocksAtEnd_.push_back(blockStart);
      at = close + 1;
    }
  }

  void appendFilteredBlock(std::string_view block, bool& drawing) {
    bool changed = false;
    tags_.clear();
    forEachTagOf(block, [&](std::string_view whole) {
      const Tag tag = splitTag(whole);
      if (tag.name == "p") {
        drawing = decimal(tag.argument).value_or(0) > 0;
        if (drawing) report_.note("drawing left out", cue_);
        changed = true;
      } else if (tag.name == "1c") {
        tags_ += "\\c";
        tags_ += tag.argument;
        changed = true;
      } else if (tag.name == "fs" && scale_ != 1.0) {
        const std::optional<double> size = decimal(tag.argument);
        tags_ += "\\fs";
        if (size) tags_ += number(*size * scale_);
        changed = true;
      } else if (tag.name == "an") {
        report_.note("\\an inside the text left out", cue_);
        changed = true;
      } else if (tag.name == "r" && tag.argument.empty()) {
        // In the script \r would bring back the script's own style; the
        // source meant its style, which is written out instead.
        tags_ += "\\fn";
        tags_ += base_.font;
        tags_ += "\\fs" + number(base_.size);
        tags_ += "\\b" + std::to_string(base_.bold);
        tags_ += base_.italic ? "\\i1" : "\\i0";
        tags_ += ssaColourTag(base_.colour);
        changed = true;
      } else if (rendersInSsa(tag.name)) {
        tags_ += '\\';
        tags_ += whole;
      } else {
        dropped(tag.name);
        changed = true;
      }
    });
    if (!changed) {
      line_ += '{';
      line_ += block;
      line_ += '}';
      return;
    }
    const std::string_view comment = trimmedText(block.substr(0, block.find('\\')));
    if (tags_.empty() && comment.empty()) return;
    line_ += '{';
    line_ += comment;
    line_ += tags_;
    line_ += '}';
  }

  // Blocks that end the line and only turn emphasis or colour off again
  // change nothing, and go. Only whole blocks the text wrote go: a brace
  // that forms no block, or a block with a "{" inside, is the cue's text.
  void stripResetsAtEnd() {
    while (!blocksAtEnd_.empty()) {
      const std::size_t open = blocksAtEnd_.back();
      const std::string_view block =
          std::string_view(line_).substr(open + 1, line_.size() - open - 2);
      if (!block.starts_with('\\') || block.find('{') != std::string_view::npos) return;
      bool onlyResets = true;
      forEachTagOf(block, [&](std::string_view whole) {
        const Tag tag = splitTag(whole);
        if (!(tag.name == "i" || tag.name == "b" || tag.name == "u" || tag.name == "s" ||
              tag.name == "c"))
          onlyResets = false;
      });
      if (!onlyResets) return;
      line_.resize(open);
      blocksAtEnd_.pop_back();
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
        numbers.push_back(wholeDecimal(part).value_or(-1));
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

  // The codes below note into codes_, so that a look met again replays them.
  std::string fontCode(const std::string& font) {
    for (const Choice& choice : choices(Vocabulary::Font))
      if (equalNoCase(choice.item, font)) return std::string(choice.code);
    if (font.find_first_of("\\{}") == std::string::npos && !font.empty()) {
      codes_.extra += "\\fn" + font;
      codes_.notes.push_back(
          "font without a choice of its own: Arial, with the font kept as a tag");
    } else {
      codes_.notes.push_back("font name that cannot stand in a tag: Arial is used");
    }
    return std::string(choices(Vocabulary::Font)[0].code);
  }

  std::string positionCode(int alignment) {
    const auto places = choices(Vocabulary::Position);
    for (const Choice& choice : places) {
      const std::optional<double> value = decimal(choice.code.substr(2));
      if (value && static_cast<int>(*value) == alignment) return std::string(choice.code);
    }
    codes_.extra += "\\a" + std::to_string(alignment);
    codes_.notes.push_back("middle centre: bottom centre, with \\a10 kept as a tag");
    return "\\a2   ";
  }

  std::string sizeCode(double size) {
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
    codes_.extra += "\\fs" + number(size);
    codes_.notes.push_back(
        "size without a choice of its own: the nearest, with the size kept as a tag");
    return std::string(nearest);
  }

  std::string emphasisCode(long long bold, bool italic) {
    const bool isBold = bold == 1 || bold >= 600;
    if (bold != 0 && bold != 1) {
      codes_.extra += "\\b" + std::to_string(bold);
      codes_.notes.push_back("font weight kept as a tag");
    }
    return std::string(codeOfChoice(Vocabulary::Emphasis, (isBold ? 1 : 0) + (italic ? 2 : 0)));
  }

  std::string colourCode(std::uint32_t colour) {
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
    codes_.extra += ssaColourTag(colour);
    codes_.notes.push_back(
        "colour without a choice of its own: the nearest, with the colour kept as a tag");
    return std::string(nearest);
  }

  double scale_;
  bool stripTrailingResets_;
  ImportReport& report_;
  long long cue_ = 0;
  std::string line_;                      // the line being built
  std::vector<std::size_t> blocksAtEnd_;  // where the line's last blocks begin
  std::string kept_;
  std::string tags_;
  Look base_;  // the look of the cue being written, as its source gave it
  Codes codes_;
  bool codesValid_ = false;
  Emit onLine_;
  std::size_t events_ = 0;
  std::u32string characters_;
  std::vector<bool> seen_;
};

// ---------------------------------------------------------------- code pages

constexpr CodePage kSearchOrder[] = {CodePage::Cp1252, CodePage::Cp1250, CodePage::Cp1251,
                                     CodePage::Cp1253, CodePage::Cp1254, CodePage::Cp1255,
                                     CodePage::Cp1256, CodePage::Cp1257, CodePage::Cp1258};

std::u32string notHeld(const std::u32string& characters, CodePage page) {
  std::u32string missing;
  for (const char32_t c : characters)
    if (!byteOfUnicode(c, page)) missing += c;
  return missing;
}

// UTF-8 to the page's bytes, in place: a line only gets shorter.
void encodeInPlace(std::string& line, CodePage page) {
  std::size_t out = 0;
  for (std::size_t i = 0; i < line.size();) {
    if (static_cast<unsigned char>(line[i]) < 0x80) {
      line[out++] = line[i++];
      continue;
    }
    const std::optional<char32_t> c = nextUtf8Character(line, i);
    if (!c) {
      ++i;
      line[out++] = '?';
      continue;
    }
    line[out++] = byteOfUnicode(*c, page).value_or('?');
  }
  line.resize(out);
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
        "it holds no subtitles in a format import reads (SRT, ASS, SSA, WebVTT, MicroDVD, "
        "TTML)");
  return *format;
}

// What import knows of a text before it reads its cues.
struct TextFacts {
  SubtitleFormat format = SubtitleFormat::Srt;
  std::string encoding;
  std::size_t replaced = 0;            // bytes read as U+FFFD
  double scale = 1.0;                  // ASS: the canvas
  std::optional<double> declaredRate;  // MicroDVD
};

using Feed = std::function<void(SubtitleReader&)>;

// The reader of a text's format, handing each cue to sink.
std::unique_ptr<SubtitleReader> readerFor(const TextFacts& facts, const ImportOptions& options,
                                          CueSink sink) {
  switch (facts.format) {
    case SubtitleFormat::Srt:
      return srtReader(std::move(sink));
    case SubtitleFormat::Ass:
      return assReader(std::move(sink));
    case SubtitleFormat::WebVtt:
      return webVttReader(std::move(sink));
    case SubtitleFormat::Ttml:
      return ttmlReader(std::move(sink));
    case SubtitleFormat::MicroDvd:
      return microDvdReader(std::move(sink), options.framesPerSecond.value_or(
                                                 facts.declaredRate.value_or(kDefaultFrameRate)));
    case SubtitleFormat::EbuStl:
      return std::make_unique<EbuStlReader>(std::move(sink), options.framesPerSecond);
  }
  throw std::logic_error("no reader for the format");
}

// What a pass over the cues found, the event lines aside.
struct Reading {
  std::vector<std::string> warnings;  // the reader's lines, then the mapping's
  bool activeGeneralFont = false;
  std::u32string characters;  // beyond ASCII, each once, in the order found
  std::size_t events = 0;
};

// One pass over the cues of a text (feed hands its lines to the reader):
// each cue becomes its event line (UTF-8) as it comes, handed to onLine.
// Throws ImportError for what import refuses, the script's size among it.
Reading readCues(const TextFacts& facts, const ImportOptions& options, const Feed& feed,
                 const EventWriter::Emit& onLine) {
  Reading reading;
  // The reader's report lines come first, then the mapping's.
  ImportReport mapping;
  long long cues = 0;
  // The script's size as Open will find it: each character becomes one
  // byte of the code page, each line ends in CR LF. It is checked as the
  // events come, so a file too large stops at the limit, before anything
  // is written.
  std::uint64_t scriptBytes = 0;
  for (const std::string& line : headerTemplate()) scriptBytes += line.size() + 2;
  std::size_t counted = 0;
  EventWriter writer(facts.scale, facts.format != SubtitleFormat::Ass, mapping,
                     [&](std::string& line, bool beyondAscii, const std::u32string& characters) {
                       std::uint64_t bytes = line.size() + 2;
                       if (beyondAscii)
                         for (const char c : line)
                           bytes -= (static_cast<unsigned char>(c) & 0xC0) == 0x80;
                       scriptBytes += bytes;
                       ++counted;
                       if (scriptBytes > options.maxScriptBytes)
                         throw ImportError("the script would be larger than the " +
                                           std::to_string(options.maxScriptBytes >> 20) +
                                           " MiB a script may have");
                       if (counted + kHeaderLineCount > options.maxScriptLines)
                         throw ImportError("the script would have more than the " +
                                           std::to_string(options.maxScriptLines) +
                                           " lines a script may have");
                       onLine(line, beyondAscii, characters);
                     });
  CueSink sink = [&](const Cue& cue) {
    ++cues;
    writer.add(cue);
  };
  std::unique_ptr<SubtitleReader> reader = readerFor(facts, options, std::move(sink));
  feed(*reader);
  if (facts.replaced > 0)
    reader->report().say(std::to_string(facts.replaced) + " bytes that are not " + facts.encoding +
                         " were read as U+FFFD");
  reading.activeGeneralFont = reader->activeGeneralFont();
  reading.warnings = reader->report().lines();
  if (cues == 0) throw ImportError("no subtitle was found in it");
  if (writer.events() == 0) throw ImportError("none of its subtitles starts before 10 hours");
  for (std::string& line : mapping.lines()) reading.warnings.push_back(std::move(line));
  reading.characters = writer.characters();
  reading.events = writer.events();
  return reading;
}

// The result a pass gives, its events aside: the header, the code page (the
// user's, else the first that holds every character) and the warnings.
// When the page cannot hold every character and the caller did not consent,
// the header is empty and no event counts.
ImportResult resultOf(const TextFacts& facts, const ImportOptions& options, Reading& reading) {
  ImportResult result;
  result.encoding = facts.encoding;
  result.format = facts.format;
  result.header = headerTemplate();
  if (reading.activeGeneralFont)
    result.header[kGeneralFontLine] = std::string(generalFontLine(GeneralFont::Active));
  const std::u32string& characters = reading.characters;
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
  result.warnings = std::move(reading.warnings);
  if (!missing.empty()) {
    if (!options.lossy) {
      result.header.clear();
      return result;
    }
    result.warnings.push_back(std::to_string(missing.size()) + " characters that " +
                              std::string(codePageName(page)) +
                              " cannot hold became \"?\": " + describeCharacters(missing));
  }
  result.eventCount = reading.events;
  return result;
}

// The page resultOf would choose for the characters met so far, kept up as
// they come by counting what each page lacks.
class PageSoFar {
 public:
  explicit PageSoFar(std::optional<CodePage> chosen) : chosen_(chosen) {}

  void add(char32_t character) {
    for (std::size_t i = 0; i < std::size(kSearchOrder); ++i)
      if (!byteOfUnicode(character, kSearchOrder[i])) ++missing_[i];
    if (chosen_ && !byteOfUnicode(character, *chosen_)) ++chosenMissing_;
  }

  CodePage page() const { return chosen_ ? *chosen_ : kSearchOrder[best()]; }
  // Whether the page lacks a character: then every page that could be
  // chosen lacks one, whatever follows.
  bool lacksAny() const { return chosen_ ? chosenMissing_ > 0 : missing_[best()] > 0; }

 private:
  std::size_t best() const {
    std::size_t best = static_cast<std::size_t>(
        std::find(std::begin(kSearchOrder), std::end(kSearchOrder), kDefaultCodePage) -
        std::begin(kSearchOrder));
    for (std::size_t i = 0; i < std::size(kSearchOrder) && missing_[best] > 0; ++i)
      if (missing_[i] < missing_[best]) best = i;
    return best;
  }

  std::optional<CodePage> chosen_;
  std::size_t missing_[std::size(kSearchOrder)] = {};
  std::size_t chosenMissing_ = 0;
};

// Where an import's event lines go: into the result (Memory), into a new
// script file as they come (File), or nowhere, for what the import would
// give before the user says where to save it (Nowhere). Cues makes no event
// line: each cue goes to the caller's sink as the reader gives it.
struct Target {
  enum class Kind { Memory, File, Nowhere, Cues } kind = Kind::Memory;
  NewScriptWriter* file = nullptr;
  ByteProgress* progress = nullptr;
  const CueSink* cues = nullptr;
};

// The cues alone, each to sink: the reader's notes, no mapping, no page.
ImportResult cuesOnly(const TextFacts& facts, const ImportOptions& options, const Feed& feed,
                      const CueSink& sink) {
  std::size_t cues = 0;
  std::unique_ptr<SubtitleReader> reader = readerFor(facts, options, [&](const Cue& cue) {
    ++cues;
    sink(cue);
  });
  feed(*reader);
  if (facts.replaced > 0)
    reader->report().say(std::to_string(facts.replaced) + " bytes that are not " + facts.encoding +
                         " were read as U+FFFD");
  if (cues == 0) throw ImportError("no subtitle was found in it");
  ImportResult result;
  result.format = facts.format;
  result.encoding = facts.encoding;
  result.warnings = reader->report().lines();
  result.eventCount = cues;
  return result;
}

// A line of a huge cue is moved rather than copied, so that it is held once;
// the writer's buffer is reused for the usual lines.
constexpr std::size_t kLargeLine = 1 << 20;

// Reads the cues of a text into a result (or a file): each cue becomes its
// line as it comes, the code page is chosen once all are read, and the lines
// beyond ASCII are encoded in it.
//
// A file is written in one pass, in the page the characters so far choose:
// the page is chosen by the whole text, but most texts tell it with their
// first character beyond ASCII, and until that line only ASCII was written.
// When the whole text chose another page, or the general font line of the
// header is the other one, the text is read once more and the file written
// again, now that both are known.
ImportResult importCues(const TextFacts& facts, const ImportOptions& options, const Feed& feed,
                        const Target& target = {}) {
  if (target.kind == Target::Kind::Cues) return cuesOnly(facts, options, feed, *target.cues);
  if (target.kind == Target::Kind::Memory) {
    Lines events;
    std::vector<std::size_t> beyond;
    Reading reading =
        readCues(facts, options, feed, [&](std::string& line, bool beyondAscii, auto&) {
          if (beyondAscii) beyond.push_back(events.size());
          if (line.size() > kLargeLine) {
            events.push_back(std::move(line));
            line = std::string();
          } else {
            events.emplace_back(line);
          }
        });
    ImportResult result = resultOf(facts, options, reading);
    if (!result.complete()) return result;
    for (const std::size_t line : beyond) encodeInPlace(events[line], result.codePage);
    result.events = std::move(events);
    return result;
  }
  NewScriptWriter* const file = target.file;
  PageSoFar soFar(options.codePage);
  CodePage page = soFar.page();
  std::size_t counted = 0;  // characters added to soFar
  bool wroteBeyondAscii = false;
  // Nothing more is written: a page changed after a line was written in the
  // old one, or the script cannot be made.
  bool stale = false;
  const std::uint64_t doneBefore = target.progress ? target.progress->done.load() : 0;
  if (file) {
    file->restart();
    for (const std::string& line : headerTemplate()) file->add(line);
  }
  Reading reading =
      readCues(facts, options, feed,
               [&](std::string& line, bool beyondAscii, const std::u32string& characters) {
                 if (!file || stale) return;
                 if (beyondAscii) {
                   if (counted < characters.size()) {
                     for (; counted < characters.size(); ++counted) soFar.add(characters[counted]);
                     // Without consent such a script is never made: nothing more is
                     // written, and the reading goes on for the report.
                     if (soFar.lacksAny() && !options.lossy) {
                       stale = true;
                       return;
                     }
                     if (soFar.page() != page) {
                       if (wroteBeyondAscii) {
                         stale = true;
                         return;
                       }
                       page = soFar.page();
                     }
                   }
                   wroteBeyondAscii = true;
                   encodeInPlace(line, page);
                 }
                 file->add(line);
               });
  ImportResult result = resultOf(facts, options, reading);
  if (!file || !result.complete()) return result;
  if (stale || (wroteBeyondAscii && page != result.codePage) || reading.activeGeneralFont) {
    if (ByteProgress* progress = target.progress)
      progress->total += progress->done.load() - doneBefore;
    file->restart();
    for (const std::string& line : result.header) file->add(line);
    readCues(facts, options, feed, [&](std::string& line, bool beyondAscii, auto&) {
      if (beyondAscii) encodeInPlace(line, result.codePage);
      file->add(line);
    });
  }
  return result;
}

// ---------------------------------------------------------------- a file in pieces

void throwIfCancelled(const ByteProgress* progress) {
  if (progress && progress->cancelled) throw ImportCancelled();
}

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// A regular file within Open's limits, read from its start in pieces, each
// cut after a line end so that no line and no UTF-8 sequence is split.
// Anything unusual (not openable, not regular, too large, a read error)
// makes ok() or forEachPart false, and the caller reads the file whole,
// which says why.
class FileInPieces {
 public:
  explicit FileInPieces(const std::filesystem::path& path) {
    try {
      file_ = std::make_unique<RegularFile>(path);
    } catch (const FileError&) {
      return;
    }
    ok_ = file_->size() <= kMaxScriptBytes;
  }

  bool ok() const { return ok_; }
  std::uint64_t size() const { return file_->size(); }

  // Calls visit(part) for each part, from the file's start, until visit
  // returns false; the last part is what follows the last line end. Returns
  // the bytes read, or nullopt.
  template <typename Visit>
  std::optional<std::uint64_t> forEachPart(Visit&& visit, ByteProgress* progress) {
    constexpr std::size_t kPiece = 1 << 20;
    std::string carry;
    std::uint64_t total = 0;
    try {
      file_->rewind();
      for (;;) {
        const std::size_t filled = carry.size();
        carry.resize(filled + kPiece);
        const std::size_t got = file_->readSome(carry.data() + filled, kPiece);
        carry.resize(filled + got);
        if (got == 0) break;
        total += got;
        if (progress) progress->done += got;
        throwIfCancelled(progress);
        if (total > kMaxScriptBytes) return std::nullopt;
        std::size_t cut = carry.rfind('\n');
        if (cut == std::string::npos) {
          // Lines that end in CR alone; a CR at the very end may be the
          // first half of a CR LF.
          cut = carry.size() > 1 ? carry.rfind('\r', carry.size() - 2) : std::string::npos;
        }
        if (cut == std::string::npos) continue;
        if (!visit(std::string_view(carry).substr(0, cut + 1))) return total;
        carry.erase(0, cut + 1);
      }
    } catch (const FileError&) {
      return std::nullopt;
    }
    if (!carry.empty()) visit(std::string_view(carry));
    return total;
  }

 private:
  std::unique_ptr<RegularFile> file_;
  bool ok_ = false;
};

// NUL bytes and the other C0 controls but tab, line ends and form feed, as
// decodeText counts them to tell a binary file; eight bytes of ASCII at once.
bool isCountedControl(unsigned char byte) {
  return byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r' && byte != '\f';
}

inline void countControlsOfAscii(std::uint64_t word, std::size_t& nuls, std::size_t& controls) {
  const std::uint64_t below = bytesBelowSpace(word);
  if (below == 0) return;
  const std::uint64_t allowed = bytesEqual(word, '\t') | bytesEqual(word, '\n') |
                                bytesEqual(word, '\r') | bytesEqual(word, '\f');
  const std::uint64_t counted = below & ~allowed;  // NULs among them
  if (counted == 0) return;
  nuls += static_cast<std::size_t>(std::popcount(bytesEqual(word, 0)));
  controls += static_cast<std::size_t>(std::popcount(counted));
}

// Whether text is UTF-8, and its controls counted, in one pass.
bool isUtf8CountingControls(std::string_view text, std::size_t& nuls, std::size_t& controls) {
  const std::size_t size = text.size();
  std::size_t i = 0;
  while (i < size) {
    while (i + 8 <= size) {
      std::uint64_t word = 0;
      std::memcpy(&word, text.data() + i, 8);
      if ((word & kHighBits) != 0) break;
      countControlsOfAscii(word, nuls, controls);
      i += 8;
    }
    // Up to the byte beyond ASCII that stopped the words, or to the end.
    const std::size_t stop = std::min(size, i + 8);
    for (; i < stop && static_cast<unsigned char>(text[i]) < 0x80; ++i) {
      nuls += text[i] == 0;
      controls += isCountedControl(static_cast<unsigned char>(text[i]));
    }
    if (i < stop && !nextUtf8Character(text, i)) return false;
  }
  return true;
}

void countControls(std::string_view text, std::size_t& nuls, std::size_t& controls) {
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + i, 8);
    if ((word & kHighBits) == 0) {
      countControlsOfAscii(word, nuls, controls);
      continue;
    }
    for (std::size_t j = i; j < i + 8; ++j) {
      nuls += text[j] == 0;
      controls += isCountedControl(static_cast<unsigned char>(text[j]));
    }
  }
  for (; i < text.size(); ++i) {
    nuls += text[i] == 0;
    controls += isCountedControl(static_cast<unsigned char>(text[i]));
  }
}

// Files in UTF-8, the usual case, are never held whole: the first piece
// tells the format, and one pass over the pieces reads the cues, checking
// the bytes as it goes (ASS reads its canvas in a pass before). So the
// import holds little more than the lines it makes. nullopt leaves the file
// to be read whole: another encoding, a mark, a file that is odd in any way
// (binary, too large, the format not told by its first megabyte).

// The part of a file's piece that is text: the first piece without its mark.
std::string_view textOfPart(std::string_view part, bool& first) {
  if (first && part.starts_with(kUtf8Mark)) part.remove_prefix(kUtf8Mark.size());
  first = false;
  return part;
}

// What the first piece of a file in UTF-8 tells of it; nullopt when it is
// to be read whole.
std::optional<TextFacts> utf8FactsOfHead(FileInPieces& file) {
  if (!file.ok()) return std::nullopt;
  std::string head;
  file.forEachPart(
      [&](std::string_view part) {
        head.assign(part);
        return false;
      },
      nullptr);
  if (head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF")) return std::nullopt;
  if (looksLikeEbuStl(head)) return std::nullopt;
  const bool whole = head.size() == file.size();
  bool first = true;
  const std::string_view text = textOfPart(head, first);
  if (text.empty() || !isValidUtf8(text)) return std::nullopt;
  TextFacts facts;
  facts.encoding = "UTF-8";
  if (whole) {
    std::size_t nuls = 0, controls = 0;
    countControls(text, nuls, controls);
    if (nuls > 0 || controls * 100 > text.size()) return std::nullopt;
    facts.format = formatOrRefuse(text);
  } else {
    if (text.substr(0, text.find_first_of("\r\n")) == signatureLine()) return std::nullopt;
    const std::optional<SubtitleFormat> format = detectSubtitleFormat(text);
    if (!format) return std::nullopt;
    facts.format = *format;
  }
  if (facts.format == SubtitleFormat::MicroDvd) facts.declaredRate = declaredFrameRate(text);
  return facts;
}

// The cues of a file whose head gave facts, read in pieces; nullopt when
// the rest of it is not what the head promised (bytes that are not UTF-8, a
// binary file) or it changed between the passes. What it returns is what
// importSubtitles gives for the file's bytes.
std::optional<ImportResult> importUtf8Pieces(FileInPieces& file, TextFacts facts,
                                             const ImportOptions& options, Target target) {
  ByteProgress* const progress = target.progress;
  bool first = true;
  const int passes = facts.format == SubtitleFormat::Ass ? 2 : 1;
  if (progress) progress->total = static_cast<std::uint64_t>(passes) * file.size();
  std::optional<std::uint64_t> canvasBytes;
  if (facts.format == SubtitleFormat::Ass) {
    AssCanvas canvas;
    canvasBytes = file.forEachPart(
        [&](std::string_view part) {
          forEachLine(textOfPart(part, first), [&](std::string_view line) { canvas.line(line); });
          return true;
        },
        progress);
    if (!canvasBytes) return std::nullopt;
    facts.scale = canvas.scale();
  }

  struct Changed {};
  try {
    return importCues(
        facts, options,
        [&](SubtitleReader& reader) {
          first = true;
          bool valid = true;
          std::size_t textSize = 0, nuls = 0, controls = 0;
          const std::optional<std::uint64_t> read = file.forEachPart(
              [&](std::string_view part) {
                part = textOfPart(part, first);
                if (!isUtf8CountingControls(part, nuls, controls)) {
                  valid = false;
                  return false;
                }
                textSize += part.size();
                reader.text(part);
                return true;
              },
              progress);
          if (!read || !valid || (canvasBytes && read != canvasBytes) || textSize == 0 ||
              nuls > 0 || controls * 100 > textSize)
            throw Changed();
          reader.finish();
        },
        target);
  } catch (const Changed&) {
    return std::nullopt;
  }
}

// What tells that a file was written: its size, its time of modification
// and which file the path names.
std::optional<struct stat> fileStamp(const std::filesystem::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return status;
}

bool sameStamp(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

}  // namespace

std::optional<SubtitleFormat> detectSubtitleFormat(std::string_view utf8) {
  std::optional<SubtitleFormat> found;
  bool first = true;
  int looked = 0;
  forEachLine(utf8, [&](std::string_view raw) {
    const std::string_view line = trimmedText(raw);
    if (found || line.empty() || looked > 200) return;
    ++looked;
    if (first) {
      first = false;
      // The reader warns of any signature that is not exactly "WEBVTT".
      if (startsWithNoCase(line, "WEBVTT")) {
        found = SubtitleFormat::WebVtt;
        return;
      }
      // XML: TTML's reader tells a document of another kind by its root.
      if (line.starts_with("<?xml") || line.starts_with("<tt") || line.starts_with("<tt:tt")) {
        found = SubtitleFormat::Ttml;
        return;
      }
    }
    // A MicroDVD cue before any other format's line, even after a few lines
    // that are no cue.
    if (isMicroDvdLine(line)) {
      found = SubtitleFormat::MicroDvd;
      return;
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
    case SubtitleFormat::Ttml:
      return "TTML";
    case SubtitleFormat::EbuStl:
      return "EBU STL";
  }
  return "";
}

SubtitleProbe probeSubtitles(std::string bytes, std::string_view encoding) {
  if (looksLikeEbuStl(bytes)) {
    // The time code's rate, which the window offers to read as 29.97.
    const std::string_view disk = std::string_view(bytes).substr(stl::gsi::kDiskFormatCode.offset,
                                                                 stl::gsi::kDiskFormatCode.width);
    std::optional<double> rate;
    if (disk == stl::gsi::kDisk25) rate = 25;
    if (disk == stl::gsi::kDisk30) rate = 30;
    return {SubtitleFormat::EbuStl, rate, "", false};
  }
  const DecodedText decoded = decodeOrRefuse(std::move(bytes), encoding);
  SubtitleProbe probe{formatOrRefuse(decoded.utf8), std::nullopt, decoded.encoding,
                      decoded.guessed};
  if (probe.format == SubtitleFormat::MicroDvd)
    probe.declaredFrameRate = declaredFrameRate(decoded.utf8);
  return probe;
}

namespace {

ImportResult importBytes(std::string bytes, const ImportOptions& options, const Target& target) {
  // EBU STL is binary, with its own character tables: never decoded as text.
  if (looksLikeEbuStl(bytes)) {
    TextFacts facts;
    facts.format = SubtitleFormat::EbuStl;
    const std::string_view code =
        bytes.size() < stl::kGsiSize
            ? std::string_view()
            : std::string_view(bytes).substr(stl::gsi::kCharacterCodeTable.offset,
                                             stl::gsi::kCharacterCodeTable.width);
    facts.encoding = stl::characterTableName(
        stl::characterTableOfCode(code).value_or(stl::CharacterTable::Latin));
    return importCues(
        facts, options,
        [&](SubtitleReader& reader) { static_cast<EbuStlReader&>(reader).read(bytes); }, target);
  }
  const DecodedText decoded = decodeOrRefuse(std::move(bytes), options.encoding);
  TextFacts facts;
  facts.encoding = decoded.encoding;
  facts.replaced = decoded.replaced;
  facts.format = formatOrRefuse(decoded.utf8);
  if (facts.format == SubtitleFormat::Ass) facts.scale = assCanvasScale(decoded.utf8);
  if (facts.format == SubtitleFormat::MicroDvd)
    facts.declaredRate = declaredFrameRate(decoded.utf8);
  return importCues(
      facts, options, [&](SubtitleReader& reader) { readAll(reader, decoded.utf8); }, target);
}

}  // namespace

ImportResult importSubtitles(std::string bytes, const ImportOptions& options) {
  return importBytes(std::move(bytes), options, {});
}

struct SubtitleFile::Opened {
  explicit Opened(std::filesystem::path where)
      : path(std::move(where)), stamp(fileStamp(path)), pieces(path) {}

  std::filesystem::path path;
  // A file that another program writes meanwhile would give a script of
  // neither its old nor its new text.
  std::optional<struct stat> stamp;
  FileInPieces pieces;
  std::optional<TextFacts> utf8;     // read in pieces
  std::optional<std::string> bytes;  // read whole, once asked for

  const std::string& wholeBytes() {
    if (!bytes) bytes = readRegularFile(path);
    return *bytes;
  }
  ImportResult unchanged(ImportResult result) const {
    const std::optional<struct stat> now = fileStamp(path);
    if (stamp && (!now || !sameStamp(*stamp, *now)))
      throw ImportError("the file changed while it was read; nothing was imported");
    return result;
  }
};

SubtitleFile::SubtitleFile(const std::filesystem::path& path)
    : opened_(std::make_unique<Opened>(path)) {
  opened_->utf8 = utf8FactsOfHead(opened_->pieces);
}

SubtitleFile::~SubtitleFile() = default;
SubtitleFile::SubtitleFile(SubtitleFile&&) noexcept = default;
SubtitleFile& SubtitleFile::operator=(SubtitleFile&&) noexcept = default;

std::uint64_t SubtitleFile::size() const {
  return opened_->stamp ? static_cast<std::uint64_t>(opened_->stamp->st_size) : 0;
}

SubtitleProbe SubtitleFile::probe(std::string_view encoding) {
  if (opened_->utf8 && encoding.empty())
    return {opened_->utf8->format, opened_->utf8->declaredRate, opened_->utf8->encoding, false};
  return probeSubtitles(opened_->wholeBytes(), encoding);
}

ImportResult SubtitleFile::run(const ImportOptions& options, ByteProgress* progress,
                               NewScriptWriter* output, bool keepEvents, const CueSink* cues,
                               const std::function<void()>* startOver) {
  Opened& file = *opened_;
  Target target;
  target.kind = cues         ? Target::Kind::Cues
                : output     ? Target::Kind::File
                : keepEvents ? Target::Kind::Memory
                             : Target::Kind::Nowhere;
  target.file = output;
  target.progress = progress;
  target.cues = cues;
  if (file.utf8 && options.encoding.empty()) {
    if (std::optional<ImportResult> result =
            importUtf8Pieces(file.pieces, *file.utf8, options, target))
      return file.unchanged(std::move(*result));
    // Read whole now: what went to a caller's sink counts for nothing.
    if (startOver && *startOver) (*startOver)();
  }
  std::string bytes;
  if (file.bytes) {
    // Read already, for the questions before the import.
    bytes = *file.bytes;
    if (progress) progress->total = progress->done = bytes.size();
  } else {
    bytes = readRegularFile(file.path, progress);
  }
  throwIfCancelled(progress);
  return file.unchanged(importBytes(std::move(bytes), options, target));
}

ImportResult SubtitleFile::import(const ImportOptions& options, ByteProgress* progress) {
  return run(options, progress, nullptr, true);
}

ImportResult SubtitleFile::assess(const ImportOptions& options, ByteProgress* progress) {
  return run(options, progress, nullptr, false);
}

CueReading SubtitleFile::forEachCue(const ImportOptions& options, const CueSink& sink,
                                    const std::function<void()>& startOver,
                                    ByteProgress* progress) {
  ImportResult read = run(options, progress, nullptr, false, &sink, &startOver);
  return {read.format, std::move(read.encoding), std::move(read.warnings)};
}

ImportResult SubtitleFile::importTo(const std::filesystem::path& output,
                                    const ImportOptions& options, ByteProgress* progress) {
  NewScriptWriter script(output);
  ImportResult result = run(options, progress, &script, false);
  // Only a whole script, of a file that did not change, is left behind.
  if (result.complete()) script.commit();
  return result;
}

ImportResult importSubtitleFile(const std::filesystem::path& path, const ImportOptions& options,
                                ByteProgress* progress) {
  return SubtitleFile(path).import(options, progress);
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

void collectTagsImportLeavesOut(std::string_view text, bool isBlock,
                                std::vector<std::string>& names) {
  auto collect = [&](std::string_view block) {
    forEachTagOf(block, [&](std::string_view whole) {
      const std::string_view name = splitTag(whole).name;
      if (rendersInSsa(name)) return;
      if (std::find(names.begin(), names.end(), name) == names.end()) names.emplace_back(name);
    });
  };
  if (isBlock) {
    collect(text);
    return;
  }
  for (std::size_t open = text.find('{'); open != std::string_view::npos;) {
    const std::size_t close = text.find('}', open);
    if (close == std::string_view::npos) break;
    collect(text.substr(open + 1, close - open - 1));
    open = text.find('{', close);
  }
}

}  // namespace corvilen
