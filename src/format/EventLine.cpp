#include "EventLine.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>

namespace corvilen {

namespace {

// The three effect field tests; each literal is compared with its columns
// exactly, and the later test wins.
struct TypeTest {
  Field field;
  std::string_view literal;
  EventType type;
};
constexpr TypeTest kTypeTests[] = {
    {{67, 18}, "           !Effect", EventType::Subtitle},
    {{64, 7}, " Scroll", EventType::Scroll},
    {{64, 18}, "            Banner", EventType::Banner},
};

constexpr bool typeTestsWithin(std::size_t first, std::size_t last) {
  for (const TypeTest& test : kTypeTests) {
    const auto from = static_cast<std::size_t>(test.field.firstColumn - 1);
    if (from < first || from + static_cast<std::size_t>(test.field.width) - 1 > last) return false;
  }
  return true;
}
static_assert(typeTestsWithin(kTypeColumnsFirstByte, kTypeColumnsLastByte));

constexpr std::string_view kLineBreakMarker = "\\N";

std::size_t offsetOf(int column) { return static_cast<std::size_t>(column - 1); }

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
  std::string result;
  result.reserve(text.size());
  std::size_t position = 0;
  while (true) {
    const std::size_t found = text.find(from, position);
    if (found == std::string_view::npos) break;
    result.append(text.substr(position, found - position));
    result.append(to);
    position = found + from.size();
  }
  result.append(text.substr(position));
  return result;
}

}  // namespace

int startDigitColumn(int digit) {
  return columns::kStartTime.firstColumn - 1 +
         kTimeDigitOffsets.at(static_cast<std::size_t>(digit));
}

int endDigitColumn(int digit) {
  return columns::kEndTime.firstColumn - 1 + kTimeDigitOffsets.at(static_cast<std::size_t>(digit));
}

std::string templateLine(TemplateEnd end) {
  const std::string_view endTime = end == TemplateEnd::FiveSeconds ? "0:00:05.00" : "0:00:10.00";
  std::string line = "Dialogue: Marked=0,0:00:00.00,";
  line += endTime;
  line += ",MainB,,0008,0008,0008,";
  line += effectWithSeparator(EventType::Subtitle);
  line += "{\\fnArial\\           \\a5   \\fs20  \\b0    \\i0    \\c&HFFFFFF;}new Text";
  return line;
}

bool holdsField(std::string_view line, Field field) {
  return line.size() >= static_cast<std::size_t>(field.firstColumn - 1 + field.width);
}

std::string readField(std::string_view line, Field field) {
  const std::size_t first = offsetOf(field.firstColumn);
  if (first >= line.size()) return {};
  return std::string(line.substr(first, static_cast<std::size_t>(field.width)));
}

std::string replaceField(std::string_view line, Field field, std::string_view code) {
  if (code.size() != static_cast<std::size_t>(field.width)) {
    throw std::logic_error("Code \"" + std::string(code) + "\" does not fit a field of width " +
                           std::to_string(field.width));
  }
  const std::size_t first = offsetOf(field.firstColumn);
  const std::size_t after = first + code.size();
  if (after <= line.size()) {
    // One allocation: batch changes write this over every line of a script.
    std::string result(line);
    result.replace(first, code.size(), code);
    return result;
  }
  std::string result(line.substr(0, std::min(first, line.size())));
  result += code;
  if (after < line.size()) result += line.substr(after);
  return result;
}

std::string readText(std::string_view line) {
  const std::size_t first = offsetOf(columns::kTextColumn);
  if (first >= line.size()) return {};
  return std::string(line.substr(first));
}

std::size_t textLength(std::string_view line) {
  const auto fixed = static_cast<std::size_t>(columns::kFixedPartLength);
  return line.size() > fixed ? line.size() - fixed : 0;
}

std::string replaceText(std::string_view line, std::string_view text) {
  std::string result(line.substr(0, std::min<std::size_t>(columns::kFixedPartLength, line.size())));
  result += text;
  return result;
}

std::string readColumn(std::string_view line, int column) { return readField(line, {column, 1}); }

std::string replaceColumn(std::string_view line, int column, char character) {
  return replaceField(line, {column, 1}, std::string_view(&character, 1));
}

bool detectEventType(std::string_view line, EventType& type) {
  bool matched = false;
  for (const TypeTest& test : kTypeTests) {
    // Compared in place: this runs for every line of a script that opens.
    const std::size_t first = static_cast<std::size_t>(test.field.firstColumn - 1);
    const std::size_t width = static_cast<std::size_t>(test.field.width);
    if (line.size() >= first + width && line.substr(first, width) == test.literal) {
      type = test.type;
      matched = true;
    }
  }
  return matched;
}

std::string detectTypeTag(std::string_view line, std::string_view tagBefore) {
  EventType type{};
  if (!detectEventType(line, type)) return std::string(tagBefore);
  return std::string(typeTag(type));
}

std::string_view typeTag(EventType type) {
  switch (type) {
    case EventType::Scroll:
      return kScrollTag;
    case EventType::Banner:
      return kBannerTag;
    case EventType::Subtitle:
      break;
  }
  return kSubtitleTag;
}

std::string_view effectWithSeparator(EventType type) {
  switch (type) {
    case EventType::Scroll:
      return " Scroll Up;30;000;050, ";
    case EventType::Banner:
      return "            Banner;30, ";
    case EventType::Subtitle:
      break;
  }
  return "              !Effect, ";
}

EffectParameters effectParameters(std::string_view line, EventType type) {
  EffectParameters parameters;
  if (type == EventType::Scroll) {
    parameters.speed = readField(line, columns::kScrollSpeed);
    parameters.y1 = readField(line, columns::kScrollY1);
    parameters.y2 = readField(line, columns::kScrollY2);
  } else if (type == EventType::Banner) {
    parameters.speed = readField(line, columns::kBannerSpeed);
  }
  return parameters;
}

std::string displayText(std::string_view text) {
  return replaceAll(text, kLineBreakMarker, " // ");
}

namespace {

// Start and end time and the shown text: the part of an entry after its prefix.
std::string entryBody(std::string_view line) {
  return readField(line, columns::kStartTime) + "-" + readField(line, columns::kEndTime) + " > " +
         displayText(readText(line));
}

}  // namespace

std::string displayEntry(std::string_view line, long long number, std::string_view tag) {
  return std::string(tag) + "#" + std::to_string(number) + "   " + entryBody(line);
}

std::string newEventDisplayEntry(long long number) {
  return displayEntry(templateLine(TemplateEnd::TenSeconds), number, kSubtitleTag);
}

std::string entryPrefix(std::string_view entry) {
  std::size_t position = entry.find('#');
  if (position == std::string_view::npos) return {};
  ++position;
  if (position < entry.size() && entry[position] == '-') ++position;
  while (position < entry.size() && entry[position] >= '0' && entry[position] <= '9') ++position;
  for (int space = 0; space < 3 && position < entry.size() && entry[position] == ' '; ++space) {
    ++position;
  }
  return std::string(entry.substr(0, position));
}

std::string rebuildEntry(std::string_view entry, std::string_view line) {
  return entryPrefix(entry) + entryBody(line);
}

std::string retagEntry(std::string_view entry, std::string_view tag) {
  if (!entry.empty() && entry.front() == '#') return std::string(tag) + std::string(entry);
  return std::string(tag) + std::string(entry.substr(std::min(kTypeTagLength, entry.size())));
}

std::string withLookOf(std::string_view line, std::string_view from) {
  std::string result(line);
  for (const Field field : {columns::kEffect, columns::kFont, columns::kPosition, columns::kSize,
                            columns::kEmphasis, columns::kColor}) {
    if (!holdsField(from, field) || !holdsField(result, field)) continue;
    const auto first = static_cast<std::size_t>(field.firstColumn - 1);
    result.replace(first, static_cast<std::size_t>(field.width),
                   from.substr(first, static_cast<std::size_t>(field.width)));
  }
  return result;
}

std::string_view columnCommentLine() {
  // Each label stands over the columns it names in an event line.
  return ";                  <begin   > <end     >                       "
         "<event type           ><font typ           ><pos ><size ><bold + ital ><color     >"
         "< Text...";
}

}  // namespace corvilen
