// Where a written file may go: never onto its input by another name, never in
// place of a FIFO, device, socket or folder, and through a link only to the
// regular file it names.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "OutputPath.h"
#include "Script.h"
#include "TestSupport.h"

namespace corvilen {
namespace {

using corvilen::testing_support::deviceIn;

using testing_support::fileBytes;
using testing_support::writeFile;
namespace fs = std::filesystem;

// Leaves a socket entry in the file system: bind() creates the name at path, and closing the
// descriptor does not remove it, so the entry is still there for the check under test. The path
// must fit in sun_path with its terminator, since snprintf cuts off anything longer.
void makeSocket(const fs::path& path) {
  const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  ::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  ::close(socket);
}

// The folder holds "input.ssa" (a regular file); each row makes the output.
struct OutputCase {
  const char* name;
  // Called once input.ssa exists in the folder; it sets up whatever the row needs and returns the
  // path to be offered as output.
  std::function<fs::path(const fs::path& folder)> make;
  // An empty value means the output must be allowed; otherwise it is the exact kind of refusal
  // expected.
  std::optional<OutputRefusal::Kind> refused;
};
CORVILEN_PRINT_ROW_NAME(OutputCase)

using Kind = OutputRefusal::Kind;

const OutputCase kOutputCases[] = {
    {"Missing", [](const fs::path& f) { return f / "out.srt"; }, std::nullopt},
    {"OtherRegularFile",
     [](const fs::path& f) {
       writeFile(f / "out.srt", "old");
       return f / "out.srt";
     },
     std::nullopt},
    {"LinkToOtherRegularFile",
     [](const fs::path& f) {
       writeFile(f / "other.srt", "old");
       // A relative link target is resolved from the link's own folder, not the working directory,
       // so "other.srt" means the file written just above.
       fs::create_symlink("other.srt", f / "out.srt");
       return f / "out.srt";
     },
     std::nullopt},
    {"LinkToNowhere",
     [](const fs::path& f) {
       // The link dangles because gone.srt is never created. It counts as a new file, so the row
       // expects no refusal.
       fs::create_symlink("gone.srt", f / "out.srt");
       return f / "out.srt";
     },
     std::nullopt},
    {"InputItself", [](const fs::path& f) { return f / "input.ssa"; }, Kind::SameAsInput},
    {"InputThroughDotDot",
     [](const fs::path& f) {
       // The folder has to exist, or the system could not resolve "sub/.." back to the folder
       // holding the input.
       fs::create_directory(f / "sub");
       return f / "sub" / ".." / "input.ssa";
     },
     Kind::SameAsInput},
    {"LinkToInput",
     [](const fs::path& f) {
       fs::create_symlink("input.ssa", f / "out.srt");
       return f / "out.srt";
     },
     Kind::SameAsInput},
    {"LinkToLinkToInput",
     [](const fs::path& f) {
       // The chain is out.srt to first to input.ssa, mixing a relative and an absolute target, so
       // following just one link would not reach the input.
       fs::create_symlink(f / "input.ssa", f / "first");
       fs::create_symlink("first", f / "out.srt");
       return f / "out.srt";
     },
     Kind::SameAsInput},
    {"HardLinkToInput",
     [](const fs::path& f) {
       // A hard link has no target to follow: both names are equal entries for one file. Comparing
       // resolved paths would miss this; only the identity of the file shows it.
       fs::create_hard_link(f / "input.ssa", f / "out.srt");
       return f / "out.srt";
     },
     Kind::SameAsInput},
    {"LinkedFolderToInput",
     [](const fs::path& f) {
       fs::create_directory_symlink(f, f / "again");
       return f / "again" / "input.ssa";
     },
     Kind::SameAsInput},
    {"Fifo",
     [](const fs::path& f) {
       ::mkfifo((f / "out.srt").c_str(), 0600);
       return f / "out.srt";
     },
     Kind::NotARegularFile},
    {"LinkToFifo",
     [](const fs::path& f) {
       ::mkfifo((f / "pipe").c_str(), 0600);
       fs::create_symlink("pipe", f / "out.srt");
       return f / "out.srt";
     },
     Kind::NotARegularFile},
    {"Device", [](const fs::path& f) { return deviceIn(f); }, Kind::NotARegularFile},
    {"LinkToDevice",
     [](const fs::path& f) {
       fs::create_symlink(deviceIn(f), f / "out.srt");
       return f / "out.srt";
     },
     Kind::NotARegularFile},
    {"Socket",
     [](const fs::path& f) {
       makeSocket(f / "out.srt");
       return f / "out.srt";
     },
     Kind::NotARegularFile},
    {"Folder",
     [](const fs::path& f) {
       fs::create_directory(f / "out.srt");
       return f / "out.srt";
     },
     Kind::NotARegularFile},
    {"LoopOfLinks",
     [](const fs::path& f) {
       // Creating a link does not require its target, so "a" can point to "b" before "b" exists.
       // Following either one never ends, the lookup fails with an error, and the file's type
       // stays unknown.
       fs::create_symlink("b", f / "a");
       fs::create_symlink("a", f / "b");
       return f / "a";
     },
     Kind::CannotBeExamined},
};

class OutputTable : public ::testing::TestWithParam<OutputCase> {};

TEST_P(OutputTable, RefusesEverythingButANewOrRegularFileThatIsNoInput) {
  const QTemporaryDir folder;
  const fs::path root = folder.path().toStdString();
  writeFile(root / "input.ssa", "script");
  const fs::path output = GetParam().make(root);

  const std::optional<OutputRefusal> refusal = outputRefusal(output, {root / "input.ssa"});
  // This must be an ASSERT: it ends the test on a mismatch, so the row's expected kind is
  // dereferenced below only when it holds a value.
  ASSERT_EQ(refusal.has_value(), GetParam().refused.has_value())
      << (refusal ? refusal->reason : std::string("allowed"));
  if (refusal) {
    EXPECT_EQ(refusal->kind, *GetParam().refused);
    EXPECT_FALSE(refusal->reason.empty());
    // The reason must not repeat the folder's path; it describes the problem alone.
    EXPECT_EQ(refusal->reason.find(root.string()), std::string::npos) << refusal->reason;
  }
}

INSTANTIATE_TEST_SUITE_P(OutputPath, OutputTable, ::testing::ValuesIn(kOutputCases),
                         testing_support::CaseName());

TEST(OutputPath, NamesWhatTheFileIs) {
  const QTemporaryDir folder;
  const fs::path fifo = fs::path(folder.path().toStdString()) / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(outputRefusal(fifo)->reason, "it is a FIFO, not a regular file");
  EXPECT_EQ(outputRefusal(folder.path().toStdString())->reason, "it is a folder");
  // The FIFO is both the input and not a regular file; being the input is the reason that must
  // win.
  EXPECT_EQ(outputRefusal(fifo, {fifo})->reason, "it is the input file itself");
}

// Writing follows a link to a regular file and replaces that file whole; a
// link to anything else is refused before a byte is written, and the FIFO,
// device or folder behind it stays what it was.
TEST(WriteThroughLinks, ReplacesTheRegularFileALinkNamesAndKeepsTheLink) {
  const QTemporaryDir folder;
  const fs::path root = folder.path().toStdString();
  writeFile(root / "target.ass", "old");
  fs::create_symlink("target.ass", root / "link.ass");

  writeLines(root / "link.ass", {"new"});
  // is_symlink looks at the link itself, so this fails if the write put a regular file in the
  // link's place.
  EXPECT_TRUE(fs::is_symlink(root / "link.ass"));
  // The one line "new" comes out as five bytes, because writeLines ends it with CR LF; nothing of
  // "old" may remain.
  EXPECT_EQ(fileBytes(root / "target.ass"), "new\r\n");
}

// Each target must make writeLines throw a FileError that names the path as it was given, and must
// keep its type. The FIFO has no reader, so an ordinary blocking open for writing would hang here
// rather than fail.
TEST(WriteThroughLinks, LeavesFifosDevicesAndFoldersAsTheyAre) {
  const QTemporaryDir folder;
  const fs::path root = folder.path().toStdString();
  ASSERT_EQ(::mkfifo((root / "pipe").c_str(), 0600), 0);
  const fs::path device = deviceIn(root);
  fs::create_directory(root / "folder");
  fs::create_symlink(device, root / "device-link");
  const fs::path targets[] = {root / "pipe", device, root / "device-link", root / "folder"};
  for (const fs::path& target : targets) {
    SCOPED_TRACE(target.string());
    // status follows links, so for device-link this records the type of the device behind it.
    const fs::file_type before = fs::status(target).type();
    try {
      writeLines(target, {"new"});
      // Reached only if writeLines returns normally; it records the failure, and the type check
      // below still runs.
      ADD_FAILURE() << "written";
    } catch (const FileError& error) {
      EXPECT_NE(std::string(error.what()).find(target.string()), std::string::npos) << error.what();
    }
    EXPECT_EQ(fs::status(target).type(), before);
  }
  // The type checks in the loop look through the link, so the link itself needs its own check.
  EXPECT_TRUE(fs::is_symlink(root / "device-link"));
}

}  // namespace
}  // namespace corvilen
