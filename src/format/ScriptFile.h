// A script file's lines: reading a file into lines, writing lines to a file
// atomically, and reading a written file back. 8-bit lines, CR LF after each.
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "EventLines.h"

class QSaveFile;

namespace corvilen {

struct FileFingerprint;

// CR LF, lone LF and lone CR all end a line; a line end at the very end adds
// no empty line; everything from the first NUL byte on is ignored.
// How far a long read or write has come, in bytes, for a window to show
// while the work runs on another thread.
struct ByteProgress {
  std::atomic<std::uint64_t> done{0};
  std::atomic<std::uint64_t> total{0};
  // Set by whoever shows the progress when the user stops the work; work
  // that can stop (an import) looks at it as it goes.
  std::atomic<bool> cancelled{false};
};

Lines parseLines(std::string_view bytes, ByteProgress* progress = nullptr);
// Every line followed by CR LF, the last one included.
std::string serializeLines(const Lines& lines);

// Thrown when a script cannot be read or written; what() names the path and
// the system's reason.
class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Thrown when a file could be read but cannot be a script; what() names the
// path and the line.
class NotAScriptError : public FileError {
 public:
  using FileError::FileError;
};

// The largest file readLines and readScriptLines accept, in bytes and in
// lines. readScriptLines keeps the file's bytes and eight bytes of index per
// line; the document adds its display entries (16 bytes a line), so a
// script opens at a little over one byte of memory per byte of a file with
// lines of the usual length. readLines, for the command line, costs about
// 140 bytes a line on top, which a file of nothing but line breaks turns
// into 140 bytes per byte. 256 MiB (1,300,000 events of 200 characters, so a
// script of a million events still opens) and 2,000,000 lines keep the worst
// case under about 700 MB.
inline constexpr std::uint64_t kMaxScriptBytes = 256ull * 1024 * 1024;
inline constexpr std::size_t kMaxScriptLines = 2'000'000;

// The 1-based line on which the first NUL byte stands, when anything other
// than further NUL bytes follows it; nullopt otherwise. A NUL at the very end
// is padding and is dropped like the rest of the file after it.
std::optional<std::size_t> lineOfEmbeddedNul(std::string_view bytes);

// Reads a regular file into memory and splits it into lines. Throws FileError
// for anything else (a folder, a FIFO, a device), for a file larger than
// kMaxScriptBytes or longer than kMaxScriptLines, and when it cannot be read; NotAScriptError when
// data follows a NUL byte. The size is never trusted: a file that shrinks or grows while it is read
// gives what was read, up to the limit.
Lines readLines(const std::filesystem::path& path, ByteProgress* progress = nullptr);
// The same lines, under the same checks and with the same messages, held as
// slices of one buffer of the file's bytes: what opening a script uses. With
// fingerprint, also what the file was (its bytes hashed as they are read).
EventLines readScriptLines(const std::filesystem::path& path, ByteProgress* progress = nullptr,
                           FileFingerprint* fingerprint = nullptr);
// A regular file opened for reading: the one way the format's readers open
// a file that may be large. Opening never blocks (a FIFO waits for no
// writer), the type is checked on the open descriptor, so nothing can swap
// the file in between, and a device is never read. Throws FileError ("Cannot
// read PATH: why").
class RegularFile {
 public:
  explicit RegularFile(const std::filesystem::path& path);
  ~RegularFile();
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;

  // The size and the rest of the status when it was opened.
  std::uint64_t size() const;
  const struct stat& status() const { return status_; }
  // Reads up to count bytes where the last read ended (retrying an
  // interrupted read); 0 at the end. Throws FileError.
  std::size_t readSome(char* into, std::size_t count);
  // Reads from the start again.
  void rewind();
  [[noreturn]] void fail(const std::string& why) const;

 private:
  std::filesystem::path path_;
  int descriptor_ = -1;
  struct stat status_ {};
};

// The bytes of a regular file, under the same checks and limits as
// readLines; progress->total is progressScale times the file's size, so that
// a caller can report further work on top of the read.
std::string readRegularFile(const std::filesystem::path& path, ByteProgress* progress = nullptr,
                            std::uint64_t progressScale = 1);
// Replaces the file atomically; a failed write leaves the previous file whole. A symbolic link is
// followed and the file it names replaced. Throws FileError, also before writing anything, when a
// line holds CR, LF or NUL, or when the path reaches anything but a regular file (outputRefusal).
void writeLines(const std::filesystem::path& path, const Lines& lines);
// The same for bytes as they are (a binary file), without the line checks.
void writeBytes(const std::filesystem::path& path, std::string_view bytes);
// The same for a script held as its header block and its events. With
// fingerprint, also what the file now is (its bytes hashed as they are
// written).
void writeScript(const std::filesystem::path& path, LineList header, LineList events,
                 ByteProgress* progress = nullptr, FileFingerprint* fingerprint = nullptr);

// Makes a new script file at path from its header block and events, as
// New script and import do: false, and nothing written, when anything already
// stands at path (a symbolic link included); otherwise the file is written
// as writeScript writes it (throws FileError likewise).
bool writeNewScript(const std::filesystem::path& path, LineList header, LineList events,
                    ByteProgress* progress = nullptr, FileFingerprint* fingerprint = nullptr);

// Thrown when a new script's path is taken (by anything, a symbolic link
// included): nothing was written.
class FileExistsError : public FileError {
 public:
  using FileError::FileError;
};

// A new script written as its lines are made, never held whole: the lines go
// to a temporary file beside path in megabyte pieces, and that file becomes
// the script only when commit() renames it there, after a flush and a sync.
// Destroyed or restarted before, it leaves nothing behind.
class NewScriptWriter {
 public:
  // Throws FileExistsError when anything stands at path, and FileError when
  // the path may not be written (outputRefusal) or the temporary file
  // cannot be made (a folder that forbids it is named).
  explicit NewScriptWriter(std::filesystem::path path);
  ~NewScriptWriter();
  NewScriptWriter(const NewScriptWriter&) = delete;
  NewScriptWriter& operator=(const NewScriptWriter&) = delete;

  // Drops everything written so far: the next line is the file's first.
  void restart();
  // A line of the script; CR LF follows it in the file. Throws FileError for
  // a line holding CR, LF or NUL (nothing is written) and when writing fails.
  void add(std::string_view line);
  // Makes the file the script: throws FileExistsError when something has
  // come to stand at the path meanwhile, and FileError when it cannot.
  void commit();

 private:
  void open();
  void writePiece();

  std::filesystem::path path_;
  std::unique_ptr<QSaveFile> file_;
  std::string piece_;
  std::size_t lines_ = 0;
};

// The lines of a script as Open reads them from the file writeScript makes
// of header and events: one buffer, each line a slice of it. What was just
// written becomes the open document through it, without reading the file.
EventLines scriptLinesOf(LineList header, LineList events);

// True when reading the file would give exactly the header block followed by
// the events. Throws FileError when it cannot be read.
bool fileHolds(const std::filesystem::path& path, LineList header, LineList events,
               ByteProgress* progress = nullptr);
// The 1-based number of the first line where the file and the header block
// followed by the events differ (a missing or extra line counts); nullopt
// when they agree. Throws FileError when it cannot be read.
std::optional<std::size_t> firstDifference(const std::filesystem::path& path, LineList header,
                                           LineList events, ByteProgress* progress = nullptr);

}  // namespace corvilen
