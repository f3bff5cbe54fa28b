/*
 * Checks how script files are recognised, split into lines, divided into header and events,
 * written and compared with memory. The file tests write bytes or lines into a folder of their own
 * and read them back, or provoke a failure and check the message and that the file before is still
 * whole. Two readers are held to the same results: readLines, which gives plain strings, and
 * readScriptLines, which gives slices of a shared buffer. The parameterised tables need no files
 * and pin the rules for line ends, NUL bytes and the header count.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>

#include "EventLine.h"
#include "Script.h"
#include "TestSupport.h"

#ifdef __linux__
#include <sys/resource.h>

#include <csignal>
#endif

namespace corvilen {
namespace {

using testing_support::CaseName;
using testing_support::fileBytes;
namespace fs = std::filesystem;

// Writes exactly these bytes, NULs and lone line ends included. The temporary stream is flushed
// and closed when the statement ends, before a test reads the file.
void putBytes(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A folder of its own for each test, removed afterwards.
class ScriptFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ =
        fs::temp_directory_path() / ("corvilen-format-" + std::to_string(std::random_device{}()));
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  fs::path folder_;
};

TEST(HeaderTemplate, LinesHaveTheirExactLengths) {
  const Lines& header = headerTemplate();
  ASSERT_EQ(header.size(), kHeaderLineCount);
  const std::size_t lengths[] = {66, 65, 1, 20, 10, 1, 13, 13, 1, 11, 69, 66, 78, 78, 1, 8, 155};
  for (std::size_t index = 0; index < kHeaderLineCount; ++index) {
    SCOPED_TRACE(index);
    EXPECT_EQ(header[index].size(), lengths[index]) << header[index];
  }
}

TEST(HeaderTemplate, KeyLines) {
  const Lines& header = headerTemplate();
  EXPECT_EQ(header[0], "; this sript was generated with Corvilen DO NOT CHANGE BY HAND !!!");
  EXPECT_EQ(header[0], signatureLine());
  EXPECT_EQ(header[2], " ");
  EXPECT_EQ(header[9], "[V4 Styles]");
  EXPECT_EQ(header[10], "Style: MainB,Diploma,14,65535,65280,65535,0,0,-1,1,2,4,1,16,16,16,0,0");
  EXPECT_EQ(header[kGeneralFontLine], generalFontLine(GeneralFont::Commented));
  EXPECT_EQ(header[13],
            "Style: Karaoke,Arial,14,&HE0E0E0,65280,65535,&HFFFFF,0,-1,1,0,0,5,16,16,40,0,0");
  EXPECT_EQ(header[15], "[Events]");
  EXPECT_EQ(header[16], columnCommentLine());
}

struct SignatureRow {
  const char* name;
  Lines lines;
  // The underscore is needed because signed is a keyword.
  bool signed_;
};
CORVILEN_PRINT_ROW_NAME(SignatureRow)

class SignatureTable : public ::testing::TestWithParam<SignatureRow> {};

TEST_P(SignatureTable, OnlyTheExactFirstLinePasses) {
  EXPECT_EQ(hasSignature(GetParam().lines), GetParam().signed_);
}

// The match is exact: a space more, another letter case or the word spelled script instead of
// sript fails, and so does the right text on the second line. No lines at all is simply unsigned.
INSTANTIATE_TEST_SUITE_P(
    Script, SignatureTable,
    ::testing::Values(
        SignatureRow{"Exact", {std::string(signatureLine())}, true},
        SignatureRow{"NewScript", newScriptLines(), true}, SignatureRow{"NoLines", {}, false},
        SignatureRow{"TrailingSpace", {std::string(signatureLine()) + " "}, false},
        SignatureRow{"LeadingSpace", {" " + std::string(signatureLine())}, false},
        SignatureRow{"OtherCase",
                     {"; this sript was generated with corvilen DO NOT CHANGE BY HAND !!!"},
                     false},
        SignatureRow{"CorrectedSpelling",
                     {"; this script was generated with Corvilen DO NOT CHANGE BY HAND !!!"},
                     false},
        SignatureRow{"SecondLine", {"", std::string(signatureLine())}, false}),
    CaseName{});

struct ParseRow {
  const char* name;
  // A std::string rather than a C string, so that rows can hold NUL bytes, built with an explicit
  // length.
  std::string bytes;
  Lines lines;
};
CORVILEN_PRINT_ROW_NAME(ParseRow)

class ParseLinesTable : public ::testing::TestWithParam<ParseRow> {};

// The bytes as a file buffer holds them: up to the first NUL.
EventLines slicesOf(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\0'));
  // Shared ownership, since the slices refer to these bytes and the buffer must outlive them.
  auto buffer = std::make_shared<FileBuffer>(bytes.size());
  buffer->resize(bytes.size());
  std::copy(bytes.begin(), bytes.end(), buffer->data());
  return EventLines(std::move(buffer), 0);
}

TEST_P(ParseLinesTable, SplitsAtEveryLineEnd) {
  EXPECT_EQ(parseLines(GetParam().bytes), GetParam().lines);
  // Slices of the file's bytes split the same way.
  EXPECT_EQ(slicesOf(GetParam().bytes), GetParam().lines);
}

// CR LF is one line end, and a lone CR or LF is one as well. In the CrCrLf row the first CR ends a
// and the pair ends an empty line; LF then CR is two ends. A line end closes its line and opens no
// further one, while text after the last end is still a line. The first NUL stops the reading,
// even within a line, where the b before it is kept.
INSTANTIATE_TEST_SUITE_P(
    Script, ParseLinesTable,
    ::testing::Values(ParseRow{"Empty", "", {}}, ParseRow{"NoLineEnd", "abc", {"abc"}},
                      ParseRow{"CrLf", "a\r\nb\r\n", {"a", "b"}},
                      ParseRow{"LfOnly", "a\nb\n", {"a", "b"}},
                      ParseRow{"CrOnly", "a\rb\r", {"a", "b"}},
                      ParseRow{"LastLineWithoutEnd", "a\r\nb", {"a", "b"}},
                      ParseRow{"OnlyALineEnd", "\r\n", {""}},
                      ParseRow{"EmptyLineBetween", "a\r\n\r\nb\r\n", {"a", "", "b"}},
                      ParseRow{"LfThenCrIsTwoEnds", "a\n\rb", {"a", "", "b"}},
                      ParseRow{"CrCrLf", "a\r\r\nb", {"a", "", "b"}},
                      ParseRow{"TrailingEmptyLine", "a\r\n\r\n", {"a", ""}},
                      ParseRow{"StopsAtNul", std::string("a\r\nb\0c\r\nd\r\n", 11), {"a", "b"}},
                      ParseRow{"NulFirst", std::string("\0a\r\n", 4), {}},
                      ParseRow{"HighBytesKept", "\x80\xe9\xff\r\n", {"\x80\xe9\xff"}}),
    CaseName{});

struct NulRow {
  const char* name;
  std::string bytes;
  // Counted from 1; no value when the bytes hold no NUL or nothing but NULs follow the first one.
  std::optional<std::size_t> line;
};
CORVILEN_PRINT_ROW_NAME(NulRow)

class EmbeddedNulTable : public ::testing::TestWithParam<NulRow> {};

TEST_P(EmbeddedNulTable, NamesTheLineWhenDataFollows) {
  EXPECT_EQ(lineOfEmbeddedNul(GetParam().bytes), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Script, EmbeddedNulTable,
    ::testing::Values(NulRow{"NoNul", "a\r\nb\r\n", std::nullopt},
                      NulRow{"TrailingNulsArePadding", std::string("a\r\n\0\0", 5), std::nullopt},
                      NulRow{"FirstLine", std::string("a\0b\r\n", 5), 1},
                      NulRow{"AfterCrLf", std::string("a\r\nb\0\r\n", 7), 2},
                      NulRow{"AfterLoneCr", std::string("a\r\0x", 4), 2},
                      NulRow{"AfterLoneLf", std::string("a\nb\nc\0x", 8), 3},
                      NulRow{"RightAfterCrBeforeLf", std::string("a\r\0\nx", 5), 2}),
    CaseName{});

TEST(CompleteHeader, NeedsAllSeventeenLines) {
  EXPECT_TRUE(hasCompleteHeader(headerTemplate()));
  EXPECT_TRUE(hasCompleteHeader(newScriptLines()));
  EXPECT_FALSE(hasCompleteHeader(Lines(headerTemplate().begin(), headerTemplate().end() - 1)));
  EXPECT_FALSE(hasCompleteHeader({}));
}

TEST(SerializeLines, EndsEveryLineWithCrLf) {
  EXPECT_EQ(serializeLines({}), "");
  EXPECT_EQ(serializeLines({""}), "\r\n");
  EXPECT_EQ(serializeLines({"a", "", "b"}), "a\r\n\r\nb\r\n");
}

struct SplitRow {
  const char* name;
  std::size_t lineCount;
  std::size_t headerCount;
  std::size_t eventCount;
};
CORVILEN_PRINT_ROW_NAME(SplitRow)

class SplitTable : public ::testing::TestWithParam<SplitRow> {};

TEST_P(SplitTable, SplitsByCountAndMergesBack) {
  Lines lines;
  for (std::size_t i = 0; i < GetParam().lineCount; ++i)
    lines.push_back("line " + std::to_string(i));
  const SplitScript split = splitScript(lines);
  ASSERT_EQ(split.header.size(), GetParam().headerCount);
  ASSERT_EQ(split.events.size(), GetParam().eventCount);
  if (!split.events.empty()) {
    EXPECT_EQ(split.events.front(), "line 17");
  }
  EXPECT_EQ(mergeScript(split.header, split.events), lines);
}

// Below seventeen lines the whole script is header and there are no events; 18 lines give 17 and
// 1.
INSTANTIATE_TEST_SUITE_P(Script, SplitTable,
                         ::testing::Values(SplitRow{"Empty", 0, 0, 0},
                                           SplitRow{"TenLines", 10, 10, 0},
                                           SplitRow{"HeaderOnly", 17, 17, 0},
                                           SplitRow{"OneEvent", 18, 17, 1},
                                           SplitRow{"TwentyLines", 20, 17, 3}),
                         CaseName{});

TEST(SplitScript, HeaderEditedToEighteenLinesGivesItsLastLineAsEventOne) {
  Lines lines = headerTemplate();
  // The split goes by number and does not look at the text. With one line more, the column comment
  // moves from index 16 to 17, just past the header, and turns up as the first event.
  lines.insert(lines.begin() + 5, "hand-made line");
  lines.push_back("event a");
  lines.push_back("event b");
  ASSERT_EQ(lines.size(), 20u);
  const SplitScript split = splitScript(lines);
  EXPECT_EQ(split.events, (Lines{std::string(columnCommentLine()), "event a", "event b"}));
}

struct FileNameRow {
  const char* name;
  std::string chosen;
  std::string expected;
};
CORVILEN_PRINT_ROW_NAME(FileNameRow)

class NewScriptFileNameTable : public ::testing::TestWithParam<FileNameRow> {};

TEST_P(NewScriptFileNameTable, EndsInOneExtension) {
  EXPECT_EQ(newScriptFileName(GetParam().chosen), GetParam().expected);
}

// The extension is found in either letter case and kept as typed. Another extension is not
// replaced but gets .ssa after it, and the letters ssa without a dot do not count.
INSTANTIATE_TEST_SUITE_P(
    Script, NewScriptFileNameTable,
    ::testing::Values(FileNameRow{"Bare", "/home/me/film", "/home/me/film.ssa"},
                      FileNameRow{"AlreadySsa", "/home/me/film.ssa", "/home/me/film.ssa"},
                      FileNameRow{"UpperCaseSsa", "C:\\subs\\FILM.SSA", "C:\\subs\\FILM.SSA"},
                      FileNameRow{"MixedCaseSsa", "film.sSa", "film.sSa"},
                      FileNameRow{"OtherExtension", "film.txt", "film.txt.ssa"},
                      FileNameRow{"SsaWithoutDot", "filmssa", "filmssa.ssa"},
                      FileNameRow{"Ass", "film.ass", "film.ass.ssa"}),
    CaseName{});

TEST(GeneralFont, TwoFormsDifferOnlyByTheSemicolon) {
  EXPECT_EQ(generalFontLine(GeneralFont::Commented).size(), 78u);
  EXPECT_EQ(generalFontLine(GeneralFont::Active),
            "Style: MainB,Arial,14,&HE0E0E0,65280,65535,&HFFFFFF,0,-1,1,0,0,5,16,16,40,0,0");
  EXPECT_EQ(generalFontLine(GeneralFont::Commented),
            ";" + std::string(generalFontLine(GeneralFont::Active)));
}

TEST(GeneralFont, CommentedExactlyWhenFirstCharacterIsSemicolon) {
  EXPECT_EQ(readGeneralFont(generalFontLine(GeneralFont::Commented)), GeneralFont::Commented);
  EXPECT_EQ(readGeneralFont(generalFontLine(GeneralFont::Active)), GeneralFont::Active);
  EXPECT_EQ(readGeneralFont(";"), GeneralFont::Commented);
  // An empty line has no first character and counts as active; in the next check the semicolon
  // stands second, so it does not comment the line out.
  EXPECT_EQ(readGeneralFont(""), GeneralFont::Active);
  EXPECT_EQ(readGeneralFont(" ;Style"), GeneralFont::Active);
}

TEST(NewScript, IsTheHeaderAndTheFiveSecondTemplate) {
  const Lines lines = newScriptLines();
  ASSERT_EQ(lines.size(), 18u);
  EXPECT_EQ(lines.back(), templateLine(TemplateEnd::FiveSeconds));
}

TEST(RoundTrip, FixtureIsReadAndWrittenByteForByte) {
  const fs::path fixture = fs::path(CORVILEN_TEST_DATA) / "roundtrip.ssa";
  const std::string original = fileBytes(fixture);
  ASSERT_FALSE(original.empty());
  const Lines lines = readLines(fixture);
  ASSERT_TRUE(hasSignature(lines));
  const SplitScript split = splitScript(lines);
  EXPECT_EQ(split.events.size(), 4u);
  // Holds because the fixture ends its lines in CR LF, the one line end serializeLines writes.
  EXPECT_EQ(serializeLines(mergeScript(split.header, split.events)), original);
}

TEST_F(ScriptFiles, WrittenFixtureIsIdentical) {
  const fs::path fixture = fs::path(CORVILEN_TEST_DATA) / "roundtrip.ssa";
  const fs::path copy = folder_ / "copy.ssa";
  writeLines(copy, readLines(fixture));
  EXPECT_EQ(fileBytes(copy), fileBytes(fixture));
}

TEST_F(ScriptFiles, NewScriptReadsBackAsHeaderAndOneEvent) {
  const fs::path path = folder_ / newScriptFileName("new");
  writeLines(path, newScriptLines());
  EXPECT_EQ(fileBytes(path).substr(fileBytes(path).size() - 10), "new Text\r\n");
  const SplitScript split = splitScript(readLines(path));
  EXPECT_EQ(split.header, headerTemplate());
  EXPECT_EQ(split.events, Lines{templateLine(TemplateEnd::FiveSeconds)});
}

TEST_F(ScriptFiles, LfOnlyFileLoadsLikeCrLf) {
  const Lines lines = newScriptLines();
  std::string lfOnly;
  for (const std::string& line : lines) lfOnly += line + "\n";
  putBytes(folder_ / "lf.ssa", lfOnly);
  EXPECT_EQ(readLines(folder_ / "lf.ssa"), lines);
}

TEST_F(ScriptFiles, WriteReplacesTheWholeContent) {
  const fs::path path = folder_ / "script.ssa";
  putBytes(path, std::string(5000, 'x'));
  writeLines(path, {"short"});
  EXPECT_EQ(fileBytes(path), "short\r\n");
}

TEST_F(ScriptFiles, ReadingAMissingFileNamesIt) {
  const fs::path path = folder_ / "missing.ssa";
  try {
    readLines(path);
    FAIL() << "no FileError";
  } catch (const FileError& error) {
    EXPECT_NE(std::string(error.what()).find("Cannot read " + path.string() + ": "),
              std::string::npos)
        << error.what();
  }
}

TEST_F(ScriptFiles, ReadingAFolderFails) { EXPECT_THROW(readLines(folder_), FileError); }

// What() of the FileError reading path throws, or "" when it reads; both
// readers must refuse alike.
std::string readFailure(const fs::path& path) {
  // Both stay empty when nothing is thrown, so a path that one reader accepts and the other
  // refuses fails the comparison below.
  std::string asLines;
  std::string asSlices;
  try {
    readLines(path);
  } catch (const FileError& error) {
    asLines = error.what();
  }
  try {
    readScriptLines(path);
  } catch (const FileError& error) {
    asSlices = error.what();
  }
  EXPECT_EQ(asSlices, asLines) << "readScriptLines and readLines refuse differently";
  return asLines;
}

TEST_F(ScriptFiles, OnlyRegularFilesAreReadAndEachRefusalNamesThePath) {
  const fs::path fifo = folder_ / "pipe.ssa";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A FIFO with no writer would block a plain open for ever.
  EXPECT_EQ(readFailure(fifo),
            "Cannot read " + fifo.string() + ": it is a FIFO, not a regular file");
  EXPECT_EQ(readFailure("/dev/zero"), "Cannot read /dev/zero: it is a device, not a regular file");
  EXPECT_EQ(readFailure(folder_),
            "Cannot read " + folder_.string() + ": it is a folder, not a regular file");
}

TEST_F(ScriptFiles, FileBeyondTheLimitIsRefusedBeforeReading) {
  const fs::path path = folder_ / "huge.ssa";
  // The signature comes first so that the same file, cut to the limit, can be checked by its first
  // line.
  putBytes(path, std::string(signatureLine()) + "\r\n");
  // Sparse: the size is there, the blocks are not.
  fs::resize_file(path, kMaxScriptBytes + 1);
  EXPECT_EQ(readFailure(path), "Cannot read " + path.string() +
                                   ": the file is larger than the 256 MiB a script may have");
  // Exactly at the limit is still allowed. The stretch after the signature reads as NULs to the
  // end, which count as padding, so the file is accepted.
  fs::resize_file(path, kMaxScriptBytes);
  EXPECT_EQ(readLines(path).front(), signatureLine());
  EXPECT_EQ(readScriptLines(path).front(), signatureLine());
  // Lines cost far more than their bytes; their number is bounded too.
  putBytes(path, std::string(kMaxScriptLines + 1, '\n'));
  // A file of bare LFs has one line per byte, so it stays far below the size limit and is stopped
  // by the line count, one past the maximum.
  EXPECT_EQ(readFailure(path), "Cannot read " + path.string() +
                                   ": the file has more than the 2000000 lines a script may have");
  putBytes(path, std::string(kMaxScriptLines, '\n'));
  EXPECT_EQ(readLines(path).size(), kMaxScriptLines);
}

TEST(ReadLinesTest, DoesNotTrustTheSizeTheSystemReports) {
  // Files under /proc claim a size of 0 and still hold lines, like a file that
  // changes while it is read.
  struct stat status {};
  ASSERT_EQ(::stat("/proc/self/status", &status), 0);
  ASSERT_EQ(status.st_size, 0);
  const Lines lines = readLines("/proc/self/status");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front().rfind("Name:", 0), 0u) << lines.front();
  // Many pages more than the size claimed: the buffer grows as it is read.
  const EventLines slices = readScriptLines("/proc/self/smaps");
  ASSERT_GT(slices.size(), 100u);
  // The last line must be there too: a reader that stopped after its first buffer would have lost
  // it.
  EXPECT_NE(slices.back().find("VmFlags:"), std::string_view::npos) << slices.back();
}

TEST_F(ScriptFiles, DataAfterANulIsRefusedNamingTheLine) {
  const fs::path path = folder_ / "nul.ssa";
  Lines lines = newScriptLines();
  // Puts one NUL inside the last line, so at least the line end follows it. The line is the 18th,
  // which after 17 header lines is event 1.
  lines.back().insert(150, 1, '\0');
  putBytes(path, serializeLines(lines));
  try {
    readLines(path);
    FAIL() << "no NotAScriptError";
  } catch (const NotAScriptError& error) {
    EXPECT_EQ(
        std::string(error.what()),
        path.string() + ": line 18 (event 1) holds a NUL byte, and the file goes on after it.");
  }
  // readFailure catches FileError, so NotAScriptError must derive from it; the direct check below
  // asks for the narrower type.
  EXPECT_EQ(readFailure(path), path.string() +
                                   ": line 18 (event 1) holds a NUL byte, and the file goes on "
                                   "after it.");
  EXPECT_THROW(readScriptLines(path), NotAScriptError);
  putBytes(path, serializeLines(newScriptLines()) + std::string(3, '\0'));
  EXPECT_EQ(readLines(path), newScriptLines());
  EXPECT_EQ(readScriptLines(path), newScriptLines());
}

TEST_F(ScriptFiles, SlicesAreCopiedOutOnlyWhenChanged) {
  const fs::path path = folder_ / "script.ssa";
  const Lines lines = {"first", "second", "third"};
  writeLines(path, lines);
  EventLines slices = readScriptLines(path);
  ASSERT_EQ(slices, lines);
  // Freshly read lines all refer to the file's buffer, so none has storage of its own.
  EXPECT_EQ(slices.ownedCount(), 0u);

  const EventLines copy = slices;  // shares the buffer
  slices.set(1, "changed");
  slices.insert(0, "new");
  slices.erase(3);
  EXPECT_EQ(slices, (Lines{"new", "first", "changed"}));
  EXPECT_EQ(slices.ownedCount(), 2u);
  EXPECT_EQ(copy, lines);
  // A copied-out line that goes leaves its place for the next.
  slices.erase(0);
  // Erasing new and then changing first leaves two owned lines; the count would be 3 if the place
  // of new were not used again.
  slices.set(0, "again");
  EXPECT_EQ(slices.ownedCount(), 2u);
  EXPECT_EQ(slices, (Lines{"again", "changed"}));
  writeScript(path, Lines{}, slices);
  EXPECT_EQ(fileBytes(path), "again\r\nchanged\r\n");
}

TEST(EventLinesCopies, ACopyKeepsTheChangedLinesItWasTakenWith) {
  // Changed lines are shared with copies in chunks: changing, erasing or
  // adding lines after a copy, across several chunks, leaves the copy as it
  // was, and the copy changed leaves the original.
  Lines lines;
  for (int i = 0; i < 600; ++i) lines.push_back("line " + std::to_string(i));
  EventLines original(lines);
  const EventLines copy = original;
  // The lines are changed before the erase and the insert, while the indices still match their
  // numbers: 0, 7, 14 up to 595.
  for (int i = 0; i < 600; i += 7) original.set(static_cast<std::size_t>(i), "changed");
  original.erase(300);
  original.push_back("added");
  original.insert(0, "front");
  EXPECT_EQ(copy, lines);
  EXPECT_EQ(original.size(), 601u);
  EXPECT_EQ(original[1], "changed");
  EXPECT_EQ(original[2], "line 1");
  EXPECT_EQ(original.back(), "added");

  EventLines second = original;
  second.set(1, "second's own");
  EXPECT_EQ(original[1], "changed");
  EXPECT_EQ(second[1], "second's own");
  EXPECT_EQ(copy[0], "line 0");
}

TEST_F(ScriptFiles, LineThatCannotBeReadBackIsRefusedBeforeWriting) {
  const fs::path path = folder_ / "script.ssa";
  writeLines(path, newScriptLines());
  const std::string before = fileBytes(path);
  for (const std::string& text :
       {std::string("a\0b", 3), std::string("a\rb"), std::string("a\nb")}) {
    Lines events{templateLine(TemplateEnd::TenSeconds),
                 replaceText(templateLine(TemplateEnd::TenSeconds), text)};
    try {
      writeScript(path, headerTemplate(), events);
      // Records the failure without ending the test, so the remaining texts are still tried.
      ADD_FAILURE() << "no FileError";
    } catch (const FileError& error) {
      EXPECT_NE(std::string(error.what())
                    .find("Cannot write " + path.string() + ": line 19 (event 2) holds "),
                std::string::npos)
          << error.what();
    }
  }
  EXPECT_EQ(fileBytes(path), before);
}

TEST_F(ScriptFiles, ReadOnlyFolderIsNamedAsTheReason) {
  const fs::path path = folder_ / "script.ssa";
  writeLines(path, newScriptLines());
  // The folder refuses new files while the script itself stays writable, so the refusal can come
  // from the folder alone. The mode is put back at the end, as TearDown could not delete the
  // script otherwise.
  ASSERT_EQ(::chmod(folder_.c_str(), 0555), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
  // Root may write anywhere; the check runs in a child that gives that up.
  EXPECT_EXIT(
      {
        if (::geteuid() == 0 && ::setuid(65534) != 0) std::_Exit(2);
        try {
          writeLines(path, newScriptLines());
        } catch (const FileError& error) {
          const std::string expected = "Cannot write " + path.string() + ": the folder " +
                                       folder_.string() +
                                       " does not allow creating the temporary file that a safe "
                                       "save writes beside the script (Permission denied)";
          // The exit code carries the result out of the child: 0 for the expected message, 2 when
          // the rights could not be given up, 3 for another message and 4 when nothing was thrown.
          // std::_Exit leaves at once, without exit handlers.
          std::_Exit(error.what() == expected ? 0 : 3);
        }
        std::_Exit(4);
      },
      ::testing::ExitedWithCode(0), "");
  ::chmod(folder_.c_str(), 0755);
}

TEST_F(ScriptFiles, WriteThatCannotStartNamesThePath) {
  putBytes(folder_ / "plain-file", "x");
  const fs::path unreachable[] = {folder_ / "no-such-folder" / "script.ssa",
                                  folder_ / "plain-file" / "script.ssa"};
  for (const fs::path& path : unreachable) {
    SCOPED_TRACE(path.string());
    try {
      writeLines(path, newScriptLines());
      FAIL() << "no FileError";
    } catch (const FileError& error) {
      EXPECT_NE(std::string(error.what()).find("Cannot write " + path.string() + ": "),
                std::string::npos)
          << error.what();
    }
  }
  EXPECT_EQ(fileBytes(folder_ / "plain-file"), "x");
}

#ifdef __linux__
// Files may not grow past a limit while the guard lives, as on a full disk.
class FileSizeLimit {
 public:
  // Ignoring SIGXFSZ comes first: by default the signal would end the process, but when it is
  // ignored a write past the limit fails with an error that the code can report. The limit covers
  // the whole process, so the guard should live just around the write.
  explicit FileSizeLimit(rlim_t bytes) {
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit limited = previous_;
    // The soft limit alone is lowered; the hard one stays, so the destructor may raise the soft
    // one again without special rights.
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    // Undone in reverse, so that the signal is still ignored as long as the limit stands.
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit previous_{};
  void (*previousHandler_)(int) = nullptr;
};

TEST_F(ScriptFiles, WriteFailingHalfwayLeavesThePreviousFileWhole) {
  const fs::path path = folder_ / "script.ssa";
  writeLines(path, newScriptLines());
  const std::string before = fileBytes(path);

  // Qt keeps a small write in its buffer and a large one not: both must fail.
  for (const std::size_t lineCount : {50u, 20000u}) {
    SCOPED_TRACE(lineCount);
    // Lives for one pass of the loop, so the limit is gone before the file is checked. Lines take
    // 202 bytes with their CR LF: 50 make 10100 and 20000 make 4040000, both over 4096.
    const FileSizeLimit limit(4096);
    try {
      writeLines(path, Lines(lineCount, std::string(200, 'e')));
      ADD_FAILURE() << "no FileError";
    } catch (const FileError& error) {
      EXPECT_NE(std::string(error.what()).find("Cannot write " + path.string() + ": "),
                std::string::npos)
          << error.what();
    }
  }
  EXPECT_EQ(fileBytes(path), before);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1)
      << "a temporary file was left behind";
}
#endif

}  // namespace
}  // namespace corvilen

namespace corvilen {

// Reading a file back line by line against what memory holds: every line
// end the reader knows, and every way the two can differ.
TEST(FileHoldsTest, AgreesWithReadingTheFile) {
  struct Case {
    const char* name;
    std::string bytes;
    Lines header;
    Lines events;
    bool holds;
  };
  // Header and events are compared as one run of lines. A last line without an end counts, and
  // NULs at the end are ignored. A line too many makes the answer false just as a line too few
  // does.
  const std::vector<Case> cases{
      {"crlf", "a\r\nb\r\nc\r\n", {"a", "b"}, {"c"}, true},
      {"lone lf and cr", "a\nb\rc", {"a", "b"}, {"c"}, true},
      {"empty lines", "a\r\n\r\n\r\nb\r\n", {"a", ""}, {"", "b"}, true},
      {"nul padding at the end", std::string("a\r\nb\0\0", 6), {"a"}, {"b"}, true},
      {"one byte differs", "a\r\nx\r\n", {"a"}, {"b"}, false},
      {"line missing", "a\r\n", {"a"}, {"b"}, false},
      {"extra line", "a\r\nb\r\nc\r\n", {"a"}, {"b"}, false},
      {"empty file", "", {}, {}, true},
  };
  const QTemporaryDir folder;
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const std::filesystem::path path = folder.filePath("holds.ssa").toStdString();
    {
      // The inner block closes the stream, so the bytes are in the file before it is compared.
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out << row.bytes;
    }
    EXPECT_EQ(fileHolds(path, row.header, row.events), row.holds);
    Lines all = row.header;
    all.insert(all.end(), row.events.begin(), row.events.end());
    EXPECT_EQ(readLines(path) == all, row.holds);
  }
  // A file that cannot be read is an error, not a difference.
  EXPECT_THROW(fileHolds(folder.filePath("missing.ssa").toStdString(), {}, {}), FileError);
}

// The read-back compares the file a megabyte at a time; lines and line ends
// cut by that boundary must compare as whole lines.
TEST(FileHoldsTest, LinesCutByTheReadPieceCompareWhole) {
  const QTemporaryDir folder;
  const std::filesystem::path path = folder.filePath("large.ssa").toStdString();
  constexpr std::size_t kPiece = 1 << 20;
  // The header line takes 4 bytes and the long one cut - 4, so its CR is byte cut, counted from 0.
  // With kPiece - 1 the CR ends the first piece and the LF begins the second; with kPiece - 2 the
  // pair just fits; with kPiece + 7 the long line itself is cut.
  for (const std::size_t cut : {kPiece - 1, kPiece - 2, kPiece + 7}) {
    SCOPED_TRACE(cut);
    const Lines header{"h1"};
    // "h1\r\n" and the long line put its CR at byte cut (or LF, or inside).
    const Lines events{std::string(cut - 4, 'x'), "after", std::string(3000, 'y')};
    writeScript(path, header, events);
    EXPECT_EQ(readLines(path), mergeScript(header, events));
    EXPECT_TRUE(fileHolds(path, header, events));
    Lines other = events;
    other[1] = "afteR";
    EXPECT_FALSE(fileHolds(path, header, other));
    other = events;
    other[0].back() = 'z';
    EXPECT_FALSE(fileHolds(path, header, other));
  }
}

// Apply names the first line that reads back otherwise.
TEST(FirstDifferenceTest, NamesTheFirstLineThatDiffers) {
  const QTemporaryDir folder;
  const std::filesystem::path path = folder.filePath("differs.ssa").toStdString();
  // Replaces the file with these bytes and compares it with one header line, a, and two events, b
  // and c. The stream is closed before firstDifference opens the path.
  const auto holding = [&](std::string_view bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return firstDifference(path, {"a"}, {"b", "c"});
  };
  EXPECT_EQ(holding("a\r\nb\r\nc\r\n"), std::nullopt);
  // Numbers count from 1 across header and events. A file that ends early differs at the first
  // missing line, here 3, and one that goes on differs at the first extra line, here 4.
  EXPECT_EQ(holding("a\r\nb\r\nx\r\n"), 3u);
  EXPECT_EQ(holding("x\r\nb\r\nc\r\n"), 1u);
  EXPECT_EQ(holding("a\r\nb\r\n"), 3u);
  EXPECT_EQ(holding("a\r\nb\r\nc\r\nd\r\n"), 4u);
  EXPECT_EQ(holding("a\r\nb\rc\r\n"), std::nullopt);
}

TEST(WriteScriptTest, WritesHeaderThenEventsAsOneFile) {
  const QTemporaryDir folder;
  const std::filesystem::path path = folder.filePath("two.ssa").toStdString();
  const Lines header{"h1", "h2"};
  // The empty event in the middle must come back as a line of its own.
  const Lines events{"e1", "", "e3"};
  writeScript(path, header, events);
  EXPECT_EQ(readLines(path), mergeScript(header, events));
  EXPECT_TRUE(fileHolds(path, header, events));

  // Lines longer than the pieces the writer gathers go out where they stand,
  // between short ones, in order.
  const Lines long_{"e1", std::string(3 << 20, 'x'), "e3", std::string(1 << 20, 'y'), ""};
  writeScript(path, header, long_);
  EXPECT_EQ(readLines(path), mergeScript(header, long_));
}

}  // namespace corvilen
