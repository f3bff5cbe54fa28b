#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "CodePage.h"
#include "EventLine.h"
#include "Export.h"
#include "Parameters.h"
#include "Script.h"
#include "TestSupport.h"

namespace corvilen {
namespace {

using testing_support::CaseName;
using testing_support::fileBytes;
namespace fs = std::filesystem;

const fs::path kData = CORVILEN_TEST_DATA;
const fs::path kSourceRoot = fs::path(CORVILEN_TEST_DATA).parent_path().parent_path();

// An event line of the native layout with the given effect field (21
// characters are not required: the exporter reads fields by their commas),
// override block and text.
std::string eventLine(std::string_view effect, std::string_view block, std::string_view text,
                      std::string_view times = "0:00:01.00,0:00:02.50") {
  return "Dialogue: Marked=0," + std::string(times) + ",MainB,,0008,0008,0008," +
         std::string(effect) + ", {" + std::string(block) + "}" + std::string(text);
}

constexpr std::string_view kPlainBlock =
    "\\fnArial\\           \\a2   \\fs20  \\b0    \\i0    \\c&HFFFFFF;";

// ------------------------------------------------------------ golden files

struct GoldenRow {
  const char* name;
  fs::path script;  // empty: the new-script template
  PlayerFormat format;
  const char* golden;
  std::size_t warnings;
};

void PrintTo(const GoldenRow& row, std::ostream* out) { *out << row.name; }

class GoldenFiles : public ::testing::TestWithParam<GoldenRow> {};

// Set CORVILEN_UPDATE_GOLDEN=1 to rewrite the files after a deliberate change,
// then read the difference before committing it.
TEST_P(GoldenFiles, ExportMatchesTheStoredFile) {
  const GoldenRow& row = GetParam();
  const SplitScript script =
      splitScript(row.script.empty() ? newScriptLines() : readLines(row.script));
  const ExportResult result = exportScript(script.header, script.events, row.format);
  const std::string text = serializeLines(result.lines);
  const fs::path golden = kData / "export" / row.golden;
  if (std::getenv("CORVILEN_UPDATE_GOLDEN")) {
    std::ofstream(golden, std::ios::binary) << text;
  }
  EXPECT_EQ(text, fileBytes(golden));
  EXPECT_EQ(result.warnings.size(), row.warnings) << ::testing::PrintToString(result.warnings);
}

INSTANTIATE_TEST_SUITE_P(
    Export, GoldenFiles,
    ::testing::Values(
        GoldenRow{"DemoAss", kSourceRoot / "examples/demo.ssa", PlayerFormat::Ass, "demo.ass", 0},
        GoldenRow{"DemoSrt", kSourceRoot / "examples/demo.ssa", PlayerFormat::Srt, "demo.srt", 7},
        GoldenRow{"NewScriptAss", {}, PlayerFormat::Ass, "new_script.ass", 0},
        GoldenRow{"NewScriptSrt", {}, PlayerFormat::Srt, "new_script.srt", 1}),
    CaseName());

// ------------------------------------------------------------ effects

struct EffectRow {
  const char* name;
  std::string effect;  // the native effect field
  int playResY;
  std::string expected;  // the ASS effect
  std::size_t warnings;
};

void PrintTo(const EffectRow& row, std::ostream* out) { *out << row.name; }

class EffectTranslation : public ::testing::TestWithParam<EffectRow> {};

TEST_P(EffectTranslation, BecomesWhatRenderersMove) {
  const EffectRow& row = GetParam();
  ExportWarnings warnings;
  const std::optional<std::string> line = assDialogueLine(
      eventLine(row.effect, kPlainBlock, "text"), ExportContext{row.playResY}, 1, &warnings);
  ASSERT_TRUE(line);
  EXPECT_EQ(*line, "Dialogue: 0,0:00:01.00,0:00:02.50,MainB,,0008,0008,0008," + row.expected +
                       ",{\\fnArial\\an2\\fs20\\b0\\i0\\c&HFFFFFF&}text");
  EXPECT_EQ(warnings.size(), row.warnings) << ::testing::PrintToString(warnings);
}

INSTANTIATE_TEST_SUITE_P(
    Export, EffectTranslation,
    ::testing::Values(
        EffectRow{"SubtitleHasNoEffect", "              !Effect", 480, "", 0},
        EffectRow{"ScrollDefault", " Scroll Up;30;000;050", 480, "Scroll up;0;50;8", 0},
        EffectRow{"ScrollSlowest", " Scroll Up;01;100;200", 480, "Scroll up;100;200;250", 0},
        EffectRow{"ScrollFastest", " Scroll Up;99;100;200", 480, "Scroll up;100;200;3", 0},
        EffectRow{"ScrollBoxBelowThePlayArea", " Scroll Up;30;600;900", 480, "Scroll up;475;480;8",
                  1},
        EffectRow{"ScrollBoxReachingPastTheBottom", " Scroll Up;30;400;999", 480,
                  "Scroll up;400;480;8", 1},
        EffectRow{"ScrollBoxFitsATallerPlayArea", " Scroll Up;30;400;999", 1080,
                  "Scroll up;400;999;8", 0},
        EffectRow{"ScrollBoxTooLow", " Scroll Up;30;048;050", 480, "Scroll up;45;50;8", 1},
        EffectRow{"ScrollSpeedZero", " Scroll Up;00;000;050", 480, "Scroll up;0;50;250", 1},
        EffectRow{"ScrollSpeedNotANumber", " Scroll Up;x1;000;050", 480, "Scroll up;0;50;8", 1},
        EffectRow{"ScrollWithoutBox", " Scroll Up;30", 480, "Scroll up;0;480;8", 2},
        EffectRow{"BannerDefault", "            Banner;30", 480, "Banner;8", 0},
        EffectRow{"BannerSlow", "            Banner;07", 480, "Banner;36", 0},
        EffectRow{"UnknownEffectKept", "Scroll down;0;100;5", 480, "Scroll down;0;100;5", 1}),
    CaseName());

TEST(EffectSpeed, AHigherSpeedIsNeverSlower) {
  for (int speed = kSpeedMin; speed < kSpeedMax; ++speed) {
    SCOPED_TRACE(speed);
    EXPECT_LE(effectDelayOfSpeed(speed + 1), effectDelayOfSpeed(speed));
    EXPECT_GE(effectDelayOfSpeed(speed + 1), 1);
  }
  EXPECT_EQ(effectDelayOfSpeed(1), 250);
  EXPECT_EQ(effectDelayOfSpeed(10), 25);
  EXPECT_LT(effectDelayOfSpeed(99), effectDelayOfSpeed(50));
  EXPECT_LT(effectDelayOfSpeed(50), effectDelayOfSpeed(10));
}

// ------------------------------------------------------------ override block

struct BlockRow {
  const char* name;
  std::string block;
  std::string text;
  std::string expected;  // the ASS text field
  std::size_t warnings;
};

void PrintTo(const BlockRow& row, std::ostream* out) { *out << row.name; }

class BlockRewrite : public ::testing::TestWithParam<BlockRow> {};

TEST_P(BlockRewrite, IsCompactAndKeepsTheText) {
  const BlockRow& row = GetParam();
  ExportWarnings warnings;
  const std::optional<std::string> line =
      assDialogueLine(eventLine("              !Effect", row.block, row.text), {}, 1, &warnings);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->substr(line->rfind(",,0008,0008,0008,,") + 18), row.expected);
  EXPECT_EQ(warnings.size(), row.warnings) << ::testing::PrintToString(warnings);
}

INSTANTIATE_TEST_SUITE_P(
    Export, BlockRewrite,
    ::testing::Values(
        BlockRow{"TemplateBlock", std::string(kPlainBlock), "new Text",
                 "{\\fnArial\\an2\\fs20\\b0\\i0\\c&HFFFFFF&}new Text", 0},
        BlockRow{"FontNameWithSpaces",
                 "\\fnTimes New Roman\\ \\a11  \\fs100 \\b1    \\i1    \\c&H8080FF;", "x",
                 "{\\fnTimes New Roman\\an6\\fs100\\b1\\i1\\c&H8080FF&}x", 0},
        BlockRow{"EveryPosition", "\\a5\\a6\\a7\\a9\\a11\\a1\\a2\\a3", "",
                 "{\\an7\\an8\\an9\\an4\\an6\\an1\\an2\\an3}", 0},
        BlockRow{"MiddleCentreHasAnSsaNumberToo", "\\a10", "", "{\\an5}", 0},
        BlockRow{"NoSuchPosition", "\\a4  \\fs20", "x", "{\\fs20}x", 1},
        BlockRow{"UserTagsKeptAsTyped", std::string(kPlainBlock),
                 "{\\k50}Sing {\\fs70}big{\\c&H0000FF&} and {\\b1}bold\\Nnext",
                 "{\\fnArial\\an2\\fs20\\b0\\i0\\c&HFFFFFF&}{\\k50}Sing {\\fs70}big{\\c&H0000FF&} "
                 "and {\\b1}bold\\Nnext",
                 0},
        BlockRow{"CommasInTheText", std::string(kPlainBlock), "one, two, three",
                 "{\\fnArial\\an2\\fs20\\b0\\i0\\c&HFFFFFF&}one, two, three", 0},
        BlockRow{"EmptyBlockLeftOut", "      ", "x", "x", 0},
        BlockRow{"HighBytesBecomeUnicode", std::string(kPlainBlock), "caf\xE9 \x80 \x93ok\x94",
                 "{\\fnArial\\an2\\fs20\\b0\\i0\\c&HFFFFFF&}caf\u00e9 \u20ac \u201cok\u201d", 0}),
    CaseName());

TEST(EventLines, LinesThatAreNoEventsAreLeftOutWithAReason) {
  const Lines events{"",
                     "; a comment",
                     "Comment: 0,0:00:00.00,0:00:01.00,MainB,,0,0,0,,x",
                     "Dialogue: Marked=0,0:00:01.00,0:00:02.00,MainB",
                     "Dialogue: Marked=0,0:0x:01.00,0:00:02.00,MainB,,0,0,0,,x",
                     "Dialogue: Marked=0,99999999999999999999:00:01.00,0:00:02.00,MainB,,0,0,0,,x",
                     eventLine("              !Effect", kPlainBlock, "kept")};
  const ExportResult result = exportAss(headerTemplate(), events);
  EXPECT_EQ(result.lines.back().substr(result.lines.back().size() - 4), "kept");
  EXPECT_EQ(result.lines.size(), assHeaderLines(headerTemplate()).size() + 1);
  EXPECT_EQ(result.warnings.size(), 4u) << ::testing::PrintToString(result.warnings);
  EXPECT_EQ(result.warnings.front().rfind("event 3: ", 0), 0u);
  EXPECT_EQ(exportSrt(headerTemplate(), events).warnings, result.warnings);
}

// ------------------------------------------------------------ tags import leaves out

struct LeftOutTagRow {
  const char* name;
  std::string block;
  std::string text;
  std::string warning;  // empty: none
};

void PrintTo(const LeftOutTagRow& row, std::ostream* out) { *out << row.name; }

class TagsImportLeavesOut : public ::testing::TestWithParam<LeftOutTagRow> {};

// Players show these tags, so the export keeps them; but an import of the
// file would drop them, so the export says so.
TEST_P(TagsImportLeavesOut, AreWarnedAboutOnlyByTheAssExport) {
  const LeftOutTagRow& row = GetParam();
  const Lines events{eventLine("              !Effect", row.block, row.text)};
  const ExportResult result = exportAss(headerTemplate(), events);
  EXPECT_NE(result.lines.back().find(row.text), std::string::npos) << "the text is kept as typed";
  if (row.warning.empty())
    EXPECT_TRUE(result.warnings.empty()) << ::testing::PrintToString(result.warnings);
  else
    EXPECT_EQ(result.warnings, std::vector<std::string>{"event 1: " + row.warning});
  ExportWarnings perEvent;
  assEventWarnings(events.front(), {}, perEvent);
  EXPECT_TRUE(perEvent.empty()) << "players show them, so the checks do not mark them";
}

INSTANTIATE_TEST_SUITE_P(
    Export, TagsImportLeavesOut,
    ::testing::Values(
        LeftOutTagRow{"PositionTyped", std::string(kPlainBlock), "{\\pos(1,2)}Hi",
                      "tag \\pos kept for players, but SSA v4 cannot show it and an import of the "
                      "file leaves it out"},
        LeftOutTagRow{"SeveralKindsEachOnce", std::string(kPlainBlock),
                      "{\\fad(100,200)\\blur2}a{\\pos(1,2)}b{\\blur1\\t(\\fs30)}",
                      "tags \\fad, \\blur, \\pos, \\t kept for players, but SSA v4 cannot show "
                      "them and an import of the file leaves them out"},
        LeftOutTagRow{"NumpadPlaceInTheText", std::string(kPlainBlock), "{\\an8}top",
                      "tag \\an kept for players, but SSA v4 cannot show it and an import of the "
                      "file leaves it out"},
        LeftOutTagRow{"DrawingInTheLeadingBlock", std::string(kPlainBlock) + "\\p1", "m 0 0 l 1 1",
                      "tag \\p kept for players, but SSA v4 cannot show it and an import of the "
                      "file leaves it out"},
        LeftOutTagRow{"TagsSsaShows", std::string(kPlainBlock),
                      "{\\k50}Sing {\\fs70}big{\\c&H0000FF&}{\\b1\\i1\\u1\\s1\\fnVerdana}"
                      "x{\\kf20\\ko5\\K9\\a6\\r}y",
                      ""},
        LeftOutTagRow{"CommentsAndBracesWithoutTags", std::string(kPlainBlock),
                      "{a note}x {unclosed", ""}),
    CaseName());

TEST(EventLines, EveryEventThatEndsBeforeItStartsIsWarnedAbout) {
  const Lines events{eventLine("              !Effect", kPlainBlock, "fine"),
                     eventLine("              !Effect", kPlainBlock, "x", "0:00:50.00,0:00:42.47"),
                     eventLine("              !Effect", kPlainBlock, "y", "0:00:05.00,0:00:05.00")};
  const std::vector<std::string> expected{
      "event 2: ends at 0:00:42.47, not after its start at 0:00:50.00; players will not show it",
      "event 3: ends at 0:00:05.00, not after its start at 0:00:05.00; players will not show it"};
  for (PlayerFormat format : {PlayerFormat::Ass, PlayerFormat::Srt}) {
    const ExportResult result = exportScript(headerTemplate(), events, format);
    EXPECT_EQ(result.warnings, expected);
  }
}

// ------------------------------------------------------------ styles

struct StyleRow {
  const char* name;
  GeneralFont generalFont;
  Lines extraStyles;
  Lines expected;  // every Style line of the ASS file
};

void PrintTo(const StyleRow& row, std::ostream* out) { *out << row.name; }

class StyleTranslation : public ::testing::TestWithParam<StyleRow> {};

TEST_P(StyleTranslation, HeaderStylesBecomeV4PlusStyles) {
  const StyleRow& row = GetParam();
  Lines header = headerTemplate();
  header[kGeneralFontLine] = std::string(generalFontLine(row.generalFont));
  header.insert(header.begin() + 14, row.extraStyles.begin(), row.extraStyles.end());
  Lines styles;
  for (const std::string& line : assHeaderLines(header))
    if (line.starts_with("Style:")) styles.push_back(line);
  EXPECT_EQ(styles, row.expected);
}

const std::string kMainB =
    "Style: MainB,Diploma,14,&H0000FFFF,&H0000FF00,&H0000FFFF,&H00000000,0,-1,0,0,100,100,0,0,1,"
    "2,4,1,16,16,16,0";
const std::string kMainBPlain =
    "Style: MainB,Arial,14,&H00E0E0E0,&H0000FF00,&H0000FFFF,&H00FFFFFF,0,-1,0,0,100,100,0,0,1,0,"
    "0,7,16,16,40,0";
const std::string kMainT =
    "Style: MainT,Arial,14,&H0000FFFF,&H0000FF00,&H0000FFFF,&H00000000,0,0,0,0,100,100,0,0,1,2,4,"
    "7,16,16,16,0";
const std::string kKaraoke =
    "Style: Karaoke,Arial,14,&H00E0E0E0,&H0000FF00,&H0000FFFF,&H000FFFFF,0,-1,0,0,100,100,0,0,1,"
    "0,0,7,16,16,40,0";

INSTANTIATE_TEST_SUITE_P(
    Export, StyleTranslation,
    ::testing::Values(
        StyleRow{"ShadowAndOutlineKeepsTheFirstMainB",
                 GeneralFont::Commented,
                 {},
                 {kMainB, kMainT, kKaraoke}},
        StyleRow{"PlainFontMakesTheLaterMainBWin",
                 GeneralFont::Active,
                 {},
                 {kMainBPlain, kMainT, kKaraoke}},
        StyleRow{"MiddleAlignmentsAndHexColours",
                 GeneralFont::Commented,
                 {"Style: Mid,Arial,20,&H123456&,0,0,4294967295,-1,0,3,1,0,10,1,2,3,0,1"},
                 {kMainB, kMainT, kKaraoke,
                  "Style: Mid,Arial,20,&H00123456,&H00000000,&H00000000,&HFFFFFFFF,-1,0,0,0,100,"
                  "100,0,0,3,1,0,5,1,2,3,1"}},
        StyleRow{"ShortStyleGetsDefaults",
                 GeneralFont::Commented,
                 {"Style: Short,Arial,20"},
                 {kMainB, kMainT, kKaraoke,
                  "Style: Short,Arial,20,&H00FFFFFF,&H0000FFFF,&H00000000,&H00000000,0,0,0,0,100,"
                  "100,0,0,1,2,2,2,10,10,10,0"}}),
    CaseName());

TEST(ScriptInfo, StartsWithTheSectionAndKeepsTheSignatureAsAComment) {
  Lines header = headerTemplate();
  header[7] = "PlayResY: 576";
  const Lines lines = assHeaderLines(header);
  EXPECT_EQ(lines.at(0), "[Script Info]");
  EXPECT_EQ(lines.at(1), std::string(signatureLine()));
  EXPECT_NE(std::find(lines.begin(), lines.end(), "PlayResX: 640"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "PlayResY: 576"), lines.end());
  EXPECT_EQ(exportContextOf(header).playResY, 576);

  ExportWarnings warnings;
  header.erase(header.begin() + 7);
  EXPECT_EQ(exportContextOf(header, &warnings).playResY, kDefaultPlayResY);
  EXPECT_EQ(warnings.size(), 1u);
}

// ------------------------------------------------------------ SRT

struct SrtRow {
  const char* name;
  std::string block;
  std::string text;
  Lines expected;  // the cue's text lines
  std::size_t warnings;
};

void PrintTo(const SrtRow& row, std::ostream* out) { *out << row.name; }

class SrtText : public ::testing::TestWithParam<SrtRow> {};

TEST_P(SrtText, KeepsWhatPlayersHonour) {
  const SrtRow& row = GetParam();
  const ExportResult result =
      exportSrt(headerTemplate(),
                {eventLine("              !Effect", row.block, row.text, "1:02:03.45,1:02:04.06")});
  ASSERT_GE(result.lines.size(), 4u);
  EXPECT_EQ(result.lines[0], "1");
  EXPECT_EQ(result.lines[1], "01:02:03,450 --> 01:02:04,060");
  EXPECT_EQ(Lines(result.lines.begin() + 2, result.lines.end() - 1), row.expected);
  EXPECT_EQ(result.lines.back(), "");
  EXPECT_EQ(result.warnings.size(), row.warnings) << ::testing::PrintToString(result.warnings);
}

const std::string kBoldYellow = "\\fnArial\\           \\a2   \\fs20  \\b1    \\i0    \\c&H00FFFF;";

INSTANTIATE_TEST_SUITE_P(
    Export, SrtText,
    ::testing::Values(
        SrtRow{"PlainWhite", std::string(kPlainBlock), "a\\Nb", {"a", "b"}, 0},
        SrtRow{"BoldYellowWithItalicInside",
               kBoldYellow,
               "x {\\i1}y{\\i0} z",
               {"<font color=\"#ffff00\"><b>x <i>y</i> z</b></font>"},
               0},
        SrtRow{"ColourChangeInTheText",
               std::string(kPlainBlock),
               "a{\\c&H0000FF&}b{\\c}c",
               {"a<font color=\"#ff0000\">b</font>c"},
               0},
        SrtRow{"OtherTagsDropped",
               std::string(kPlainBlock),
               "{\\k50}Sing {\\fs70\\b1}a",
               {"Sing <b>a</b>"},
               1},
        SrtRow{"SoftBreakAndHardSpace", std::string(kPlainBlock), "a\\nb\\hc", {"a b\u00a0c"}, 0},
        SrtRow{"EmptyLinesWouldEndTheCue",
               std::string(kPlainBlock),
               "a\\N\\Nb",
               {"a", "\u00a0", "b"},
               0},
        SrtRow{"PositionDropped",
               "\\fnArial\\           \\a6   \\fs20  \\b0    \\i0    \\c&HFFFFFF;",
               "x",
               {"x"},
               1}),
    CaseName());

// ------------------------------------------------------------ code page

// Every byte that a line read from a file can hold comes back from the
// exported file as it went in (NUL, CR and LF end a line when read).
TEST(CodePage, EveryByteRoundTripsThroughTheExporter) {
  std::string all;
  for (int b = 1; b < 256; ++b)
    if (b != '\r' && b != '\n' && b != '{') all += static_cast<char>(b);
  const ExportResult result =
      exportAss(headerTemplate(), {eventLine("              !Effect", kPlainBlock, all)});
  EXPECT_TRUE(result.warnings.empty());
  const std::string& dialogue = result.lines.back();
  const std::string prefix = "\\c&HFFFFFF&}";
  const std::optional<std::string> back =
      bytesFromUtf8(std::string_view(dialogue).substr(dialogue.find(prefix) + prefix.size()));
  EXPECT_EQ(back, all);

  ExportWarnings warnings;
  const std::optional<std::string> broken = assDialogueLine(
      eventLine("              !Effect", kPlainBlock, std::string("a\rb\nc", 5)), {}, 1, &warnings);
  ASSERT_TRUE(broken);
  EXPECT_EQ(broken->substr(broken->size() - 5), "a b c");
  EXPECT_EQ(warnings.size(), 1u);
}

}  // namespace
}  // namespace corvilen
