// TTML and DFXP (IMSC, EBU-TT-D, Netflix timed text and their elders): the
// paragraphs of the body become cues.
//  - Times: clock times (HH:MM:SS, .fraction, :frames) and offsets (h, m, s,
//    ms, f, t), relative to the begin of the body and divs around them; dur
//    stands for a missing end. Frames count at ttp:frameRate x
//    ttp:frameRateMultiplier (30 when unsaid); a time in frames becomes the
//    first centisecond of its frame, so the script shows it on that frame.
//    Ticks count at ttp:tickRate.
//  - <br/> and, under xml:space="preserve", a line end break the line;
//    other white space is collapsed as TTML's default handling does.
//  - tts:fontStyle italic, tts:fontWeight bold, tts:textDecoration
//    underline and tts:color, on the element or through its styles (and the
//    region's), become \i, \b, \u and \c.
//  - The region gives the place: tts:displayAlign before/center/after, else
//    the row its origin falls in; tts:textAlign the column.
// The file is read by Expat as it comes, in pieces of about a megabyte (Qt's
// QXmlStreamReader took three times as long as libass reading the same cues
// as ASS). A file that is not well-formed XML, or whose root is not tt, is
// refused whole (ImportError), so nothing is written. No external entity is
// ever loaded; Expat bounds the expansion of internal ones; elements nested
// deeper than kMaxDepth are refused.
#include <expat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <exception>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "Frames.h"
#include "Import.h"
#include "SubtitleReaders.h"

namespace corvilen {
namespace {

constexpr int kMaxDepth = 256;
constexpr int kMaxStyleChain = 16;
constexpr long long kMaxMs = 1000LL * 3600 * 1000;  // far past import's ten hours

struct Look {
  std::optional<bool> italic, bold, underline;
  std::optional<std::uint32_t> colour;  // BGR
  std::optional<int> row;               // 0 top, 1 middle, 2 bottom
  std::optional<int> column;            // 0 left, 1 centre, 2 right
  void over(const Look& other) {        // other wins where it says
    if (other.italic) italic = other.italic;
    if (other.bold) bold = other.bold;
    if (other.underline) underline = other.underline;
    if (other.colour) colour = other.colour;
    if (other.row) row = other.row;
    if (other.column) column = other.column;
  }
};

bool isTtmlNamespace(std::string_view uri) {
  return uri == "http://www.w3.org/ns/ttml" || uri.starts_with("http://www.w3.org/2006/") ||
         uri == "http://www.w3.org/2004/11/ttaf1";
}

// Names come as written, "prefix:local" or "local"; the reader binds the
// prefixes itself (Expat's own namespace processing cost a fifth of its time).
std::string_view localOf(std::string_view name) {
  const std::size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}
std::string_view prefixOf(std::string_view name) {
  const std::size_t colon = name.find(':');
  return colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
}

// #rrggbb, #rrggbbaa, rgb(r,g,b), rgba(r,g,b,a) and names, as BGR.
std::optional<std::uint32_t> ttmlColour(std::string_view text) {
  text = trimmedText(text);
  auto bgr = [](std::uint32_t r, std::uint32_t g, std::uint32_t b) { return b << 16 | g << 8 | r; };
  if (text.size() == 9 && text.front() == '#') text = text.substr(0, 7);
  if (text.starts_with("rgb")) {
    const std::size_t open = text.find('(');
    const std::size_t close = text.find(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
      return std::nullopt;
    std::string_view inside = text.substr(open + 1, close - open - 1);
    std::uint32_t parts[3] = {};
    for (int i = 0; i < 3; ++i) {
      const std::size_t comma = inside.find(',');
      const std::optional<long long> value = wholeDecimal(inside.substr(0, comma));
      if (!value || *value < 0 || *value > 255) return std::nullopt;
      parts[i] = static_cast<std::uint32_t>(*value);
      if (comma == std::string_view::npos && i < 2) return std::nullopt;
      inside = comma == std::string_view::npos ? std::string_view() : inside.substr(comma + 1);
    }
    return bgr(parts[0], parts[1], parts[2]);
  }
  return readHtmlColour(text);
}

std::optional<double> percent(std::string_view text) {
  text = trimmedText(text);
  if (!text.ends_with('%')) return std::nullopt;
  return decimal(text.substr(0, text.size() - 1));
}

class TtmlReader final : public SubtitleReader {
 public:
  explicit TtmlReader(CueSink sink)
      : SubtitleReader(std::move(sink)),
        // The text comes as UTF-8 whatever the declaration says.
        parser_(XML_ParserCreate("UTF-8")) {
    if (!parser_) throw std::bad_alloc();
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(
        parser_,
        [](void* self, const XML_Char* name, const XML_Char** attributes) {
          static_cast<TtmlReader*>(self)->guarded(
              [&](TtmlReader& reader) { reader.start(name, attributes); });
        },
        [](void* self, const XML_Char*) {
          static_cast<TtmlReader*>(self)->guarded([](TtmlReader& reader) { reader.end(); });
        });
  }

  // Text is read only inside a paragraph: elsewhere Expat need not hand it
  // over at all.
  static void onCharacters(void* self, const XML_Char* text, int length) {
    static_cast<TtmlReader*>(self)->guarded([&](TtmlReader& reader) {
      reader.characters(std::string_view(text, static_cast<std::size_t>(length)));
    });
  }
  ~TtmlReader() override { XML_ParserFree(parser_); }
  TtmlReader(const TtmlReader&) = delete;
  TtmlReader& operator=(const TtmlReader&) = delete;

  void line(std::string_view line) override {
    // Lines go straight into Expat's own buffer, handed over a megabyte at a time.
    const std::size_t need = line.size() + 1;
    if (!buffer_ || used_ + need > capacity_) {
      if (buffer_) feed(false);
      capacity_ = std::max<std::size_t>(kPiece, need);
      buffer_ = static_cast<char*>(XML_GetBuffer(parser_, static_cast<int>(capacity_)));
      if (!buffer_) throw std::bad_alloc();
    }
    std::memcpy(buffer_ + used_, line.data(), line.size());
    used_ += line.size();
    buffer_[used_++] = '\n';
  }

  // XML reads line ends itself: a piece goes to Expat as it is, without
  // being cut into lines and joined again.
  void text(std::string_view piece) override {
    if (buffer_) feed(false);
    while (!piece.empty()) {
      const std::size_t size = std::min(piece.size(), kPiece);
      checked(XML_Parse(parser_, piece.data(), static_cast<int>(size), XML_FALSE), false);
      piece.remove_prefix(size);
    }
  }

  void finish() override { feed(true); }

 private:
  struct Element {
    enum class Kind { Other, Tt, Head, Styling, Style, Layout, Region, Body, Div, P, Span, Br };
    Kind kind = Kind::Other;
    Look look;
    long long begin = 0;  // ms from the document's start
    std::optional<long long> end;
    bool preserve = false;
    bool badTime = false;  // a time of its own or of a container cannot be read
    int region = -1;       // in regions_
  };

  // No exception may pass through Expat's C frames: the handlers' own
  // refusals and failures stop the parser and are thrown once it returns.
  template <typename Work>
  void guarded(Work&& work) {
    try {
      work(*this);
    } catch (...) {
      failure_ = std::current_exception();
      XML_StopParser(parser_, XML_FALSE);
    }
  }

  void feed(bool last) {
    const XML_Status status = buffer_ ? XML_ParseBuffer(parser_, static_cast<int>(used_), last)
                                      : XML_Parse(parser_, nullptr, 0, last);
    buffer_ = nullptr;
    used_ = 0;
    checked(status, last);
  }

  void checked(XML_Status status, bool last) {
    if (failure_) std::rethrow_exception(failure_);
    if (status == XML_STATUS_OK) {
      if (last && !sawRoot_) throw ImportError("it holds no TTML document");
      return;
    }
    const XML_Error error = XML_GetErrorCode(parser_);
    if (last && (error == XML_ERROR_NO_ELEMENTS || error == XML_ERROR_UNCLOSED_TOKEN) && sawRoot_)
      throw ImportError("its XML ends before the document does");
    if (error == XML_ERROR_NO_ELEMENTS && !sawRoot_) throw ImportError("it holds no TTML document");
    throw ImportError("it is not well-formed XML: " + std::string(XML_ErrorString(error)) +
                      " (line " + std::to_string(XML_GetCurrentLineNumber(parser_)) + ")");
  }

  // The attributes of the element being started, read in one pass: the
  // views last while its start is handled.
  struct Attributes {
    std::optional<std::string_view> begin, end, dur, region, style, id, space;
    std::string_view frameRate, frameRateMultiplier, subFrameRate, tickRate;
    Look look;        // its tts: attributes
    Look regionLook;  // and what they say of a region's place
  };

  // Reads the attributes, and binds the namespaces that xmlns attributes
  // declare until the element ends.
  void readAttributes(const XML_Char** attributes, Attributes& read) {
    read = Attributes{};
    std::optional<int> originRow;
    for (; attributes[0]; attributes += 2) {
      if (attributes[0][0] == 'x' && std::strncmp(attributes[0], "xmlns", 5) == 0) {
        bindNamespace(attributes[0], attributes[1]);
        continue;
      }
      const std::string_view name = localOf(attributes[0]);
      if (name.size() < 2 || name.size() > 19) continue;
      const std::string_view value = attributes[1];
      // The timing attributes and the region come first: every paragraph has them.
      if (name.size() <= 6 && name[0] >= 'b' && name[0] <= 'r' && name[0] != 'c' &&
          name[0] != 'o') {
        if (name == "begin")
          read.begin = value;
        else if (name == "end")
          read.end = value;
        else if (name == "dur")
          read.dur = value;
        else if (name == "region")
          read.region = value;
        else if (name == "id")
          read.id = value;
        continue;
      }
      if (name == "begin") {
        read.begin = value;
      } else if (name == "end") {
        read.end = value;
      } else if (name == "dur") {
        read.dur = value;
      } else if (name == "region") {
        read.region = value;
      } else if (name == "style") {
        read.style = value;
      } else if (name == "id") {
        read.id = value;
      } else if (name == "space") {
        read.space = value;
      } else if (name == "fontStyle") {
        read.look.italic = value == "italic" || value == "oblique";
      } else if (name == "fontWeight") {
        read.look.bold = value == "bold";
      } else if (name == "textDecoration") {
        if (value.find("noUnderline") != std::string_view::npos)
          read.look.underline = false;
        else if (value.find("underline") != std::string_view::npos)
          read.look.underline = true;
      } else if (name == "color") {
        if (std::optional<std::uint32_t> colour = ttmlColour(value)) read.look.colour = *colour;
      } else if (name == "textAlign") {
        if (value == "left" || value == "start") read.look.column = 0;
        if (value == "center") read.look.column = 1;
        if (value == "right" || value == "end") read.look.column = 2;
      } else if (name == "displayAlign") {
        if (value == "before") read.regionLook.row = 0;
        if (value == "center") read.regionLook.row = 1;
        if (value == "after") read.regionLook.row = 2;
      } else if (name == "origin") {
        const std::size_t space = value.find(' ');
        if (space != std::string_view::npos)
          if (std::optional<double> y = percent(value.substr(space + 1)))
            originRow = *y < 35 ? 0 : *y > 65 ? 2 : 1;
      } else if (name == "frameRate") {
        read.frameRate = value;
      } else if (name == "frameRateMultiplier") {
        read.frameRateMultiplier = value;
      } else if (name == "subFrameRate") {
        read.subFrameRate = value;
      } else if (name == "tickRate") {
        read.tickRate = value;
      }
    }
    // displayAlign says more than the origin.
    if (!read.regionLook.row) read.regionLook.row = originRow;
  }

  // The styles an element names in its style attribute, in order.
  Look referencedLook(std::string_view names, int chain = 0) const {
    Look look;
    if (chain > kMaxStyleChain) return look;
    std::size_t at = 0;
    while (at < names.size()) {
      const std::size_t stop = std::min(names.find(' ', at), names.size());
      const std::string_view name = names.substr(at, stop - at);
      at = stop + 1;
      const auto style = styles_.find(name);
      if (style == styles_.end()) continue;
      look.over(referencedLook(style->second.references, chain + 1));
      look.over(style->second.look);
    }
    return look;
  }

  std::optional<long long> time(std::string_view text) const {
    const std::string_view value = trimmedText(text);
    if (value.empty()) return std::nullopt;
    const FrameRate rate = frameRate();
    if (value.find(':') != std::string_view::npos) {
      // hours:minutes:seconds, then .fraction or :frames(.subframes)
      long long parts[4] = {0, 0, 0, 0};
      int count = 0;
      std::size_t at = 0;
      std::string_view fraction;
      while (count < 4) {
        std::size_t stop = at;
        while (stop < value.size() && isAsciiDigit(value[stop])) ++stop;
        if (stop == at || stop - at > 9) return std::nullopt;
        long long part = 0;
        for (std::size_t digit = at; digit < stop; ++digit) part = part * 10 + (value[digit] - '0');
        parts[count++] = part;
        if (stop == value.size()) break;
        if (value[stop] == ':') {
          at = stop + 1;
          continue;
        }
        if (value[stop] != '.') return std::nullopt;
        fraction = value.substr(stop + 1);
        for (char c : fraction)
          if (!isAsciiDigit(c)) return std::nullopt;
        break;
      }
      if (count < 3 || parts[1] > 59 || parts[2] > 60) return std::nullopt;
      const long long seconds = parts[0] * 3600 + parts[1] * 60 + parts[2];
      if (count == 4) {
        // Frames (and subframes, which are dropped).
        FrameClock clock{0, 0, seconds, parts[3]};
        return firstCentisecondOfFrame(frameOfClock(clock, rate), rate);
      }
      long long ms = seconds * 1000;
      if (!fraction.empty()) {
        const std::optional<double> part = decimal("0." + std::string(fraction.substr(0, 9)));
        if (!part) return std::nullopt;
        ms += std::llround(*part * 1000);
      }
      return ms;
    }
    // An offset: a number and its metric.
    std::size_t unit = 0;
    while (unit < value.size() && (isAsciiDigit(value[unit]) || value[unit] == '.')) ++unit;
    if (unit == 0 || unit > 30) return std::nullopt;
    const std::optional<double> number = decimal(value.substr(0, unit));
    if (!number) return std::nullopt;
    const std::string_view metric = value.substr(unit);
    double ms = 0;
    if (metric == "h")
      ms = *number * 3600000;
    else if (metric == "m")
      ms = *number * 60000;
    else if (metric == "s")
      ms = *number * 1000;
    else if (metric == "ms")
      ms = *number;
    else if (metric == "f") {
      if (*number > 1e12) return std::nullopt;
      return firstCentisecondOfFrame(static_cast<long long>(*number), rate);
    } else if (metric == "t")
      ms = *number * 1000 / tickRate();
    else
      return std::nullopt;
    if (!(ms < static_cast<double>(kMaxMs))) return std::nullopt;
    return std::llround(ms);
  }

  FrameRate frameRate() const {
    long long numerator = frameRate_ * multiplier_[0];
    long long denominator = multiplier_[1];
    if (numerator <= 0 || denominator <= 0) return FrameRate{30, 1};
    return FrameRate{numerator, denominator};
  }

  double tickRate() const {
    if (tickRate_ > 0) return tickRate_;
    return hasFrameRate_ ? frameRate().value() * subFrameRate_ : 1;
  }

  void readParameters(const Attributes& read) {
    if (const std::optional<long long> rate = wholeDecimal(read.frameRate);
        rate && *rate > 0 && *rate <= 1000) {
      frameRate_ = *rate;
      hasFrameRate_ = true;
    }
    const std::string_view multiplier = read.frameRateMultiplier;
    const std::size_t space = multiplier.find(' ');
    if (space != std::string_view::npos) {
      const std::optional<long long> a = wholeDecimal(multiplier.substr(0, space));
      const std::optional<long long> b = wholeDecimal(multiplier.substr(space + 1));
      if (a && b && *a > 0 && *b > 0 && *a <= 100000 && *b <= 100000) multiplier_ = {*a, *b};
    }
    if (const std::optional<long long> sub = wholeDecimal(read.subFrameRate);
        sub && *sub > 0 && *sub <= 1000)
      subFrameRate_ = static_cast<double>(*sub);
    if (const std::optional<long long> ticks = wholeDecimal(read.tickRate);
        ticks && *ticks > 0 && *ticks <= 1000000000LL)
      tickRate_ = static_cast<double>(*ticks);
  }

  static Element::Kind kindOf(std::string_view name) {
    using Kind = Element::Kind;
    if (name == "tt") return Kind::Tt;
    if (name == "head") return Kind::Head;
    if (name == "styling") return Kind::Styling;
    if (name == "style") return Kind::Style;
    if (name == "layout") return Kind::Layout;
    if (name == "region") return Kind::Region;
    if (name == "body") return Kind::Body;
    if (name == "div") return Kind::Div;
    if (name == "p") return Kind::P;
    if (name == "span") return Kind::Span;
    if (name == "br") return Kind::Br;
    return Kind::Other;
  }

  void start(std::string_view name, const XML_Char** attributes) {
    using Kind = Element::Kind;
    if (stack_.size() >= kMaxDepth)
      throw ImportError("its elements are nested more than " + std::to_string(kMaxDepth) + " deep");
    Attributes& read = attributes_;
    readAttributes(attributes, read);
    Element element;
    element.kind = inTtmlNamespace(prefixOf(name)) ? kindOf(localOf(name)) : Kind::Other;
    if (stack_.empty()) {
      if (element.kind != Kind::Tt)
        throw ImportError("it is XML, but its root element is <" + std::string(localOf(name)) +
                          ">, not TTML's <tt>");
      sawRoot_ = true;
      readParameters(read);
    } else {
      const Element& parent = stack_.back();
      element.look = parent.look;
      element.begin = parent.begin;
      element.end = parent.end;
      element.preserve = parent.preserve;
      element.badTime = parent.badTime;
      element.region = parent.region;
      if (parent.kind == Kind::Other) element.kind = Kind::Other;
    }
    if (read.space == "preserve") element.preserve = true;
    if (read.space == "default") element.preserve = false;

    switch (element.kind) {
      case Kind::Style: {
        if (stack_.size() >= 2 && stack_.back().kind == Kind::Styling) {
          StyleDefinition& definition = styles_[std::string(read.id.value_or(""))];
          definition.look = read.look;
          definition.references = read.style.value_or("");
        }
        break;
      }
      case Kind::Region: {
        if (stack_.back().kind == Kind::Layout) {
          Look look = referencedLook(read.style.value_or(""));
          look.over(read.look);
          look.over(read.regionLook);
          const auto [place, added] = regionIndex_.try_emplace(std::string(read.id.value_or("")),
                                                               static_cast<int>(regions_.size()));
          if (added)
            regions_.push_back(look);
          else
            regions_[static_cast<std::size_t>(place->second)] = look;
        }
        break;
      }
      case Kind::Body:
      case Kind::Div:
      case Kind::P:
      case Kind::Span: {
        if (read.region) {
          const auto region = regionIndex_.find(*read.region);
          element.region = region == regionIndex_.end() ? -1 : region->second;
        }
        if (read.style) element.look.over(referencedLook(*read.style));
        element.look.over(read.look);
        if (element.kind != Kind::Span) timing(element, read);
        if (element.kind == Kind::P) startCue(element);
        if (element.kind == Kind::Span && inCue_) changeLook(element.look);
        break;
      }
      case Kind::Br:
        if (inCue_) {
          trimTrailingSpace();
          text_ += "\\N";
          atLineStart_ = true;
        }
        break;
      default:
        break;
    }
    stack_.push_back(std::move(element));
  }

  void timing(Element& element, const Attributes& read) {
    const long long parentBegin = element.begin;
    const std::optional<long long> parentEnd = element.end;
    if (read.begin) {
      if (const std::optional<long long> begin = time(*read.begin))
        element.begin = parentBegin + *begin;
      else
        element.badTime = true;
    }
    std::optional<long long> end;
    if (read.end) {
      if (const std::optional<long long> value = time(*read.end))
        end = parentBegin + *value;
      else
        element.badTime = true;
    }
    if (read.dur) {
      if (const std::optional<long long> dur = time(*read.dur)) {
        if (!end || element.begin + *dur < *end) end = element.begin + *dur;
      } else {
        element.badTime = true;
      }
    }
    if (end && parentEnd && *parentEnd < *end) end = parentEnd;
    element.end = end ? end : parentEnd;
  }

  void startCue(Element& element) {
    inCue_ = true;
    XML_SetCharacterDataHandler(parser_, &TtmlReader::onCharacters);
    ++number_;
    text_.clear();
    hasText_ = false;
    cueBad_ = element.badTime;
    atLineStart_ = true;
    Look place;
    if (element.region >= 0) place = regions_[static_cast<std::size_t>(element.region)];
    base_ = place;
    base_.over(element.look);
    element.look = base_;  // what its spans start from
    shown_ = Look{};
    // The paragraph's own look leads the text, where the mapping reads it.
    changeLook(base_);
    cueStart_ = element.begin;
    cueEnd_ = element.end;
  }

  // The look of the text that follows; its tags are written with that text,
  // so a look turned off and on again between two runs costs no tags.
  void changeLook(const Look& wanted) {
    wanted_ = wanted;
    lookWaiting_ = true;
  }

  // Writes the tags that turn the shown look into the wanted one.
  void flushLook() {
    if (!lookWaiting_) return;
    lookWaiting_ = false;
    const Look& wanted = wanted_;
    std::string tags;
    auto flag = [&](std::optional<bool> want, std::optional<bool>& shown, char tag) {
      const bool on = want.value_or(false);
      if (on == shown.value_or(false)) return;
      tags += '\\';
      tags += tag;
      tags += on ? '1' : '0';
      shown = on;
    };
    flag(wanted.italic, shown_.italic, 'i');
    flag(wanted.bold, shown_.bold, 'b');
    flag(wanted.underline, shown_.underline, 'u');
    const std::uint32_t colour = wanted.colour.value_or(0xFFFFFF);
    if (colour != shown_.colour.value_or(0xFFFFFF)) {
      tags += ssaColourTag(colour);
      shown_.colour = colour;
    }
    if (!tags.empty()) text_ += "{" + tags + "}";
  }

  void trimTrailingSpace() {
    while (!text_.empty() && text_.back() == ' ') text_.pop_back();
  }

  void characters(std::string_view characters) {
    if (!inCue_ || stack_.empty() || stack_.back().kind == Element::Kind::Other) return;
    const bool preserve = stack_.back().preserve;
    const std::size_t size = characters.size();
    for (std::size_t at = 0; at < size; ++at) {
      const char c = characters[at];
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '{' && c != '}') {
        // A run of ordinary characters goes in at once, the single spaces
        // between words with it (both ways of reading white space keep them).
        const auto ordinary = [](char next) {
          return next != ' ' && next != '\t' && next != '\n' && next != '\r' && next != '{' &&
                 next != '}';
        };
        std::size_t stop = at + 1;
        while (stop < size) {
          if (ordinary(characters[stop])) {
            ++stop;
          } else if (characters[stop] == ' ' && stop + 1 < size && ordinary(characters[stop + 1])) {
            stop += 2;
          } else {
            break;
          }
        }
        flushLook();
        text_.append(characters.substr(at, stop - at));
        atLineStart_ = false;
        hasText_ = true;
        at = stop - 1;
        continue;
      }
      if (static_cast<unsigned char>(c) >= 0x80) {
        // Beyond ASCII: UTF-8 as it stands.
        flushLook();
        text_ += c;
        atLineStart_ = false;
        hasText_ = true;
        continue;
      }
      const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r';
      if (preserve) {
        if (c == '\n') {
          text_ += "\\N";
        } else if (c != '\r') {
          if (!blank) flushLook();
          text_ += c == '\t' ? ' ' : c == '{' ? '(' : c == '}' ? ')' : c;
          if (!blank) hasText_ = true;
        }
        continue;
      }
      if (blank) {
        if (!atLineStart_ && !text_.empty() && text_.back() != ' ') {
          flushLook();
          text_ += ' ';
        }
        continue;
      }
      flushLook();
      // Braces would read as override blocks.
      text_ += c == '{' ? '(' : c == '}' ? ')' : c;
      atLineStart_ = false;
      hasText_ = true;
    }
  }

  void bindNamespace(std::string_view name, const XML_Char* uri) {
    if (name.size() == 5)
      bindings_.push_back({stack_.size(), "", uri});
    else if (name[5] == ':')
      bindings_.push_back({stack_.size(), std::string(name.substr(6)), uri});
    else
      return;
    bindingsChanged_ = true;
  }

  // Whether the prefix stands for TTML's namespace here; asked for every
  // element, so the answer for the last prefix is kept until a binding changes.
  bool inTtmlNamespace(std::string_view prefix) {
    if (bindingsChanged_ || prefix != lastPrefix_) {
      lastPrefix_.assign(prefix);
      lastPrefixIsTtml_ = isTtmlNamespace(namespaceOfPrefix(prefix));
      bindingsChanged_ = false;
    }
    return lastPrefixIsTtml_;
  }

  std::string_view namespaceOfPrefix(std::string_view prefix) const {
    for (auto binding = bindings_.rbegin(); binding != bindings_.rend(); ++binding)
      if (binding->prefix == prefix) return binding->uri;
    return {};
  }

  void end() {
    if (stack_.empty()) return;
    const Element element = std::move(stack_.back());
    stack_.pop_back();
    while (!bindings_.empty() && bindings_.back().depth >= stack_.size()) {
      bindings_.pop_back();
      bindingsChanged_ = true;
    }
    using Kind = Element::Kind;
    if (element.kind == Kind::Span && inCue_ && !stack_.empty()) changeLook(stack_.back().look);
    if (element.kind == Kind::P && inCue_) finishCue();
  }

  void finishCue() {
    inCue_ = false;
    XML_SetCharacterDataHandler(parser_, nullptr);
    trimTrailingSpace();
    // Tags that only turn the look back off end no text: they go.
    while (text_.ends_with("}")) {
      const std::size_t open = text_.rfind('{');
      if (open == std::string::npos) break;
      text_.erase(open);
    }
    if (cueBad_) {
      report_.note("paragraph whose times cannot be read left out", number_);
      return;
    }
    if (!cueEnd_) {
      report_.note("paragraph without an end left out", number_);
      return;
    }
    if (!hasText_) {
      report_.note("empty paragraph left out", number_);
      return;
    }
    look_.alignment = 1 + base_.column.value_or(1) +
                      (base_.row.value_or(2) == 0   ? 4
                       : base_.row.value_or(2) == 1 ? 8
                                                    : 0);
    Cue cue;
    cue.start = cueStart_;
    cue.end = *cueEnd_;
    cue.number = number_;
    cue.look = &look_;
    cue.text = text_;
    send(cue);
  }

  struct StyleDefinition {
    Look look;
    std::string references;
  };

  struct Binding {
    std::size_t depth;  // of the element declaring it
    std::string prefix, uri;
  };
  std::vector<Binding> bindings_;
  bool bindingsChanged_ = true;
  std::string lastPrefix_;
  bool lastPrefixIsTtml_ = false;
  static constexpr std::size_t kPiece = 1024 * 1024;
  XML_Parser parser_;
  char* buffer_ = nullptr;  // Expat's, being filled
  std::size_t used_ = 0, capacity_ = 0;
  std::exception_ptr failure_;
  bool sawRoot_ = false;
  std::vector<Element> stack_;
  std::map<std::string, StyleDefinition, std::less<>> styles_;
  std::map<std::string, int, std::less<>> regionIndex_;
  std::vector<Look> regions_;
  Attributes attributes_;
  long long frameRate_ = 30;
  bool hasFrameRate_ = false;
  std::array<long long, 2> multiplier_{1, 1};
  double subFrameRate_ = 1;
  double tickRate_ = 0;
  // The paragraph being read.
  bool inCue_ = false;
  bool cueBad_ = false;
  bool hasText_ = false;
  bool atLineStart_ = true;
  long long number_ = 0;
  long long cueStart_ = 0;
  std::optional<long long> cueEnd_;
  Look base_;
  Look wanted_;
  bool lookWaiting_ = false;  // wanted_ may differ from shown_
  Look shown_;
  std::string text_;
  CueLook look_;
};

}  // namespace

std::unique_ptr<SubtitleReader> ttmlReader(CueSink sink) {
  return std::make_unique<TtmlReader>(std::move(sink));
}

}  // namespace corvilen
