/*
 * Tests how a reference subtitle file is read, searched by time and used to edit a script. Cues
 * are held in milliseconds while event lines hold centiseconds, so much of what is checked is
 * rounding and the order of results. The matching tests build a Reference in memory with add() and
 * finish(); the reading tests write bytes to a temporary folder and compare Reference::read with
 * what import makes of the same file. The last tests run the editor's copy commands on a two-event
 * script and check the result, the undo text and the number of undo steps.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "CaseName.h"
#include "EventEditor.h"
#include "EventLine.h"
#include "EventText.h"
#include "EventTimes.h"
#include "Export.h"
#include "Frames.h"
#include "Import.h"
#include "Reference.h"
#include "Script.h"
#include "TestSupport.h"

namespace corvilen {
namespace {

using testing_support::CaseName;
using testing_support::expectExactUndoRedo;
using testing_support::timedLine;

// Times are in milliseconds. The text is a borrowed pointer, so the string behind it must stay in
// place until referenceOf has run.
struct CueTimes {
  long long start, end;
  const char* text;
};

// Adds the cues in the order given, then calls finish() once before any query. Cue numbers follow
// that order, even when the times do not ascend.
Reference referenceOf(const std::vector<CueTimes>& cues) {
  Reference reference;
  for (const CueTimes& cue : cues) reference.add(cue.start, cue.end, cue.text);
  reference.finish();
  return reference;
}

// Keeps the order of the numbers found, so comparing the texts also checks the ranking.
std::vector<std::string> textsOf(const Reference& reference,
                                 const std::vector<std::size_t>& found) {
  std::vector<std::string> texts;
  for (const std::size_t index : found) texts.emplace_back(reference.cue(index).text);
  return texts;
}

// --- matching by time ----------------------------------------------------------

struct MatchCase {
  const char* name;
  std::vector<CueTimes> cues;  // in the file's order
  long long start, end;        // the event, ms
  // Texts in ranked order, best match first. An empty list also means that match() must find
  // nothing.
  std::vector<std::string> expected;
};
CORVILEN_PRINT_ROW_NAME(MatchCase)

const std::vector<CueTimes> kTwoEvents = {{1000, 3000, "one"}, {3000, 5000, "two"}};

class MatchByTime : public ::testing::TestWithParam<MatchCase> {};

TEST_P(MatchByTime, GivesTheOverlappingCuesLargestOverlapFirst) {
  const MatchCase& row = GetParam();
  const Reference reference = referenceOf(row.cues);
  // The two queries must agree: match() gives the first cue of the list that overlapping() gives.
  EXPECT_EQ(textsOf(reference, reference.overlapping(row.start, row.end)), row.expected);
  const std::optional<std::size_t> match = reference.match(row.start, row.end);
  if (row.expected.empty()) {
    EXPECT_FALSE(match);
  } else {
    // Stops the test here when there is no match, because the next line dereferences it.
    ASSERT_TRUE(match);
    EXPECT_EQ(reference.cue(*match).text, row.expected.front());
  }
}

// Overlap ranks first: for 2500-5000, "two" shares 2000 ms and "one" 500. On a tie the nearer
// times win: for 4200-4400 both cues share 200 ms, but "short" is 200 + 100 = 300 ms away and
// "wide" 4200 + 5600 = 9800. If that ties too, the earlier start wins, then the file's order. A
// cue's end is exclusive, so the moment 3000 belongs to "two", and an event whose end is before
// its start counts as the moment of its start.
INSTANTIATE_TEST_SUITE_P(
    Reference, MatchByTime,
    ::testing::Values(
        MatchCase{"NoOverlap", kTwoEvents, 6000, 8000, {}},
        MatchCase{"BeforeEveryCue", kTwoEvents, 0, 900, {}},
        MatchCase{"TouchingEdgesDoNotOverlap", kTwoEvents, 5000, 6000, {}},
        MatchCase{"EndTouchingTheFirstStart", kTwoEvents, 0, 1000, {}},
        MatchCase{"SameTimes", kTwoEvents, 1000, 3000, {"one"}},
        MatchCase{"LargerOverlapFirst", kTwoEvents, 2500, 5000, {"two", "one"}},
        MatchCase{"EqualOverlapsEarlierStartFirst", kTwoEvents, 2000, 4000, {"one", "two"}},
        MatchCase{"EqualStartsKeepTheFilesOrder",
                  {{1000, 2000, "first"}, {1000, 2000, "second"}},
                  1000,
                  2000,
                  {"first", "second"}},
        MatchCase{"CueSpanningTwoEventsFirstHalf", {{1000, 5000, "long"}}, 1000, 3000, {"long"}},
        MatchCase{"CueSpanningTwoEventsSecondHalf", {{1000, 5000, "long"}}, 3000, 5000, {"long"}},
        MatchCase{"EqualOverlapsNearestTimesFirst",
                  {{0, 10000, "wide"}, {4000, 4500, "short"}},
                  4200,
                  4400,
                  {"short", "wide"}},
        MatchCase{
            "CueThatLastsNoTime", {{1500, 1500, "none"}, {1000, 3000, "one"}}, 1000, 2000, {"one"}},
        MatchCase{"FileOutOfTimeOrder",
                  {{8000, 9000, "late"}, {1000, 2000, "early"}, {1500, 8500, "middle"}},
                  1000,
                  2000,
                  {"early", "middle"}},
        MatchCase{"LongCueLongBefore",
                  {{0, 3600000, "whole hour"}, {10, 20, "a"}, {30, 40, "b"}, {50, 60, "c"}},
                  1800000,
                  1801000,
                  {"whole hour"}},
        MatchCase{"MomentMatchesTheCueShowing", kTwoEvents, 3000, 3000, {"two"}},
        MatchCase{"EndBeforeStartIsAMoment", kTwoEvents, 2000, 1000, {"one"}},
        MatchCase{"VisibleTextOnly",
                  {{0, 1000, "{\\i1}Hello\\Nthere{\\i0}\\hfriend "}},
                  0,
                  1000,
                  {"Hello\nthere friend"}}),
    CaseName());

// The index against every cue looked at, on random files: what a query
// finds, and in which order.
TEST(Reference, IndexFindsWhatLookingAtEveryCueFinds) {
  // The fixed seed gives the same files and queries on every run, so a failing round can be
  // repeated.
  std::mt19937 random(34);
  for (int round = 0; round < 20; ++round) {
    std::vector<CueTimes> cues;
    std::vector<std::string> texts;
    const int count = 1 + static_cast<int>(random() % 300);
    // The cues keep c_str() pointers into these strings. Without the reserve, a growing vector
    // would move the strings and leave the earlier pointers dangling.
    texts.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      const long long start = random() % 100000;
      // About one cue in ten may last up to a minute, the others under four seconds. Long cues
      // that begin far before the event are the ones a search by start time could miss. A length
      // of 0 can occur and must never be found.
      const long long length = random() % 10 == 0 ? random() % 60000 : random() % 4000;
      texts.push_back("cue " + std::to_string(i));
      cues.push_back({start, start + length, texts.back().c_str()});
    }
    const Reference reference = referenceOf(cues);
    for (int query = 0; query < 200; ++query) {
      const long long start = random() % 110000;
      // The event lasts at least 1 ms, because the plain overlap sum below does not cover the rule
      // for a moment.
      const long long end = start + 1 + static_cast<long long>(random() % 5000);
      // The overlap is negated so that an ascending sort puts the largest first.
      std::vector<std::pair<long long, std::size_t>> expected;  // (-overlap, cue)
      for (std::size_t i = 0; i < cues.size(); ++i) {
        // For an event 2500-5000 and a cue 1000-3000 this is 3000 - 2500 = 500. Touching edges
        // give 0 and a gap gives a negative number; both are left out.
        const long long overlap = std::min(end, cues[i].end) - std::max(start, cues[i].start);
        if (overlap > 0) expected.push_back({-overlap, i});
      }
      // Equal overlaps: nearest times, earlier start, then the file's order.
      const auto distance = [&](std::size_t i) {
        return std::llabs(cues[i].start - start) + std::llabs(cues[i].end - end);
      };
      // Pairs were added in the file's order, and a stable sort keeps that order where all three
      // comparisons tie.
      std::stable_sort(expected.begin(), expected.end(), [&](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first < b.first;
        if (distance(a.second) != distance(b.second))
          return distance(a.second) < distance(b.second);
        return cues[a.second].start < cues[b.second].start;
      });
      std::vector<std::size_t> expectedIndexes;
      for (const auto& [overlap, index] : expected) expectedIndexes.push_back(index);
      // Compares cue numbers rather than texts, so both the set found and its order must agree.
      ASSERT_EQ(reference.overlapping(start, end), expectedIndexes)
          << "round " << round << ", [" << start << ", " << end << ")";
    }
  }
}

// --- untranslated ----------------------------------------------------------------

struct UntranslatedCase {
  const char* name;
  std::string text;  // the event's text field, in the page
  // The code page in which the bytes of the text are read before they are compared with the
  // reference.
  CodePage page;
  bool untranslated;
};
CORVILEN_PRINT_ROW_NAME(UntranslatedCase)

class Untranslated : public ::testing::TestWithParam<UntranslatedCase> {};

TEST_P(Untranslated, IsAnEmptyTextOrTheReferencesOwn) {
  const UntranslatedCase& row = GetParam();
  // The event runs from 1 s to 3 s.
  const Reference reference = referenceOf(
      {{1000, 3000, "Hello\\Nthere"}, {2900, 9000, "Добрый день"}, {20000, 21000, "Later"}});
  // timedLine takes centiseconds: 100 to 300 is 1000 to 3000 ms. The first cue shares 2000 ms with
  // it and the second only 100, so the first is the one compared.
  EXPECT_EQ(isUntranslated(reference, timedLine(100, 300, row.text), row.page), row.untranslated);
}

// Tags, blanks and line breaks alone count as empty, and tags do not make a text differ from the
// reference's. The whole text has to be equal: one line of two is taken as translated.
INSTANTIATE_TEST_SUITE_P(
    Reference, Untranslated,
    ::testing::Values(
        UntranslatedCase{"Empty", "", CodePage::Cp1252, true},
        UntranslatedCase{"OnlyTagsAndBlanks", "{\\i1} \\N {\\i0}", CodePage::Cp1252, true},
        UntranslatedCase{"TheReferencesText", "Hello\\Nthere", CodePage::Cp1252, true},
        UntranslatedCase{"TheReferencesTextInItalics", "{\\i1}Hello\\Nthere", CodePage::Cp1252,
                         true},
        UntranslatedCase{"Translated", "Hallo\\Ndort", CodePage::Cp1252, false},
        UntranslatedCase{"OneLineOfIt", "Hello", CodePage::Cp1252, false},
        // The second cue overlaps less: it is not the event's reference.
        UntranslatedCase{"ALesserOverlapsText", "\xC4\xEE\xE1\xF0\xFB\xE9 \xE4\xE5\xED\xFC",
                         CodePage::Cp1251, false}),
    CaseName());

TEST(Reference, UntranslatedComparesThroughTheCodePage) {
  const Reference reference = referenceOf({{1000, 3000, "Добрый день"}});
  // "Добрый день" in Windows-1251.
  const std::string text = "\xC4\xEE\xE1\xF0\xFB\xE9 \xE4\xE5\xED\xFC";
  // The same bytes give the reference's words in Windows-1251 but other letters in Windows-1252,
  // so the answer depends on the page passed in.
  EXPECT_TRUE(isUntranslated(reference, timedLine(100, 300, text), CodePage::Cp1251));
  EXPECT_FALSE(isUntranslated(reference, timedLine(100, 300, text), CodePage::Cp1252));
  // No cue at the event's time: only an empty text waits.
  EXPECT_FALSE(isUntranslated(reference, timedLine(500, 600, text), CodePage::Cp1251));
  EXPECT_TRUE(isUntranslated(reference, timedLine(500, 600, ""), CodePage::Cp1251));
}

// --- reading a file ----------------------------------------------------------------

std::filesystem::path writeFile(const QTemporaryDir& folder, const char* name,
                                const std::string& bytes) {
  const std::filesystem::path path = std::filesystem::path(folder.path().toStdString()) / name;
  // Binary mode keeps the line ends as given. The stream is a temporary, closed at the end of this
  // statement, so the file is complete before its path is returned.
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// CRLF line ends, a tag and a two-byte UTF-8 letter. The start 4,004 is not a whole centisecond,
// which shows whether reading rounds.
const std::string kSrt =
    "1\r\n00:00:01,000 --> 00:00:03,500\r\n<i>Hello</i>\r\nthere\r\n\r\n"
    "2\r\n00:00:04,004 --> 00:00:06,000\r\nCaf\xC3\xA9\r\n\r\n";

TEST(Reference, ReadsCuesAsImportDoesAndLeavesTheFileAlone) {
  QTemporaryDir folder;
  const std::filesystem::path path = writeFile(folder, "original.srt", kSrt);
  const Reference reference = Reference::read(path, {});
  ASSERT_EQ(reference.size(), 2u);
  EXPECT_EQ(reference.cue(0).start, 1000);
  EXPECT_EQ(reference.cue(0).end, 3500);
  EXPECT_EQ(reference.cue(0).text, "Hello\nthere");
  // The reference keeps the millisecond; rounding to 400 centiseconds happens when times go into
  // an event.
  EXPECT_EQ(reference.cue(1).start, 4004);
  EXPECT_EQ(reference.cue(1).text, "Café");
  EXPECT_EQ(reference.reading().format, SubtitleFormat::Srt);
  EXPECT_EQ(reference.reading().encoding, "UTF-8");
  std::ifstream back(path, std::ios::binary);
  // Read back in binary, so even a changed line end would show.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(back), {}), kSrt);

  // In Windows-1252, read whole as import reads it.
  const std::filesystem::path latin =
      writeFile(folder, "latin.srt",
                "1\n00:00:01,000 --> 00:00:02,000\nCaf\xE9 cr\xE8me br\xFBl\xE9"
                "e, na\xEFve fa\xE7"
                "ade\n");
  // The literal above is split after \xE9 and \xE7 because a hex escape takes in every hex digit
  // after it, and the next letters, e and a, are hex digits.
  ImportOptions inLatin;
  inLatin.encoding = "WINDOWS-1252";
  EXPECT_EQ(Reference::read(latin, inLatin).cue(0).text, "Café crème brûlée, naïve façade");
}

// A file whose first megabyte is UTF-8 and whose end is not is read again
// whole: the cues of the first reading count for nothing.
TEST(Reference, AReadingThatStartsOverKeepsEachCueOnce) {
  QTemporaryDir folder;
  std::string srt;
  const int count = 20000;
  // Seconds run from 10 to 59 and then repeat, so they need no padding and many cues share the
  // same times. Only the last cue holds the byte that is not UTF-8.
  for (int i = 0; i < count; ++i)
    srt += std::to_string(i + 1) + "\n00:00:" + std::to_string(10 + i % 50) +
           ",000 --> 00:00:" + std::to_string(10 + i % 50) + ",500\nLine number " +
           std::to_string(i) + (i == count - 1 ? " caf\xE9" : "") + "\n\n";
  // A smaller file would show the bad byte within the first megabyte, and the reading would not
  // have to start over.
  ASSERT_GT(srt.size(), std::size_t{1} << 20);
  const std::filesystem::path path = writeFile(folder, "mixed.srt", srt);
  const Reference reference = Reference::read(path, {});
  // Cues left over from the abandoned first reading would make this larger than 20000.
  ASSERT_EQ(reference.size(), std::size_t(count));
  EXPECT_EQ(reference.cue(0).text, "Line number 0");
  // Sixteen characters stop before the last digit of 19999 and before the accented letter, which
  // depends on the encoding chosen.
  EXPECT_EQ(reference.cue(count - 1).text.substr(0, 16), "Line number 1999");
  EXPECT_NE(reference.reading().encoding, "UTF-8");
}

// The binary and the XML formats Import reads come in as references too.
TEST(Reference, ReadsTtmlAndEbuStl) {
  QTemporaryDir folder;
  Lines events;
  events.push_back(timedLine(100, 250, "Hello\\Nworld"));
  events.push_back(timedLine(300, 400, "{\\i1}Again"));
  // The times compared below, 1000 and 4000 ms, are frames 25 and 100 at this rate, so storing
  // them as frames loses nothing.
  const FrameRate rate{25, 1};
  const ExportResult ttml = exportTtml(headerTemplate(), events, rate);
  const ExportResult stl = exportStl(headerTemplate(), events, rate);
  ASSERT_TRUE(stl.bytes);
  std::string ttmlText;
  for (const std::string& line : ttml.lines) ttmlText += line + "\n";
  // The TTML export gives lines, joined above, and the STL export gives bytes; both are written
  // and read back by the same steps.
  for (const auto& [name, bytes] :
       {std::pair<const char*, std::string>{"film.ttml", ttmlText}, {"film.stl", *stl.bytes}}) {
    SCOPED_TRACE(name);
    const Reference reference = Reference::read(writeFile(folder, name, bytes), {});
    ASSERT_EQ(reference.size(), 2u);
    EXPECT_EQ(reference.cue(0).start, 1000);
    EXPECT_EQ(reference.cue(0).text, "Hello\nworld");
    EXPECT_EQ(reference.cue(1).text, "Again");
    EXPECT_EQ(reference.cue(1).end, 4000);
  }
}

struct RefusalCase {
  const char* name;
  std::string bytes;
};
CORVILEN_PRINT_ROW_NAME(RefusalCase)

class RefusedReference : public ::testing::TestWithParam<RefusalCase> {};

// What cannot be read is refused with the import's own sentence.
TEST_P(RefusedReference, WithTheImportsMessage) {
  QTemporaryDir folder;
  const std::filesystem::path path = writeFile(folder, "bad.srt", GetParam().bytes);
  std::string importMessage, referenceMessage;
  try {
    importSubtitleFile(path, {});
  } catch (const ImportError& error) {
    importMessage = error.what();
  }
  try {
    Reference::read(path, {});
  } catch (const ImportError& error) {
    referenceMessage = error.what();
  }
  // Shows that import did refuse the file. Without this check, two readings that both succeeded
  // would leave two equal empty messages.
  EXPECT_FALSE(importMessage.empty());
  EXPECT_EQ(referenceMessage, importMessage);
}

// The binary row passes its length, 5, because the zero byte would otherwise end the string after
// three bytes.
INSTANTIATE_TEST_SUITE_P(
    Reference, RefusedReference,
    ::testing::Values(RefusalCase{"Empty", ""}, RefusalCase{"NotSubtitles", "just some words\n"},
                      RefusalCase{"NativeScript", headerTemplate().front() + "\r\n"},
                      RefusalCase{"NoCue", "WEBVTT\n\n"},
                      RefusalCase{"Binary", std::string("\x01\x02\x03\x00\x05", 5)}),
    CaseName());

// Files other programs wrote: the reference holds one cue for each event
// import makes of it, at the same times.
TEST(Reference, RealFilesGiveTheCuesImportMakesEventsOf) {
  const std::filesystem::path folder =
      std::filesystem::path(CORVILEN_TEST_DATA) / "../../../shared/realfiles";
  // The sample files are optional: without their folder the test is skipped, not failed.
  if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no " << folder;
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file() || !(name.ends_with(".srt") || name.ends_with(".vtt"))) continue;
    ImportResult imported;
    try {
      ImportOptions lossy;
      lossy.lossy = true;
      imported = importSubtitleFile(entry.path(), lossy);
    } catch (const std::exception&) {
      // A file that import refuses even with lossy reading has no events to compare, so it is
      // passed over and not counted.
      continue;
    }
    SCOPED_TRACE(entry.path().string());
    const Reference reference = Reference::read(entry.path(), {});
    ASSERT_GE(reference.size(), imported.events.size());
    // Import leaves out a cue starting after 9:59:59.99 only.
    std::size_t cue = 0;
    for (const std::string& line : imported.events) {
      // Adding 5 before dividing by 10 rounds to the nearest centisecond: 35999994 ms gives
      // 9:59:59.99 and is kept, 35999995 gives 10:00:00.00 and is skipped. Skipping here keeps
      // cues and events in step.
      while (cue < reference.size() && (reference.cue(cue).start + 5) / 10 > kLastCentisecond)
        ++cue;
      ASSERT_LT(cue, reference.size());
      EXPECT_EQ(eventStart(line), (reference.cue(cue).start + 5) / 10);
      ++cue;
    }
    ++files;
  }
  // Guards against passing with hardly anything compared, as would happen if import refused nearly
  // every file.
  EXPECT_GT(files, 20);
}

TEST(Reference, NewTranslationHasOneEmptyEventPerCueWithItsTimesAndLook) {
  QTemporaryDir folder;
  const std::filesystem::path path = writeFile(
      folder, "original.ass",
      "[Script Info]\nPlayResY: 480\n\n[V4+ Styles]\n"
      "Format: Name, Fontname, Fontsize, PrimaryColour, Bold, Italic, Alignment\n"
      "Style: Default,Arial,20,&H00FFFFFF,0,0,2\nStyle: Top,Arial,20,&H0000FFFF,0,1,8\n\n"
      "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
      "Dialogue: 0,0:00:01.00,0:00:02.50,Default,,0,0,0,,Hello\n"
      "Dialogue: 0,0:00:03.00,0:00:04.00,Top,,0,0,0,,{\\b1}Top\\Nline\n");
  SubtitleFile file(path);
  // Import runs on a second SubtitleFile for the same path, so the one given to
  // newTranslationScript has not been read by this test before.
  const ImportResult imported = SubtitleFile(path).import({});
  const ImportResult translation = newTranslationScript(file, {});
  ASSERT_EQ(translation.events.size(), 2u);
  EXPECT_EQ(translation.header, imported.header);
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(readText(translation.events[i]), "");
    // The new event is the imported line cut off where its text begins, so the times, style and
    // other fixed fields must match byte for byte.
    EXPECT_EQ(translation.events[i], imported.events[i].substr(0, columns::kFixedPartLength));
  }
  EXPECT_EQ(eventStart(translation.events[1]), 300);
  EXPECT_EQ(eventEnd(translation.events[1]), 400);
}

// --- the commands' operations --------------------------------------------------------

struct Editing {
  // Selects the second event, number 1, in both the display and the event selection; the copy
  // commands in the tests below change that event.
  Editing() {
    Lines lines = headerTemplate();
    lines.push_back(timedLine(100, 300, "first"));
    lines.push_back(timedLine(400, 600, "second"));
    document.load(lines);
    document.setDisplaySelection(1);
    document.setEventSelection(1);
  }
  // Must be declared before editor, which is constructed from it: members are initialized in the
  // order of their declaration.
  ScriptDocument document;
  EventEditor editor{document};
};

TEST(Reference, CopyTextIsOneStepThatUndoGivesBack) {
  Editing editing;
  editing.document.setCodePage(CodePage::Cp1252);
  // The helper runs the command, checks undo and redo, and returns the state with the edit in it.
  const auto after = expectExactUndoRedo(editing.document, [&] {
    EXPECT_TRUE(editing.editor.copyReferenceText("Caf\xC3\xA9\nau lait").done());
  });
  // The UTF-8 text is stored in the script's page, so é becomes the single byte E9, and the line
  // break becomes \N.
  EXPECT_EQ(readText(after.events[1]), "Caf\xE9\\Nau lait");
  EXPECT_EQ(editing.document.undoStack().undoText(), "Copy reference text");
  // A character the page cannot hold changes nothing.
  const int steps = editing.document.undoStack().count();
  // Windows-1252 has no Cyrillic letters. The command is refused as a whole: no undo step is added
  // and the earlier text stays.
  const Outcome refused = editing.editor.copyReferenceText("Добрый день");
  EXPECT_EQ(refused.kind, Outcome::Kind::Refused);
  EXPECT_EQ(editing.document.undoStack().count(), steps);
  EXPECT_EQ(readText(editing.document.line(1)), "Caf\xE9\\Nau lait");
}

TEST(Reference, CopyTimesIsOneStepRoundedAsImportRounds) {
  Editing editing;
  const auto after = expectExactUndoRedo(
      editing.document, [&] { EXPECT_TRUE(editing.editor.copyReferenceTimes(4004, 6996).done()); });
  // (4004 + 5) / 10 = 400 and (6996 + 5) / 10 = 700, so one time rounds down and the other up.
  EXPECT_EQ(eventStart(after.events[1]), 400);
  EXPECT_EQ(eventEnd(after.events[1]), 700);
  EXPECT_EQ(readText(after.events[1]), "second");
  // The new times must begin at the first 0 in the list entry, so nothing containing a 0 may stand
  // before them.
  EXPECT_EQ(after.entries[1].find("0:00:04.00-0:00:07.00"), after.entries[1].find('0'));
  EXPECT_EQ(editing.document.undoStack().undoText(), "Copy reference times");

  const int steps = editing.document.undoStack().count();
  // 36000000 ms is 10:00:00.00, one centisecond past the last time an event can hold. The valid
  // start is not applied on its own.
  EXPECT_EQ(editing.editor.copyReferenceTimes(0, 36000000).kind, Outcome::Kind::Refused);
  EXPECT_EQ(editing.document.undoStack().count(), steps);
}

}  // namespace
}  // namespace corvilen
