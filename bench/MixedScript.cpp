// The mixed script of the figures: what a script looks like after real work,
// rather than the tidy mix the first benchmarks were measured on, with
// hundreds of events on screen at any moment.
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <random>

#include "BenchSupport.h"
#include "EventLine.h"
#include "TimeCode.h"

namespace corvilen::bench {

namespace {

const char* const kWords[] = {"the",     "night",   "we",    "never", "said",   "a",
                              "word",    "about",   "it",    "café",  "stayed", "open",
                              "until",   "dawn",    "and",   "you",   "knew",   "why",
                              "nothing", "changed", "since", "then",  "over",   "there"};

// Words, tags and line breaks until the text holds at least length bytes.
std::string textOf(std::mt19937& random, std::size_t length) {
  std::string text;
  std::uniform_int_distribution<int> pick(0, static_cast<int>(std::size(kWords)) - 1);
  std::uniform_int_distribution<int> roll(0, 99);
  while (text.size() < length) {
    const int chance = roll(random);
    if (chance < 4)
      text += "{\\i1}";
    else if (chance < 8)
      text += "{\\i0}";
    else if (chance < 10)
      text += "{\\b1}";
    else if (chance < 12)
      text += "{\\c&H00FFFF&}";
    else if (chance < 15 && !text.empty())
      text += "\\N";
    else if (!text.empty())
      text += ' ';
    text += kWords[pick(random)];
  }
  // Latin-1 bytes, as the script's code page holds them.
  for (std::size_t at; (at = text.find("é")) != std::string::npos;) text.replace(at, 2, "\xE9");
  return text;
}

}  // namespace

std::string mixedEventLine(int index) {
  // Each event its own stream, so that any one line can be made alone.
  std::mt19937 random(0x5EED + static_cast<unsigned>(index) * 7919u);
  std::uniform_int_distribution<int> roll(0, 99);
  // An event every two seconds, a tenth of them placed elsewhere in time.
  int start = (index * 200) % (kLastCentisecond - 4000);
  if (roll(random) < 10)
    start = std::uniform_int_distribution<int>(0, kLastCentisecond - 4000)(random);
  int length = 150;
  std::size_t textLength = 30;
  std::string text;
  switch (index % 10) {
    case 0:  // ends before it starts
      length = -60;
      break;
    case 1:  // overlaps the next events
      length = 650;
      break;
    case 2:  // too short
      length = 40;
      break;
    case 3:  // too long (and over the next); every other one for up to three hours, so that
             // hundreds of events are on screen at any moment
      length = index % 20 == 3 ? std::uniform_int_distribution<int>(0, 1'080'000)(random) : 900;
      break;
    case 4:  // too fast to read
      length = 120;
      textLength = 200;
      break;
    case 5:  // one line longer than a line may be
      textLength = 90;
      break;
    case 6:  // too small a gap before the next
      length = 196;
      break;
    case 7:  // a colour no player reads
      text = "{\\c&HZZ;}";
      break;
    case 8:  // a long text, several lines
      length = 600;
      textLength = 400 + static_cast<std::size_t>(roll(random)) * 4;
      break;
    default:  // nothing to find
      break;
  }
  text += textOf(random, textLength);
  if (index % 10 == 5) {
    // No line break in the long line.
    for (std::size_t at; (at = text.find("\\N")) != std::string::npos;) text.replace(at, 2, " ");
  }
  std::string line = templateLine(TemplateEnd::FiveSeconds);
  line = replaceField(line, columns::kStartTime, timeCodeOf(start));
  line = replaceField(line, columns::kEndTime,
                      // Ten seconds short of the time code's end, so that a
                      // shift of all events forward stays in range.
                      timeCodeOf(std::clamp(start + length, 0, kLastCentisecond - 1000)));
  const int type = index % 7;
  if (type == 3) {
    line =
        replaceField(line, columns::kEffectWithSeparator, effectWithSeparator(EventType::Scroll));
    // A box and speed of its own (some speeds out of range).
    char box[16];
    std::snprintf(box, sizeof box, "%03d", 40 + index % 300);
    line = replaceField(line, columns::kScrollY1, box);
    std::snprintf(box, sizeof box, "%03d", 100 + index % 380);
    line = replaceField(line, columns::kScrollY2, box);
    line = replaceField(line, columns::kScrollSpeed, index % 3 == 0 ? "xx" : "45");
  } else if (type == 5) {
    line =
        replaceField(line, columns::kEffectWithSeparator, effectWithSeparator(EventType::Banner));
    line = replaceField(line, columns::kBannerSpeed, index % 4 == 0 ? "00" : "07");
  }
  return replaceText(line, text);
}

void writeScript(const QString& path, ScriptKind kind, int eventCount) {
  if (kind == ScriptKind::Plain) return writeGeneratedScript(path, eventCount);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
  Lines lines = headerTemplate();
  for (int i = 0; i < eventCount; ++i) {
    lines.push_back(mixedEventLine(i));
    const std::string bytes = serializeLines(lines);
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    lines.clear();
  }
}

}  // namespace corvilen::bench
