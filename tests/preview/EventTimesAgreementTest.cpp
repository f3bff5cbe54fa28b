// Every reader of an event's start and end agrees with eventStart and
// eventEnd, on well-formed lines and on lines broken in every way a hand
// edit or another program breaks them: the checks, the batch timing, the
// preview's scene (which events are on screen) and the Dialogue line libass
// draws, and the milliseconds the audio panel and the play commands take.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "AssExport.h"
#include "Checks.h"
#include "DialogueFields.h"
#include "EventLine.h"
#include "EventTimes.h"
#include "PreviewScene.h"
#include "Retiming.h"
#include "Script.h"
#include "TimeCode.h"

namespace corvilen {
namespace {

class OneLineSource : public preview::ScriptSource {
 public:
  void setLine(std::string line) { line_ = std::move(line); }
  const Lines& headerLines() const override { return header_; }
  int eventCount() const override { return 1; }
  std::string_view eventLine(int) const override { return line_; }
  int currentEvent() const override { return 0; }

 private:
  Lines header_ = headerTemplate();
  std::string line_;
};

// A template line with random times, then broken in one of several ways.
std::string randomLine(std::mt19937& random) {
  const auto below = [&](int bound) {
    return std::uniform_int_distribution<int>(0, bound - 1)(random);
  };
  std::string line = templateLine(TemplateEnd::TenSeconds);
  line = replaceField(line, columns::kStartTime, timeCodeOf(below(kLastCentisecond + 1)));
  line = replaceField(line, columns::kEndTime, timeCodeOf(below(kLastCentisecond + 1)));
  const auto anyByte = [&] { return static_cast<char>(below(256)); };
  const auto timeByte = [&] { return "0123456789:.,; -\t"[below(17)]; };
  const int breaks = below(3);
  for (int i = 0; i < breaks; ++i) {
    switch (below(9)) {
      case 0:  // a byte in the time columns or the commas around them
        line[static_cast<std::size_t>(18 + below(24))] = below(2) ? timeByte() : anyByte();
        break;
      case 1:  // cut short, inside or before the times
        line.resize(static_cast<std::size_t>(below(45)));
        break;
      case 2: {  // a comma gone
        const std::size_t comma = line.find(',', static_cast<std::size_t>(below(60)));
        if (comma != std::string::npos) line.erase(comma, 1);
        break;
      }
      case 3:  // a byte more before the end time, shifting the columns
        line.insert(std::min<std::size_t>(line.size(), below(42)), 1, timeByte());
        break;
      case 4:  // a byte fewer there
        if (!line.empty()) line.erase(static_cast<std::size_t>(below(42)) % line.size(), 1);
        break;
      case 5:  // the ASS form of the line's start
        line = "Dialogue: 0," + line.substr(std::min<std::size_t>(line.size(), 19));
        break;
      case 6:  // two hour digits
        line.insert(std::min<std::size_t>(line.size(), 19), "1");
        break;
      case 7:  // blanks inside the fields
        line.insert(std::min<std::size_t>(line.size(), below(2) ? 19 : 30), " ");
        break;
      default:  // a line that is no event line
        line = "Comment: Marked=0," + line.substr(std::min<std::size_t>(line.size(), 18));
        break;
    }
  }
  return line;
}

TEST(EventTimesAgreement, EveryReaderTakesTheColumnsTimes) {
  std::mt19937 random(35);
  const Lines header = headerTemplate();
  const CheckContext context{builtInProfiles().front(), kDefaultFrameRate, exportContextOf(header)};
  // One scene for every line, as the window keeps one: a scene costs a
  // libass library and its fonts.
  OneLineSource source;
  preview::PreviewScene scene;
  scene.setSource(&source);
  scene.reset();
  int timed = 0, untimed = 0, disagreeing = 0;
  for (int round = 0; round < 20000; ++round) {
    const std::string line = randomLine(random);
    SCOPED_TRACE("line: \"" + line + "\"");
    const std::optional<int> start = eventStart(line);
    const std::optional<int> end = eventEnd(line);
    const bool both = start && end;
    (both ? timed : untimed)++;
    // How the comma fields read the line, for the count below.
    const std::optional<DialogueTimes> commas = dialogueTimes(line);
    if (commas.has_value() != both || (both && commas->start != *start * 10LL)) ++disagreeing;

    // The columns, as the time editors and the display entry show them.
    EXPECT_EQ(start.has_value(), isTimeCode(readField(line, columns::kStartTime)));
    EXPECT_EQ(end.has_value(), isTimeCode(readField(line, columns::kEndTime)));

    // The checks: an event ends before its start exactly when both read
    // and the end is not after the start.
    const bool endsBefore = (ownKindsOf(line, context) & bitOf(CheckKind::EndsBeforeStart)) != 0;
    EXPECT_EQ(endsBefore, both && *end <= *start);
    ScriptChecker checker;
    checker.reset(header, Lines{line}, context);
    const std::vector<Finding> findings = checker.allFindings(Lines{line});
    const bool foundEndsBefore =
        std::any_of(findings.begin(), findings.end(),
                    [](const Finding& f) { return f.kind == "ends-before-start"; });
    EXPECT_EQ(foundEndsBefore, endsBefore);

    // The batch timing moves exactly the lines with both times, from them.
    const Retimed shifted = retime(Lines{line}, {0}, shiftBy(1), TimesToMove::StartAndEnd);
    const bool movable = both && *start < kLastCentisecond && *end < kLastCentisecond;
    ASSERT_EQ(shifted.lines.size(), movable ? 1u : 0u);
    EXPECT_EQ(shifted.outOfRange.size(), both && !movable ? 1u : 0u);
    if (movable) {
      EXPECT_EQ(eventStart(shifted.lines[0].second), *start + 1);
      EXPECT_EQ(eventEnd(shifted.lines[0].second), *end + 1);
    }

    // The preview, the audio panel and the play commands (milliseconds).
    long long startMs = -1, endMs = -1;
    ASSERT_EQ(preview::eventTimes(line, startMs, endMs), both);
    if (both) {
      EXPECT_EQ(startMs, *start * 10LL);
      EXPECT_EQ(endMs, *end * 10LL);
    }
    source.setLine(line);
    scene.eventsChanged(0, 0);
    EXPECT_EQ(scene.times(0).start, both ? *start * 10LL : -1);
    const long long at = both ? *start * 10LL : 0;
    const bool shown = both && *start < *end;
    EXPECT_EQ(scene.eventsAt(at).size(), shown ? 1u : 0u);

    // What libass is given carries the same times, when the event is drawn.
    const preview::AssEvent drawn = preview::assEvent(context.exportContext, line, 1);
    if (both && !drawn.dialogue.empty()) {
      const DialogueFields fields = readDialogueFields(drawn.dialogue);
      ASSERT_EQ(fields.status, DialogueFields::Status::Read);
      EXPECT_EQ(dialogueTime(fields.start()), *start * 10LL);
      EXPECT_EQ(dialogueTime(fields.end()), *end * 10LL);
    }
  }
  // The lines cover both sides, and many are read otherwise by their commas.
  EXPECT_GT(timed, 500);
  EXPECT_GT(untimed, 500);
  EXPECT_GT(disagreeing, 500);
}

// Lines whose comma fields and columns disagree, spelled out: the preview
// once read the comma fields, the checks the columns.
struct MalformedCase {
  const char* name;
  std::string line;
  long long startMs;  // -1: no time for anyone
};
[[maybe_unused]] void PrintTo(const MalformedCase& row, std::ostream* out) { *out << row.name; }

std::string withTimes(std::string_view times) {
  return "Dialogue: Marked=0," + std::string(times) +
         templateLine(TemplateEnd::TenSeconds).substr(40);
}

class MalformedTest : public testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedTest, PreviewAndChecksAgree) {
  const MalformedCase& row = GetParam();
  long long start = -1, end = -1;
  const bool read = preview::eventTimes(row.line, start, end);
  EXPECT_EQ(read ? start : -1, row.startMs);
  EXPECT_EQ(eventStart(row.line).has_value(), row.startMs >= 0);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, MalformedTest,
    testing::Values(MalformedCase{"Native", withTimes("0:00:01.00,0:00:02.00"), 1000},
                    MalformedCase{"TwoHourDigits", withTimes("10:00:01.00,0:00:02.00"), -1},
                    MalformedCase{"BlankBeforeTheStart", withTimes(" 0:00:01.00,0:00:02.0"), -1},
                    MalformedCase{"AssLayerPrefix",
                                  "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,text", -1},
                    // The commas are broken but the columns hold both times.
                    MalformedCase{"SemicolonForTheComma", withTimes("0:00:01.00;0:00:02.00"),
                                  1000}),
    [](const testing::TestParamInfo<MalformedCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvilen
