/*
 * Checks the EBU STL writer byte by byte and then the reader that turns such files back into event
 * lines. Export tests build native event lines with eventLine and blockWith, run them through
 * exportStl and cut the result into its GSI header and TTI blocks with small view helpers. Reader
 * tests go the other way: stlFile lays out blocks by hand, so importSubtitles is judged without
 * help from the writer. Between the two stand a golden file, a round trip at three frame rates and
 * a comparison with ttconv. Times are mostly compared as frame numbers, because a time code keeps
 * nothing finer than a frame.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CodePage.h"
#include "EbuStl.h"
#include "EventLine.h"
#include "Export.h"
#include "Frames.h"
#include "Import.h"
#include "Script.h"
#include "TestSupport.h"
#include "TimeCode.h"

namespace corvilen {
namespace {

using testing_support::CaseName;
using testing_support::fileBytes;
namespace fs = std::filesystem;

const fs::path kData = CORVILEN_TEST_DATA;

// Rates are exact fractions, so 29.97 is 30000/1001 and the tests can compare a rate with == to
// pick out the 29.97 case. A rounded decimal would drift: over an hour the two rates 30 and
// 30000/1001 are about 108 frames apart.
constexpr FrameRate k25{25, 1};
constexpr FrameRate k30{30, 1};
constexpr FrameRate k2997{30000, 1001};
constexpr FrameRate k23976{24000, 1001};
constexpr FrameRate k24{24, 1};

// An event line of the native layout.
std::string eventLine(std::string_view block, std::string_view text,
                      std::string_view times = "0:00:01.00,0:00:02.50",
                      std::string_view effect = "              !Effect") {
  // The times argument fills two fields at once, start and end with the comma between them, so a
  // caller must pass both. The style block goes in braces directly before the text, where
  // readField later finds position, emphasis and colour.
  return "Dialogue: Marked=0," + std::string(times) + ",MainB,,0008,0008,0008," +
         std::string(effect) + ", {" + std::string(block) + "}" + std::string(text);
}

// The padding spaces matter, because a field is read back at a fixed place. The position takes 6
// characters, so "\a2" has three spaces and "\a10" two; emphasis takes 14 and colour 11. A value
// of another width would shift what follows it.
std::string blockWith(std::string_view position = "\\a2   ",
                      std::string_view emphasis = "\\b0    \\i0    ",
                      std::string_view colour = "\\c&HFFFFFF;") {
  return "\\fnArial\\           " + std::string(position) + "\\fs20  " + std::string(emphasis) +
         std::string(colour);
}

// Passes a fixed date string, so the GSI block comes out the same on each run. The bytes are
// dereferenced unchecked, so use this for scripts that can be exported; a refusal leaves as an
// ExportError instead. Warnings are handed over only when the caller gives a place for them.
std::string exported(const Lines& events, FrameRate rate = k25, CodePage page = kDefaultCodePage,
                     std::string_view title = "Film", ExportWarnings* warnings = nullptr) {
  ExportResult result = exportStl(headerTemplate(), events, rate, page, title, "261219");
  if (warnings) *warnings = result.warnings;
  return *result.bytes;
}

// An empty page or rate stays unset in the options, which leaves the choice to the importer.
ImportOptions optionsWith(std::optional<CodePage> page, std::optional<double> rate = {}) {
  ImportOptions options;
  options.codePage = page;
  options.framesPerSecond = rate;
  return options;
}

// Returns a view into the caller's bytes, as ttiBlock does, so the file must be held in a named
// string for as long as the field is used.
std::string_view gsiField(std::string_view file, stl::GsiField field) {
  return file.substr(field.offset, field.width);
}

// Blocks follow the 1024 byte header without gaps, 128 bytes each, so block 1 starts at 1152. The
// index counts blocks, not subtitles: once a subtitle has extension blocks, the two numbers
// differ.
std::string_view ttiBlock(std::string_view file, std::size_t index) {
  return file.substr(stl::kGsiSize + index * stl::kTtiSize, stl::kTtiSize);
}

// Goes through unsigned char because plain char may be signed: 0xFF would then widen to 4294967295
// and not equal 0xFFu.
unsigned byteAt(std::string_view block, std::size_t at) {
  return static_cast<unsigned char>(block[at]);
}

// The text field up to its padding.
std::string textOf(std::string_view block) {
  // Strips only the run of 0x8F at the end, so a padding byte in the middle of a text would still
  // show up in a comparison. A field of nothing but padding gives an empty string.
  std::string_view field = block.substr(stl::tti::kTextField);
  const std::size_t end = field.find_last_not_of('\x8F');
  return std::string(field.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

// ------------------------------------------------------------ the GSI block

struct GsiRow {
  // The expected value is the whole field, trailing spaces included, so a wrong width or wrong
  // padding fails as well as a wrong value.
  const char* name;
  stl::GsiField field;
  const char* expected;
};
CORVILEN_PRINT_ROW_NAME(GsiRow)

class GsiFields : public ::testing::TestWithParam<GsiRow> {};

// Two subtitles, the second needing an extension block, for a programme
// named by the script's file name, German by its last part.
TEST_P(GsiFields, HoldTheScriptsFacts) {
  // 150 characters do not fit the 112 bytes of one text field, so this subtitle takes two blocks.
  // With the one block of the first event that makes three blocks but two subtitles, which keeps
  // the two totals in the table apart.
  const std::string longText(150, 'x');
  const std::string file = exported({eventLine(blockWith(), "One", "0:00:02.04,0:00:03.00"),
                                     eventLine(blockWith(), longText, "0:00:04.00,0:00:05.00")},
                                    k25, kDefaultCodePage, "Mein Film.de");
  ASSERT_EQ(file.size(), stl::kGsiSize + 3 * stl::kTtiSize);
  EXPECT_EQ(gsiField(file, GetParam().field), GetParam().expected);
}

// FirstInCue follows from the first event: 2.04 s at 25 frames is frame 51, which is second 2,
// frame 1, written 00000201. The user defined area is looked at through a field narrowed to its
// first 8 characters.
INSTANTIATE_TEST_SUITE_P(
    Stl, GsiFields,
    ::testing::Values(
        GsiRow{"CodePageNumber", stl::gsi::kCodePageNumber, "850"},
        GsiRow{"DiskFormatCode", stl::gsi::kDiskFormatCode, "STL25.01"},
        GsiRow{"DisplayStandardIsTeletextLevel1", stl::gsi::kDisplayStandardCode, "1"},
        GsiRow{"CharacterCodeTableLatin", stl::gsi::kCharacterCodeTable, "00"},
        GsiRow{"LanguageGerman", stl::gsi::kLanguageCode, "08"},
        GsiRow{"OriginalProgrammeTitle", stl::gsi::kOriginalProgrammeTitle,
               "Mein Film                       "},
        GsiRow{"OriginalEpisodeTitleEmpty", stl::gsi::kOriginalEpisodeTitle,
               "                                "},
        GsiRow{"TranslatedProgrammeTitle", stl::gsi::kTranslatedProgrammeTitle,
               "Mein Film                       "},
        GsiRow{"CreationDate", stl::gsi::kCreationDate, "261219"},
        GsiRow{"RevisionDate", stl::gsi::kRevisionDate, "261219"},
        GsiRow{"RevisionNumber", stl::gsi::kRevisionNumber, "00"},
        GsiRow{"TotalTtiBlocks", stl::gsi::kTotalTtiBlocks, "00003"},
        GsiRow{"TotalSubtitles", stl::gsi::kTotalSubtitles, "00002"},
        GsiRow{"TotalSubtitleGroups", stl::gsi::kTotalSubtitleGroups, "001"},
        GsiRow{"MaxCharactersPerRow", stl::gsi::kMaxCharactersPerRow, "40"},
        GsiRow{"MaxRows", stl::gsi::kMaxRows, "23"},
        GsiRow{"TimeCodeStatus", stl::gsi::kTimeCodeStatus, "1"},
        GsiRow{"StartOfProgramme", stl::gsi::kStartOfProgramme, "00000000"},
        GsiRow{"FirstInCue", stl::gsi::kFirstInCue, "00000201"},
        GsiRow{"TotalDisks", stl::gsi::kTotalDisks, "1"},
        GsiRow{"DiskSequenceNumber", stl::gsi::kDiskSequenceNumber, "1"},
        GsiRow{"UserDefinedAreaBlank", {stl::gsi::kUserDefinedArea.offset, 8}, "        "}),
    CaseName());

// "final" is not taken as a language, so the part after the dot stays in the title and the code is
// 00. The name has 15 characters; comparing 16 also shows that padding starts right behind it.
TEST(StlGsiTitle, WithoutALanguageCodeTheWholeNameIsTheTitle) {
  const std::string file =
      exported({eventLine(blockWith(), "One")}, k25, kDefaultCodePage, "Episode 4.final");
  EXPECT_EQ(gsiField(file, stl::gsi::kLanguageCode), "00");
  EXPECT_EQ(gsiField(file, stl::gsi::kOriginalProgrammeTitle).substr(0, 16), "Episode 4.final ");
}

// ------------------------------------------------------------ the TTI blocks

TEST(StlTtiBlock, HoldsItsFieldsWhereTheLayoutPutsThem) {
  // 300 events push the subtitle number past one byte: 300 is 1 * 256 + 44, so the low byte is 44
  // and the high byte 1. The special event replaces the last one and starts latest, so it stays at
  // block 299 even though STL orders subtitles by start.
  Lines events;
  for (int i = 0; i < 300; ++i) events.push_back(eventLine(blockWith(), "Line"));
  events[299] = eventLine(blockWith("\\a6   ", "\\b0    \\i1    ", "\\c&H0000FF;"), "Hello\\Nworld",
                          "1:02:03.48,1:02:05.00");
  const std::string file = exported(events);
  ASSERT_EQ(file.size(), stl::kGsiSize + 300 * stl::kTtiSize);
  const std::string_view block = ttiBlock(file, 299);
  EXPECT_EQ(byteAt(block, stl::tti::kSubtitleGroup), 0u);
  EXPECT_EQ(byteAt(block, stl::tti::kSubtitleNumber), 300u % 256);  // low byte first
  EXPECT_EQ(byteAt(block, stl::tti::kSubtitleNumber + 1), 300u / 256);
  EXPECT_EQ(byteAt(block, stl::tti::kExtensionBlock), 0xFFu);
  EXPECT_EQ(byteAt(block, stl::tti::kCumulativeStatus), 0u);
  const unsigned in[] = {1, 2, 3, 12};  // 3.48 s is frame 12 of the second
  const unsigned out[] = {1, 2, 5, 0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(byteAt(block, stl::tti::kTimeIn + static_cast<std::size_t>(i)), in[i]);
    EXPECT_EQ(byteAt(block, stl::tti::kTimeOut + static_cast<std::size_t>(i)), out[i]);
  }
  EXPECT_EQ(byteAt(block, stl::tti::kVerticalPosition), 1u);
  EXPECT_EQ(byteAt(block, stl::tti::kJustification), 2u);
  EXPECT_EQ(byteAt(block, stl::tti::kCommentFlag), 0u);
  // Each row starts white and upright: red and italic are given again after
  // the break, and italic ends with each row.
  EXPECT_EQ(textOf(block), "\x01\x80Hello\x81\x8A\x01\x80world\x81");
  EXPECT_EQ(block.substr(stl::tti::kTextField + 17), std::string(112 - 17, '\x8F'));
}

struct PlaceRow {
  const char* name;
  const char* position;
  const char* text;
  unsigned verticalPosition;
  unsigned justification;
};
CORVILEN_PRINT_ROW_NAME(PlaceRow)

class StlPlaces : public ::testing::TestWithParam<PlaceRow> {};

// Bottom rows end at row 23, top rows start at row 1, middle rows centre on
// row 12.
TEST_P(StlPlaces, BecomeTheRowAndTheJustification) {
  const std::string file = exported({eventLine(blockWith(GetParam().position), GetParam().text)});
  const std::string_view block = ttiBlock(file, 0);
  EXPECT_EQ(byteAt(block, stl::tti::kVerticalPosition), GetParam().verticalPosition);
  EXPECT_EQ(byteAt(block, stl::tti::kJustification), GetParam().justification);
}

// The vertical position is that of the text's first row, so it depends on the row count. At the
// bottom two rows start at 23 - 1 = 22; in the middle three rows start at 11 to have their second
// on row 12; at the top the count makes no difference. Justification is 1 for left, 2 for centre
// and 3 for right.
INSTANTIATE_TEST_SUITE_P(
    Stl, StlPlaces,
    ::testing::Values(PlaceRow{"BottomLeft", "\\a1   ", "One", 23, 1},
                      PlaceRow{"BottomCentre", "\\a2   ", "One", 23, 2},
                      PlaceRow{"BottomCentreTwoRows", "\\a2   ", "One\\NTwo", 22, 2},
                      PlaceRow{"BottomRight", "\\a3   ", "One", 23, 3},
                      PlaceRow{"TopLeft", "\\a5   ", "One\\NTwo", 1, 1},
                      PlaceRow{"TopCentre", "\\a6   ", "One", 1, 2},
                      PlaceRow{"TopRight", "\\a7   ", "One", 1, 3},
                      PlaceRow{"MiddleLeft", "\\a9   ", "One", 12, 1},
                      PlaceRow{"MiddleLeftThreeRows", "\\a9   ", "1\\N2\\N3", 11, 1},
                      PlaceRow{"MiddleCentreTag", "\\a10  ", "One", 12, 2},
                      PlaceRow{"MiddleRight", "\\a11  ", "One", 12, 3}),
    CaseName());

// Field and warning count belong together: a look that STL cannot hold may leave the bytes
// unchanged, as bold does, and then the warning is the only sign that something was dropped.
struct TextRow {
  const char* name;
  const char* emphasisAndColour;  // the block's last 25 characters
  const char* text;
  const char* field;  // the text field, padding left out
  std::size_t warnings;
};
CORVILEN_PRINT_ROW_NAME(TextRow)

class StlTextFields : public ::testing::TestWithParam<TextRow> {};

TEST_P(StlTextFields, HoldTheLooksAsCodes) {
  // The block is spelled out here instead of using blockWith, because a row gives emphasis and
  // colour as one string of 14 + 11 characters.
  const std::string block =
      "\\fnArial\\           \\a2   \\fs20  " + std::string(GetParam().emphasisAndColour);
  ExportWarnings warnings;
  const std::string file =
      exported({eventLine(block, GetParam().text)}, k25, kDefaultCodePage, "Film", &warnings);
  EXPECT_EQ(textOf(ttiBlock(file, 0)), GetParam().field);
  EXPECT_EQ(warnings.size(), GetParam().warnings) << ::testing::PrintToString(warnings);
}

// Some expected strings are split in two because a hex escape takes in every hex digit that
// follows: "\xC2e" would be read as one number, while "\xC2" "e" is the accent byte and then the
// letter. Accents stand before their letter in the field. Italic codes replace a neighbouring
// space just as colour codes do, whereas ending underline inside "underlined" has no space to
// replace and earns a warning.
INSTANTIATE_TEST_SUITE_P(
    Stl, StlTextFields,
    ::testing::Values(
        TextRow{"Plain", "\\b0    \\i0    \\c&HFFFFFF;", "Plain text", "Plain text", 0},
        TextRow{"TwoRows", "\\b0    \\i0    \\c&HFFFFFF;", "One\\NTwo", "One\x8ATwo", 0},
        TextRow{"SoftBreakAndHardSpace", "\\b0    \\i0    \\c&HFFFFFF;", "a\\nb\\hc",
                "a b\xA0"
                "c",
                0},
        TextRow{"ItalicWord", "\\b0    \\i0    \\c&HFFFFFF;", "an {\\i1}italic{\\i0} word",
                "an\x80italic\x81word", 0},
        TextRow{"Underline", "\\b0    \\i0    \\c&HFFFFFF;", "{\\u1}under{\\u0}lined",
                "\x82under\x83lined", 1},
        TextRow{"YellowEvent", "\\b0    \\i0    \\c&H00FFFF;", "Yellow", "\x03Yellow", 0},
        // A colour code shows as a space: it takes the place of the spaces
        // beside the change.
        TextRow{"GreenWordInWhite", "\\b0    \\i0    \\c&HFFFFFF;",
                "a {\\c&H00FF00&}green{\\c} one", "a\x02green\x07one", 0},
        TextRow{"ColourInsideAWordIsWarned", "\\b0    \\i0    \\c&HFFFFFF;",
                "red{\\c&H0000FF&}dish",
                "red\x01"
                "dish",
                1},
        TextRow{"LightBlueIsNearestWhite", "\\b0    \\i0    \\c&HFF8080;", "Light", "Light", 1},
        TextRow{"BoldIsWarned", "\\b1    \\i0    \\c&HFFFFFF;", "Bold", "Bold", 1},
        TextRow{"SizeTagDropped", "\\b0    \\i0    \\c&HFFFFFF;", "{\\fs40}Big", "Big", 1},
        TextRow{"Accents", "\\b0    \\i0    \\c&HFFFFFF;", "caf\xE9 \xE0 la cr\xE8me",
                "caf\xC2"
                "e \xC1"
                "a la cr\xC1"
                "eme",
                0},
        TextRow{"SignsOfTheUpperHalf", "\\b0    \\i0    \\c&HFFFFFF;", "\xA3 \xDF \xBD \xAB",
                "\xA3 \xFB \xBD \xAB", 0}),
    CaseName());

// A text longer than one text field goes on in extension blocks of the same
// subtitle, cut after a row where one fits and never inside an accented
// letter.
TEST(StlExtensionBlocks, CarryTheRestOfALongText) {
  // Eight rows of 30 letters and seven one-byte breaks make 247 bytes. Three rows with their
  // breaks take 93, a fourth would reach 124 and pass 112, so the blocks hold 93, 93 and 61 bytes.
  // Each row has its own letter, so a lost or swapped row shows when the text is read back.
  std::string text;
  for (int row = 0; row < 8; ++row) text += (row ? "\\N" : "") + std::string(30, 'a' + row);
  // The accented letter needs two bytes, of which only the first would fit. The cut therefore
  // comes after 111 bytes, the last byte of the field stays padding, and the next block opens with
  // the mark and its letter.
  std::string accented(111, 'x');
  accented += "\xE9tail";  // the mark would be the 112th byte
  const std::string file = exported(
      {eventLine(blockWith(), text), eventLine(blockWith(), accented, "0:00:03.00,0:00:04.00")});
  ASSERT_EQ(file.size(), stl::kGsiSize + 5 * stl::kTtiSize);
  EXPECT_EQ(gsiField(file, stl::gsi::kTotalTtiBlocks), "00005");
  EXPECT_EQ(gsiField(file, stl::gsi::kTotalSubtitles), "00002");
  // Continued blocks count up from 0 and the last block of a subtitle has 0xFF, whatever its
  // place. The subtitle number repeats over the blocks of one subtitle, which is how they are
  // joined again.
  const unsigned extension[] = {0, 1, 0xFF, 0, 0xFF};
  const unsigned subtitle[] = {1, 1, 1, 2, 2};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(byteAt(ttiBlock(file, i), stl::tti::kExtensionBlock), extension[i]) << i;
    EXPECT_EQ(byteAt(ttiBlock(file, i), stl::tti::kSubtitleNumber), subtitle[i]) << i;
  }
  // Three rows of 31 bytes fit each field, cut after the third break.
  EXPECT_EQ(textOf(ttiBlock(file, 0)).size(), 93u);
  EXPECT_EQ(textOf(ttiBlock(file, 0)).back(), '\x8A');
  // Bytes 5 to 12 are the time in and the time out, four bytes each, and an extension block
  // repeats them.
  EXPECT_EQ(ttiBlock(file, 0).substr(5, 8), ttiBlock(file, 2).substr(5, 8));  // same times
  EXPECT_EQ(textOf(ttiBlock(file, 3)), std::string(111, 'x'));
  EXPECT_EQ(textOf(ttiBlock(file, 4)),
            "\xC2"
            "etail");

  // Read back, each subtitle is whole again.
  const ImportResult back = importSubtitles(file, {});
  ASSERT_EQ(back.events.size(), 2u);
  EXPECT_EQ(readText(back.events[0]), text);
  EXPECT_EQ(readText(back.events[1]), accented);
}

// ------------------------------------------------------------ character tables

struct TableRow {
  // The text is given as bytes of its own code page, and the field as bytes of the chosen table.
  // They may coincide, as in the Greek and Hebrew rows, or differ, as in the Cyrillic one, where
  // 0xCF becomes 0xBF.
  const char* name;
  CodePage page;
  const char* text;  // in the page
  const char* table;
  const char* field;
};
CORVILEN_PRINT_ROW_NAME(TableRow)

class StlCharacterTables : public ::testing::TestWithParam<TableRow> {};

// The same page must be given to export and import: the file stores characters in its own table,
// and the page decides which bytes they become in the event line. With another page the final
// comparison would fail even if the file were right.
TEST_P(StlCharacterTables, TheFirstThatHoldsTheTextIsChosen) {
  const std::string file =
      exported({eventLine(blockWith(), GetParam().text)}, k25, GetParam().page);
  EXPECT_EQ(gsiField(file, stl::gsi::kCharacterCodeTable), GetParam().table);
  EXPECT_EQ(textOf(ttiBlock(file, 0)), GetParam().field);
  const ImportResult back = importSubtitles(file, optionsWith(GetParam().page));
  ASSERT_EQ(back.events.size(), 1u);
  EXPECT_EQ(readText(back.events[0]), GetParam().text);
}

// In the Polish row one input byte may become two: 0xB3 maps to the single byte 0xF8, but 0xF3
// becomes the accent 0xC2 followed by a plain "o". Four letters thus take seven bytes.
INSTANTIATE_TEST_SUITE_P(
    Stl, StlCharacterTables,
    ::testing::Values(TableRow{"Ascii", CodePage::Cp1252, "Plain", "00", "Plain"},
                      TableRow{"LatinPolish", CodePage::Cp1250, "\xB3\xF3\xBF\xEA", "00",
                               "\xF8\xC2o\xC7z\xCE"
                               "e"},  // łóżę
                      TableRow{"Cyrillic", CodePage::Cp1251, "\xCF\xF0\xE8\xE2\xE5\xF2", "01",
                               "\xBF\xE0\xD8\xD2\xD5\xE2"},  // Привет
                      TableRow{"Arabic", CodePage::Cp1256, "\xE3\xD1\xCD\xC8\xC7", "02",
                               "\xE5\xD1\xCD\xC8\xC7"},  // مرحبا
                      TableRow{"Greek", CodePage::Cp1253, "\xE3\xE5\xE9\xDC", "03",
                               "\xE3\xE5\xE9\xDC"},  // γειά
                      TableRow{"Hebrew", CodePage::Cp1255, "\xF9\xEC\xE5\xED", "04",
                               "\xF9\xEC\xE5\xED"}),  // שלום
    CaseName());

TEST(StlCharacterTables, ACharacterNoTableHoldsIsRefusedByName) {
  // The per mille sign is in none of the five tables.
  try {
    // The accented letter is there on purpose: Latin can hold it, so the message must name the
    // second character and not merely the first one outside ASCII. If nothing is thrown, FAIL ends
    // the test at once.
    exportStl(headerTemplate(), {eventLine(blockWith(), "caf\xE9 2\x89")}, k25);
    FAIL() << "no refusal";
  } catch (const ExportError& error) {
    EXPECT_EQ(std::string(error.what()),
              "EBU STL has no character code table that holds every character of the script: "
              "Latin (ISO 6937), the nearest, cannot hold U+2030 \u2030");
  }
}

// Numbers start at 1 and have two bytes, so 65535, or 0xFFFF, is the highest. The test stands on
// both sides of the limit: 65536 events are refused, and with one event less the last block, index
// 65534, carries 0xFF in its high byte.
TEST(StlLimits, MoreSubtitlesThanItsNumbersHoldAreRefused) {
  const Lines events(65536, eventLine(blockWith(), "x"));
  try {
    exportStl(headerTemplate(), events, k25);
    FAIL() << "no refusal";
  } catch (const ExportError& error) {
    EXPECT_EQ(std::string(error.what()),
              "EBU STL numbers at most 65,535 subtitles; the script has 65536");
  }
  const std::string file = exported(Lines(events.begin(), events.end() - 1));
  EXPECT_EQ(gsiField(file, stl::gsi::kTotalSubtitles), "65535");
  EXPECT_EQ(byteAt(ttiBlock(file, 65534), stl::tti::kSubtitleNumber + 1), 0xFFu);
}

// The byte 0x89 is the one that makes a text unexportable in the refusal test above. Inside a font
// tag it must not influence the choice of table, since tags are removed before the characters
// count.
TEST(StlCharacterTables, TagsAreNoText) {
  // A font name beyond the tables does not count: it is not shown.
  const std::string file =
      exported({eventLine(blockWith(), "{\\fn\x89}Plain")}, k25, kDefaultCodePage);
  EXPECT_EQ(textOf(ttiBlock(file, 0)), "Plain");
}

// ------------------------------------------------------------ frames

struct FrameRow {
  // Seconds and frames are the last two parts of the expected time in. The disk format is checked
  // too, because it tells at which rate the frames were counted.
  const char* name;
  FrameRate rate;
  const char* start;
  const char* diskFormat;
  unsigned seconds;
  unsigned frames;
};
CORVILEN_PRINT_ROW_NAME(FrameRow)

class StlFrames : public ::testing::TestWithParam<FrameRow> {};

// The time code is the frame the start falls in, its frames always below
// the code's rate; read back (29.97 read as such), the start falls in the
// same frame.
TEST_P(StlFrames, StartOnTheFrameTheTimeFallsIn) {
  // The end is the same late time for each row, so it lies after every start in the table. Its
  // exact frame is not checked, only that it stays below the rate.
  const FrameRow& row = GetParam();
  const std::string times = std::string(row.start) + ",9:59:59.99";
  const std::string file = exported({eventLine(blockWith(), "Edge", times)}, row.rate);
  EXPECT_EQ(gsiField(file, stl::gsi::kDiskFormatCode), row.diskFormat);
  const std::string_view block = ttiBlock(file, 0);
  EXPECT_EQ(byteAt(block, stl::tti::kTimeIn + 2), row.seconds);
  EXPECT_EQ(byteAt(block, stl::tti::kTimeIn + 3), row.frames);
  // The row's format is a plain pointer, so it is wrapped in a string_view to compare characters
  // and not addresses.
  const unsigned perSecond = std::string_view(row.diskFormat) == "STL30.01" ? 30 : 25;
  EXPECT_LT(byteAt(block, stl::tti::kTimeOut + 3), perSecond);

  ImportOptions options;
  // STL30.01 stands for 30 and for 29.97 alike, so the file cannot say which was meant. The
  // importer has to be told, or it would read the codes at 30.
  if (row.rate == k2997) options.framesPerSecond = 29.97;
  const ImportResult back = importSubtitles(file, options);
  ASSERT_EQ(back.events.size(), 1u);
  // Both times are counted on the grid the file was written in, which for 23.976 and 24 is 25.
  // Equal times cannot be asked for: at 25 a start of 1.03 s is written as second 1, frame 0 and
  // read as 1.00 s, and both lie in frame 25.
  const FrameRate counted = row.rate == k2997 ? k2997 : perSecond == 30 ? k30 : k25;
  const long long given = *centisecondsOf(row.start) * 10LL;
  const long long read = *centisecondsOf(readField(back.events[0], columns::kStartTime)) * 10LL;
  EXPECT_EQ(frameOfMs(read, counted), frameOfMs(given, counted));
}

// The hour at 29.97 shows the drift: 3600 s * 30000 / 1001 is frame 107,892, and split into groups
// of 30 that is 3596 s and 12 frames, or 0:59:56:12. At 25, 1.03 s is 25.75 frames and rounds down
// to frame 25, while 1.04 s is exactly 26.
INSTANTIATE_TEST_SUITE_P(
    Stl, StlFrames,
    ::testing::Values(FrameRow{"At25LastCentisecondOfAFrame", k25, "0:00:01.03", "STL25.01", 1, 0},
                      FrameRow{"At25FirstOfTheNext", k25, "0:00:01.04", "STL25.01", 1, 1},
                      FrameRow{"At25LastFrameOfASecond", k25, "0:00:01.99", "STL25.01", 1, 24},
                      FrameRow{"At30BeforeAnEdge", k30, "0:00:01.03", "STL30.01", 1, 0},
                      FrameRow{"At30AfterIt", k30, "0:00:01.04", "STL30.01", 1, 1},
                      FrameRow{"At30LastFrameOfASecond", k30, "0:00:01.99", "STL30.01", 1, 29},
                      // A 29.97 video's frames counted as its own 30-frame time code does:
                      // 1.00 s is still frame 29, 1.01 s frame 30.
                      FrameRow{"At2997JustBeforeFrame30", k2997, "0:00:01.00", "STL30.01", 0, 29},
                      FrameRow{"At2997Frame30", k2997, "0:00:01.01", "STL30.01", 1, 0},
                      FrameRow{"At2997AfterAnHour", k2997, "1:00:00.00", "STL30.01", 56, 12},
                      // No code for 23.976 or 24: real time at 25.
                      FrameRow{"At23976InRealTimeAt25", k23976, "0:00:01.99", "STL25.01", 1, 24},
                      FrameRow{"At24InRealTimeAt25", k24, "0:00:02.00", "STL25.01", 2, 0}),
    CaseName());

TEST(StlFrames, RatesWithoutACodeAreWarnedAbout) {
  ExportWarnings warnings;
  exported({eventLine(blockWith(), "One")}, k23976, kDefaultCodePage, "Film", &warnings);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("real time at 25"), std::string::npos);
}

// At 25 frames both 1.00 s and 1.02 s fall in frame 25, which would give equal times in and out.
// The end is moved on to frame 26, that is second 1, frame 1, and the change is reported by one
// warning.
TEST(StlFrames, AnEventShorterThanAFrameShowsForOne) {
  ExportWarnings warnings;
  const std::string file = exported({eventLine(blockWith(), "Blink", "0:00:01.00,0:00:01.02")}, k25,
                                    kDefaultCodePage, "Film", &warnings);
  EXPECT_EQ(byteAt(ttiBlock(file, 0), stl::tti::kTimeOut + 3), 1u);
  EXPECT_EQ(warnings.size(), 1u);
}

// ------------------------------------------------------------ golden file and round trip

std::string withoutTags(std::string_view text) {
  // An opening brace without a closing one counts as text and is kept. For a tag, i is set to the
  // closing brace and the loop's own step then passes it.
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::size_t close = text[i] == '{' ? text.find('}', i) : std::string_view::npos;
    if (close != std::string_view::npos)
      i = close;
    else
      out += text[i];
  }
  return out;
}

SplitScript deliveryScript() { return splitScript(readLines(kData / "export" / "delivery.ssa")); }

// Set CORVILEN_UPDATE_GOLDEN=1 to rewrite the file after a deliberate
// change, then read the difference before committing it.
TEST(StlGolden, TheDeliveryScript) {
  // The title and date are fixed, since both go into the header and would otherwise change the
  // bytes. With the variable set, whatever its value, the file is written and closed before it is
  // read again, so the comparison then passes by itself. The warning count is not part of the
  // golden file and has to be adjusted by hand.
  const SplitScript script = deliveryScript();
  const ExportResult result =
      exportStl(script.header, script.events, k25, kDefaultCodePage, "delivery", "261219");
  const fs::path golden = kData / "export" / "delivery.stl";
  if (std::getenv("CORVILEN_UPDATE_GOLDEN"))
    std::ofstream(golden, std::ios::binary) << *result.bytes;
  EXPECT_EQ(*result.bytes, fileBytes(golden));
  EXPECT_EQ(result.warnings.size(), 10u) << ::testing::PrintToString(result.warnings);
}

// What survives STL: times to the frame, the text, italic, the colours
// teletext has, and the place. Bold, font and size are not STL's.
TEST(StlRoundTrip, GivesBackTimesToTheFrameTextsAndLooks) {
  const SplitScript script = deliveryScript();
  // STL holds the subtitles in the order of their start.
  Lines expected = script.events;
  // Start times have a fixed width, so comparing them as strings gives the order in time. The sort
  // must be stable: events with the same start keep their order in the script, and a swap would
  // pair the wrong lines below.
  std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
    return readField(a, columns::kStartTime) < readField(b, columns::kStartTime);
  });
  // Underline that changes inside "underlined" takes a place shown as a
  // space, as the export warns.
  const std::string changedInsideAWord = readText(script.events[12]);
  for (const FrameRate rate : {k25, k30, k2997}) {
    const ExportResult result = exportStl(script.header, script.events, rate);
    ImportOptions options;
    if (rate == k2997) options.framesPerSecond = 29.97;
    const ImportResult back = importSubtitles(*result.bytes, options);
    ASSERT_EQ(back.events.size(), expected.size());
    for (std::size_t i = 0; i < back.events.size(); ++i) {
      const std::string& given = expected[i];
      const std::string& read = back.events[i];
      SCOPED_TRACE(given);
      for (const Field time : {columns::kStartTime, columns::kEndTime}) {
        const long long a = *centisecondsOf(readField(given, time)) * 10LL;
        const long long b = *centisecondsOf(readField(read, time)) * 10LL;
        EXPECT_EQ(frameOfMs(a, rate), frameOfMs(b, rate));
      }
      const std::string position = readField(given, columns::kPosition);
      EXPECT_EQ(readField(read, columns::kPosition),
                position == "\\a10  " ? "\\a2   " : position);  // no native middle centre
      // Emphasis is two halves of 7 characters, bold and then italic. Skipping the first half
      // leaves bold out of the comparison.
      EXPECT_EQ(readField(read, columns::kEmphasis).substr(7),
                readField(given, columns::kEmphasis).substr(7));  // italic
      const std::string colour = readField(given, columns::kColor);
      // Only these four colours are compared. Another colour may come back as its nearest teletext
      // colour, so equality cannot be asked for there.
      const bool teletext = colour == "\\c&HFFFFFF;" || colour == "\\c&H00FFFF;" ||
                            colour == "\\c&H0000FF;" || colour == "\\c&H00FF00;";
      if (teletext) {
        EXPECT_EQ(readField(read, columns::kColor), colour);
      }
    }
    // The two-line text comes back as it was, and every text reads the same.
    EXPECT_EQ(readText(back.events[1]), readText(expected[1]));
    for (std::size_t i = 0; i < back.events.size(); ++i) {
      // Tags are removed on both sides, because the reader may place or spell them differently for
      // the same visible text. Only the event with the underline change needs its expected text
      // adjusted, from "underlined" to "under lined".
      std::string text = withoutTags(readText(expected[i]));
      if (readText(expected[i]) == changedInsideAWord)
        text.replace(text.find("under"), 5, "under ");
      EXPECT_EQ(withoutTags(readText(back.events[i])), text);
    }
  }
}

// ------------------------------------------------------------ another reader

// SRT cues as ttconv writes them: times in milliseconds, text without
// markup, lines joined by "\n".
struct PlainCue {
  long long start = 0, end = 0;
  std::string text;
};

// Splits the text into lines first, dropping a carriage return at the end, and then looks for
// cues. A cue is recognised by its timing line, with the counter on the line before it, and its
// text runs to the next empty line or the end of the file.
std::vector<PlainCue> cuesOfSrt(const std::string& srt) {
  std::vector<PlainCue> cues;
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at <= srt.size()) {
    std::size_t end = srt.find('\n', at);
    if (end == std::string::npos) end = srt.size();
    std::string line = srt.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    at = end + 1;
  }
  // Reads fixed positions of HH:MM:SS,mmm, so 00:01:02,500 gives ((0 * 60 + 1) * 60 + 2) * 1000 +
  // 500 = 62500. What follows the twelfth character is ignored, which is why the whole timing line
  // can be passed for the start.
  auto millisecondsOf = [](std::string_view time) {
    return ((std::stoll(std::string(time.substr(0, 2))) * 60 +
             std::stoll(std::string(time.substr(3, 2)))) *
                60 +
            std::stoll(std::string(time.substr(6, 2)))) *
               1000 +
           std::stoll(std::string(time.substr(9, 3)));
  };
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i + 1].find(" --> ") == std::string::npos) continue;
    PlainCue cue;
    cue.start = millisecondsOf(lines[i + 1]);
    cue.end = millisecondsOf(lines[i + 1].substr(lines[i + 1].find(" --> ") + 5));
    for (std::size_t j = i + 2; j < lines.size() && !lines[j].empty(); ++j) {
      if (j > i + 2) cue.text += '\n';
      // SRT's own tags only: a "<" of the text stays.
      for (std::size_t k = 0; k < lines[j].size(); ++k) {
        // Each listed tag ends in ">", so for those the closing bracket is sure to be found. A
        // font tag has attributes of unknown length and counts only if it is closed. The jump
        // lands on the bracket, and the loop's step goes past it.
        const std::string_view rest = std::string_view(lines[j]).substr(k);
        const std::size_t close = rest.find('>');
        bool tag = false;
        for (const std::string_view name : {"<i>", "</i>", "<u>", "</u>", "<b>", "</b>", "</font>"})
          tag = tag || rest.starts_with(name);
        tag = tag || (rest.starts_with("<font ") && close != std::string_view::npos);
        if (tag)
          k += close;
        else
          cue.text += lines[j][k];
      }
    }
    cues.push_back(cue);
    i += 1;
  }
  return cues;
}

// The files read by ttconv (python3-ttconv, an implementation of the EBU's
// own mapping of STL): the same cues, to the frame, with the same text as the
// own reader gives, codes shown as spaces alike.
TEST(StlTtconv, ReadsTheSameCuesAsTheOwnReader) {
  // The tool is optional on a machine that runs the tests, so its absence skips this test and does
  // not fail it.
  if (std::system("command -v ttconv > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "ttconv (python3-ttconv) is not installed";
  const SplitScript script = deliveryScript();
  // The process number in the folder's name keeps test runs at the same time from overwriting each
  // other's files.
  const fs::path folder = fs::temp_directory_path() / ("stl-ttconv-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  // 29.97 is not tried here, because the file itself can only state 25 or 30.
  for (const FrameRate rate : {k25, k30}) {
    SCOPED_TRACE(rate.numerator);
    const std::string bytes = *exportStl(script.header, script.events, rate).bytes;
    std::ofstream(folder / "in.stl", std::ios::binary) << bytes;
    // Removes the result of the previous rate, so that a run that writes nothing cannot be judged
    // by the old file.
    fs::remove(folder / "out.srt");
    const std::string command = "ttconv convert -i '" + (folder / "in.stl").string() + "' -o '" +
                                (folder / "out.srt").string() + "' > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::vector<PlainCue> theirs = cuesOfSrt(fileBytes(folder / "out.srt"));
    const ImportResult ours = importSubtitles(bytes, {});
    ASSERT_EQ(theirs.size(), ours.events.size());
    for (std::size_t i = 0; i < theirs.size(); ++i) {
      const std::string& line = ours.events[i];
      // Event lines hold code page bytes while the SRT is compared as UTF-8, so the own text is
      // converted first. Its "\N" breaks then become real line ends; the replacement contains no
      // "\N", so searching from the start again comes to an end.
      std::string text = withoutTags(utf8FromBytes(readText(line)));
      for (std::size_t at = text.find("\\N"); at != std::string::npos; at = text.find("\\N"))
        text.replace(at, 2, "\n");
      EXPECT_EQ(theirs[i].text, text);
      EXPECT_EQ(frameOfMs(theirs[i].start, rate),
                frameOfMs(*centisecondsOf(readField(line, columns::kStartTime)) * 10LL, rate));
      EXPECT_EQ(frameOfMs(theirs[i].end, rate),
                frameOfMs(*centisecondsOf(readField(line, columns::kEndTime)) * 10LL, rate));
    }
  }
  fs::remove_all(folder);
}

// ------------------------------------------------------------ the reader

// An STL file made by hand: the GSI's fields given, then the blocks.
struct Tti {
  // By default a block is a complete subtitle from second 1 to second 2, centred, near the bottom,
  // with 0xFF marking it as its own last block. Times are hours, minutes, seconds and frames. A
  // test then changes just the part it is about.
  unsigned subtitle = 1;
  unsigned extension = 0xFF;
  unsigned char in[4] = {0, 0, 1, 0};
  unsigned char out[4] = {0, 0, 2, 0};
  unsigned verticalPosition = 22;
  unsigned justification = 2;
  unsigned comment = 0;
  std::string text;
};

// Header fields not set here stay blank. The strings must have the exact width of their fields, 8,
// 2 and 8 characters, or the header changes length and the blocks move.
std::string stlFile(const std::vector<Tti>& blocks, std::string_view diskFormat = "STL25.01",
                    std::string_view table = "00", std::string_view programmeStart = "00000000") {
  std::string file(stl::kGsiSize, ' ');
  file.replace(0, 3, "850");
  file.replace(stl::gsi::kDiskFormatCode.offset, 8, diskFormat);
  file[stl::gsi::kDisplayStandardCode.offset] = '1';
  file.replace(stl::gsi::kCharacterCodeTable.offset, 2, table);
  file.replace(stl::gsi::kStartOfProgramme.offset, 8, programmeStart);
  for (const Tti& tti : blocks) {
    // The block starts as pure padding, so whatever the text does not cover is already filled. A
    // text may have at most 112 bytes; a longer one would stretch the block past 128 and shift
    // those behind it.
    std::string block(stl::kTtiSize, '\x8F');
    block[0] = 0;
    block[1] = static_cast<char>(tti.subtitle & 0xFF);
    block[2] = static_cast<char>(tti.subtitle >> 8);
    block[3] = static_cast<char>(tti.extension);
    block[4] = 0;
    for (int i = 0; i < 4; ++i) {
      block[static_cast<std::size_t>(5 + i)] = static_cast<char>(tti.in[i]);
      block[static_cast<std::size_t>(9 + i)] = static_cast<char>(tti.out[i]);
    }
    block[13] = static_cast<char>(tti.verticalPosition);
    block[14] = static_cast<char>(tti.justification);
    block[15] = static_cast<char>(tti.comment);
    block.replace(16, tti.text.size(), tti.text);
    file += block;
  }
  return file;
}

// An expected line also holds the position and colour between the times and the text, in the form
// that shown() builds.
struct ReadRow {
  const char* name;
  std::vector<Tti> blocks;
  std::vector<std::string> shown;  // start-end text, UTF-8
  std::string_view programmeStart = "00000000";
};
CORVILEN_PRINT_ROW_NAME(ReadRow)

class StlReader : public ::testing::TestWithParam<ReadRow> {};

// Puts what a row checks into one string, so a failure prints the whole subtitle. Emphasis is not
// part of it: an event that is italic as a whole shows this only through a later tag that turns
// italic off.
std::string shown(const std::string& line) {
  return readField(line, columns::kStartTime) + "-" + readField(line, columns::kEndTime) + " " +
         readField(line, columns::kPosition) + readField(line, columns::kColor) +
         utf8FromBytes(readText(line));
}

TEST_P(StlReader, ReadsWhatTheFileHolds) {
  const ImportResult result =
      importSubtitles(stlFile(GetParam().blocks, "STL25.01", "00", GetParam().programmeStart), {});
  std::vector<std::string> lines;
  for (const std::string& line : result.events) lines.push_back(shown(line));
  EXPECT_EQ(lines, GetParam().shown) << ::testing::PrintToString(result.warnings);
}

Tti withText(std::string text, unsigned subtitle = 1, unsigned extension = 0xFF) {
  Tti tti;
  tti.text = std::move(text);
  tti.subtitle = subtitle;
  tti.extension = extension;
  return tti;
}

Tti placed(std::string text, unsigned verticalPosition, unsigned justification) {
  Tti tti = withText(std::move(text));
  tti.verticalPosition = verticalPosition;
  tti.justification = justification;
  return tti;
}

// Doubled breaks count as one, and control codes and spaces at the edges of a row are dropped. A
// row without a colour code is white again, so after a yellow row the reader must add a white tag.
// A subtitle whose closing block is missing ends where the next number begins, and its text is
// kept.
INSTANTIATE_TEST_SUITE_P(
    Stl, StlReader,
    ::testing::Values(
        ReadRow{"DoubleHeightRowsAndPaddingSpaces",
                {withText("\x0D\x0B\x0B  Hello  \x0A\x0A\x8A\x8A\x0D\x0B\x0B world")},
                {"0:00:01.00-0:00:02.00 \\a2   \\c&HFFFFFF;Hello\\Nworld"}},
        ReadRow{"ColourForTheWholeText",
                {withText("\x01Red\x8A\x01too")},
                {"0:00:01.00-0:00:02.00 \\a2   \\c&H0000FF;Red\\Ntoo"}},
        ReadRow{"ColourResetsAtEachRow",
                {withText("\x03Yellow\x8Awhite")},
                {"0:00:01.00-0:00:02.00 \\a2   \\c&H00FFFF;Yellow\\N{\\c&HFFFFFF&}white"}},
        ReadRow{"AttributeBetweenLettersShowsAsASpace",
                {withText("plain\x02green")},
                {"0:00:01.00-0:00:02.00 \\a2   \\c&HFFFFFF;plain {\\c&H00FF00&}green"}},
        ReadRow{"ItalicHoldsAcrossRows",
                {withText("\x80One\x8ATwo\x81 three")},
                // The leading block gives the whole event its look.
                {"0:00:01.00-0:00:02.00 \\a2   \\c&HFFFFFF;One\\NTwo{\\i0} three"}},
        ReadRow{"ExtensionBlocksJoin",
                {withText("Hel", 7, 0), withText("lo", 7, 0xFF)},
                {"0:00:01.00-0:00:02.00 \\a2   \\c&HFFFFFF;Hello"}},
        ReadRow{"AMissingLastBlockEndsTheSubtitle",
                {withText("One", 1, 0), withText("Two", 2, 0xFF)},
                {"0:00:01.00-0:00:02.00 \\a2   \\c&HFFFFFF;One",
                 "0:00:01.00-0:00:02.00 \\a2   \\c&HFFFFFF;Two"}},
        ReadRow{"UserDataAndCommentsAreLeftOut",
                [] {
                  // Extension number 0xFE marks user data, and a comment flag of 1 marks a note.
                  // Both stand before the normal subtitle, so the row also shows that reading goes
                  // on after them.
                  Tti user = withText("data", 1, 0xFE);
                  Tti comment = withText("note", 2);
                  comment.comment = 1;
                  return std::vector<Tti>{user, comment, withText("Shown", 3)};
                }(),
                {"0:00:01.00-0:00:02.00 \\a2   \\c&HFFFFFF;Shown"}},
        ReadRow{"PlacesByRowAndJustification",
                {placed("top", 1, 1), placed("middle", 12, 3), placed("bottom", 20, 0)},
                {"0:00:01.00-0:00:02.00 \\a5   \\c&HFFFFFF;top",
                 "0:00:01.00-0:00:02.00 \\a11  \\c&HFFFFFF;middle",
                 "0:00:01.00-0:00:02.00 \\a2   \\c&HFFFFFF;bottom"}},
        ReadRow{"AFrameBeyondTheRateIsLeftOut",
                [] {
                  Tti bad = withText("bad");
                  // At 25 frames a second the valid numbers are 0 to 24, so 25 is the first one
                  // out of range. The end time is still valid, but one bad time is enough to drop
                  // the subtitle.
                  bad.in[3] = 25;
                  return std::vector<Tti>{bad, withText("good", 2)};
                }(),
                {"0:00:01.00-0:00:02.00 \\a2   \\c&HFFFFFF;good"}},
        ReadRow{"TimesCountFromTheProgrammesStart",
                [] {
                  Tti first = withText("First");
                  // Ten hours are added to start and end, and the header names 10:00:00:00 as the
                  // programme's start. The reader subtracts it, which brings 10:00:01:00 back to
                  // 0:00:01.00.
                  first.in[0] = first.out[0] = 10;
                  return std::vector<Tti>{first};
                }(),
                {"0:00:01.00-0:00:02.00 \\a2   \\c&HFFFFFF;First"},
                "10000000"}),
    CaseName());

// The whole list of warnings is compared, so an additional one would fail the test too.
TEST(StlReader, SaysWhatItAssumed) {
  Tti late = withText("Late");
  late.in[0] = late.out[0] = 10;
  const ImportResult result = importSubtitles(stlFile({late}, "STL25.01", "00", "10000000"), {});
  EXPECT_EQ(result.format, SubtitleFormat::EbuStl);
  EXPECT_EQ(result.encoding, "Latin (ISO 6937)");
  EXPECT_EQ(result.warnings,
            std::vector<std::string>{"the times are counted from the programme's start, "
                                     "10:00:00:00"});
}

TEST(StlReader, ThirtyFramesReadAsFramesOf29_97WhenAsked) {
  Tti tti = withText("x");
  tti.in[0] = 1;  // 1:00:00:00 is frame 108,000: 3603.6 s at 29.97
  tti.in[2] = 0;
  tti.out[0] = 1;
  tti.out[2] = 10;
  const std::string file = stlFile({tti}, "STL30.01");
  // Without the option the file is read at a flat 30: 108,000 frames / 30 is 3600 s, exactly one
  // hour. With it, the same frame number is divided by 30000/1001.
  EXPECT_EQ(readField(importSubtitles(file, {}).events[0], columns::kStartTime), "1:00:00.00");
  EXPECT_EQ(readField(importSubtitles(file, optionsWith(std::nullopt, 29.97)).events[0],
                      columns::kStartTime),
            "1:00:03.60");
}

// The bytes need a std::string, since a block begins with a zero byte and a plain C string would
// end there.
struct RefusalRow {
  const char* name;
  std::string bytes;
  const char* message;
};
CORVILEN_PRINT_ROW_NAME(RefusalRow)

class StlRefusals : public ::testing::TestWithParam<RefusalRow> {};

TEST_P(StlRefusals, NameWhatIsWrong) {
  try {
    importSubtitles(GetParam().bytes, {});
    FAIL() << "imported";
  } catch (const ImportError& error) {
    EXPECT_EQ(std::string(error.what()), GetParam().message);
  }
}

// The file is cut to 600 bytes, inside the header, which has to be reported as a length and not as
// an unknown format. A header without blocks has its full 1024 bytes and passes that check, so it
// gets the message about missing subtitles instead.
INSTANTIATE_TEST_SUITE_P(
    Stl, StlRefusals,
    ::testing::Values(
        RefusalRow{"CutShort", stlFile({withText("x")}).substr(0, 600),
                   "it is cut short: an EBU STL file begins with a GSI block of 1024 bytes, and "
                   "it has 600"},
        RefusalRow{"UnknownDiskFormat", stlFile({withText("x")}, "STL48.01"),
                   "its disk format code \"STL48.01\" is none of EBU STL's (STL25.01, STL30.01)"},
        RefusalRow{"UnknownTable", stlFile({withText("x")}, "STL25.01", "07"),
                   "its character code table \"07\" is none of EBU STL's (00 to 04)"},
        RefusalRow{"NoSubtitles", stlFile({}), "no subtitle was found in it"}),
    CaseName());

// The probe gets bytes and no file name, so the format must be recognised from the content.
TEST(StlReader, IsTheFormatProbed) {
  EXPECT_EQ(probeSubtitles(stlFile({withText("x")})).format, SubtitleFormat::EbuStl);
  EXPECT_EQ(formatName(SubtitleFormat::EbuStl), "EBU STL");
}

}  // namespace
}  // namespace corvilen
