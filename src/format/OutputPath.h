// Whether a file that the program writes may take a given path, decided
// before anything is read or written. The command line and the window ask the
// same question, so a user's script is never lost to a second name for it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace corvilen {

struct OutputRefusal {
  enum class Kind {
    SameAsInput,       // the output is one of the inputs, reached by another name
    NotARegularFile,   // an existing folder, FIFO, device or socket (links followed)
    CannotBeExamined,  // the path cannot be looked at (a loop of links, no permission)
  };
  Kind kind;
  // One clause in lower case, naming no path, so a caller can put
  // "OUTPUT: " before it: "it is the input file itself", "it is a FIFO, not a
  // regular file", ...
  std::string reason;
};

// Why `output` must not be written while `inputs` are read to make it;
// nullopt when it may. Files are compared by device and inode after every
// symbolic link is followed, so a link, a hard link, "..", "./" or a bind
// mount that reaches an input is refused. Nothing is opened, so a FIFO never
// blocks the check.
//
// A missing output, a regular file and a symbolic link to a regular file may
// be written; writeLines and writeScript then replace the file the link names
// atomically and leave the link as it is.
std::optional<OutputRefusal> outputRefusal(const std::filesystem::path& output,
                                           const std::vector<std::filesystem::path>& inputs = {});

// Why a file named on the command line cannot be read, as one clause in lower
// case naming no path ("the file does not exist", "it is a folder", "it is not
// a regular file": a device or a pipe could feed data without end); nullopt
// when it can. With tryOpen the file is also opened (without blocking) and
// the system's reason given when that fails.
std::optional<std::string> inputRefusal(const std::filesystem::path& input, bool tryOpen);

}  // namespace corvilen
