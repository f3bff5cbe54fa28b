// A subtitle file opened for import: a file that changes between its
// opening and the end of the import (while the window asks its questions, or
// while the import reads it) gives no result, and the caller writes nothing.
// And the new script made of the result: written once, never over a file,
// and held as Open would read it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "CaseName.h"
#include "FileFingerprint.h"
#include "Import.h"
#include "Script.h"

namespace corvilen {
namespace {

namespace fs = std::filesystem;
using testing_support::CaseName;

const std::string kUtf8Srt = "1\r\n00:00:01,000 --> 00:00:02,000\r\nCaf\xC3\xA9\r\n";
// Not UTF-8: read whole, and its bytes kept after the probe.
const std::string kCp1252Srt = "1\r\n00:00:01,000 --> 00:00:02,000\r\nCaf\xE9 cr\xE8me\r\n";

void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A time of modification a second later, whatever the clock's tick.
void touchLater(const fs::path& path) {
  struct stat status {};
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  const timespec times[2] = {status.st_atim, {status.st_mtim.tv_sec + 1, status.st_mtim.tv_nsec}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

struct ChangeRow {
  const char* name;
  const std::string* bytes;
  std::function<void(const fs::path&)> change;
};
CORVILEN_PRINT_ROW_NAME(ChangeRow)

class ChangedSource : public ::testing::TestWithParam<ChangeRow> {};

TEST_P(ChangedSource, IsReportedAndGivesNoResult) {
  const fs::path folder =
      fs::temp_directory_path() / ("subtitle-file-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const fs::path path = folder / "film.srt";
  writeFile(path, *GetParam().bytes);

  SubtitleFile file(path);
  // What the window asks about is read before the change.
  EXPECT_EQ(file.probe().format, SubtitleFormat::Srt);
  GetParam().change(path);
  try {
    file.import({});
    ADD_FAILURE() << "the changed file was imported";
  } catch (const ImportError& error) {
    EXPECT_STREQ(error.what(), "the file changed while it was read; nothing was imported");
  }
  // Written as it is read, the script is left out whole, its temporary
  // file included.
  const fs::path script = folder / "film.ssa";
  try {
    file.importTo(script, {});
    ADD_FAILURE() << "the changed file was imported";
  } catch (const ImportError& error) {
    EXPECT_STREQ(error.what(), "the file changed while it was read; nothing was imported");
  }
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    EXPECT_EQ(entry.path().filename(), "film.srt");
  fs::remove_all(folder);
}

const auto kAppended = [](const fs::path& path) {
  std::ofstream(path, std::ios::binary | std::ios::app)
      << "\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\nB\r\n";
};
const auto kSameSizeRewritten = [](const fs::path& path) {
  std::string bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  bytes[bytes.size() - 3] = 'x';
  writeFile(path, bytes);
  touchLater(path);
};
const auto kReplacedByRename = [](const fs::path& path) {
  const fs::path other = path.string() + ".new";
  writeFile(other, kUtf8Srt);
  fs::rename(other, path);
};
const auto kRemoved = [](const fs::path& path) { fs::remove(path); };

INSTANTIATE_TEST_SUITE_P(
    Import, ChangedSource,
    ::testing::Values(ChangeRow{"Utf8Appended", &kUtf8Srt, kAppended},
                      ChangeRow{"Utf8RewrittenInPlace", &kUtf8Srt, kSameSizeRewritten},
                      ChangeRow{"Utf8ReplacedByRename", &kUtf8Srt, kReplacedByRename},
                      ChangeRow{"Utf8Removed", &kUtf8Srt, kRemoved},
                      ChangeRow{"Cp1252Appended", &kCp1252Srt, kAppended},
                      ChangeRow{"Cp1252RewrittenInPlace", &kCp1252Srt, kSameSizeRewritten}),
    CaseName());

// Unchanged, the file imports as its bytes do, once asked about or not, and
// a second import (the lossy one after consent) reads it as the first did.
TEST(SubtitleFile, UnchangedGivesWhatItsBytesGive) {
  const fs::path path =
      fs::temp_directory_path() / ("subtitle-file-" + std::to_string(::getpid()) + ".srt");
  for (const std::string* bytes : {&kUtf8Srt, &kCp1252Srt}) {
    writeFile(path, *bytes);
    const ImportResult whole = importSubtitles(*bytes, {});
    SubtitleFile file(path);
    EXPECT_EQ(file.size(), bytes->size());
    const SubtitleProbe probe = file.probe();
    EXPECT_EQ(probe.encoding, whole.encoding);
    for (int run = 0; run < 2; ++run) {
      const ImportResult result = file.import({});
      EXPECT_EQ(result.events, whole.events);
      EXPECT_EQ(result.encoding, whole.encoding);
    }
  }
  fs::remove(path);
}

// Written to its file as the events come, an import makes the very bytes
// the import held in memory would, with the same report: also where the
// page the first characters chose is not the whole text's, where the header
// is known only at the end, and where the reading in pieces finds bytes
// that are not UTF-8 after it has written some.
struct StreamRow {
  const char* name;
  std::string bytes;
  ImportOptions options;
};
CORVILEN_PRINT_ROW_NAME(StreamRow)

class ImportIntoAFile : public ::testing::TestWithParam<StreamRow> {};

std::string readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_P(ImportIntoAFile, WritesWhatTheImportInMemoryMakes) {
  const fs::path folder = fs::temp_directory_path() / ("import-into-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const fs::path source = folder / "film.srt";
  const fs::path script = folder / "film.ssa";
  writeFile(source, GetParam().bytes);
  const ImportResult held = importSubtitles(GetParam().bytes, GetParam().options);

  const ImportResult written = SubtitleFile(source).importTo(script, GetParam().options);
  EXPECT_EQ(written.warnings, held.warnings);
  EXPECT_EQ(written.codePage, held.codePage);
  EXPECT_EQ(written.unencodable, held.unencodable);
  EXPECT_EQ(written.encoding, held.encoding);
  EXPECT_EQ(written.complete(), held.complete());
  EXPECT_TRUE(written.events.empty());
  if (held.complete()) {
    EXPECT_EQ(written.eventCount, held.events.size());
    Lines lines = held.header;
    lines.insert(lines.end(), held.events.begin(), held.events.end());
    EXPECT_TRUE(readBytes(script) == serializeLines(lines));
  } else {
    EXPECT_FALSE(fs::exists(script));
  }
  // The reading that keeps nothing tells what the import will give.
  const ImportResult assessed = SubtitleFile(source).assess(GetParam().options);
  EXPECT_EQ(assessed.warnings, held.warnings);
  EXPECT_EQ(assessed.codePage, held.codePage);
  EXPECT_EQ(assessed.complete(), held.complete());
  fs::remove_all(folder);
}

std::string srtOf(const std::vector<std::string>& texts) {
  std::string srt;
  for (std::size_t i = 0; i < texts.size(); ++i)
    srt += std::to_string(i + 1) + "\n00:00:0" + std::to_string(i % 10) + ",000 --> 00:00:0" +
           std::to_string(i % 10) + ",500\n" + texts[i] + "\n\n";
  return srt;
}

ImportOptions lossy() {
  ImportOptions options;
  options.lossy = true;
  return options;
}

ImportOptions inPage(CodePage page) {
  ImportOptions options = lossy();
  options.codePage = page;
  return options;
}

// Latin-1 text as UTF-16 LE with its mark: read whole, never in pieces.
std::string utf16Of(const std::string& latin1) {
  std::string bytes = "\xFF\xFE";
  for (const char c : latin1) {
    bytes += c;
    bytes += '\0';
  }
  return bytes;
}

// A megabyte and more of ASCII cues, then one in Windows-1252.
std::string cp1252PastTheFirstMegabyte() {
  std::string srt = srtOf(std::vector<std::string>(40000, "plain ASCII text of a cue"));
  srt += "40001\n00:00:09,000 --> 00:00:09,500\nCaf\xE9\n";
  return srt;
}

const std::string kAssWithActiveGeneralFont =
    "[Script Info]\nScriptType: v4.00+\n\n[V4+ Styles]\n"
    "Format: Name, Fontname, Fontsize, PrimaryColour, Bold, Italic, Alignment\n"
    "Style: MainB,Arial,20,&H00E0E0E0,0,0,2\n"
    "Style: Default,Arial,20,&H00FFFFFF,0,0,2\n\n[Events]\n"
    "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
    "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,Caf\xC3\xA9 {\\pos(1,2)}au lait\n";

INSTANTIATE_TEST_SUITE_P(
    Import, ImportIntoAFile,
    ::testing::Values(
        StreamRow{"Ascii", srtOf({"one", "two <i>three</i>"}), {}},
        StreamRow{"PageToldByTheFirstCharacter",
                  srtOf({"plain", "\xD0\x9F\xD1\x80\xD0\xB8", "\xD0\xB2\xD0\xB5\xD1\x82"}),
                  {}},
        // Ä is in 1252; Ł, later, only in 1250 and 1257, which hold Ä too.
        StreamRow{"PageChangedByALaterCharacter",
                  srtOf({"\xC3\x84rger", "plain",
                         "\xC5\x81\xC3\xB3"
                         "d\xC5\xBA"}),
                  {}},
        StreamRow{"NoPageHoldsThemRefused", srtOf({"caf\xC3\xA9", "\xE4\xB8\xAD\xE6\x96\x87"}), {}},
        StreamRow{"NoPageHoldsThemLossy", srtOf({"caf\xC3\xA9", "\xE4\xB8\xAD\xE6\x96\x87"}),
                  lossy()},
        StreamRow{"LossyWhereTheLaterTextChoosesThePage",
                  srtOf({"caf\xC3\xA9", "\xE4\xB8\xAD", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2"}),
                  lossy()},
        StreamRow{"TheUsersPage", srtOf({"caf\xC3\xA9", "\xD0\x9F"}), inPage(CodePage::Cp1251)},
        StreamRow{"HeaderKnownAtTheEnd", kAssWithActiveGeneralFont, {}},
        StreamRow{"Utf16ReadWhole", utf16Of(srtOf({"caf\xE9", "na\xEFve"})), {}},
        StreamRow{"NotUtf8PastTheFirstMegabyte", cp1252PastTheFirstMegabyte(), {}}),
    CaseName());

// What an import refuses, or the user stops, leaves nothing; a script is
// never written over what stands at its path.
TEST(ImportIntoAFile, LeavesNothingWhenRefusedOrCancelledAndNeverReplacesAFile) {
  const fs::path folder =
      fs::temp_directory_path() / ("import-refused-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const fs::path source = folder / "film.srt";
  const fs::path script = folder / "film.ssa";
  writeFile(source, srtOf(std::vector<std::string>(2000, "a")));
  const auto onlyTheSource = [&] {
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
      EXPECT_EQ(entry.path().filename(), "film.srt");
  };

  ImportOptions small;
  small.maxScriptBytes = 64 * 1024;
  EXPECT_THROW(SubtitleFile(source).importTo(script, small), ImportError);
  onlyTheSource();

  ByteProgress stopped;
  stopped.cancelled = true;
  EXPECT_THROW(SubtitleFile(source).importTo(script, {}, &stopped), ImportCancelled);
  onlyTheSource();

  writeFile(folder / "empty.srt", "");
  EXPECT_THROW(SubtitleFile(folder / "empty.srt").importTo(script, {}), ImportError);
  fs::remove(folder / "empty.srt");
  onlyTheSource();

  writeFile(script, "mine");
  EXPECT_THROW(SubtitleFile(source).importTo(script, {}), FileExistsError);
  EXPECT_EQ(readBytes(script), "mine");
  fs::remove_all(folder);
}

TEST(NewScriptFile, IsWrittenOnceNeverOverAFileAndHeldAsOpenReadsIt) {
  const fs::path folder = fs::temp_directory_path() / ("new-script-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const Lines header = headerTemplate();
  const Lines events = {"Dialogue: one", "", "Dialogue: three \xE9"};

  const fs::path path = folder / "new.ssa";
  FileFingerprint written;
  ASSERT_TRUE(writeNewScript(path, header, events, nullptr, &written));
  FileFingerprint read;
  const EventLines fromFile = readScriptLines(path, nullptr, &read);
  const EventLines held = scriptLinesOf(header, events);
  EXPECT_EQ(held, fromFile.toLines());
  EXPECT_EQ(held.ownedCount(), 0u);  // slices of one buffer, as Open holds them
  EXPECT_EQ(written.hash, read.hash);
  EXPECT_EQ(written.size, read.size);

  // Whatever stands at the name stays as it is, a dangling link included.
  const std::string before = serializeLines(fromFile.toLines());
  EXPECT_FALSE(writeNewScript(path, header, {"Dialogue: other"}));
  EXPECT_EQ(serializeLines(readScriptLines(path).toLines()), before);
  const fs::path link = folder / "link.ssa";
  fs::create_symlink(folder / "nowhere.ssa", link);
  EXPECT_FALSE(writeNewScript(link, header, events));
  EXPECT_FALSE(fs::exists(folder / "nowhere.ssa"));
  fs::remove_all(folder);
}

}  // namespace
}  // namespace corvilen
