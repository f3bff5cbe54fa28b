// Recovery copies on disk: what is written reads back exactly, a copy that
// is not whole is refused, and nothing is ever written through a link or
// into a FIFO or device.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "CaseName.h"
#include "EventLine.h"
#include "RecoveryCopy.h"
#include "RecoveryFolder.h"
#include "Script.h"

namespace corvilen {
namespace {

namespace fs = std::filesystem;

// Returns the raw bytes without changing line ends. A file that cannot be opened gives an empty
// string, not an error.
std::string bytesOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The stream is a temporary, closed at the end of the statement, so the bytes are in the file
// before the next step reads it.
void writeBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The second event carries the lone high byte E9, which is not valid UTF-8, so a copy that
// converted text instead of keeping bytes would differ.
Lines someEvents() {
  return {replaceText(templateLine(TemplateEnd::TenSeconds), "first"),
          replaceText(templateLine(TemplateEnd::TenSeconds), "second \xE9"),
          replaceText(templateLine(TemplateEnd::FiveSeconds), "third")};
}

// Gives each test its own scratch folder. The recovery folder inside it is not created here, so
// writeCopy also shows that the writer makes it.
class RecoveryCopyTest : public ::testing::Test {
 protected:
  QTemporaryDir scratch;
  // Members are initialised in the order they are declared: folder needs scratch, and copy needs
  // folder and name, so moving a line would read a member not yet built.
  fs::path folder = fs::path(scratch.path().toStdString()) / "recovery";
  std::string name = recoveryFileName("/films/a.ssa");
  fs::path copy = folder / name;

  void writeCopy(const std::string& scriptPath = "/films/a.ssa") {
    // The size goes in as 0, yet the header read back holds the real length of the script, so the
    // writer works it out itself.
    writeRecoveryCopy(folder, name, {scriptPath, 1'766'000'000'123, 0}, headerTemplate(),
                      someEvents());
  }
};

TEST_F(RecoveryCopyTest, HoldsTheScriptAsApplyWritesItWithItsPathAndTime) {
  // A line break, a space and a percent sign in the path must come back unchanged from the header.
  const std::string path = "/films/odd\nname 100%.ssa";
  writeCopy(path);
  const fs::path applied = folder.parent_path() / "applied.ssa";
  writeScript(applied, headerTemplate(), someEvents());

  const std::string bytes = bytesOf(copy);
  // The script stands last in the copy, byte for byte as writeScript puts it in a file; the header
  // comes before it.
  EXPECT_TRUE(bytes.ends_with(bytesOf(applied)));
  const RecoveredScript read = readRecoveryCopy(copy);
  EXPECT_EQ(read.header.scriptPath, path);
  EXPECT_EQ(read.header.savedMs, 1'766'000'000'123);
  EXPECT_EQ(read.header.scriptBytes, bytesOf(applied).size());
  EXPECT_EQ(read.lines, mergeScript(headerTemplate(), someEvents()));
  // Only the owner reads the folder and the copy.
  struct stat status {};
  ASSERT_EQ(::stat(folder.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(copy.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(RecoveryCopyTest, ANewCopyReplacesTheOldAndLeavesNoTemporaryFile) {
  writeCopy();
  writeRecoveryCopy(folder, name, {"/films/a.ssa", 2, 0}, headerTemplate(), {"only"});
  EXPECT_EQ(readRecoveryCopy(copy).header.savedMs, 2);
  // One entry means that the second write replaced the first and left nothing beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
  EXPECT_EQ(recoveryCopyNames(folder), std::vector<std::string>{name});
}

TEST(RecoveryFileName, IsAHashOfThePathThatStaysInTheFolder) {
  EXPECT_EQ(recoveryFileName("/a/b.ssa"), recoveryFileName("/a/b.ssa"));
  EXPECT_NE(recoveryFileName("/a/b.ssa"), recoveryFileName("/a/c.ssa"));
  // Even a path that climbs upwards gives a name without a slash, so joining it to the folder
  // cannot lead outside.
  const std::string name = recoveryFileName("/../../etc/passwd");
  EXPECT_EQ(name.find('/'), std::string::npos);
  EXPECT_TRUE(name.ends_with(kRecoverySuffix));
}

// Damage done to a whole copy, and the reason the reader gives.
struct Damage {
  const char* name;
  std::function<void(std::string&)> damage;
  const char* reason;
};
CORVILEN_PRINT_ROW_NAME(Damage)

class DamagedCopy : public RecoveryCopyTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedCopy, IsRefusedWithItsReason) {
  writeCopy();
  std::string bytes = bytesOf(copy);
  GetParam().damage(bytes);
  writeBytes(copy, bytes);
  try {
    (void)readRecoveryCopy(copy);
    FAIL() << "a damaged copy was read";
  } catch (const DamagedRecoveryError& error) {
    EXPECT_STREQ(error.what(), GetParam().reason);
  }
}

// One byte short and one byte over are both refused, so the size in the header must match exactly.
// Rows that change a byte but keep the length, in the script or in the path, are caught by the
// checksum, which therefore covers the path too.
INSTANTIATE_TEST_SUITE_P(
    RecoveryCopy, DamagedCopy,
    ::testing::Values(
        Damage{"Empty", [](std::string& b) { b.clear(); }, "it does not begin with the signature"},
        Damage{"WrongSignature", [](std::string& b) { b[0] = 'c'; },
               "it does not begin with the signature"},
        Damage{"CutInTheHeader", [](std::string& b) { b.resize(40); }, "its header is cut short"},
        Damage{"CutInTheScript", [](std::string& b) { b.resize(b.size() - 100); },
               "it is cut short"},
        Damage{"LastByteMissing", [](std::string& b) { b.pop_back(); }, "it is cut short"},
        Damage{"MoreAfterTheScript", [](std::string& b) { b += "x"; },
               "it goes on after its script"},
        Damage{"ByteOfTheScriptChanged", [](std::string& b) { b[b.size() - 10] ^= 0x20; },
               "its checksum does not match what it holds"},
        Damage{"PathChanged", [](std::string& b) { b[b.find("/films/a") + 1] = 'g'; },
               "its checksum does not match what it holds"},
        Damage{"SizeUnreadable", [](std::string& b) { b[b.find("size ") + 5] = 'x'; },
               "its header does not read"},
        Damage{"ChecksumMissing", [](std::string& b) { b.erase(b.find("check "), 23); },
               "its header has no checksum"},
        Damage{"NulBytes", [](std::string& b) { std::fill(b.begin() + 30, b.end(), '\0'); },
               "its header is cut short"}),
    testing_support::CaseName());

TEST_F(RecoveryCopyTest, IsNeverWrittenThroughALinkNorIntoAFifo) {
  fs::create_directories(folder);
  const fs::path target = folder.parent_path() / "target";
  writeBytes(target, "untouched");
  fs::create_symlink(target, copy);
  EXPECT_THROW(writeCopy(), FileError);
  EXPECT_EQ(bytesOf(target), "untouched");
  EXPECT_TRUE(fs::is_symlink(copy));
  // Reading does not follow it either.
  EXPECT_THROW((void)readRecoveryCopy(copy), FileError);

  fs::remove(copy);
  ASSERT_EQ(::mkfifo(copy.c_str(), 0600), 0);
  // Neither waits for a writer or reader of the FIFO: a wait would hang here.
  EXPECT_THROW(writeCopy(), FileError);
  EXPECT_THROW((void)readRecoveryCopy(copy), FileError);
  EXPECT_TRUE(fs::is_fifo(copy));
  EXPECT_TRUE(recoveryCopyNames(folder).empty());
}

TEST_F(RecoveryCopyTest, AFolderThatIsALinkIsNotWrittenInto) {
  const fs::path elsewhere = folder.parent_path() / "elsewhere";
  fs::create_directories(elsewhere);
  fs::create_directory_symlink(elsewhere, folder);
  try {
    writeCopy();
    FAIL() << "written through a link";
  } catch (const FileError& error) {
    EXPECT_NE(std::string(error.what()).find("is a symbolic link, not a folder"), std::string::npos)
        << error.what();
  }
  // Not even a temporary file may have landed behind the link.
  EXPECT_TRUE(fs::is_empty(elsewhere));
}

TEST_F(RecoveryCopyTest, ADamagedCopyIsKeptAsideUnderANameNotTaken) {
  writeCopy();
  fs::create_directories(folder / "damaged");
  writeBytes(folder / "damaged" / name, "an earlier one");
  const fs::path aside = keepDamagedCopyAside(folder, name);
  // The plain name is taken by the earlier copy, so .1 is added and both are kept.
  EXPECT_EQ(aside, folder / "damaged" / (name + ".1"));
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_EQ(bytesOf(folder / "damaged" / name), "an earlier one");
  // This copy was whole, so reading it at its new place shows that the move kept its bytes.
  EXPECT_NO_THROW((void)readRecoveryCopy(aside));
}

struct Counted {
  const char* name;
  Lines file;
  Lines copy;
  std::size_t changed;
};
CORVILEN_PRINT_ROW_NAME(Counted)

class ChangedEvents : public ::testing::TestWithParam<Counted> {};

TEST_P(ChangedEvents, CountsWhatTheCopyChanges) {
  EXPECT_EQ(changedEventCount(GetParam().file, GetParam().copy), GetParam().changed);
}

// Lines are matched as sequences, not by position: with n put before a, b and c the count is 1,
// where a comparison by index would find 4. A change and a removal add up, so a, b, c against A, c
// gives 2. With no file, each event of the copy counts.
INSTANTIATE_TEST_SUITE_P(
    RecoveryCopy, ChangedEvents,
    ::testing::Values(Counted{"Same", {"a", "b"}, {"a", "b"}, 0},
                      Counted{"OneChanged", {"a", "b", "c"}, {"a", "B", "c"}, 1},
                      Counted{"InsertedAtTheFront", {"a", "b", "c"}, {"n", "a", "b", "c"}, 1},
                      Counted{"Removed", {"a", "b", "c"}, {"a", "c"}, 1},
                      Counted{"ChangedAndRemoved", {"a", "b", "c"}, {"A", "c"}, 2},
                      Counted{"Duplicated", {"a", "b"}, {"a", "a", "b"}, 1},
                      Counted{"NoFile", {}, {"a", "b"}, 2}),
    testing_support::CaseName());

}  // namespace
}  // namespace corvilen
