#include "OutputPath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace corvilen {
namespace {

// What a file that is not a regular file is, as a user would call it.
std::string kindOfFile(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "a special file";
}

}  // namespace

std::optional<OutputRefusal> outputRefusal(const std::filesystem::path& output,
                                           const std::vector<std::filesystem::path>& inputs) {
  // stat follows every link and opens nothing.
  struct stat target {};
  if (::stat(output.c_str(), &target) != 0) {
    // A missing file, or a link whose target is missing, is created like any new file.
    if (errno == ENOENT) return std::nullopt;
    return OutputRefusal{OutputRefusal::Kind::CannotBeExamined,
                         std::string("it cannot be examined: ") + std::strerror(errno)};
  }
  for (const std::filesystem::path& input : inputs) {
    struct stat source {};
    if (::stat(input.c_str(), &source) != 0) continue;
    if (source.st_dev == target.st_dev && source.st_ino == target.st_ino)
      return OutputRefusal{OutputRefusal::Kind::SameAsInput, "it is the input file itself"};
  }
  if (S_ISDIR(target.st_mode))
    return OutputRefusal{OutputRefusal::Kind::NotARegularFile, "it is a folder"};
  if (!S_ISREG(target.st_mode))
    return OutputRefusal{OutputRefusal::Kind::NotARegularFile,
                         "it is " + kindOfFile(target.st_mode) + ", not a regular file"};
  return std::nullopt;
}

std::optional<std::string> inputRefusal(const std::filesystem::path& input, bool tryOpen) {
  struct stat status {};
  if (::stat(input.c_str(), &status) != 0) return "the file does not exist";
  if (S_ISDIR(status.st_mode)) return "it is a folder";
  if (!S_ISREG(status.st_mode)) return "it is not a regular file";
  if (!tryOpen) return std::nullopt;
  const int descriptor = ::open(input.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (descriptor < 0) return std::string(std::strerror(errno));
  ::close(descriptor);
  return std::nullopt;
}

}  // namespace corvilen
