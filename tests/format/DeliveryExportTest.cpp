// The delivery formats (WebVTT, TTML, plain SRT) from one script that holds
// every event type, every position, each look and a two-line text.
#include <gtest/gtest.h>

#include <QString>
#include <QXmlStreamReader>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Codes.h"
#include "DialogueFields.h"
#include "EventLine.h"
#include "Export.h"
#include "Frames.h"
#include "Import.h"
#include "Script.h"
#include "TestSupport.h"

namespace corvilen {
namespace {

using testing_support::CaseName;
using testing_support::fileBytes;
namespace fs = std::filesystem;

const fs::path kData = CORVILEN_TEST_DATA;
const fs::path kDelivery = kData / "export" / "delivery.ssa";

SplitScript deliveryScript() { return splitScript(readLines(kDelivery)); }

ExportResult exportDelivery(PlayerFormat format, const ExportOptions& options = {}) {
  const SplitScript script = deliveryScript();
  return exportScript(script.header, script.events, format, kDefaultCodePage, options);
}

// ------------------------------------------------------------ golden files

struct GoldenRow {
  const char* name;
  PlayerFormat format;
  ExportOptions options;
  const char* golden;
  // The stored file cannot show what was left out of it, so the number of warnings is pinned as
  // well.
  std::size_t warnings;
};
CORVILEN_PRINT_ROW_NAME(GoldenRow)

class DeliveryGolden : public ::testing::TestWithParam<GoldenRow> {};

// Set CORVILEN_UPDATE_GOLDEN=1 to rewrite the files after a deliberate change,
// then read the difference before committing it.
TEST_P(DeliveryGolden, ExportMatchesTheStoredFile) {
  const GoldenRow& row = GetParam();
  const ExportResult result = exportDelivery(row.format, row.options);
  const std::string text = serializeLines(result.lines);
  const fs::path golden = kData / "export" / row.golden;
  // The temporary stream is closed at the end of this statement, before the file is read again
  // below. With the variable set the text is thus compared with itself and passes, while the
  // warning count is still checked. Binary mode keeps the line endings as written.
  if (std::getenv("CORVILEN_UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << text;
  EXPECT_EQ(text, fileBytes(golden));
  EXPECT_EQ(result.warnings.size(), row.warnings) << ::testing::PrintToString(result.warnings);
}

// The two SRT rows export the same script; with the second option set, the warnings fall from 14
// to 2.
INSTANTIATE_TEST_SUITE_P(
    Delivery, DeliveryGolden,
    ::testing::Values(
        // Scroll, banner, karaoke; and the STYLE block's warning.
        GoldenRow{"WebVtt", PlayerFormat::WebVtt, {}, "delivery.vtt", 4},
        // Those three and every place but top and bottom centre.
        GoldenRow{"Ttml",
                  PlayerFormat::Ttml,
                  {FrameRate{24000, 1001}, false, "delivery"},
                  "delivery.ttml",
                  11},
        // Every place but bottom centre, scroll, banner, karaoke, underline.
        GoldenRow{"Srt", PlayerFormat::Srt, {}, "delivery.srt", 14},
        GoldenRow{
            "PlainSrt", PlayerFormat::Srt, {std::nullopt, true, ""}, "delivery_plain.srt", 2}),
    CaseName());

// ------------------------------------------------------------ TTML as XML

struct Paragraph {
  std::string begin, end, region;
};

struct ParsedTtml {
  // Strings stay empty when the attribute is absent, and an empty root also marks that no element
  // has been seen yet.
  QString root, namespaceUri, profile, timeBase, frameRate, multiplier;
  std::vector<std::string> regions;
  std::vector<Paragraph> paragraphs;
};

// Walks the file once as a token stream and keeps the start elements it knows: the first one as
// the root with its parameters, then regions and paragraphs in file order. Elements are told apart
// by local name, without their namespace prefix.
ParsedTtml parseTtml(const std::string& text) {
  ParsedTtml parsed;
  QXmlStreamReader xml(QByteArray::fromStdString(text));
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    const QXmlStreamAttributes attributes = xml.attributes();
    // Looks up an attribute by namespace, so the prefix chosen in the file does not matter.
    auto value = [&](const char* ns, const char* name) {
      return attributes.value(QString::fromLatin1(ns), QString::fromLatin1(name)).toString();
    };
    if (parsed.root.isEmpty()) {
      parsed.root = xml.name().toString();
      parsed.namespaceUri = xml.namespaceUri().toString();
      const char* parameter = "http://www.w3.org/ns/ttml#parameter";
      parsed.profile = value(parameter, "contentProfiles");
      parsed.timeBase = value(parameter, "timeBase");
      parsed.frameRate = value(parameter, "frameRate");
      parsed.multiplier = value(parameter, "frameRateMultiplier");
    } else if (xml.name() == u"region") {
      parsed.regions.push_back(value("http://www.w3.org/XML/1998/namespace", "id").toStdString());
    } else if (xml.name() == u"p") {
      parsed.paragraphs.push_back({attributes.value("begin").toString().toStdString(),
                                   attributes.value("end").toString().toStdString(),
                                   attributes.value("region").toString().toStdString()});
    }
  }
  // atEnd is also true after a parse error, so the loop can stop early on malformed XML; this
  // check tells the two cases apart.
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  return parsed;
}

std::optional<FrameClock> clockOf(const std::string& text) {
  FrameClock clock;
  // Four conversions alone would accept "1:2:3:4" or trailing text; the length of 11, as in
  // 00:00:00:12, rules those out.
  if (std::sscanf(text.c_str(), "%2lld:%2lld:%2lld:%2lld", &clock.hours, &clock.minutes,
                  &clock.seconds, &clock.frames) != 4 ||
      text.size() != 11)
    return std::nullopt;
  return clock;
}

struct RateRow {
  const char* name;
  FrameRate rate;
  const char* frameRate;
  // Factor on frameRate as numerator and denominator: 24 with "1000 1001" is 24000/1001, about
  // 23.976 frames a second.
  const char* multiplier;
};
CORVILEN_PRINT_ROW_NAME(RateRow)

class TtmlAtRate : public ::testing::TestWithParam<RateRow> {};

// Every paragraph's times are frames at the header's rate, on the frame the
// event's time falls in, in order of their start, in one of the two regions.
TEST_P(TtmlAtRate, HeaderAndTimesAgree) {
  const RateRow& row = GetParam();
  // Times near frame edges at every rate: a centisecond before, on and after
  // the edges of frames 1, 24, 25, 30 and 600.
  Lines events;
  for (const long long frame : {1, 24, 25, 30, 600}) {
    // Start of the frame in whole milliseconds, rounded down: frame 24 at 24000/1001 starts at 24
    // * 1000 * 1001 / 24000 = 1001 ms. The three times around it become 99, 100 and 101
    // centiseconds.
    const long long edge = frame * 1000 * row.rate.denominator / row.rate.numerator;
    for (const long long ms : {edge - 10, edge, edge + 10}) {
      const long long cs = std::max(0LL, ms / 10);
      char times[64];
      // Writes h:mm:ss.cc from centiseconds, 360000 to the hour and 6000 to the minute; the end
      // lies 1.5 s after the start.
      std::snprintf(times, sizeof times, "%lld:%02lld:%02lld.%02lld,%lld:%02lld:%02lld.%02lld",
                    cs / 360000, cs / 6000 % 60, cs / 100 % 60, cs % 100, (cs + 150) / 360000,
                    (cs + 150) / 6000 % 60, (cs + 150) / 100 % 60, (cs + 150) % 100);
      // Blanks pad the fields to their fixed columns and must stay as they are. \a2 is bottom
      // centre, which is why all paragraphs are expected in the bottom region.
      events.push_back("Dialogue: Marked=0," + std::string(times) +
                       ",MainB,,0008,0008,0008,              !Effect, {\\fnArial\\           "
                       "\\a2   \\fs20  \\b0    \\i0    \\c&HFFFFFF;}near an edge");
    }
  }
  const ExportResult result =
      exportTtml(headerTemplate(), events, row.rate, kDefaultCodePage, "edges");
  const ParsedTtml ttml = parseTtml(serializeLines(result.lines));
  EXPECT_EQ(ttml.root, "tt");
  EXPECT_EQ(ttml.namespaceUri, "http://www.w3.org/ns/ttml");
  EXPECT_EQ(ttml.profile, "http://www.w3.org/ns/ttml/profile/imsc1.1/text");
  EXPECT_EQ(ttml.timeBase, "media");
  EXPECT_EQ(ttml.frameRate, row.frameRate);
  EXPECT_EQ(ttml.multiplier, row.multiplier);
  EXPECT_EQ(ttml.regions, (std::vector<std::string>{"top", "bottom"}));
  // Starts rise strictly through the list, so paragraph i belongs to event i, and the equal count
  // keeps the index in range.
  ASSERT_EQ(ttml.paragraphs.size(), events.size());
  for (std::size_t i = 0; i < events.size(); ++i) {
    SCOPED_TRACE(events[i]);
    const Paragraph& p = ttml.paragraphs[i];
    const std::optional<FrameClock> begin = clockOf(p.begin);
    const std::optional<FrameClock> end = clockOf(p.end);
    ASSERT_TRUE(begin && end) << p.begin << " " << p.end;
    // Frame numbers within a second run from 0 to one less than the nominal rate, 0 to 23 at
    // 23.976.
    EXPECT_LT(begin->frames, framesPerWholeSecond(row.rate));
    EXPECT_LT(end->frames, framesPerWholeSecond(row.rate));
    const std::optional<DialogueTimes> times = dialogueTimes(events[i]);
    // Compares frame numbers, not milliseconds, because the clock can name only the frame: at 25 a
    // second 0.48 s and 0.51 s are both frame 12.
    EXPECT_EQ(frameOfClock(*begin, row.rate), frameOfMs(times->start, row.rate)) << p.begin;
    EXPECT_EQ(frameOfClock(*end, row.rate), frameOfMs(times->end, row.rate)) << p.end;
    EXPECT_EQ(p.region, "bottom");
  }
}

INSTANTIATE_TEST_SUITE_P(Delivery, TtmlAtRate,
                         ::testing::Values(RateRow{"Rate23976", {24000, 1001}, "24", "1000 1001"},
                                           RateRow{"Rate24", {24, 1}, "24", "1 1"},
                                           RateRow{"Rate25", {25, 1}, "25", "1 1"},
                                           RateRow{"Rate2997", {30000, 1001}, "30", "1000 1001"},
                                           RateRow{"Rate30", {30, 1}, "30", "1 1"}),
                         CaseName());

TEST(TtmlExport, ParagraphsFollowTheirStartAndTextIsEscaped) {
  const ExportResult result =
      exportDelivery(PlayerFormat::Ttml, {FrameRate{25, 1}, false, "a <title> & more"});
  const std::string text = serializeLines(result.lines);
  const ParsedTtml ttml = parseTtml(text);
  ASSERT_FALSE(ttml.paragraphs.empty());
  for (std::size_t i = 1; i < ttml.paragraphs.size(); ++i)
    EXPECT_LE(frameOfClock(*clockOf(ttml.paragraphs[i - 1].begin), {25, 1}),
              frameOfClock(*clockOf(ttml.paragraphs[i].begin), {25, 1}));
  // The script's last event starts first.
  EXPECT_EQ(ttml.paragraphs.front().begin, "00:00:00:12");
  // Searched in the raw text because the XML reader would turn the entities back into characters.
  EXPECT_NE(text.find("Fish &amp; chips, 1 &lt; 2 &gt; 0"), std::string::npos);
  EXPECT_NE(text.find("<ttm:title>a &lt;title&gt; &amp; more</ttm:title>"), std::string::npos);
}

// ------------------------------------------------------------ round trips

// What a round trip keeps of an event: its times, its visible text, and the
// look and place it starts with: the fields, changed by the tags before the
// first visible character (import keeps a look its fields cannot hold as a
// tag there).
struct Kept {
  long long start = 0, end = 0;
  std::string text;  // without override blocks
  bool bold = false, italic = false;
  std::string colour;  // BBGGRR
  std::string position;
};

Kept keptOf(const std::string& line) {
  Kept kept;
  const std::optional<DialogueTimes> times = dialogueTimes(line);
  kept.start = times->start;
  kept.end = times->end;
  const std::string emphasis = readField(line, fieldOf(Vocabulary::Emphasis));
  kept.bold = emphasis.find("\\b1") != std::string::npos;
  kept.italic = emphasis.find("\\i1") != std::string::npos;
  // Skips the four characters \c&H and takes the six digits: \c&H0000FF; gives 0000FF.
  kept.colour = readField(line, fieldOf(Vocabulary::Color)).substr(4, 6);
  // The padding blanks are cut so that a place held in the field compares equal to the same place
  // set by a tag in the text.
  kept.position = readField(line, fieldOf(Vocabulary::Position));
  while (!kept.position.empty() && kept.position.back() == ' ') kept.position.pop_back();
  const std::string text = readText(line);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An opening brace without a closing one is kept as visible text.
    const std::size_t close = text[i] == '{' ? text.find('}', i) : std::string::npos;
    if (close == std::string::npos) {
      kept.text += text[i];
      continue;
    }
    // Blocks after the first visible character change the look later on and are skipped; codes
    // outside braces, such as \N, count as visible here.
    if (kept.text.empty()) {
      const std::string block = text.substr(i + 1, close - i - 1);
      std::size_t at = block.find('\\');
      // Splits the block at its backslashes; a later tag overrides an earlier one and the field.
      // In \b1\c&H0000FF& the tags are b1 and c&H0000FF&, the second giving the colour 0000FF.
      while (at != std::string::npos) {
        const std::size_t next = block.find('\\', at + 1);
        const std::string tag =
            block.substr(at + 1, next == std::string::npos ? next : next - at - 1);
        if (tag == "b1" || tag == "b0") kept.bold = tag == "b1";
        if (tag == "i1" || tag == "i0") kept.italic = tag == "i1";
        if (tag.starts_with("c&H") && tag.size() >= 9) kept.colour = tag.substr(3, 6);
        // The digit separates alignments such as \a6 from other tags that begin with the same
        // letter, such as \alpha.
        if (tag.starts_with("a") && tag.size() > 1 &&
            std::isdigit(static_cast<unsigned char>(tag[1])))
          kept.position = "\\" + tag;
        at = next;
      }
    }
    i = close;
  }
  return kept;
}

struct TripRow {
  const char* name;
  PlayerFormat format;
  // Set for TTML, whose times are frames; without it times are compared to the millisecond.
  std::optional<FrameRate> rate;
  bool keepsPlaces;  // all nine, or (TTML) top and bottom
  bool keepsColours;
};
CORVILEN_PRINT_ROW_NAME(TripRow)

class DeliveryRoundTrip : public ::testing::TestWithParam<TripRow> {};

TEST_P(DeliveryRoundTrip, ImportGivesBackTimesTextsAndLooks) {
  const TripRow& row = GetParam();
  const SplitScript script = deliveryScript();
  ExportOptions options;
  options.frameRate = row.rate;
  const ExportResult exported =
      exportScript(script.header, script.events, row.format, kDefaultCodePage, options);
  // The import sees nothing but the exported text, so whatever the comparison finds again has
  // passed through the format.
  const ImportResult imported = importSubtitles(serializeLines(exported.lines), {});
  ASSERT_TRUE(imported.complete());
  // The formats that order cues by their start do so; the script's last
  // event starts first.
  std::vector<std::string> originals(script.events.begin(), script.events.end());
  // SRT is left in script order; for the others the originals are sorted by start, with a stable
  // sort so that equal starts keep their script order.
  if (row.format != PlayerFormat::Srt)
    std::stable_sort(originals.begin(), originals.end(), [](const auto& a, const auto& b) {
      return dialogueTimes(a)->start < dialogueTimes(b)->start;
    });
  ASSERT_EQ(imported.events.size(), originals.size());
  for (std::size_t i = 0; i < originals.size(); ++i) {
    SCOPED_TRACE(originals[i]);
    const Kept before = keptOf(originals[i]);
    const Kept after = keptOf(imported.events[i]);
    // A frame clock cuts times to a frame, so the exact milliseconds cannot return; the frame they
    // fall in must.
    if (row.rate) {
      EXPECT_EQ(frameOfMs(after.start, *row.rate), frameOfMs(before.start, *row.rate));
      EXPECT_EQ(frameOfMs(after.end, *row.rate), frameOfMs(before.end, *row.rate));
    } else {
      EXPECT_EQ(after.start, before.start);
      EXPECT_EQ(after.end, before.end);
    }
    EXPECT_EQ(after.text, before.text);
    EXPECT_EQ(after.bold, before.bold);
    EXPECT_EQ(after.italic, before.italic);
    if (row.keepsColours) {
      EXPECT_EQ(after.colour, before.colour);
    }
    // The TTML export has just two regions, top and bottom, so of the nine places only top centre
    // (\a6) and bottom centre (\a2) are compared for it.
    const bool topOrBottomCentre = before.position == "\\a2" || before.position == "\\a6";
    if (row.keepsPlaces && (row.format != PlayerFormat::Ttml || topOrBottomCentre)) {
      EXPECT_EQ(after.position, before.position);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Delivery, DeliveryRoundTrip,
    ::testing::Values(TripRow{"Srt", PlayerFormat::Srt, std::nullopt, false, true},
                      // The WebVTT reader takes no colours from a STYLE block's classes.
                      TripRow{"WebVtt", PlayerFormat::WebVtt, std::nullopt, true, false},
                      TripRow{"TtmlAt23976", PlayerFormat::Ttml, FrameRate{24000, 1001}, true,
                              true},
                      TripRow{"TtmlAt24", PlayerFormat::Ttml, FrameRate{24, 1}, true, true},
                      TripRow{"TtmlAt25", PlayerFormat::Ttml, FrameRate{25, 1}, true, true},
                      TripRow{"TtmlAt2997", PlayerFormat::Ttml, FrameRate{30000, 1001}, true, true},
                      TripRow{"TtmlAt30", PlayerFormat::Ttml, FrameRate{30, 1}, true, true}),
    CaseName());

// A hand-written plain SRT, white and without tags, comes back byte for byte.
TEST(PlainSrt, ComesBackExactlyAsItWentIn) {
  // All times are multiples of 10 ms, since an event line holds hundredths of a second:
  // 00:01:02,340 fits as 0:01:02.34, while 341 would not come back. Line ends are CRLF and the
  // last cue closes with a blank line, both of which the export has to reproduce.
  const std::string srt =
      "1\r\n00:00:01,000 --> 00:00:03,500\r\nA plain line\r\nand a second one\r\n\r\n"
      "2\r\n00:01:02,340 --> 00:01:04,000\r\nCaf\xC3\xA9 cr\xC3\xA8me\r\n\r\n";
  const ImportResult imported = importSubtitles(srt, {});
  ASSERT_TRUE(imported.complete());
  // Header and code page come from the import, so the accented letters go out under the same code
  // page they came in with.
  const ExportResult exported = exportSrt(imported.header, imported.events, imported.codePage);
  EXPECT_EQ(serializeLines(exported.lines), srt);
  EXPECT_TRUE(exported.warnings.empty()) << ::testing::PrintToString(exported.warnings);
}

}  // namespace
}  // namespace corvilen
