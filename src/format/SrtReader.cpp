// SubRip, as players and peers read it: tolerant of the broken forms that
// real files have (missing blank lines and indexes, "." or "," before one to
// three digits, odd arrows, coordinates after the times).
#include <algorithm>
#include <array>
#include <cctype>

#include "SubtitleReaders.h"

namespace corvilen {
namespace {

bool isArrowByte(char c) { return c == '-' || c == '=' || c == '>' || c == ' '; }

// "start arrow end [anything]"; both times in milliseconds.
std::optional<std::pair<long long, long long>> timingOf(std::string_view line) {
  line = trimmedText(line);
  std::size_t at = 0;
  const std::optional<long long> start = readClockTime(line, at, true);
  if (!start) return std::nullopt;
  const std::size_t arrowStart = at;
  bool sawHead = false;
  for (;;) {
    if (at < line.size() && isArrowByte(line[at])) {
      sawHead = sawHead || line[at] == '>';
      ++at;
    } else if (line.substr(at).starts_with("\xE2\x86\x92")) {  // →
      sawHead = true;
      at += 3;
    } else if (line.substr(at).starts_with("\xE2\x80\x94") ||  // em dash
               line.substr(at).starts_with("\xE2\x80\x93")) {  // en dash
      at += 3;
    } else {
      break;
    }
  }
  if (!sawHead || at - arrowStart > 16) return std::nullopt;
  const std::optional<long long> end = readClockTime(line, at, true);
  if (!end) return std::nullopt;
  return std::make_pair(*start, *end);
}

bool isNumberLine(std::string_view line) {
  line = trimmedText(line);
  if (line.empty()) return false;
  for (const char c : line)
    if (!isAsciiDigit(c)) return false;
  return true;
}

// Tag names are ASCII, whatever the locale.
constexpr bool isNameByte(char c) {
  return isAsciiDigit(c) || isAsciiLetter(c) || c == '.' || c == '_' || c == '-' || c == ':';
}

// A tag: its name as written (compare it without case), whether it closes,
// and what follows the name: "<font color=red>" is ("font", false,
// " color=red").
struct Tag {
  std::string_view name;
  bool closing = false;
  std::string_view attributes;
};

// The tag that starts at text[at] ("<"), at most 256 bytes up to its ">";
// end is set past it.
std::optional<Tag> tagAt(std::string_view text, std::size_t at, std::size_t& end) {
  const std::string_view window = text.substr(at + 1, 256);
  const std::size_t length = window.find('>');
  if (length == std::string_view::npos) return std::nullopt;
  std::string_view inside = window.substr(0, length);
  Tag tag;
  if (!inside.empty() && inside.front() == '/') {
    tag.closing = true;
    inside.remove_prefix(1);
  }
  std::size_t name = 0;
  while (name < inside.size() && isNameByte(inside[name])) ++name;
  // A WebVTT time stamp "<00:00:01.000>" is a tag too.
  if (name == 0 || !(isAsciiLetter(inside[0]) || isAsciiDigit(inside[0]))) return std::nullopt;
  tag.name = inside.substr(0, name);
  // The class part of WebVTT's "<c.yellow>" is not the name.
  if (const std::size_t dot = tag.name.find('.'); dot != std::string_view::npos)
    tag.name = tag.name.substr(0, dot);
  tag.attributes = inside.substr(name);
  end = at + 1 + length + 1;
  return tag;
}

// "{\c&HBBGGRR&}"
void appendColourBlock(std::string& out, std::uint32_t bgr) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  char block[] = "{\\c&H000000&}";
  for (int digit = 0; digit < 6; ++digit)
    block[5 + digit] = kDigits[(bgr >> (20 - 4 * digit)) & 0xF];
  out.append(block, sizeof block - 1);
}

std::optional<std::string_view> attribute(std::string_view attributes, std::string_view name) {
  std::size_t at = 0;
  while (at < attributes.size()) {
    const std::size_t found = attributes.find('=', at);
    if (found == std::string_view::npos) return std::nullopt;
    std::string_view key = trimmedText(attributes.substr(at, found - at));
    if (const std::size_t space = key.rfind(' '); space != std::string_view::npos)
      key = key.substr(space + 1);
    std::size_t valueStart = found + 1;
    while (valueStart < attributes.size() && attributes[valueStart] == ' ') ++valueStart;
    std::size_t valueEnd = valueStart;
    if (valueStart < attributes.size() &&
        (attributes[valueStart] == '"' || attributes[valueStart] == '\'')) {
      const char quote = attributes[valueStart];
      valueEnd = attributes.find(quote, valueStart + 1);
      if (valueEnd == std::string_view::npos) valueEnd = attributes.size();
      if (equalNoCase(key, name))
        return attributes.substr(valueStart + 1, valueEnd - valueStart - 1);
      at = valueEnd + 1;
    } else {
      while (valueEnd < attributes.size() && attributes[valueEnd] != ' ') ++valueEnd;
      if (equalNoCase(key, name)) return attributes.substr(valueStart, valueEnd - valueStart);
      at = valueEnd;
    }
  }
  return std::nullopt;
}

// A stack that keeps its first N entries in place.
template <typename T, std::size_t N>
class SmallStack {
 public:
  bool empty() const { return size_ == 0; }
  const T& back() const { return size_ <= N ? inPlace_[size_ - 1] : more_.back(); }
  void push_back(const T& value) {
    if (size_ < N)
      inPlace_[size_] = value;
    else
      more_.push_back(value);
    ++size_;
  }
  void pop_back() {
    if (size_ > N) more_.pop_back();
    --size_;
  }
  template <typename Visit>
  void forEach(Visit&& visit) const {
    for (std::size_t i = 0; i < size_; ++i) visit(i < N ? inPlace_[i] : more_[i - N]);
  }

 private:
  std::array<T, N> inPlace_{};
  std::vector<T> more_;
  std::size_t size_ = 0;
};

struct Entity {
  std::string_view name;
  std::string_view text;
};
constexpr Entity kEntities[] = {{"&amp;", "&"},
                                {"&lt;", "<"},
                                {"&gt;", ">"},
                                {"&nbsp;", "\\h"},
                                {"&lrm;", "\xE2\x80\x8E"},
                                {"&rlm;", "\xE2\x80\x8F"},
                                {"&quot;", "\""},
                                {"&apos;", "'"}};

}  // namespace

std::size_t appendMarkupAsSsa(std::string& out, std::string_view text, bool webVtt,
                              std::uint32_t baseColour) {
  out.reserve(out.size() + text.size() + 8);
  // Where the blocks that end out begin: moved past whatever is not a block.
  std::size_t blocksAtEnd = out.size();
  auto appendText = [&](std::string_view part) {
    out.append(part);
    blocksAtEnd = out.size();
  };
  // The <font> now open, innermost last; the few of real files without
  // taking memory.
  SmallStack<std::optional<std::uint32_t>, 8> colours;
  int rubyText = 0;  // inside <rt>: the reading is left out
  const std::size_t size = text.size();
  for (std::size_t i = 0; i < size;) {
    // Plain text up to the next character that means something.
    std::size_t plain = i;
    if (webVtt) {
      while (plain < size && text[plain] != '\n' && text[plain] != '<' && text[plain] != '&')
        ++plain;
    } else {
      while (plain < size && text[plain] != '\n' && text[plain] != '<') ++plain;
    }
    if (plain > i) {
      if (rubyText == 0) appendText(text.substr(i, plain - i));
      i = plain;
      continue;
    }
    const char c = text[i];
    if (c == '\n') {
      appendText("\\N");
      ++i;
      continue;
    }
    if (c == '<') {
      std::size_t end = 0;
      if (const std::optional<Tag> tag = tagAt(text, i, end)) {
        const std::string_view name = tag->name;
        const char first = asciiLower(name[0]);
        if (name.size() == 1 && (first == 'i' || first == 'b' || first == 'u' || first == 's')) {
          const char block[] = {'{', '\\', first, tag->closing ? '0' : '1', '}'};
          out.append(block, sizeof block);
        } else if (!webVtt && equalNoCase(name, "font")) {
          // Each <font> may set a colour; its end brings back the colour
          // of the one around it.
          if (tag->closing) {
            if (!colours.empty()) {
              const bool hadColour = colours.back().has_value();
              colours.pop_back();
              if (hadColour) {
                std::uint32_t outer = baseColour;
                colours.forEach([&](const std::optional<std::uint32_t>& colour) {
                  if (colour) outer = *colour;
                });
                appendColourBlock(out, outer);
              }
            }
          } else {
            const std::optional<std::string_view> value = attribute(tag->attributes, "color");
            const std::optional<std::uint32_t> colour =
                value ? readHtmlColour(*value) : std::nullopt;
            colours.push_back(colour);
            if (colour) appendColourBlock(out, *colour);
          }
        } else if (webVtt && equalNoCase(name, "rt")) {
          rubyText += tag->closing ? -1 : 1;
          if (rubyText < 0) rubyText = 0;
        }
        i = end;
        continue;
      }
    }
    if (webVtt && c == '&') {
      bool replaced = false;
      for (const Entity& entity : kEntities) {
        if (text.substr(i).starts_with(entity.name)) {
          if (rubyText == 0) appendText(entity.text);
          i += entity.name.size();
          replaced = true;
          break;
        }
      }
      if (replaced) continue;
    }
    if (rubyText == 0) appendText(std::string_view(&text[i], 1));
    ++i;
  }
  return blocksAtEnd;
}

bool isSrtTimingLine(std::string_view line) { return timingOf(line).has_value(); }

namespace {

class SrtReader final : public SubtitleReader {
 public:
  using SubtitleReader::SubtitleReader;

  void line(std::string_view line) override {
    const std::size_t index = lineIndex_++;
    const std::optional<std::pair<long long, long long>> timing = timingOf(line);
    // An index line after a blank line belongs to the next cue when the
    // times follow it; it waited for this line to tell.
    if (deferredIndex_) {
      if (!timing) take(deferred_, *deferredIndex_, std::nullopt, false);
      deferredIndex_.reset();
    }
    take(line, index, timing, true);
  }

  void finish() override {
    if (deferredIndex_) take(deferred_, *deferredIndex_, std::nullopt, false);
    deferredIndex_.reset();
    finishCue();
  }

 private:
  void take(std::string_view line, std::size_t index,
            const std::optional<std::pair<long long, long long>>& timing, bool mayWait) {
    if (timing) {
      // A number right before the times, with no blank line between, is this
      // cue's index (the previous cue lacked its blank line).
      if (open_ && !lineStarts_.empty() && lastTextLine_ + 1 == index &&
          isNumberLine(std::string_view(text_).substr(lineStarts_.back())))
        popLine();
      finishCue();
      start_ = timing->first;
      end_ = timing->second;
      open_ = true;
      blankSince_ = false;
      return;
    }
    if (trimmedText(line).empty()) {
      blankSince_ = true;
      return;
    }
    // The index may be missing or wrong, so its value is not checked.
    if (mayWait && blankSince_ && isNumberLine(line)) {
      deferred_.assign(line);
      deferredIndex_ = index;
      return;
    }
    if (open_) {
      if (!lineStarts_.empty()) text_ += '\n';
      lineStarts_.push_back(text_.size());
      text_ += line;
      lastTextLine_ = index;
    }
  }

  void popLine() {
    text_.resize(lineStarts_.back() == 0 ? 0 : lineStarts_.back() - 1);
    lineStarts_.pop_back();
  }

  void finishCue() {
    if (!open_) return;
    open_ = false;
    while (!lineStarts_.empty() &&
           trimmedText(std::string_view(text_).substr(lineStarts_.back())).empty())
      popLine();
    ++number_;
    const bool empty = trimmedText(text_).empty();
    if (empty) {
      report_.note("empty cue left out", number_);
    } else {
      ssa_.clear();
      const std::size_t blocksAtEnd = appendMarkupAsSsa(ssa_, text_, false, look_.colour);
      if (sent_ && previousStart_ == start_ && previousEnd_ == end_ && previous_ == ssa_) {
        report_.note("duplicate cue left out", number_);
      } else {
        Cue cue;
        cue.start = start_;
        cue.end = end_;
        cue.number = number_;
        cue.look = &look_;
        cue.text = ssa_;
        // Without braces of its own, the text's blocks are the markup's:
        // tags SSA v4 shows. Those that end it only turn something off, and
        // go here, but for the leading block, which sets the look.
        if (text_.find('{') == std::string::npos && text_.find('}') == std::string::npos) {
          const std::size_t leading = ssa_.starts_with('{') ? ssa_.find('}') + 1 : 0;
          cue.text = cue.text.substr(0, std::max(blocksAtEnd, leading));
          cue.tagsFinal = true;
        }
        send(cue);
        sent_ = true;
        previousStart_ = start_;
        previousEnd_ = end_;
        previous_.swap(ssa_);
      }
    }
    text_.clear();
    lineStarts_.clear();
  }

  const CueLook look_{};
  std::size_t lineIndex_ = 0;
  // The cue being read: its times and its lines, joined by LF.
  bool open_ = false;
  long long start_ = 0, end_ = 0;
  std::string text_;
  std::vector<std::size_t> lineStarts_;
  std::size_t lastTextLine_ = 0;  // where the last line of text stood
  bool blankSince_ = false;
  std::string deferred_;
  std::optional<std::size_t> deferredIndex_;
  long long number_ = 0;
  std::string ssa_;
  // The cue sent last, to leave out its duplicate.
  bool sent_ = false;
  long long previousStart_ = 0, previousEnd_ = 0;
  std::string previous_;
};

}  // namespace

std::unique_ptr<SubtitleReader> srtReader(CueSink sink) {
  return std::make_unique<SrtReader>(std::move(sink));
}

}  // namespace corvilen
