/*
 * Checks the subtitle import from the outside: bytes or a file go in, and a script header, event
 * lines, warnings and a code page come out. Most tests are tables that pass through importText and
 * then read columns of the event lines back with readField and readText. Other tests cover the
 * code page tables and the size limits, and send exported scripts through the import again to see
 * that they come back unchanged. The last group writes temporary files and compares reading a file
 * with reading the same bytes from memory.
 */
#include <gtest/gtest.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "CodePage.h"
#include "Codes.h"
#include "EventLine.h"
#include "EventText.h"
#include "Export.h"
#include "Import.h"
#include "Parameters.h"
#include "Script.h"
#include "SubtitleReaders.h"
#include "TestSupport.h"

namespace corvilen {
namespace {

using testing_support::CaseName;
using testing_support::fileBytes;
namespace fs = std::filesystem;

const fs::path kData = CORVILEN_TEST_DATA;
// Two folders above the test data, where the examples folder is looked up. The macro must not end
// in a slash: parent_path() would then only strip the slash, and the result would be one folder
// too low.
const fs::path kSourceRoot = fs::path(CORVILEN_TEST_DATA).parent_path().parent_path();

ImportResult importText(std::string bytes, ImportOptions options = {}) {
  return importSubtitles(std::move(bytes), options);
}

// What the editor shows of an event: its times and its text field, in UTF-8.
std::string shown(const std::string& line, CodePage page = kDefaultCodePage) {
  // The text field holds bytes of a code page, so page must be the one the import chose. With
  // another page the same bytes show as other letters.
  return readField(line, columns::kStartTime) + "-" + readField(line, columns::kEndTime) + " " +
         utf8FromBytes(readText(line), page);
}

// ------------------------------------------------------------ golden files

struct GoldenRow {
  const char* name;
  const char* input;
  const char* golden;
  std::vector<std::string> warningsContaining;
};
CORVILEN_PRINT_ROW_NAME(GoldenRow)

class GoldenImport : public ::testing::TestWithParam<GoldenRow> {};

// Set CORVILEN_UPDATE_GOLDEN=1 to rewrite the files after a deliberate change,
// then read the difference before committing it.
TEST_P(GoldenImport, MakesTheStoredScript) {
  const GoldenRow& row = GetParam();
  const ImportResult result = importSubtitleFile(kData / "import" / row.input, {});
  // Ends the test here when characters did not fit the code page, so an incomplete import can
  // never be written over a golden file below.
  ASSERT_TRUE(result.complete());
  const std::string script = serializeLines(mergeScript(result.header, result.events));
  const fs::path golden = kData / "import" / row.golden;
  // Only the variable's presence counts, so a value of 0 rewrites the files too. The temporary
  // stream is closed at the end of this statement, before the file is read back. In this mode the
  // comparison below therefore only shows that the write worked, while the checks on warnings and
  // header still count.
  if (std::getenv("CORVILEN_UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << script;
  EXPECT_EQ(script, fileBytes(golden));
  // The count catches a warning too many or too few, and the loop below checks the wording. Parts
  // are searched for in every warning, so their order in the row does not matter.
  EXPECT_EQ(result.warnings.size(), row.warningsContaining.size())
      << ::testing::PrintToString(result.warnings);
  for (const std::string& part : row.warningsContaining) {
    const bool found = std::any_of(result.warnings.begin(), result.warnings.end(),
                                   [&](const std::string& w) { return w.find(part) != w.npos; });
    EXPECT_TRUE(found) << part << " in " << ::testing::PrintToString(result.warnings);
  }
  // A native script, ready for Open.
  EXPECT_TRUE(hasSignature(result.header));
  EXPECT_EQ(result.header.size(), kHeaderLineCount);
  for (const std::string& line : result.events) EXPECT_GE(line.size(), 146u);
}

// An empty warning list is a check too: as the count is compared, such a file must import without
// a single warning. Input and golden names are relative to the import folder of the test data.
INSTANTIATE_TEST_SUITE_P(
    Formats, GoldenImport,
    ::testing::Values(GoldenRow{"Srt", "basic.srt", "basic.srt.ssa", {}},
                      GoldenRow{"Ass",
                                "foreign.ass",
                                "foreign.ass.ssa",
                                {"comment line left out (cue 3)",
                                 "\\pos left out (SSA v4 cannot show it) (cue 2)", "\\fad left out",
                                 "\\blur left out", "font without a choice", "middle centre",
                                 "size without a choice", "colour without a choice",
                                 "drawing left out (cue 6)",
                                 "ends before it starts kept as it is (cue 7)"}},
                      GoldenRow{"SsaFromAnotherEditor",
                                "foreign_v4.ssa",
                                "foreign_v4.ssa.ssa",
                                {"middle centre: bottom centre, with \\a10 kept as a tag (cue 3)"}},
                      GoldenRow{"WebVtt", "basic.vtt", "basic.vtt.ssa", {}},
                      GoldenRow{"MicroDvd", "basic.sub", "basic.sub.ssa", {}}),
    CaseName());

// ------------------------------------------------------------ broken SRT

struct SrtRow {
  const char* name;
  std::string srt;
  std::vector<std::string> events;  // shown(): "start-end text"
};
CORVILEN_PRINT_ROW_NAME(SrtRow)

class BrokenSrt : public ::testing::TestWithParam<SrtRow> {};

TEST_P(BrokenSrt, ReadsAsPeersDo) {
  const SrtRow& row = GetParam();
  // Only the events are compared here. Warnings that these forms may cause are left to
  // RealFileShapes, which compares them word for word.
  const ImportResult result = importText(row.srt);
  std::vector<std::string> events;
  for (const std::string& line : result.events) events.push_back(shown(line));
  EXPECT_EQ(events, row.events);
}

// The sound file that most rows below damage in one way. The digits before its line ends matter:
// "1\n" and "2\n" occur only as cue indexes, which lets the rows drop or change the indexes with a
// plain replacement.
const std::string kTwoCues =
    "1\n00:00:01,000 --> 00:00:02,000\nOne\n\n2\n00:00:03,000 --> 00:00:04,000\nTwo\n";
const std::vector<std::string> kTwoEvents = {"0:00:01.00-0:00:02.00 One",
                                             "0:00:03.00-0:00:04.00 Two"};

// Replaces every occurrence. The search goes on behind the text just put in, so turning "\n" into
// "\r\n" does not find the same "\n" again. The text searched for must not be empty: it would
// match at every position and the loop would not end.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// Fractions are read as decimals: ",5" is 0.50 s and ",25" is 0.25 s. Times round to centiseconds,
// so 3,004 gives 3.00 and 3,006 gives 3.01. A duplicate needs equal times as well as equal text:
// "One" at 1 s and "One" at 3 s both stay, and only the third cue, which repeats the second, goes.
// A cue that starts at 10:00:00 is left out, while one that starts at 9:59:59.990 stays with its
// end held at 9:59:59.99.
INSTANTIATE_TEST_SUITE_P(
    Forms, BrokenSrt,
    ::testing::Values(
        SrtRow{"LfLineEnds", kTwoCues, kTwoEvents},
        SrtRow{"CrLfLineEnds", replaced(kTwoCues, "\n", "\r\n"), kTwoEvents},
        SrtRow{"CrLineEnds", replaced(kTwoCues, "\n", "\r"), kTwoEvents},
        SrtRow{"NoBlankLineBetweenCues", replaced(kTwoCues, "One\n\n", "One\n"), kTwoEvents},
        SrtRow{"NoIndexes", replaced(replaced(kTwoCues, "1\n", ""), "2\n", ""), kTwoEvents},
        SrtRow{"WrongIndexes", replaced(replaced(kTwoCues, "1\n", "7\n"), "2\n", "7\n"),
               kTwoEvents},
        SrtRow{"FullStopBeforeMilliseconds", replaced(kTwoCues, ",000", ".000"), kTwoEvents},
        SrtRow{"OneAndTwoMillisecondDigits",
               "1\n00:00:01,5 --> 00:00:02,25\nA\n\n2\n0:0:3,004 --> 0:0:3,006\nB\n",
               {"0:00:01.50-0:00:02.25 A", "0:00:03.00-0:00:03.01 B"}},
        SrtRow{"ShortArrow", replaced(kTwoCues, "-->", "->"), kTwoEvents},
        SrtRow{"ArrowWithoutSpaces", replaced(kTwoCues, " --> ", "-->"), kTwoEvents},
        SrtRow{"LongArrowAndDash", replaced(kTwoCues, "-->", "--- >"), kTwoEvents},
        SrtRow{"UnicodeArrow", replaced(kTwoCues, "-->", "\u2192"), kTwoEvents},
        SrtRow{"CoordinatesAfterTheTimes",
               replaced(kTwoCues, "02,000\n", "02,000  X1:100 X2:200 Y1:10 Y2:50\n"), kTwoEvents},
        SrtRow{"BlankLinesAndSpacesAround",
               "\n\n  \n" + replaced(kTwoCues, "One\n", "One  \n\n\n"),
               {"0:00:01.00-0:00:02.00 One  ", "0:00:03.00-0:00:04.00 Two"}},
        SrtRow{"TextAfterABlankLineContinuesTheCue",
               "1\n00:00:01,000 --> 00:00:02,000\nOne\n\nmore\n",
               {"0:00:01.00-0:00:02.00 One\\Nmore"}},
        SrtRow{"EmptyCueLeftOut", replaced(kTwoCues, "One\n", ""), {"0:00:03.00-0:00:04.00 Two"}},
        SrtRow{"DuplicateCueLeftOut",
               replaced(kTwoCues, "Two", "One") + "\n3\n00:00:03,000 --> 00:00:04,000\nOne\n",
               {"0:00:01.00-0:00:02.00 One", "0:00:03.00-0:00:04.00 One"}},
        SrtRow{"Markup",
               "1\n00:00:01,000 --> 00:00:02,000\n<i>all</i> <B>b</B> <u>u</u> "
               "<font color=\"#00ff00\">g</font><font face=\"Arial\">f</font> <3\n",
               // The italic the text starts with is the event's emphasis.
               {"0:00:01.00-0:00:02.00 all{\\i0} {\\b1}b{\\b0} {\\u1}u{\\u0} "
                "{\\c&H00FF00&}g{\\c&HFFFFFF&}f <3"}},
        SrtRow{"TimesRoundToCentiseconds",
               "1\n00:00:01,004 --> 00:00:01,995\nA\n",
               {"0:00:01.00-0:00:02.00 A"}},
        SrtRow{"EndBeforeStartKept",
               "1\n00:00:05,000 --> 00:00:04,000\nA\n",
               {"0:00:05.00-0:00:04.00 A"}},
        SrtRow{"StartAfterNineHoursLeftOut",
               "1\n10:00:00,000 --> 10:00:01,000\nA\n\n2\n09:59:59,990 --> 10:00:02,000\nB\n",
               {"9:59:59.99-9:59:59.99 B"}}),
    CaseName());

// ------------------------------------------------------------ shapes of real files

// Broken files as other programs write them: each cue is read where the
// format's rules (or its widely used readers) put it, and every leniency is
// told with the cue it touched.
struct ShapeRow {
  const char* name;
  std::string text;
  std::vector<std::string> events;  // shown()
  std::vector<std::string> warnings;
};
CORVILEN_PRINT_ROW_NAME(ShapeRow)

class RealFileShapes : public ::testing::TestWithParam<ShapeRow> {};

TEST_P(RealFileShapes, AreReadAsTheirFormatsRulesSayAndWarned) {
  const ShapeRow& row = GetParam();
  // The last option is lossy: a character the code page cannot hold becomes "?" instead of leaving
  // the import incomplete.
  const ImportResult result = importText(row.text, {"", {}, {}, true});
  std::vector<std::string> events;
  for (const std::string& line : result.events) events.push_back(shown(line));
  EXPECT_EQ(events, row.events);
  // The whole list is compared, so the wording, the order and the cue numbers of the warnings are
  // all fixed here.
  EXPECT_EQ(result.warnings, row.warnings);
}

// The shared wording of one warning. A row adds the cues it names, as in " (cues 1, 2, 3)".
const std::string kSrtForm =
    "times not in SRT's form (HH:MM:SS,mmm --> HH:MM:SS,mmm) read all the same";

// Values past 59 carry over: 00:00:61 is 0:01:01 and 00:75:00 is 1:15:00. Cue numbers in warnings
// count the cues left out as well. A cue from -1.471 to 0.946 becomes 0.00 to 0.95, and one that
// ends before zero goes. In MicroDVD a first {1}{1} line gives the frame rate and is no cue: at
// 1000 frames a second, frame 40 is 0.04 s; at 25, frame 25 is 1.00 s. An ASS {\r} is written out
// as the style's full set of tags, and an unknown style name such as None gives the event's own
// style.
INSTANTIATE_TEST_SUITE_P(
    Table, RealFileShapes,
    ::testing::Values(
        ShapeRow{"SrtTimesOutOfRangeAreCuesOfTheirOwn",
                 "1\n00:00:01,000 --> 00:00:02,000\nfirst\n2\n00:00:61,000 --> 00:01:02,000\n"
                 "second\n\n3\n00:75:00,000 --> 01:16:00,000\nthird\n\n4\n"
                 "99999999999999999999:00:00,000 --> 99999999999999999999:00:01,000\nfourth\n"
                 "\n5\n00:00:05,000 --> 00:00:06,000\nfifth\n",
                 {"0:00:01.00-0:00:02.00 first", "0:01:01.00-0:01:02.00 second",
                  "1:15:00.00-1:16:00.00 third", "0:00:05.00-0:00:06.00 fifth"},
                 {"minutes or seconds past 59 carried into the next unit (cues 2, 3)",
                  "cue whose times are too large for a script left out (cue 4)"}},
        ShapeRow{
            "SrtNegativeTimesClampedOrLeftOut",
            "1\n-00:00:06,843 --> -00:00:02,850\nbefore\n\n2\n-00:00:01,471 --> "
            "00:00:00,946\nacross\n\n3\n-00:00:11,000 --> 00:00:03,000\nlong\n",
            {"0:00:00.00-0:00:00.95 across", "0:00:00.00-0:00:03.00 long"},
            {kSrtForm + " (cues 1, 2, 3)", "cue that ends at or before 0:00:00.00 left out (cue 1)",
             "negative start time read as 0:00:00.00 (cues 2, 3)"}},
        ShapeRow{"SrtLessThanThatStartsNoTagIsText",
                 "1\n00:00:01,000 --> 00:00:02,000\n2<3,5>1,4<6 < i >x< /i >\n",
                 {"0:00:01.00-0:00:02.00 2<3,5>1,4<6 {\\i1}x"},
                 {"tag written with spaces read as a tag (cue 1)"}},
        ShapeRow{"VttTimingLineWithoutBlankLineStartsACue",
                 "WEBVTT\n\n00:05:02.000 --> 00:05:04.080 align:start\none\n"
                 "00:05:04.080 --> 00:05:05.069 align:start\ntwo\n",
                 {"0:05:02.00-0:05:04.08 one", "0:05:04.08-0:05:05.07 two"},
                 {"cue without a blank line before it read (cue 2)"}},
        ShapeRow{"VttRubyKeptInBrackets",
                 "WEBVTT\n\n00:00.000 --> 00:02.000\n<ruby>It's a <rt>blue apple "
                 "tree!</rt></ruby>\n\n00:02.000 --> 00:03.000\n<rt>Hee!</rt>\n",
                 {"0:00:00.00-0:00:02.00 It's a (blue apple tree!)", "0:00:02.00-0:00:03.00 Hee!"},
                 {"ruby text kept in brackets after its base (cue 1)"}},
        ShapeRow{"VttLenienciesWarned",
                 "WEBvtt\n\n00:00.00 --> 00:02.000\n<c It's\n\n120:00.000 --> 120:10.000\n"
                 "<v Bob>late</v> < 00:01.000>x\n",
                 {"0:00:00.00-0:00:02.00 <c It's", "2:00:00.00-2:00:10.00 late x"},
                 {"the file does not begin with a \"WEBVTT\" line: read as WebVTT all the same",
                  "times not in WebVTT's form (MM:SS.mmm or H:MM:SS.mmm) read all the same "
                  "(cues 1, 2)",
                  "a \"<\" that opens no closed tag kept as text (cue 1)",
                  "unknown tag left out (cue 2)"}},
        ShapeRow{"MicroDvdFrameRateHeaderPaddedAndNegative",
                 "  { 1 } { 1 }  1000.0   \n{-50}{20}across\n{-30}{-10}before\n{ 40 }{60}x\n",
                 {"0:00:00.00-0:00:00.02 across", "0:00:00.04-0:00:00.06 x"},
                 {"negative start time read as 0:00:00.00 (cue 1)",
                  "cue that ends at or before 0:00:00.00 left out (cue 2)",
                  "cue with blanks around its frame numbers read (cue 3)"}},
        ShapeRow{"MicroDvdAfterLinesThatAreNoCue",
                 "Ook!\n\n{1}{1}25\n> Hi!\n{25}{50}Hello!\n",
                 {"0:00:01.00-0:00:02.00 Hello!"},
                 {"line that is no MicroDVD cue left out (2 times)"}},
        ShapeRow{"AssResetBringsBackTheSourcesStyle",
                 "[Script Info]\nScriptType: v4.00+\nPlayResY: 480\n\n[V4+ Styles]\n"
                 "Format: Name, Fontname, Fontsize, PrimaryColour, Bold, Italic\n"
                 "Style: Default,Arial,20,&H00FFFFFF,0,0\nStyle: Sign,Verdana,30,&H0000FFFF,1,1\n"
                 "\n[Events]\n"
                 "Format: Layer, Start, End, Style, Text\n"
                 "Dialogue: 0,0:00:01.00,0:00:02.00,Default,a{\\i1}b{\\r}c\n"
                 "Dialogue: 0,-0:00:01.00,0:00:03.00,Default,d{\\rSign}e{\\rNone}f\n",
                 {"0:00:01.00-0:00:02.00 a{\\i1}b{\\fnArial\\fs20\\b0\\i0\\c&HFFFFFF&}c",
                  "0:00:00.00-0:00:03.00 d{\\fnVerdana\\fs30\\b1\\i1\\c&H00FFFF&}e"
                  "{\\fnArial\\fs20\\b0\\i0\\c&HFFFFFF&}f"},
                 {"negative start time read as 0:00:00.00 (cue 2)"}}),
    CaseName());

// A block of many tags is read in one pass (each tag once looked for "("
// to the block's end, so a million tags took minutes). An imported event's
// text has its own limit; the scan serves the export's and the checks' reading
// of a script's events too, which may be longer.
TEST(LeadingBlock, AMillionTagsReadInOnePass) {
  // The two tags with brackets stand last, after a million without any, so they are found only if
  // the scan gets through the whole block.
  std::string tags;
  for (int i = 0; i < 1'000'000; ++i) tags += "\\i1";
  tags += "\\pos(1,2)\\fad(1,2)";
  // How long it takes, beside smaller blocks, is LeadingBlockScan's figure
  // (bench/TagScanBench.cpp).
  std::vector<std::string> names;
  collectTagsImportLeavesOut(tags, true, names);
  EXPECT_EQ(names, (std::vector<std::string>{"pos", "fad"}));

  // The most tags an imported event holds.
  const std::string block = "{" + tags.substr(0, 240'000) + "}x";
  // 240,000 bytes are 80,000 whole tags of three bytes, so the cut falls between two tags. The
  // block stays below the 262,144 bytes of text that one event can hold.
  const ImportResult result = importText("1\n00:00:01,000 --> 00:00:02,000\n" + block + "\n");
  ASSERT_EQ(result.events.size(), 1u);
}

// An import never makes a script that Open refuses: the limits are Open's,
// counted as the script's bytes (one per character in the code page, CR LF
// after each line), and the import stops when it passes one.
TEST(ScriptLimits, AreOpensAndRefuseBeforeAnythingIsMade) {
  // The Cyrillic letter takes two bytes in UTF-8 but one in the script's code page, so a limit
  // counted on the input bytes would give another result than one counted on the script. The
  // number makes each text different, as equal cues at equal times would be dropped as duplicates.
  std::string srt;
  for (int i = 0; i < 1000; ++i)
    srt += "00:00:01,000 --> 00:00:02,000\nж " + std::to_string(i) + "\n\n";
  ImportOptions options;
  const ImportResult fits = importText(srt, options);
  ASSERT_EQ(fits.events.size(), 1000u);
  std::uint64_t bytes = 0;
  for (const std::string& line : fits.header) bytes += line.size() + 2;
  for (const std::string& line : fits.events) bytes += line.size() + 2;
  // The limit itself is still allowed: a script of exactly this many bytes imports, and with one
  // byte less it is refused.
  options.maxScriptBytes = bytes;
  EXPECT_EQ(importText(srt, options).events.size(), 1000u);
  options.maxScriptBytes = bytes - 1;
  try {
    importText(srt, options);
    ADD_FAILURE() << "imported past the size limit";
  } catch (const ImportError& error) {
    // Looks at the message as well, because an ImportError for another reason would otherwise pass
    // for the size limit.
    EXPECT_NE(std::string(error.what()).find("MiB a script may have"), std::string::npos)
        << error.what();
  }
  // The byte limit goes back to its normal value so that only the line limit can refuse. The
  // script has 1000 event lines and kHeaderLineCount header lines, and the limit is set one below
  // that sum.
  options.maxScriptBytes = kMaxScriptBytes;
  options.maxScriptLines = 1000 + kHeaderLineCount - 1;
  EXPECT_THROW(importText(srt, options), ImportError);
}

// Frame numbers near the largest integer once overflowed to a time before
// zero, which wrote a broken time code into the script.
TEST(MicroDvd, FrameNumbersPastAnyFilmAreHeldAtTheLastTime) {
  // Without a frame rate line the times follow 25 frames a second: frame 1 is 0.04 s and frame 2
  // is 0.08 s. A and C keep their starts and have their ends held at 9:59:59.99. B starts past the
  // last time and gives no event.
  const ImportResult result = importText(
      "{1}{1111111111111111111}A\n{9223372036854775807}{}B\n{2}{9223372036854775807}C\n");
  std::vector<std::string> events;
  for (const std::string& line : result.events) events.push_back(shown(line));
  EXPECT_EQ(events,
            (std::vector<std::string>{"0:00:00.04-9:59:59.99 A", "0:00:00.08-9:59:59.99 C"}));
  EXPECT_EQ(result.warnings.size(), 3u) << ::testing::PrintToString(result.warnings);
}

// Tag numbers too large for a whole number were converted regardless, which
// is undefined; they now read as no number.
TEST(LeadingBlock, NumbersTooLargeForAWholeNumberReadAsNone) {
  const ImportResult result =
      importText("1\n00:00:01,000 --> 00:00:02,000\n{\\b1e300\\a-1e300}x\n");
  ASSERT_EQ(result.events.size(), 1u);
  // The bold number is ignored, so the emphasis keeps its default \b0. The blanks belong to the
  // expected value, as the column has a fixed width.
  EXPECT_EQ(readField(result.events[0], columns::kEmphasis), "\\b0    \\i0    ");
  bool placeRefused = false;
  // Searches all the warnings, so the test does not depend on how many others there are or where
  // this one stands.
  for (const std::string& warning : result.warnings)
    placeRefused |= warning.find("position \\a-1e300 is no place") != std::string::npos;
  EXPECT_TRUE(placeRefused) << ::testing::PrintToString(result.warnings);
}

// ------------------------------------------------------------ SRT markup

// The fixed fields a cue's look gives and its text, for SRT markup in the
// forms real files have, nested, cut short and mixed with SSA blocks: what
// import makes of each, and which cues count as duplicates.
struct SrtMarkupRow {
  const char* name;
  std::vector<std::string> cueTexts;  // each at 0:00:01 to 0:00:02
  std::vector<std::string> events;    // font|position|size|emphasis|colour text
  std::vector<std::string> warnings;
};
CORVILEN_PRINT_ROW_NAME(SrtMarkupRow)

class SrtMarkup : public ::testing::TestWithParam<SrtMarkupRow> {};

TEST_P(SrtMarkup, BecomesCodesAndTags) {
  const SrtMarkupRow& row = GetParam();
  std::string srt;
  // All cues get the same times on purpose. Duplicates need equal times, so with these only the
  // text decides which cues count as equal.
  for (std::size_t i = 0; i < row.cueTexts.size(); ++i)
    srt += std::to_string(i + 1) + "\n00:00:01,000 --> 00:00:02,000\n" + row.cueTexts[i] + "\n\n";
  const ImportResult result = importText(srt);
  std::vector<std::string> events;
  for (const std::string& line : result.events)
    events.push_back(readField(line, columns::kFont) + "|" + readField(line, columns::kPosition) +
                     "|" + readField(line, columns::kSize) + "|" +
                     readField(line, columns::kEmphasis) + "|" + readField(line, columns::kColor) +
                     " " + utf8FromBytes(readText(line)));
  EXPECT_EQ(events, row.events);
  EXPECT_EQ(result.warnings, row.warnings);
}

// The fields of a cue in the reader's default look, with one code changed.
std::string srtEvent(std::string_view text, std::string_view from = {}, std::string_view to = {}) {
  // The columns have a fixed width, so a replacement must be as long as what it replaces, as "\a6
  // " is for "\a2 ". The code searched for must occur in the fields, or replace() throws. Colours
  // are written blue, green, red: #ffff00 becomes &H00FFFF.
  std::string fields = "\\fnArial\\           |\\a2   |\\fs20  |\\b0    \\i0    |\\c&HFFFFFF;";
  if (!from.empty()) fields.replace(fields.find(from), from.size(), to);
  return fields + " " + std::string(text);
}

// A leading italic or colour moves into its column, and the closing tag then turns it off in the
// text. Underline and strike have no column and stay as tags, and so does a bold that follows <s>
// or an italic that follows {\an8}. In the duplicates row, cue 1 "a<i></i>" and cue 2 "a" both
// stay although they end up alike, because they differ when compared; cue 3 repeats cue 2, and cue
// 5 repeats cue 4, as the case of a markup tag makes no difference.
INSTANTIATE_TEST_SUITE_P(
    Table, SrtMarkup,
    ::testing::Values(
        SrtMarkupRow{"FontColourOnEachLine",
                     {"<font color=\"#ffff00\">Line <i>one</i></font>\n"
                      "<font color=\"#ffff00\">two</font>"},
                     {srtEvent("Line {\\i1}one{\\i0}{\\c&HFFFFFF&}\\N{\\c&H00FFFF&}two", "&HFFFFFF",
                               "&H00FFFF")},
                     {}},
        SrtMarkupRow{"LeadingUnderlineAndStrike",
                     {"<u>under</u> rest", "<s><b>x</b></s>y"},
                     {srtEvent("{\\u1}under{\\u0} rest"), srtEvent("{\\s1}{\\b1}x{\\b0}{\\s0}y")},
                     {}},
        SrtMarkupRow{"OnlyTags",
                     {"<i></i>", "<font color=red></font>"},
                     {srtEvent("", "\\i0", "\\i1"), srtEvent("", "&HFFFFFF", "&H0000FF")},
                     {}},
        SrtMarkupRow{"TagsThatEndTheTextGo",
                     {"a<b>b</b><i></i>", "<i>a\n</i>"},
                     {srtEvent("a{\\b1}b"), srtEvent("a\\N", "\\i0", "\\i1")},
                     {}},
        SrtMarkupRow{
            "NestedFonts",
            {"<font color=red>a<font color=\"#00f\">b</font>c</font>d",
             "<font face=\"Arial\">a<font color='lime'>b</font></font>c</font>"},
            {srtEvent("a{\\c&HFF0000&}b{\\c&H0000FF&}c{\\c&HFFFFFF&}d", "&HFFFFFF", "&H0000FF"),
             srtEvent("a{\\c&H00FF00&}b{\\c&HFFFFFF&}c")},
            {}},
        SrtMarkupRow{
            "UpperCaseAndUnknownTags",
            {"<I>a</I><FONT COLOR='#FFF'>b</FONT>", "a < b <x>c</x> <> <1>d</ruby.x>"},
            // A tag's name begins with a letter: "<1>" is text.
            {srtEvent("a{\\i0}{\\c&HFFFFFF&}b", "\\i0", "\\i1"), srtEvent("a < b c <> <1>d")},
            {"unknown tag left out (cue 2)"}},
        SrtMarkupRow{"TagsOverLinesAndTooLong",
                     {"<font\ncolor=red>a</font>", "<" + std::string(300, 'a') + ">b"},
                     // A line end is no blank before an attribute.
                     {srtEvent("a"), srtEvent("<" + std::string(300, 'a') + ">b")},
                     {}},
        SrtMarkupRow{
            "SsaBlocksInTheText",
            {"{\\an8}<i>top</i>", "<i>{\\pos(1,2)}x</i>", "<font color=red>{\\b1}y", "a{b<i>c</i>"},
            {srtEvent("{\\i1}top", "\\a2 ", "\\a6 "), srtEvent("x", "\\i0", "\\i1"),
             srtEvent("{\\b1}y", "&HFFFFFF", "&H0000FF"), srtEvent("a{b{\\i1}c")},
            {"\\pos left out (SSA v4 cannot show it) (cue 2)"}},
        // Cues are compared as read, before the tags that end them go.
        SrtMarkupRow{"DuplicatesAsRead",
                     {"a<i></i>", "a", "a", "<i>b</i>", "<I>b</I>", "<i>b</i>{\\i0}"},
                     {srtEvent("a"), srtEvent("a"), srtEvent("b", "\\i0", "\\i1"),
                      srtEvent("b", "\\i0", "\\i1")},
                     {"duplicate cue left out (cues 3, 5)"}}),
    CaseName());

// ------------------------------------------------------------ tags at the end

// Blocks that end a cue and only turn something off again go, but never the
// text before them: braces of the cue's own that form no block (a "}" with
// no "{", a "{" with no "}", a "{" inside a comment) stay as they are, in
// every format that drops such blocks, and foreign ASS keeps its blocks.
struct EndTagsRow {
  const char* name;
  std::string file;
  std::vector<std::string> texts;  // each event's text field
};
CORVILEN_PRINT_ROW_NAME(EndTagsRow)

class EndTags : public ::testing::TestWithParam<EndTagsRow> {};

TEST_P(EndTags, GoWithoutTheTextBeforeThem) {
  const EndTagsRow& row = GetParam();
  const ImportResult result = importText(row.file);
  std::vector<std::string> texts;
  for (const std::string& line : result.events) texts.push_back(utf8FromBytes(readText(line)));
  EXPECT_EQ(texts, row.texts);
}

// Gives each cue its own second, from n,000 to n,500, so equal texts are no duplicates. The second
// is written as a zero and the number, which makes a valid time for up to nine cues.
std::string srtOf(const std::vector<std::string>& cueTexts) {
  std::string srt;
  for (std::size_t i = 0; i < cueTexts.size(); ++i)
    srt += std::to_string(i + 1) + "\n00:00:0" + std::to_string(i + 1) + ",000 --> 00:00:0" +
           std::to_string(i + 1) + ",500\n" + cueTexts[i] + "\n\n";
  return srt;
}

// In "a<b>b</b>c}<i></i>" the empty italic at the end goes, but "c}" stops the removal and \b0
// stays. Without "c}" the \b0 goes too, leaving "a{\b1}b". In "a{x{\i0}" the block begins at the
// first brace and holds text, so nothing is dropped. MicroDVD's {y:i} holds for one line only, so
// the italic is turned off before \N and on again after it.
INSTANTIATE_TEST_SUITE_P(
    Table, EndTags,
    ::testing::Values(
        EndTagsRow{"SrtClosingBraceAfterMarkup",
                   srtOf({"<i>a</i>b}", "<i>a</i>}", "a<b>b</b>c}<i></i>"}),
                   {"a{\\i0}b}", "a{\\i0}}", "a{\\b1}b{\\b0}c}"}},
        EndTagsRow{"SrtOpeningBraceWithoutClose",
                   srtOf({"<i>a</i>{b", "<i>a</i>{b}", "a<i>b</i>{"}),
                   {"a{\\i0}{b", "a{\\i0}{b}", "a{\\i1}b{\\i0}{"}},
        EndTagsRow{"SrtBraceInsideTheLastBlock",
                   srtOf({"a{x{\\i0}", "a{\\i0{\\b0}", "a{\\b1}b{\\b0}<i></i>"}),
                   {"a{x{\\i0}", "a{\\i0{\\b0}", "a{\\b1}b"}},
        EndTagsRow{"WebVtt",
                   "WEBVTT\n\n00:00:01.000 --> 00:00:02.000\n<i>a</i>b}\n\n"
                   "00:00:03.000 --> 00:00:04.000\na<b>b</b>c}<i></i>\n\n"
                   "00:00:05.000 --> 00:00:06.000\na<b>b</b><i></i>\n",
                   {"a{\\i0}b}", "a{\\b1}b{\\b0}c}", "a{\\b1}b"}},
        EndTagsRow{"MicroDvd",
                   "{25}{50}{y:i}a|{y:i}b}\n{75}{100}a{\\b1}b}{\\b0}\n{125}{150}{y:b}a|b\n",
                   {"a{\\i0}\\N{\\i1}b}", "a{\\b1}b}", "a{\\b0}\\Nb"}},
        EndTagsRow{
            "AssKeepsItsBlocks",
            "[Script Info]\nPlayResY: 480\n\n[Events]\nFormat: Layer, Start, End, Style, Text\n"
            "Dialogue: 0,0:00:01.00,0:00:02.00,Default,a{\\i1}b}\n"
            "Dialogue: 0,0:00:03.00,0:00:04.00,Default,a{\\i1}b{\\i0}\n",
            {"a{\\i1}b}", "a{\\i1}b{\\i0}"}}),
    CaseName());

// ------------------------------------------------------------ encodings

std::string utf16(std::u16string_view text, bool bigEndian, bool mark) {
  std::string out;
  if (mark) out += bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char16_t c : text) {
    // The two bytes are added one char at a time because the high byte of an ASCII letter is zero,
    // and a zero would end a C string.
    const char high = static_cast<char>(c >> 8), low = static_cast<char>(c & 0xFF);
    out += bigEndian ? high : low;
    out += bigEndian ? low : high;
  }
  return out;
}

// Number and times of a single cue. The rows add the text straight after it, mostly without a line
// end, so the last line of a file also has to be read when nothing follows it.
const std::string kCue = "1\r\n00:00:01,000 --> 00:00:02,000\r\n";

struct EncodingRow {
  const char* name;
  std::string bytes;
  ImportOptions options;
  CodePage page;
  std::string text;  // UTF-8; empty: refused as not fitting
};
CORVILEN_PRINT_ROW_NAME(EncodingRow)

class Encodings : public ::testing::TestWithParam<EncodingRow> {};

TEST_P(Encodings, AreReadAndGiveTheCodePageThatHoldsThem) {
  const EncodingRow& row = GetParam();
  const ImportResult result = importText(row.bytes, row.options);
  // Checked before the refusal below, because a refused import still names the page it chose.
  EXPECT_EQ(result.codePage, row.page);
  // For a refused row the import must say that it is incomplete and list the characters at fault.
  // The test ends here, as there is no text to compare.
  if (row.text.empty()) {
    EXPECT_FALSE(result.complete());
    EXPECT_FALSE(result.unencodable.empty());
    return;
  }
  ASSERT_TRUE(result.complete()) << describeCharacters(result.unencodable);
  EXPECT_EQ(utf8FromBytes(readText(result.events.at(0)), result.codePage), row.text);
}

// Twelve lines of running text, enough for the detector to be sure.
std::string prose(std::string_view line) {
  std::string text;
  // Twelve copies, two to a line: an even i adds a space and an odd one a line end. The last i is
  // 11, so the text always ends in CR LF, and trimmedProse relies on that.
  for (int i = 0; i < 12; ++i) text += std::string(line) + (i % 2 ? "\r\n" : " ");
  return text;
}

const std::string kRussian = "Съешь же ещё этих мягких французских булок, да выпей чаю.";
const std::string kGreek = "Ξεσκεπάζω την ψυχοφθόρα βδελυγμία και τον θυμό του.";
const std::string kCzech = "Příliš žluťoučký kůň úpěl ďábelské ódy v noci.";
const std::string kChinese = "我们今天去公园散步，天气非常好，阳光明媚。";

std::string inCodePage(const std::string& utf8, const char* iconvName) {
  std::string out;
  iconv_t converter = iconv_open(iconvName, "UTF-8");
  // iconv takes pointers to chars that are not const and moves them forward as it reads, so it
  // works on a copy.
  std::string in = utf8;
  char* inPointer = in.data();
  std::size_t inLeft = in.size();
  // Room for four bytes for each input byte, which is what ASCII needs in UTF-32. iconv lowers
  // outLeft as it writes, so the final resize keeps just the bytes written.
  out.resize(in.size() * 4);
  char* outPointer = out.data();
  std::size_t outLeft = out.size();
  iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft);
  iconv_close(converter);
  out.resize(out.size() - outLeft);
  return out;
}

std::string trimmedProse(const std::string& line) {
  std::string text = prose(line);
  // Cuts the CR LF that prose leaves at the end. The line ends inside the text stay and become \N,
  // as they do in the event.
  text = text.substr(0, text.size() - 2);
  return replaced(text, "\r\n", "\\N");
}

INSTANTIATE_TEST_SUITE_P(
    Table, Encodings,
    ::testing::Values(
        EncodingRow{"Utf8", kCue + "Café crème", {}, CodePage::Cp1252, "Café crème"},
        EncodingRow{"Utf8WithMark", "\xEF\xBB\xBF" + kCue + "Café", {}, CodePage::Cp1252, "Café"},
        EncodingRow{"Utf16LeWithMark",
                    utf16(u"1\r\n00:00:01,000 --> 00:00:02,000\r\nΚαλημέρα", false, true),
                    {},
                    CodePage::Cp1253,
                    "Καλημέρα"},
        EncodingRow{"Utf16BeWithMark",
                    utf16(u"1\r\n00:00:01,000 --> 00:00:02,000\r\nДобрый день", true, true),
                    {},
                    CodePage::Cp1251,
                    "Добрый день"},
        EncodingRow{"Utf16LeWithoutMark",
                    utf16(u"1\r\n00:00:01,000 --> 00:00:02,000\r\nŽluťoučký", false, false),
                    {},
                    CodePage::Cp1250,
                    "Žluťoučký"},
        EncodingRow{"Utf16BeWithoutMark",
                    utf16(u"1\r\n00:00:01,000 --> 00:00:02,000\r\nCafé", true, false),
                    {},
                    CodePage::Cp1252,
                    "Café"},
        EncodingRow{"Cp1250",
                    inCodePage(kCue + prose(kCzech), "CP1250"),
                    {},
                    CodePage::Cp1250,
                    trimmedProse(kCzech)},
        EncodingRow{"Cp1251",
                    inCodePage(kCue + prose(kRussian), "CP1251"),
                    {},
                    CodePage::Cp1251,
                    trimmedProse(kRussian)},
        EncodingRow{
            "Cp1252", kCue + "Caf\xE9 cr\xE8me \x80 5", {}, CodePage::Cp1252, "Café crème € 5"},
        EncodingRow{"Cp1253",
                    inCodePage(kCue + prose(kGreek), "CP1253"),
                    {},
                    CodePage::Cp1253,
                    trimmedProse(kGreek)},
        EncodingRow{"EncodingGivenOverridesDetection", kCue + "\xC4\xE0",
                    ImportOptions{"cp1251", {}, {}, false}, CodePage::Cp1251, "Да"},
        EncodingRow{"CodePageGivenWins", kCue + "abc",
                    ImportOptions{"", CodePage::Cp1257, {}, false}, CodePage::Cp1257, "abc"},
        EncodingRow{
            "GbkDoesNotFit", inCodePage(kCue + prose(kChinese), "GBK"), {}, CodePage::Cp1252, ""},
        EncodingRow{"GbkLossy", inCodePage(kCue + "中文 ok", "GBK"),
                    ImportOptions{"GBK", {}, {}, true}, CodePage::Cp1252, "?? ok"},
        // Three characters a detector takes for Latin-1 symbols and letters.
        EncodingRow{
            "ShortBig5DoesNotFit", inCodePage(kCue + "道德經", "BIG5"), {}, CodePage::Cp1252, ""},
        // Accented letters inside words pair up as well, but stay Latin.
        EncodingRow{"LatinLettersInsideWordsStayLatin",
                    inCodePage(kCue + "für Grüße", "WINDOWS-1252"),
                    {},
                    CodePage::Cp1252,
                    "für Grüße"},
        EncodingRow{"ShortBig5Lossy", inCodePage(kCue + "道德經", "BIG5"),
                    ImportOptions{"", {}, {}, true}, CodePage::Cp1252, "???"},
        EncodingRow{"Utf32LittleEndianWithMark",
                    inCodePage("\uFEFF" + kCue + "héllo", "UTF-32LE"),
                    {},
                    CodePage::Cp1252,
                    "héllo"}),
    CaseName());

TEST(Encodings, RefusedUnlessLossyAndListed) {
  // No page holds both; the one that holds the most is chosen, and what it
  // cannot hold is listed.
  const ImportResult refused = importText(kCue + "ж, Ω and ж");
  EXPECT_FALSE(refused.complete());
  EXPECT_EQ(refused.codePage, CodePage::Cp1251);
  // The page chosen holds both Cyrillic letters, so only the Greek one is listed.
  EXPECT_EQ(describeCharacters(refused.unencodable), "U+03A9 Ω");
  const ImportResult lossy = importText(kCue + "ж, Ω and ж", {"", {}, {}, true});
  ASSERT_TRUE(lossy.complete());
  EXPECT_EQ(utf8FromBytes(readText(lossy.events[0]), lossy.codePage), "ж, ? and ж");
  // A lossy import succeeds, so this warning has to tell the user which character was replaced.
  EXPECT_NE(lossy.warnings.back().find("U+03A9"), std::string::npos);
  // An unknown encoding name is an error, even though the text is plain ASCII and could be read
  // without it.
  EXPECT_THROW(importText(kCue + "x", {"no-such-encoding", {}, {}, false}), ImportError);
}

// ------------------------------------------------------------ code page tables

class CodePageTable : public ::testing::TestWithParam<CodePage> {};

TEST_P(CodePageTable, EveryByteRoundTrips) {
  const CodePage page = GetParam();
  std::string all;
  // Takes in all 256 values, zero and those without a letter in some pages included. Each has to
  // map to a character of its own: if two bytes shared one, they could not both come back, and a
  // script's bytes would change when shown and saved.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(bytesFromUtf8(utf8FromBytes(all, page), page), all);
  EXPECT_EQ(fromDisplay(toDisplay(all, page), page), all);
  for (int b = 0; b < 256; ++b)
    EXPECT_EQ(byteOfUnicode(unicodeOfByte(static_cast<unsigned char>(b), page), page),
              static_cast<char>(b));
}

INSTANTIATE_TEST_SUITE_P(AllPages, CodePageTable, ::testing::ValuesIn(allCodePages()),
                         [](const ::testing::TestParamInfo<CodePage>& info) {
                           // The names must consist of letters, digits and underscores for gtest,
                           // so a page is named by its number, as in Windows1251.
                           return "Windows" + std::to_string(numberOf(info.param));
                         });

// A round trip would also succeed with two letters swapped in a table. These fixed points tie the
// tables to the real pages.
TEST(CodePageTable, LettersStandWhereThePagesPutThem) {
  EXPECT_EQ(unicodeOfByte(0xC0, CodePage::Cp1251), u'А');
  EXPECT_EQ(unicodeOfByte(0xC1, CodePage::Cp1253), u'Α');
  EXPECT_EQ(unicodeOfByte(0x8A, CodePage::Cp1250), u'Š');
  EXPECT_EQ(unicodeOfByte(0xE0, CodePage::Cp1255), u'א');
  EXPECT_EQ(unicodeOfByte(0xC7, CodePage::Cp1256), u'ا');
  EXPECT_EQ(unicodeOfByte(0xD0, CodePage::Cp1254), u'Ğ');
  EXPECT_EQ(unicodeOfByte(0xC0, CodePage::Cp1257), u'Ą');
  EXPECT_EQ(unicodeOfByte(0xD0, CodePage::Cp1258), u'Đ');
  // The same byte, another letter: the choice changes only how bytes show.
  EXPECT_EQ(utf8FromBytes("\xE4", CodePage::Cp1252), "ä");
  EXPECT_EQ(utf8FromBytes("\xE4", CodePage::Cp1251), "д");
  EXPECT_FALSE(byteOfUnicode(U'ж', CodePage::Cp1252));
}

// ------------------------------------------------------------ mapping

struct MappingRow {
  const char* name;
  std::string dialogueText;  // after the effect's comma, style Default
  std::string fields;        // font|position|size|emphasis|colour codes joined
  std::string text;
};
CORVILEN_PRINT_ROW_NAME(MappingRow)

class Mapping : public ::testing::TestWithParam<MappingRow> {};

TEST_P(Mapping, FieldsTakeCodesAndExactValuesStayAsTags) {
  const MappingRow& row = GetParam();
  // Neither section has a Format line, so the columns are read in the standard v4+ order. The
  // tested text is the last field and may hold commas, as \pos(1,2) does. With PlayResY 480 sizes
  // come out as written: \fs40 gives \fs40.
  const std::string ass =
      "[Script Info]\nPlayResY: 480\n\n[V4+ Styles]\nStyle: "
      "Default,Arial,20,&H00FFFFFF,&H0,&H0,&H0,0,0,0,0,100,100,0,0,1,2,2,2,10,10,10,1\n\n"
      "[Events]\nDialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,," +
      row.dialogueText + "\n";
  const ImportResult result = importText(ass);
  ASSERT_EQ(result.events.size(), 1u);
  const std::string& line = result.events[0];
  EXPECT_EQ(readField(line, columns::kFont) + "|" + readField(line, columns::kPosition) + "|" +
                readField(line, columns::kSize) + "|" + readField(line, columns::kEmphasis) + "|" +
                readField(line, columns::kColor),
            row.fields);
  EXPECT_EQ(utf8FromBytes(readText(line)), row.text);
}

// The columns that the Default style above gives by itself, padded with blanks to their fixed
// widths. Rows change only the code that their tag touches.
const std::string kPlainFields =
    "\\fnArial\\           |\\a2   |\\fs20  |\\b0    \\i0    |\\c&HFFFFFF;";

// A value the column can hold moves there and its tag goes: \an7 becomes \a5. For any other value
// the column takes one of its choices and the exact tag stays in the text: \fs37 gives \fs40 in
// the column and {\fs37} before the x. An \an8 later in the text is dropped, and so is a drawing
// between \p1 and \p0. In {\i1\r\b1} the reset undoes the italic, so only the bold is left.
INSTANTIATE_TEST_SUITE_P(
    Table, Mapping,
    ::testing::Values(
        MappingRow{"StyleOnly", "x", kPlainFields, "x"},
        MappingRow{"ExactValuesBecomeCodes", "{\\fnimpact\\an7\\fs40\\b1\\i1\\c&H0000FF&}x",
                   "\\fnImpact\\          |\\a5   |\\fs40  |\\b1    \\i1    |\\c&H0000FF;", "x"},
        MappingRow{"MiddleCentreKeepsItsTag", "{\\an5}x",
                   replaced(kPlainFields, "\\a2   ", "\\a2   "), "{\\a10}x"},
        MappingRow{"OddSizeKeepsItsTag", "{\\fs37}x", replaced(kPlainFields, "\\fs20", "\\fs40"),
                   "{\\fs37}x"},
        MappingRow{"OddColourKeepsItsTag", "{\\1c&H123456&}x",
                   replaced(kPlainFields, "&HFFFFFF", "&H000000"), "{\\c&H123456&}x"},
        MappingRow{"OtherFontKeepsItsTag", "{\\fnVerdana}x", kPlainFields, "{\\fnVerdana}x"},
        MappingRow{"FontWeightKeepsItsTag", "{\\b700}x", replaced(kPlainFields, "\\b0", "\\b1"),
                   "{\\b700}x"},
        MappingRow{"RenderedTagsStayOthersGo",
                   "{\\k20\\pos(1,2)}a{\\u1\\move(0,0,1,1)\\1c&HFF&}b{\\an8}c{comment\\i1}d",
                   kPlainFields, "{\\k20}a{\\u1\\c&HFF&}bc{comment\\i1}d"},
        MappingRow{"DrawingLeftOut", "a{\\p1}m 0 0 l 1 1{\\p0}b", kPlainFields, "ab"},
        MappingRow{"ResetGoesBackToTheStyle", "{\\i1\\r\\b1}x",
                   replaced(kPlainFields, "\\b0", "\\b1"), "x"}),
    CaseName());

TEST(Effects, BecomeScrollTextsAndBannersWithTheSpeedOfTheirDelay) {
  const std::string head =
      "[Script Info]\nPlayResY: 480\n[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, "
      "MarginR, MarginV, Effect, Text\n";
  auto effectOf = [&](const std::string& effect) {
    const ImportResult result =
        importText(head + "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0," + effect + ",x\n");
    return readField(result.events.at(0), columns::kEffect);
  };
  // The delay, last in ASS, becomes a speed and moves to the front: delay 6 is speed 39 and delay
  // 8 is speed 30. The two heights are put in rising order, so 300;120 comes out as 120;300. An
  // effect of no known kind becomes !Effect. The column is 21 characters wide and filled with
  // blanks on the left.
  EXPECT_EQ(effectOf("Scroll up;120;300;6"), " Scroll Up;39;120;300");
  EXPECT_EQ(effectOf("Scroll up;300;120;8"), " Scroll Up;30;120;300");
  EXPECT_EQ(effectOf("Banner;36"), "            Banner;07");
  EXPECT_EQ(effectOf("Karaoke"), "              !Effect");
  for (int speed = kSpeedMin; speed <= kSpeedMax; ++speed) {
    const std::string banner = effectOf("Banner;" + std::to_string(effectDelayOfSpeed(speed)));
    // The number starts at 19, after twelve blanks and the seven characters of "Banner;". Delays
    // are compared instead of speeds, because different speeds can share a delay and the import
    // cannot tell them apart.
    EXPECT_EQ(effectDelayOfSpeed(std::stoi(banner.substr(19))), effectDelayOfSpeed(speed));
  }
}

// ------------------------------------------------------------ round trip

// import(export to ASS of S) gives S back, header and events, when the
// export reported nothing; a speed may come back as another of equal delay.
void expectRoundTrip(const Lines& header, const Lines& events, CodePage page) {
  const ExportResult exported = exportAss(header, events, page);
  // A round trip is only promised for an export without warnings. A failed ASSERT leaves this
  // function but not its caller, so a caller's loop goes on with its next script.
  ASSERT_TRUE(exported.warnings.empty()) << ::testing::PrintToString(exported.warnings);
  ImportOptions options;
  // Sets the page instead of leaving it to be chosen from the text, as another page would give
  // other bytes for the same letters.
  options.codePage = page;
  const ImportResult imported = importText(serializeLines(exported.lines), options);
  ASSERT_TRUE(imported.complete());
  EXPECT_EQ(imported.header, header);
  ASSERT_EQ(imported.events.size(), events.size());
  for (std::size_t i = 0; i < events.size(); ++i) {
    SCOPED_TRACE("event " + std::to_string(i + 1));
    std::string expected = events[i];
    EventType type = EventType::Subtitle;
    // Type is read only when the detection succeeds. For scroll texts and banners the delays must
    // agree; the imported speed is then copied into the expected line, so the comparison below
    // still covers every other byte of the event.
    if (detectEventType(expected, type) && type != EventType::Subtitle) {
      const Field speed = type == EventType::Scroll ? columns::kScrollSpeed : columns::kBannerSpeed;
      const std::string got = readField(imported.events[i], speed);
      EXPECT_EQ(effectDelayOfSpeed(std::stoi(got)),
                effectDelayOfSpeed(std::stoi(readField(expected, speed))));
      expected = replaceField(expected, speed, got);
    }
    EXPECT_EQ(imported.events[i], expected);
  }
  // So export(import(export(S))) equals export(S).
  EXPECT_EQ(exportAss(imported.header, imported.events, page).lines, exported.lines);
}

TEST(RoundTrip, TheDemoScript) {
  const SplitScript demo = splitScript(readLines(kSourceRoot / "examples" / "demo.ssa"));
  expectRoundTrip(demo.header, demo.events, kDefaultCodePage);
}

TEST(RoundTrip, TheNewScriptTemplateInBothFontSettings) {
  SplitScript script = splitScript(newScriptLines());
  expectRoundTrip(script.header, script.events, kDefaultCodePage);
  // Replaces one whole header line and leaves the events as they were, so the second run tests the
  // font setting alone.
  script.header[kGeneralFontLine] = std::string(generalFontLine(GeneralFont::Active));
  expectRoundTrip(script.header, script.events, kDefaultCodePage);
}

// Scripts made of every choice, random times, effects and texts with tags,
// line breaks and every byte a text can hold, in every code page.
TEST(RoundTrip, GeneratedScripts) {
  // One generator with a fixed seed feeds all the pages in turn, so adding or removing a draw
  // changes every script that comes after it.
  std::mt19937 random(18);
  auto pick = [&](int count) { return static_cast<int>(random() % static_cast<unsigned>(count)); };
  const std::vector<std::string> pieces = {
      "word",     " ",       "\\N",    "{\\i1}", "{\\b0}", "{\\c&H0000FF&}",
      "{\\fs30}", "{\\k25}", "{note}", "\\n",    ",",      ";"};
  for (const CodePage page : allCodePages()) {
    SCOPED_TRACE(std::string(codePageName(page)));
    Lines events;
    for (int e = 0; e < 60; ++e) {
      std::string line = templateLine(TemplateEnd::TenSeconds);
      // Ends after starts, inside the time code's range: the export warns of
      // nothing else.
      const long long start = random() % 3'499'999, end = start + 1 + random() % 100'000;
      // Writes centiseconds as H:MM:SS.cc. The largest end is 3,499,998 + 100,000 = 3,599,998,
      // which gives 9:59:59.98 and so still fits the single digit for hours.
      auto code = [](long long cs) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%lld:%02lld:%02lld.%02lld", cs / 360000 % 10,
                      cs / 6000 % 60, cs / 100 % 60, cs % 100);
        return std::string(buffer);
      };
      line = replaceField(line, columns::kStartTime, code(start));
      line = replaceField(line, columns::kEndTime, code(end));
      const int type = pick(3);
      if (type == 1) {
        const int y1 = pick(400);
        char effect[32];
        // The second height lies at least 5 below the first and is at most 479: for y1 = 399 the
        // draw is pick(76), which gives 404 to 479. The order in which the two picks of this call
        // run is up to the compiler, so the scripts can differ from one compiler to another.
        std::snprintf(effect, sizeof effect, " Scroll Up;%02d;%03d;%03d", 1 + pick(99), y1,
                      y1 + 5 + pick(480 - y1 - 5));
        line = replaceField(line, columns::kEffect, effect);
      } else if (type == 2) {
        char effect[32];
        std::snprintf(effect, sizeof effect, "            Banner;%02d", 1 + pick(99));
        line = replaceField(line, columns::kEffect, effect);
      }
      // Gives every column with a fixed list of choices one of its codes at random, so all of them
      // are legal values.
      for (const Vocabulary vocabulary : {Vocabulary::Font, Vocabulary::Position, Vocabulary::Size,
                                          Vocabulary::Emphasis, Vocabulary::Color}) {
        const auto all = choices(vocabulary);
        line = replaceField(line, fieldOf(vocabulary),
                            all[static_cast<std::size_t>(pick(static_cast<int>(all.size())))].code);
      }
      std::string text;
      // One to six pieces, then up to three single bytes from 0xA0 to 0xFF, whose letters depend
      // on the page. The 12 is the number of pieces above and has to change with that list.
      for (int p = pick(6); p >= 0; --p) text += pieces[static_cast<std::size_t>(pick(12))];
      for (int p = pick(4); p > 0; --p) text += static_cast<char>(0xA0 + pick(0x60));
      events.push_back(replaceText(line, text));
    }
    SplitScript script = splitScript(newScriptLines());
    expectRoundTrip(script.header, events, page);
  }
}

// SRT cannot carry all that a script holds, so only the times and the text outside of tag blocks
// are compared.
TEST(RoundTrip, SrtGivesBackEveryTimeAndThePlainText) {
  const SplitScript demo = splitScript(readLines(kSourceRoot / "examples" / "demo.ssa"));
  const ExportResult srt = exportSrt(demo.header, demo.events);
  const ImportResult back = importText(serializeLines(srt.lines));
  ASSERT_EQ(back.events.size(), demo.events.size());
  auto plain = [](std::string text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '{') {
        const std::size_t close = text.find('}', i);
        // Skips a closed block whole, with the loop's own step passing its "}". A "{" that nothing
        // closes is ordinary text and is kept.
        if (close != std::string::npos) {
          i = close;
          continue;
        }
      }
      out += text[i];
    }
    return out;
  };
  for (std::size_t i = 0; i < back.events.size(); ++i) {
    EXPECT_EQ(readField(back.events[i], columns::kStartTime),
              readField(demo.events[i], columns::kStartTime));
    EXPECT_EQ(readField(back.events[i], columns::kEndTime),
              readField(demo.events[i], columns::kEndTime));
    EXPECT_EQ(plain(readText(back.events[i])), plain(readText(demo.events[i])));
  }
}

// ------------------------------------------------------------ bad input

struct BadRow {
  const char* name;
  std::string bytes;
  const char* reason;
};
CORVILEN_PRINT_ROW_NAME(BadRow)

class BadInput : public ::testing::TestWithParam<BadRow> {};

TEST_P(BadInput, IsRefusedWithOneSentence) {
  const BadRow& row = GetParam();
  try {
    importText(row.bytes);
    // Reached only when nothing was thrown, so accepting the bad bytes is a failure too. An
    // exception of another type is not caught here and also fails the test.
    ADD_FAILURE() << "imported";
  } catch (const ImportError& error) {
    EXPECT_NE(std::string(error.what()).find(row.reason), std::string::npos) << error.what();
  }
}

// The binary row gives its length of 20 because the bytes hold zeros, where a plain C string would
// end. Its literal is split after \x7F because the E that follows is a hex digit and would be read
// as part of the escape. In the last row the first cue is fine, yet the import is refused as a
// whole; the text is 262,144 + 1 bytes long and the message names the cue and both sizes.
INSTANTIATE_TEST_SUITE_P(
    Table, BadInput,
    ::testing::Values(
        BadRow{"Empty", "", "empty"},
        BadRow{"Binary",
               std::string("\x7F"
                           "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0",
                           20),
               "binary"},
        BadRow{"NoCues", "1\nno times here\n", "no subtitles"},
        BadRow{"TimesButNoText", "1\n00:00:01,000 --> 00:00:02,000\n\n", "no subtitle was found"},
        BadRow{"ANativeScript", std::string(signatureLine()) + "\r\n", "Corvilen script already"},
        BadRow{"OnlyAfterTenHours", "1\n10:00:00,000 --> 10:00:01,000\nA\n", "10 hours"},
        // More text than an event holds, which no window could show.
        BadRow{"ACueOfMoreThanAnEventHolds",
               "1\n00:00:01,000 --> 00:00:02,000\nA\n\n2\n00:00:03,000 --> 00:00:04,000\n" +
                   std::string(kMaxEventTextBytes + 1, 'x') + "\n",
               "cue 2 has 262145 bytes of text, more than the 262144 an event can hold"}),
    CaseName());

TEST(BadInput, FoldersAndPipesAreNoFiles) {
  // The process number keeps test runs that go on at the same time out of each other's folder.
  const fs::path folder = fs::temp_directory_path() / ("import-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  EXPECT_THROW(importSubtitleFile(folder, {}), FileError);
  const fs::path fifo = folder / "pipe.srt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Nothing ever writes to this pipe, so an ordinary blocking open for reading would wait forever.
  // The path has to be refused for what it is before it is read.
  EXPECT_THROW(importSubtitleFile(fifo, {}), FileError);
  fs::remove_all(folder);
}

// ------------------------------------------------------------ files read in pieces

struct PiecesRow {
  const char* name;
  std::string bytes;
};
CORVILEN_PRINT_ROW_NAME(PiecesRow)

// Cues enough for several megabyte pieces, with every line end.
std::string manySrtCues(std::string_view lineEnd, std::string_view mark = {}) {
  std::string text(mark);
  for (int cue = 0; cue < 40000; ++cue) {
    // Starting at 10 and 100 keeps each part at its full number of digits without padding. Cue
    // 1234 gets 00:10:11,434, from 10 + 1 seconds and 100 + 334 milliseconds. Start and end are
    // the same time.
    const std::string time = "00:" + std::to_string(10 + cue / 60000 % 50) + ":" +
                             std::to_string(10 + cue / 1000 % 50) + "," +
                             std::to_string(100 + cue % 900);
    // The cue number in the text keeps cues from being duplicates. The é takes two bytes, so the
    // end of a piece may fall inside a character, just as it may fall between CR and LF.
    text += std::to_string(cue + 1) + std::string(lineEnd) + time + " --> " + time +
            std::string(lineEnd) + "<i>Line</i> " + std::to_string(cue) + " caf\u00e9" +
            std::string(lineEnd) + std::string(lineEnd);
  }
  return text;
}

// The canvas stands after the events, well past the first piece.
std::string assWithTheCanvasLast() {
  std::string text =
      "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, "
      "MarginV, Effect, Text\n";
  // Each event sets \fs20, and what a size means depends on PlayResY, which comes only in the last
  // line. A reader that settled the sizes piece by piece would do it with the wrong height.
  for (int cue = 0; cue < 30000; ++cue)
    text += "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,{\\fs20}Line " +
            std::to_string(cue) + " with a longer text to fill the pieces\n";
  return text + "[Script Info]\nPlayResY: 720\n";
}

class FileInPieces : public ::testing::TestWithParam<PiecesRow> {};

// A file in UTF-8 is read in pieces and never held whole; what comes out
// is what the same bytes give when held whole.
TEST_P(FileInPieces, GivesWhatTheWholeBytesGive) {
  const PiecesRow& row = GetParam();
  // The process number and the row name keep parallel runs and other rows from writing to the same
  // file.
  const fs::path path = fs::temp_directory_path() /
                        ("pieces-" + std::to_string(::getpid()) + "-" + row.name + ".txt");
  std::ofstream(path, std::ios::binary) << row.bytes;
  ImportOptions options;
  options.lossy = true;
  const ImportResult fromFile = importSubtitleFile(path, options);
  const ImportResult whole = importSubtitles(row.bytes, options);
  fs::remove(path);
  EXPECT_EQ(fromFile.events, whole.events);
  EXPECT_EQ(fromFile.header, whole.header);
  EXPECT_EQ(fromFile.warnings, whole.warnings);
  EXPECT_EQ(fromFile.encoding, whole.encoding);
  EXPECT_EQ(fromFile.codePage, whole.codePage);
  // Two empty results would agree in everything above, so at least one event is required.
  EXPECT_FALSE(whole.events.empty());
}

// In the row that stops being UTF-8 past the first piece, one byte near the end changes how the
// whole file is to be read, the thousands of cues before it included. The row with few controls
// has only a handful of control characters, which must not make the file binary.
INSTANTIATE_TEST_SUITE_P(
    Import, FileInPieces,
    ::testing::Values(
        PiecesRow{"SrtCrLf", manySrtCues("\r\n")}, PiecesRow{"SrtLf", manySrtCues("\n")},
        PiecesRow{"SrtCrOnly", manySrtCues("\r")},
        PiecesRow{"SrtWithMark", manySrtCues("\r\n", "\xEF\xBB\xBF")},
        PiecesRow{"AssCanvasAfterTheEvents", assWithTheCanvasLast()},
        PiecesRow{"NotUtf8ReadWhole",
                  "1\r\n00:00:01,000 --> 00:00:02,000\r\n"
                  "caf\xE9\r\n"},
        // What the first piece cannot tell.
        PiecesRow{"NotUtf8PastTheFirstPiece",
                  manySrtCues("\n") + "\n1\n00:00:01,000 --> 00:00:02,000\ncaf\xE9\n"},
        PiecesRow{"FewControlsPastTheFirstPiece",
                  manySrtCues("\n") + "\n1\n00:00:01,000 --> 00:00:02,000\nbell\x07 tab\t"
                                      "\x01\x02\x1F feed\f \xC3\xA9\x1B end\n"}),
    CaseName());

// Controls enough to make a file binary, all past the first piece: refused
// as the whole bytes are.
TEST(FileInPieces, ControlsPastTheFirstPieceAreRefusedAsWhole) {
  // The cues fill more than the first piece with ordinary text, and the 40,000 control bytes
  // follow only then. A verdict drawn from the first piece alone would let the file through.
  const std::string bytes = manySrtCues("\n") + std::string(40000, '\x01') + "\n";
  const fs::path path =
      fs::temp_directory_path() / ("pieces-" + std::to_string(::getpid()) + "-controls.srt");
  std::ofstream(path, std::ios::binary) << bytes;
  std::string fromFile, whole;
  try {
    importSubtitleFile(path, {});
  } catch (const ImportError& error) {
    fromFile = error.what();
  }
  fs::remove(path);
  try {
    importText(bytes);
  } catch (const ImportError& error) {
    whole = error.what();
  }
  // Both strings stay empty if neither call throws, and the comparison below would then succeed.
  // This line makes sure that the refusal took place, and for the right reason.
  EXPECT_NE(whole.find("binary"), std::string::npos) << whole;
  EXPECT_EQ(fromFile, whole);
}

}  // namespace
}  // namespace corvilen
