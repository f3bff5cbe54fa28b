// SubRip, as players and peers read it: tolerant of the broken forms that
// real files have (missing blank lines and indexes, "." or "," before one to
// three digits, odd arrows, coordinates after the times).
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
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// The tag's name, lower case, and whether it closes: "<font color=red>" is
// ("font", false).
struct Tag {
  std::string name;
  bool closing = false;
  std::string_view attributes;
};

std::optional<Tag> tagAt(std::string_view text, std::size_t at, std::size_t& end) {
  const std::size_t close = text.find('>', at + 1);
  if (close == std::string_view::npos || close - at > 256) return std::nullopt;
  std::string_view inside = text.substr(at + 1, close - at - 1);
  Tag tag;
  if (!inside.empty() && inside.front() == '/') {
    tag.closing = true;
    inside.remove_prefix(1);
  }
  std::size_t name = 0;
  while (name < inside.size() &&
         (std::isalnum(static_cast<unsigned char>(inside[name])) || inside[name] == '.' ||
          inside[name] == '_' || inside[name] == '-' || inside[name] == ':'))
    ++name;
  // A WebVTT time stamp "<00:00:01.000>" is a tag too.
  if (name == 0 || !(std::isalpha(static_cast<unsigned char>(inside[0])) ||
                     std::isdigit(static_cast<unsigned char>(inside[0]))))
    return std::nullopt;
  for (std::size_t i = 0; i < name; ++i)
    tag.name += static_cast<char>(std::tolower(static_cast<unsigned char>(inside[i])));
  // The class part of WebVTT's "<c.yellow>" is not the name.
  if (const std::size_t dot = tag.name.find('.'); dot != std::string::npos) tag.name.resize(dot);
  tag.attributes = inside.substr(name);
  end = close + 1;
  return tag;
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

std::string markupToSsa(std::string_view text, bool webVtt, std::uint32_t baseColour) {
  std::string out;
  out.reserve(text.size() + 8);
  std::vector<std::optional<std::uint32_t>> colours;  // the <font> now open, innermost last
  int rubyText = 0;                                   // inside <rt>: the reading is left out
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '\n') {
      out += "\\N";
      ++i;
      continue;
    }
    if (c == '<') {
      std::size_t end = 0;
      if (const std::optional<Tag> tag = tagAt(text, i, end)) {
        const std::string& name = tag->name;
        if (name == "i" || name == "b" || name == "u" || name == "s") {
          out += "{\\" + name + (tag->closing ? "0}" : "1}");
        } else if (name == "font" && !webVtt) {
          // Each <font> may set a colour; its end brings back the colour
          // of the one around it.
          if (tag->closing) {
            if (!colours.empty()) {
              const bool hadColour = colours.back().has_value();
              colours.pop_back();
              if (hadColour) {
                std::uint32_t outer = baseColour;
                for (const std::optional<std::uint32_t>& colour : colours)
                  if (colour) outer = *colour;
                out += "{" + ssaColourTag(outer) + "}";
              }
            }
          } else {
            const std::optional<std::string_view> value = attribute(tag->attributes, "color");
            const std::optional<std::uint32_t> colour =
                value ? readHtmlColour(*value) : std::nullopt;
            colours.push_back(colour);
            if (colour) out += "{" + ssaColourTag(*colour) + "}";
          }
        } else if (name == "rt" && webVtt) {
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
          if (rubyText == 0) out += entity.text;
          i += entity.name.size();
          replaced = true;
          break;
        }
      }
      if (replaced) continue;
    }
    if (rubyText == 0) out += c;
    ++i;
  }
  return out;
}

bool isSrtTimingLine(std::string_view line) { return timingOf(line).has_value(); }

ReadCues readSrt(std::string_view utf8) {
  ReadCues read;
  const std::vector<std::string_view> lines = textLines(utf8);
  struct Pending {
    long long start = 0, end = 0;
    std::vector<std::string_view> text;
    bool open = false;
  } pending;
  long long number = 0;
  auto finish = [&] {
    if (!pending.open) return;
    pending.open = false;
    while (!pending.text.empty() && trimmedText(pending.text.back()).empty())
      pending.text.pop_back();
    ++number;
    std::string joined;
    for (std::size_t i = 0; i < pending.text.size(); ++i) {
      if (i > 0) joined += '\n';
      joined += pending.text[i];
    }
    if (trimmedText(joined).empty()) {
      read.report.note("empty cue left out", number);
      return;
    }
    Cue cue;
    cue.start = pending.start;
    cue.end = pending.end;
    cue.number = number;
    cue.text = markupToSsa(joined, false, cue.look.colour);
    if (!read.cues.empty()) {
      const Cue& before = read.cues.back();
      if (before.start == cue.start && before.end == cue.end && before.text == cue.text) {
        read.report.note("duplicate cue left out", number);
        return;
      }
    }
    read.cues.push_back(std::move(cue));
  };
  bool blankSince = false;
  std::size_t lastTextLine = 0;  // where the last line of text stood
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (const auto timing = timingOf(line)) {
      // A number right before the times, with no blank line between, is this
      // cue's index (the previous cue lacked its blank line).
      if (pending.open && !pending.text.empty() && lastTextLine + 1 == i &&
          isNumberLine(pending.text.back()))
        pending.text.pop_back();
      finish();
      pending = {timing->first, timing->second, {}, true};
      blankSince = false;
      continue;
    }
    if (trimmedText(line).empty()) {
      blankSince = true;
      continue;
    }
    // An index line after a blank line belongs to the next cue; the index
    // may be missing or wrong, so its value is not checked.
    if (blankSince && isNumberLine(line) && i + 1 < lines.size() && timingOf(lines[i + 1]))
      continue;
    if (pending.open) {
      pending.text.push_back(line);
      lastTextLine = i;
    }
  }
  finish();
  return read;
}

}  // namespace corvilen
