// Reads arbitrary bytes as a script from a real file, the way Open does, and
// checks the refusals: data after a NUL, a file over the size limit, a file
// over the line limit, and a file that another program changes while it is
// read. The first byte chooses the case; the rest is the file.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>

#include "Script.h"

namespace {

using namespace corvilen;

void check(bool holds) {
  if (!holds) std::abort();
}

const std::filesystem::path& scratchFile() {
  static const std::filesystem::path path = [] {
    const std::filesystem::path shared("/dev/shm");
    const std::filesystem::path folder =
        std::filesystem::is_directory(shared) ? shared : std::filesystem::temp_directory_path();
    return folder / ("corvilen-fuzz-" + std::to_string(::getpid()) + ".ssa");
  }();
  return path;
}

void writeFile(std::string_view bytes) {
  const int file = ::open(scratchFile().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  check(file >= 0);
  check(::write(file, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()));
  ::close(file);
}

bool holdsNoLineBreak(const Lines& lines) {
  for (const std::string& line : lines)
    if (line.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) return false;
  return true;
}

enum class Case { AsWritten, Oversized, TooManyLines, ChangedWhileRead };

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto chosen = static_cast<Case>(data[0] % 4);
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  switch (chosen) {
    case Case::AsWritten: {
      writeFile(bytes);
      const bool refused = lineOfEmbeddedNul(bytes).has_value();
      try {
        const Lines lines = readLines(scratchFile());
        check(!refused);
        check(lines == parseLines(bytes));
      } catch (const NotAScriptError&) {
        check(refused);
      }
      break;
    }
    case Case::Oversized: {
      // A sparse file: one byte past the limit costs no memory or disk.
      writeFile(bytes);
      check(::truncate(scratchFile().c_str(), static_cast<off_t>(kMaxScriptBytes + 1)) == 0);
      try {
        readLines(scratchFile());
        check(false);
      } catch (const NotAScriptError&) {
        check(false);  // the size is refused before anything is read
      } catch (const FileError&) {
      }
      break;
    }
    case Case::TooManyLines: {
      std::string text(bytes.substr(0, bytes.find('\0')));
      text.append(kMaxScriptLines + 1, '\n');
      writeFile(text);
      try {
        readLines(scratchFile());
        check(false);
      } catch (const FileError&) {
      }
      break;
    }
    case Case::ChangedWhileRead: {
      // Another program cuts the file short and writes the bytes again while
      // it is read: whatever comes back must still be lines.
      writeFile(bytes);
      std::thread writer([&] {
        const int file = ::open(scratchFile().c_str(), O_WRONLY | O_CLOEXEC);
        if (file < 0) return;
        if (::ftruncate(file, static_cast<off_t>(bytes.size() / 2)) == 0)
          (void)!::pwrite(file, bytes.data(), bytes.size(), static_cast<off_t>(bytes.size() / 3));
        ::close(file);
      });
      try {
        check(holdsNoLineBreak(readLines(scratchFile())));
      } catch (const FileError&) {
      }
      writer.join();
      break;
    }
  }
  return 0;
}
