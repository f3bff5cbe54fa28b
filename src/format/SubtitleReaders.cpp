#include "SubtitleReaders.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace corvilen {
namespace {

constexpr std::size_t kCuesListed = 8;

}  // namespace

void ImportReport::note(std::string_view what, long long cue) {
  if (lastKind_ >= kinds_.size() || kinds_[lastKind_].what != what) {
    const auto kind =
        std::find_if(kinds_.begin(), kinds_.end(), [&](const Kind& k) { return k.what == what; });
    lastKind_ = static_cast<std::size_t>(kind - kinds_.begin());
    if (kind == kinds_.end()) kinds_.push_back({std::string(what), 0, {}});
  }
  Kind& kind = kinds_[lastKind_];
  ++kind.count;
  if (cue > 0 && kind.cues.size() < kCuesListed) kind.cues.push_back(cue);
}

void ImportReport::say(std::string line) { said_.push_back(std::move(line)); }

std::vector<std::string> ImportReport::lines() const {
  std::vector<std::string> out = said_;
  for (const Kind& kind : kinds_) {
    std::string line = kind.what;
    if (!kind.cues.empty()) {
      line += kind.cues.size() == 1 && kind.count == 1 ? " (cue " : " (cues ";
      for (std::size_t i = 0; i < kind.cues.size(); ++i) {
        if (i > 0) line += ", ";
        line += std::to_string(kind.cues[i]);
      }
      const long long more = kind.count - static_cast<long long>(kind.cues.size());
      if (more > 0) line += " and " + std::to_string(more) + " more";
      line += ")";
    } else if (kind.count > 1) {
      line += " (" + std::to_string(kind.count) + " times)";
    }
    out.push_back(std::move(line));
  }
  return out;
}

std::string_view trimmedText(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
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

std::optional<long long> wholeDecimal(std::string_view text) {
  const std::optional<double> value = decimal(text);
  if (!value || std::abs(*value) >= 9.2e18) return std::nullopt;
  return static_cast<long long>(*value);
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equalNoCase(text.substr(0, prefix.size()), prefix);
}

bool equalNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  return true;
}

void SubtitleReader::text(std::string_view piece) {
  forEachLine(piece, [this](std::string_view each) { line(each); });
}

void readAll(SubtitleReader& reader, std::string_view utf8) {
  reader.text(utf8);
  reader.finish();
}

namespace {

// Up to maxDigits digits at position; nullopt when there is none.
std::optional<long long> readDigits(std::string_view text, std::size_t& position,
                                    std::size_t maxDigits, std::size_t* count = nullptr) {
  long long value = 0;
  std::size_t digits = 0;
  while (position < text.size() && digits < maxDigits && isAsciiDigit(text[position])) {
    value = value * 10 + (text[position] - '0');
    ++position;
    ++digits;
  }
  if (count) *count = digits;
  if (digits == 0) return std::nullopt;
  return value;
}

}  // namespace

std::optional<long long> readClockTime(std::string_view text, std::size_t& position,
                                       bool hoursOptional) {
  std::size_t at = position;
  // Up to three numbers separated by ":", the last of them seconds.
  long long parts[3] = {0, 0, 0};
  int count = 0;
  for (;;) {
    const std::optional<long long> value = readDigits(text, at, 9);
    if (!value) return std::nullopt;
    parts[count++] = *value;
    if (count == 3 || at >= text.size() || text[at] != ':') break;
    // "00:00:01:500" puts the milliseconds after a third colon.
    if (count == 3) break;
    std::size_t peek = at + 1;
    if (peek >= text.size() || !isAsciiDigit(text[peek])) break;
    ++at;
  }
  if (count < 2 || (count == 2 && !hoursOptional)) return std::nullopt;
  const long long hours = count == 3 ? parts[0] : 0;
  const long long minutes = parts[count - 2];
  const long long seconds = parts[count - 1];
  if (minutes > 59 && count == 3) return std::nullopt;
  if (seconds > 59) return std::nullopt;
  long long milliseconds = 0;
  if (at < text.size() && (text[at] == '.' || text[at] == ',' || text[at] == ':')) {
    std::size_t fraction = at + 1;
    std::size_t digits = 0;
    const std::optional<long long> value = readDigits(text, fraction, 3, &digits);
    if (value) {
      milliseconds = *value * (digits == 1 ? 100 : digits == 2 ? 10 : 1);
      at = fraction;
      // Further digits of a finer fraction are ignored.
      while (at < text.size() && isAsciiDigit(text[at])) ++at;
    }
  }
  if (hours > 1'000'000) return std::nullopt;
  position = at;
  return ((hours * 60 + minutes) * 60 + seconds) * 1000 + milliseconds;
}

std::optional<std::uint32_t> readSsaColour(std::string_view text) {
  text = trimmedText(text);
  if (startsWithNoCase(text, "&H") || startsWithNoCase(text, "H")) {
    text.remove_prefix(text.front() == '&' ? 2 : 1);
    std::uint64_t value = 0;
    std::size_t digits = 0;
    while (digits < text.size() && hexDigitValue(text[digits]) >= 0) {
      value = (value << 4) | static_cast<std::uint64_t>(hexDigitValue(text[digits]));
      ++digits;
    }
    if (digits == 0 || digits > 8) return std::nullopt;
    return static_cast<std::uint32_t>(value & 0xFFFFFF);
  }
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end == text.data()) return std::nullopt;
  return static_cast<std::uint32_t>(value) & 0xFFFFFF;
}

std::optional<std::uint32_t> readHtmlColour(std::string_view text) {
  text = trimmedText(text);
  if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') &&
      text.back() == text.front())
    text = text.substr(1, text.size() - 2);
  struct Named {
    std::string_view name;
    std::uint32_t rgb;
  };
  static constexpr Named kNames[] = {
      {"white", 0xFFFFFF},   {"black", 0x000000},   {"red", 0xFF0000},    {"green", 0x008000},
      {"blue", 0x0000FF},    {"yellow", 0xFFFF00},  {"cyan", 0x00FFFF},   {"aqua", 0x00FFFF},
      {"magenta", 0xFF00FF}, {"fuchsia", 0xFF00FF}, {"gray", 0x808080},   {"grey", 0x808080},
      {"silver", 0xC0C0C0},  {"lime", 0x00FF00},    {"maroon", 0x800000}, {"navy", 0x000080},
      {"olive", 0x808000},   {"purple", 0x800080},  {"teal", 0x008080},   {"orange", 0xFFA500},
  };
  std::uint32_t rgb = 0;
  bool found = false;
  if (!text.starts_with('#')) {
    for (const Named& named : kNames)
      if (equalNoCase(text, named.name)) {
        rgb = named.rgb;
        found = true;
        break;
      }
  }
  if (!found) {
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    if (text.size() != 6 && text.size() != 3) return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : text) {
      const int digit = hexDigitValue(c);
      if (digit < 0) return std::nullopt;
      value = value << 4 | static_cast<std::uint32_t>(digit);
    }
    if (text.size() == 3)
      value = ((value & 0xF00) << 12 | (value & 0xF0) << 8 | (value & 0xF) << 4) * 0x11 / 0x10;
    rgb = value;
  }
  return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

std::string ssaColourTag(std::uint32_t bgr) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string tag = "\\c&H000000&";
  for (int digit = 0; digit < 6; ++digit)
    tag[4 + static_cast<std::size_t>(digit)] = kDigits[(bgr >> (20 - 4 * digit)) & 0xF];
  return tag;
}

}  // namespace corvilen
