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
