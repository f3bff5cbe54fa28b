// Interim: the exporter of the format layer takes this over.
#include "AssExport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "EventLine.h"

namespace corvilen::preview {

namespace {

bool parseTimeCode(std::string_view code, long long& milliseconds) {
  // H:MM:SS.cc
  if (code.size() != 10 || code[1] != ':' || code[4] != ':' || code[7] != '.') return false;
  for (int column : {0, 2, 3, 5, 6, 8, 9})
    if (code[column] < '0' || code[column] > '9') return false;
  const auto digit = [&](int column) { return code[column] - '0'; };
  const long long hours = digit(0);
  const long long minutes = digit(2) * 10 + digit(3);
  const long long seconds = digit(5) * 10 + digit(6);
  const long long hundredths = digit(8) * 10 + digit(9);
  milliseconds = ((hours * 60 + minutes) * 60 + seconds) * 1000 + hundredths * 10;
  return true;
}

std::string trim(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

int playResY(const Lines& header) {
  for (const std::string& line : header) {
    if (line.rfind("PlayResY:", 0) == 0) {
      const int value = std::atoi(line.c_str() + 9);
      if (value > 0) return value;
    }
  }
  return 480;
}

}  // namespace

bool eventTimes(const std::string& eventLine, long long& start, long long& end) {
  return parseTimeCode(readField(eventLine, columns::kStartTime), start) &&
         parseTimeCode(readField(eventLine, columns::kEndTime), end);
}

long long showingMoment(const std::string& dialogue, long long start, long long end) {
  const long long middle = start + (end - start) / 2;
  // Dialogue: Layer,Start,End,Style,Name,MarginL,MarginR,MarginV,Effect,Text
  std::size_t field = 0;
  for (int comma = 0; comma < 8 && field != std::string::npos; ++comma)
    field = dialogue.find(',', field + 1);
  if (field == std::string::npos) return middle;
  const std::string effect = dialogue.substr(field + 1, dialogue.find(',', field + 1) - field - 1);
  std::vector<int> numbers;
  for (std::size_t at = effect.find(';'); at != std::string::npos; at = effect.find(';', at + 1))
    numbers.push_back(std::atoi(effect.c_str() + at + 1));
  long long travel = -1;  // milliseconds until the text is well in view
  if (effect.rfind("Scroll up;", 0) == 0 && numbers.size() >= 3)
    travel = static_cast<long long>(numbers[2]) * std::abs(numbers[1] - numbers[0]) / 2;
  else if (effect.rfind("Banner;", 0) == 0 && !numbers.empty())
    travel = static_cast<long long>(numbers[0]) * 320;
  if (travel < 0 || start + travel >= end) return middle;
  return start + travel;
}

std::string timeCode(long long milliseconds) {
  if (milliseconds < 0) milliseconds = 0;
  const long long hundredths = milliseconds / 10;
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld.%02lld", hundredths / 360000,
                hundredths / 6000 % 60, hundredths / 100 % 60, hundredths % 100);
  return text;
}

std::string assHeader(const Lines& header) {
  std::string text = "[Script Info]\nScriptType: v4.00\nPlayResX: 640\nPlayResY: ";
  text += std::to_string(playResY(header));
  text +=
      "\n\n[V4 Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, "
      "TertiaryColour, BackColour, Bold, Italic, BorderStyle, Outline, Shadow, Alignment, "
      "MarginL, MarginR, MarginV, AlphaLevel, Encoding\n";
  for (const std::string& line : header)
    if (line.rfind("Style:", 0) == 0) text += line + "\n";
  text +=
      "\n[Events]\nFormat: Marked, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, "
      "Text\n";
  return text;
}

AssEvent assEvent(const Lines&, const std::string& eventLine, long long) {
  AssEvent event;
  long long start = 0, end = 0;
  if (eventLine.rfind("Dialogue:", 0) != 0 || !eventTimes(eventLine, start, end)) return event;
  EventType type = EventType::Subtitle;
  const bool typed = detectEventType(eventLine, type);
  std::string effect;
  if (typed && type == EventType::Scroll) {
    const int speed = std::max(1, std::atoi(readField(eventLine, columns::kScrollSpeed).c_str()));
    const int y1 = std::atoi(readField(eventLine, columns::kScrollY1).c_str());
    const int y2 = std::atoi(readField(eventLine, columns::kScrollY2).c_str());
    effect = "Scroll up;" + std::to_string(y1) + ";" + std::to_string(y2) + ";" +
             std::to_string(std::max(1, (250 + speed / 2) / speed));
  } else if (typed && type == EventType::Banner) {
    const int speed = std::max(1, std::atoi(readField(eventLine, columns::kBannerSpeed).c_str()));
    effect = "Banner;" + std::to_string(std::max(1, (250 + speed / 2) / speed));
  }
  // The padded override block, compacted tag by tag.
  std::string block;
  const std::string fixed = eventLine.substr(0, std::min<std::size_t>(eventLine.size(), 146));
  const auto open = fixed.find('{', 86);
  if (open != std::string::npos) {
    std::string_view rest(fixed);
    rest.remove_prefix(open + 1);
    const auto close = rest.find('}');
    std::string_view content = rest.substr(0, close);
    std::size_t position = 0;
    while (position < content.size()) {
      const auto slash = content.find('\\', position);
      if (slash == std::string_view::npos) break;
      auto next = content.find('\\', slash + 1);
      std::string tag = trim(content.substr(
          slash + 1, (next == std::string_view::npos ? content.size() : next) - slash - 1));
      if (!tag.empty() && tag.back() == ';') tag.back() = '&';
      if (!tag.empty()) block += "\\" + tag;
      position = next == std::string_view::npos ? content.size() : next;
    }
  }
  event.dialogue = "Dialogue: Marked=0," + readField(eventLine, columns::kStartTime) + "," +
                   readField(eventLine, columns::kEndTime) + ",MainB,,0000,0000,0000," + effect +
                   ",{" + block + "}" + readText(eventLine);
  return event;
}

}  // namespace corvilen::preview
