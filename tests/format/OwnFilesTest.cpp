// The program's own files (settings, caches, the user dictionary): read and
// written only when a regular file or nothing stands at the path; a link is
// never followed, a FIFO never waited on, a device or folder never replaced.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "OwnFiles.h"
#include "TestSupport.h"

namespace corvilen {
namespace {

using testing_support::fileBytes;
using testing_support::writeFile;
namespace fs = std::filesystem;

struct StrangerRow {
  const char* name;
  // Puts the stranger at path, using folder for what it needs.
  std::function<void(const fs::path& path, const fs::path& folder)> place;
  const char* reason;
};
CORVILEN_PRINT_ROW_NAME(StrangerRow)

class Stranger : public ::testing::TestWithParam<StrangerRow> {
 protected:
  void SetUp() override {
    path_ = fs::path(folder_.path().toStdString()) / "own.bin";
    GetParam().place(path_, folder_.path().toStdString());
    type_ = fs::symlink_status(path_).type();
  }
  QTemporaryDir folder_;
  fs::path path_;
  fs::file_type type_{};
};

TEST_P(Stranger, IsNeitherReadNorReplaced) {
  // A device is behind a link where one of our own cannot be made.
  const std::string reason =
      type_ == fs::file_type::symlink ? "it is a symbolic link" : GetParam().reason;
  const OwnFileRead read = readOwnFile(path_, 1 << 20);
  EXPECT_EQ(read.status, OwnFileRead::Status::Refused);
  EXPECT_EQ(read.reason, reason);
  EXPECT_TRUE(read.bytes.empty());

  EXPECT_EQ(writeOwnFile(path_, "new"), std::optional<std::string>(reason));
  EXPECT_EQ(fs::symlink_status(path_).type(), type_);
  const fs::path target = path_.parent_path() / "target";
  if (fs::is_regular_file(target)) {
    EXPECT_EQ(fileBytes(target), "theirs");
  }
  // No temporary file is left behind.
  for (const auto& entry : fs::directory_iterator(path_.parent_path()))
    EXPECT_TRUE(entry.path() == path_ || entry.path() == target) << entry.path();
}

INSTANTIATE_TEST_SUITE_P(
    AtThePath, Stranger,
    ::testing::Values(StrangerRow{"LinkToAFile",
                                  [](const fs::path& path, const fs::path& folder) {
                                    writeFile(folder / "target", "theirs");
                                    fs::create_symlink(folder / "target", path);
                                  },
                                  "it is a symbolic link"},
                      StrangerRow{"LinkToNothing",
                                  [](const fs::path& path, const fs::path& folder) {
                                    fs::create_symlink(folder / "nothing", path);
                                  },
                                  "it is a symbolic link"},
                      StrangerRow{"Fifo",
                                  [](const fs::path& path, const fs::path&) {
                                    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
                                  },
                                  "it is a FIFO, not a regular file"},
                      StrangerRow{
                          "Folder",
                          [](const fs::path& path, const fs::path&) { fs::create_directory(path); },
                          "it is a folder"},
                      // /dev/null behind a link where a device of our own cannot be made.
                      StrangerRow{"Device",
                                  [](const fs::path& path, const fs::path&) {
                                    if (::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
                                      fs::create_symlink("/dev/null", path);
                                  },
                                  "it is a device, not a regular file"}),
    testing_support::CaseName{});

TEST(OwnFiles, ARegularFileIsReadAndReplacedWhole) {
  QTemporaryDir folder;
  const fs::path path = fs::path(folder.path().toStdString()) / "new folder" / "own.bin";
  EXPECT_EQ(readOwnFile(path, 100).status, OwnFileRead::Status::Missing);
  // The folder is made.
  ASSERT_EQ(writeOwnFile(path, "first"), std::nullopt);
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const auto inode = fs::hard_link_count(path);
  ASSERT_EQ(writeOwnFile(path, std::string(3000, 'x')), std::nullopt);
  EXPECT_EQ(fileBytes(path), std::string(3000, 'x'));
  EXPECT_EQ(fs::hard_link_count(path), inode);
  // The permissions of the file it replaced.
  EXPECT_EQ(fs::status(path).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const OwnFileRead read = readOwnFile(path, 3000);
  EXPECT_EQ(read.status, OwnFileRead::Status::Read);
  EXPECT_EQ(read.bytes, std::string(3000, 'x'));
  const OwnFileRead tooLarge = readOwnFile(path, 2999);
  EXPECT_EQ(tooLarge.status, OwnFileRead::Status::Refused);
  EXPECT_EQ(tooLarge.reason, "it is larger than the 2999 bytes it may have");
}

// A full disk (a 4 KiB file system of our own, which needs the right to
// mount one): the write fails with the system's reason, the file before
// stays whole and no temporary file is left.
TEST(OwnFiles, AFullDiskKeepsTheFileBefore) {
  QTemporaryDir folder;
  const fs::path disk = fs::path(folder.path().toStdString()) / "disk";
  fs::create_directory(disk);
  if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=4k") != 0)
    GTEST_SKIP() << "no right to mount a small file system here";
  const fs::path path = disk / "own.bin";
  writeFile(path, "before");
  const std::optional<std::string> failure = writeOwnFile(path, std::string(64 * 1024, 'x'));
  const std::string kept = fileBytes(path);
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(disk)) left.push_back(entry.path().filename());
  ::umount(disk.c_str());
  EXPECT_EQ(failure, std::optional<std::string>("No space left on device"));
  EXPECT_EQ(kept, "before");
  EXPECT_EQ(left, std::vector<std::string>{"own.bin"});
}

}  // namespace
}  // namespace corvilen
