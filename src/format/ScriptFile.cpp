// Reading and writing a script's lines: the checks on the open file, the
// split into lines at memchr speed, the atomic write and the read-back.
#include "ScriptFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QSaveFile>
#include <QString>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>

#include "FileFingerprint.h"
#include "LineSplit.h"
#include "OutputPath.h"
#include "Script.h"

namespace corvilen {

namespace {

QString toQString(const std::filesystem::path& path) {
  return QString::fromStdU16String(path.u16string());
}

std::string reason(const QFileDevice& file) { return file.errorString().toStdString(); }

std::string writeFailure(const QFileDevice& file) {
  return errno != 0 ? std::string(std::strerror(errno)) : reason(file);
}

// Empty when the file's data reached the disk, else the system's reason.
std::string syncToDisk(QFileDevice& file) {
#ifdef Q_OS_UNIX
  if (::fsync(file.handle()) != 0) return std::strerror(errno);
#else
  Q_UNUSED(file);
#endif
  return {};
}

// Where the line starting at from ends: its first CR or LF, or npos. Both
// searches run at memchr speed; a CR is looked for only before the next LF.
std::size_t lineEnd(std::string_view bytes, std::size_t from) {
  const char* start = bytes.data() + from;
  const std::size_t rest = bytes.size() - from;
  const auto* lineFeed = static_cast<const char*>(std::memchr(start, '\n', rest));
  const std::size_t searched = lineFeed ? static_cast<std::size_t>(lineFeed - start) : rest;
  if (const auto* carriageReturn = static_cast<const char*>(std::memchr(start, '\r', searched)))
    return from + static_cast<std::size_t>(carriageReturn - start);
  return lineFeed ? from + searched : std::string_view::npos;
}

// Where the next line starts after the line end at end (CR LF counts once).
std::size_t nextLineStart(std::string_view bytes, std::size_t end) {
  return end + (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n' ? 2 : 1);
}

std::size_t countOf(std::string_view bytes, char character) {
  std::size_t count = 0;
  for (const char* at = bytes.data();
       const void* found = std::memchr(
           at, character, static_cast<std::size_t>(bytes.data() + bytes.size() - at));) {
    ++count;
    at = static_cast<const char*>(found) + 1;
  }
  return count;
}

// The line ends in bytes: LF, CR LF and a lone CR each count once.
std::size_t lineEndCount(std::string_view bytes) {
  // Every LF, and every CR that no LF follows.
  std::size_t loneCarriageReturns = 0;
  for (const char* at = bytes.data();
       const void* found =
           std::memchr(at, '\r', static_cast<std::size_t>(bytes.data() + bytes.size() - at));) {
    at = static_cast<const char*>(found) + 1;
    if (at == bytes.data() + bytes.size() || *at != '\n') ++loneCarriageReturns;
  }
  return countOf(bytes, '\n') + loneCarriageReturns;
}

// Progress is reported about once a megabyte.
constexpr std::size_t kProgressStep = 1 << 20;

constexpr std::size_t kReadChunk = 1 << 20;
// Lines are written in pieces of about this size.
constexpr std::size_t kWritePiece = 1 << 20;

std::string kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "it is a folder";
  if (S_ISFIFO(mode)) return "it is a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device";
  if (S_ISSOCK(mode)) return "it is a socket";
  return "it is a special file";
}

// The first line (1-based, counted over header and events) that holds a byte
// a script line cannot hold, and that byte.
std::optional<std::pair<std::size_t, char>> firstLineBreakingLayout(LineList header,
                                                                    LineList events) {
  std::size_t number = 0;
  for (const LineList* lines : {&header, &events}) {
    for (const std::string_view line : *lines) {
      ++number;
      // Three memchr runs, each only before what the last one found: this
      // looks at every byte of the script on each Apply.
      std::size_t found = line.size();
      for (const char byte : {'\n', '\r', '\0'}) {
        if (const void* at = std::memchr(line.data(), byte, found))
          found = static_cast<std::size_t>(static_cast<const char*>(at) - line.data());
      }
      if (found != line.size()) return std::make_pair(number, line[found]);
    }
  }
  return std::nullopt;
}

std::string byteName(char byte) {
  switch (byte) {
    case '\r':
      return "a carriage return";
    case '\n':
      return "a line feed";
    default:
      return "a NUL byte";
  }
}

[[noreturn]] void failWrite(const std::filesystem::path& path, const std::string& why) {
  throw FileError("Cannot write " + path.string() + ": " + why);
}

// Opens the temporary file of a safe save of path; throws FileError.
void openSave(const std::filesystem::path& path, QSaveFile& file) {
  // The rename at the end would put a regular file in place of a FIFO or a
  // device, the one behind a link included.
  if (const auto refusal = outputRefusal(path)) failWrite(path, refusal->reason);
  if (!file.open(QIODevice::WriteOnly)) {
    // The safe save writes a temporary file beside the script first; a folder
    // that forbids new files stops it even when the script itself is writable.
    const std::filesystem::path folder =
        path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    if (::access(folder.c_str(), F_OK) == 0 && ::access(folder.c_str(), W_OK) != 0) {
      failWrite(path, "the folder " + folder.string() +
                          " does not allow creating the temporary file that a safe save "
                          "writes beside the script (" +
                          std::strerror(errno) + ")");
    }
    failWrite(path, reason(file));
  }
  // Qt reports a short write without a reason; the system's errno has it.
  errno = 0;
}

// Flushes and syncs a filled save and renames it over path; filled false
// (a write failed) or a reason from beforeCommit leaves nothing.
template <typename BeforeCommit>
void finishSave(const std::filesystem::path& path, QSaveFile& file, bool filled,
                BeforeCommit&& beforeCommit) {
  std::string why;
  if (!filled) {
    why = writeFailure(file);
  } else if (!file.flush()) {
    // commit() would overlook this failed flush of Qt's write buffer.
    why = writeFailure(file);
  } else {
    // commit() ignores a failed sync, which would put a cut-off script in
    // place of the old one.
    why = syncToDisk(file);
  }
  if (why.empty()) why = beforeCommit(file);
  if (!why.empty()) {
    file.cancelWriting();
    failWrite(path, why);
  }
  if (!file.commit()) failWrite(path, reason(file));
}

// The safe save: fill writes the content to a temporary file beside the
// target, which is flushed, synced and only then renamed over it, so a
// failure never leaves half a file. fill returns false when a write fails;
// beforeCommit, given the synced file, returns why it must not be renamed
// (empty when it may).
template <typename Fill, typename BeforeCommit>
void saveAtomically(const std::filesystem::path& path, Fill&& fill, BeforeCommit&& beforeCommit) {
  QSaveFile file(toQString(path));
  openSave(path, file);
  finishSave(path, file, fill(file), beforeCommit);
}

}  // namespace

Lines parseLines(std::string_view bytes, ByteProgress* progress) {
  if (const void* nul = std::memchr(bytes.data(), '\0', bytes.size()))
    bytes = bytes.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - bytes.data()));
  Lines lines;
  lines.reserve(countOf(bytes, '\n') + 1);
  if (progress) progress->total = bytes.size();
  std::size_t reported = 0;
  forEachLine(bytes, [&](std::string_view line) {
    const auto lineStart = static_cast<std::size_t>(line.data() - bytes.data());
    if (progress && lineStart - reported >= kProgressStep) {
      progress->done = lineStart;
      reported = lineStart;
    }
    lines.emplace_back(line);
  });
  return lines;
}

std::string serializeLines(const Lines& lines) {
  std::size_t size = 0;
  for (const std::string& line : lines) size += line.size() + 2;
  std::string bytes;
  bytes.reserve(size);
  for (const std::string& line : lines) {
    bytes += line;
    bytes += "\r\n";
  }
  return bytes;
}

std::optional<std::size_t> lineOfEmbeddedNul(std::string_view bytes) {
  const std::size_t nul = bytes.find('\0');
  if (nul == std::string_view::npos) return std::nullopt;
  if (bytes.find_first_not_of('\0', nul) == std::string_view::npos) return std::nullopt;
  std::size_t line = 1;
  for (std::size_t position = 0; position < nul; ++position) {
    const char character = bytes[position];
    if (character == '\r' && position + 1 < nul && bytes[position + 1] == '\n') ++position;
    if (character == '\r' || character == '\n') ++line;
  }
  return line;
}

RegularFile::RegularFile(const std::filesystem::path& path) : path_(path) {
  // Without O_NONBLOCK, opening a FIFO would wait for a writer for ever.
  descriptor_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor_ < 0) fail(std::strerror(errno));
  if (::fstat(descriptor_, &status_) != 0) {
    const int error = errno;
    ::close(descriptor_);
    descriptor_ = -1;
    fail(std::strerror(error));
  }
  if (!S_ISREG(status_.st_mode)) {
    ::close(descriptor_);
    descriptor_ = -1;
    fail(kindOf(status_.st_mode) + ", not a regular file");
  }
}

RegularFile::~RegularFile() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

std::uint64_t RegularFile::size() const { return static_cast<std::uint64_t>(status_.st_size); }

std::size_t RegularFile::readSome(char* into, std::size_t count) {
  for (;;) {
    const ssize_t got = ::read(descriptor_, into, count);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) fail(std::strerror(errno));
  }
}

void RegularFile::rewind() {
  if (::lseek(descriptor_, 0, SEEK_SET) != 0) fail(std::strerror(errno));
}

void RegularFile::fail(const std::string& why) const {
  throw FileError("Cannot read " + path_.string() + ": " + why);
}

namespace {

// Reads a regular file whole into bytes (a std::string or a FileBuffer),
// under the checks and limits readRegularFile names.
template <typename Bytes>
Bytes readWhole(const std::filesystem::path& path, ByteProgress* progress,
                std::uint64_t progressScale, FileFingerprint* fingerprint = nullptr) {
  RegularFile file(path);
  const struct stat& status = file.status();
  std::optional<ContentHash> hash;
  if (fingerprint) hash.emplace();
  const auto tooLarge = [&] {
    file.fail("the file is larger than the " + std::to_string(kMaxScriptBytes >> 20) +
              " MiB a script may have");
  };
  if (file.size() > kMaxScriptBytes) tooLarge();

  // Read into memory until the end, whatever size the file claimed: a file
  // that shrinks or grows meanwhile gives what was there, never a fault.
  // One byte beyond the claimed size lets the read that finds the end
  // happen without growing the buffer.
  Bytes bytes(static_cast<std::size_t>(status.st_size) + 1);
  // A FileBuffer is made with room for that many bytes but holds none yet;
  // growing it a chunk at a time would outgrow the room before the end and
  // copy the whole file into a block twice its size.
  bytes.resize(static_cast<std::size_t>(status.st_size) + 1);
  // Reading is the first half of the work, splitting the second.
  if (progress) progress->total = progressScale * static_cast<std::uint64_t>(status.st_size);
  std::size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) bytes.resize(bytes.size() + kReadChunk);
    const std::size_t got = file.readSome(bytes.data() + filled, bytes.size() - filled);
    if (got == 0) break;
    // Hashed while the piece just read is still in the cache.
    if (hash) hash->add(bytes.data() + filled, got);
    filled += got;
    if (progress) progress->done = filled;
    if (filled > kMaxScriptBytes) tooLarge();
  }
  bytes.resize(filled);
  if (fingerprint) {
    // What was opened: the status before the read, the hash of what it gave.
    // A change while it was read shows as a changed time later.
    struct stat own {};
    fingerprint->link = ::lstat(path.c_str(), &own) == 0 && S_ISLNK(own.st_mode);
    fingerprint->regular = true;
    fingerprint->device = status.st_dev;
    fingerprint->inode = status.st_ino;
    fingerprint->size = static_cast<std::uint64_t>(status.st_size);
    fingerprint->modifiedNs =
        static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
    fingerprint->hash = hash->value();
  }
  return bytes;
}

// A string that can be made with a size, as a FileBuffer is.
struct StringBytes : std::string {
  explicit StringBytes(std::size_t size) : std::string(size, '\0') {}
};

// The checks readLines and readScriptLines make on the bytes they read:
// nothing but NUL bytes after a NUL, and no more than kMaxScriptLines lines.
// Returns the text before the first NUL and the number of line ends in it.
std::pair<std::string_view, std::size_t> checkedText(const std::filesystem::path& path,
                                                     std::string_view bytes) {
  if (const std::optional<std::size_t> line = lineOfEmbeddedNul(bytes)) {
    std::string where = "line " + std::to_string(*line);
    if (*line > kHeaderLineCount)
      where += " (event " + std::to_string(*line - kHeaderLineCount) + ")";
    throw NotAScriptError(path.string() + ": " + where +
                          " holds a NUL byte, and the file goes on after it.");
  }
  // Counted before the lines exist, so that the index is made once at its
  // final size (and readLines' lines each cost far more than their bytes).
  std::string_view text = bytes;
  if (const void* nul = std::memchr(text.data(), '\0', text.size()))
    text = text.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - text.data()));
  const std::size_t lineEnds = lineEndCount(text);
  if (lineEnds > kMaxScriptLines)
    throw FileError("Cannot read " + path.string() + ": the file has more than the " +
                    std::to_string(kMaxScriptLines) + " lines a script may have");
  return {text, lineEnds};
}

}  // namespace

std::string readRegularFile(const std::filesystem::path& path, ByteProgress* progress,
                            std::uint64_t progressScale) {
  return std::string(readWhole<StringBytes>(path, progress, progressScale));
}

Lines readLines(const std::filesystem::path& path, ByteProgress* progress) {
  const std::string bytes = readRegularFile(path, progress, 2);
  const std::string_view text = checkedText(path, bytes).first;
  if (!progress) return parseLines(text);
  // The split reports its half on top of the bytes already read.
  ByteProgress split;
  Lines lines = parseLines(text, &split);
  progress->done = progress->total.load();
  return lines;
}

EventLines readScriptLines(const std::filesystem::path& path, ByteProgress* progress,
                           FileFingerprint* fingerprint) {
  auto bytes = std::make_shared<FileBuffer>(readWhole<FileBuffer>(path, progress, 1, fingerprint));
  const auto [text, lineEnds] = checkedText(path, bytes->view());
  // The NUL padding at the end, if any, is not part of the script.
  bytes->resize(text.size());
  EventLines lines(std::move(bytes), lineEnds);
  if (progress) progress->done = progress->total.load();
  return lines;
}

void writeLines(const std::filesystem::path& path, const Lines& lines) {
  writeScript(path, lines, {});
}

void writeScript(const std::filesystem::path& path, LineList header, LineList events,
                 ByteProgress* progress, FileFingerprint* fingerprint) {
  // The content goes to a temporary file beside the target and is renamed over
  // it only once complete, so a failure never leaves half a script. Lines are
  // gathered into pieces of about a megabyte: a whole script held once more
  // in memory would double what a large one costs, and one write call per
  // line costs more than the copy.
  if (const auto broken = firstLineBreakingLayout(header, events)) {
    std::string where = "line " + std::to_string(broken->first);
    if (broken->first > header.size())
      where += " (event " + std::to_string(broken->first - header.size()) + ")";
    failWrite(path, where + " holds " + byteName(broken->second) +
                        ", which would split it in the file; nothing was written");
  }
  ContentHash hash;
  const auto fill = [&](QSaveFile& file) {
    constexpr std::size_t kPiece = 1 << 20;
    std::string piece;
    piece.reserve(kPiece + 4096);
    if (progress) {
      std::uint64_t total = 0;
      for (const LineList* lines : {&header, &events})
        for (const std::string_view line : *lines) total += line.size() + 2;
      progress->total = total;
    }
    const auto writePiece = [&] {
      if (progress) progress->done += piece.size();
      if (fingerprint) hash.add(piece.data(), piece.size());
      const bool written = file.write(piece.data(), static_cast<qint64>(piece.size())) ==
                           static_cast<qint64>(piece.size());
      piece.clear();
      return written;
    };
    const auto writeAll = [&](LineList lines) {
      for (const std::string_view line : lines) {
        // A line longer than a piece is written from where it stands, never
        // copied into a piece as large.
        if (line.size() >= kPiece) {
          if (!writePiece()) return false;
          if (progress) progress->done += line.size();
          if (fingerprint) hash.add(line.data(), line.size());
          if (file.write(line.data(), static_cast<qint64>(line.size())) !=
              static_cast<qint64>(line.size()))
            return false;
          piece += "\r\n";
          continue;
        }
        piece += line;
        piece += "\r\n";
        if (piece.size() >= kPiece && !writePiece()) return false;
      }
      return true;
    };
    return writeAll(header) && writeAll(events) && writePiece();
  };
  // The temporary file becomes the script by a rename, which keeps its
  // identity and time.
  struct stat written {};
  saveAtomically(path, fill, [&](QSaveFile& file) -> std::string {
    if (fingerprint && ::fstat(file.handle(), &written) != 0) return std::strerror(errno);
    return {};
  });
  if (fingerprint) {
    struct stat own {};
    fingerprint->link = ::lstat(path.c_str(), &own) == 0 && S_ISLNK(own.st_mode);
    fingerprint->regular = true;
    fingerprint->device = written.st_dev;
    fingerprint->inode = written.st_ino;
    fingerprint->size = static_cast<std::uint64_t>(written.st_size);
    fingerprint->modifiedNs =
        static_cast<std::int64_t>(written.st_mtim.tv_sec) * 1'000'000'000 + written.st_mtim.tv_nsec;
    fingerprint->hash = hash.value();
  }
}

void writeBytes(const std::filesystem::path& path, std::string_view bytes) {
  saveAtomically(
      path,
      [&](QSaveFile& file) {
        return file.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
               static_cast<qint64>(bytes.size());
      },
      [](QSaveFile&) { return std::string(); });
}

bool writeNewScript(const std::filesystem::path& path, LineList header, LineList events,
                    ByteProgress* progress, FileFingerprint* fingerprint) {
  struct stat standing {};
  if (::lstat(path.c_str(), &standing) == 0) return false;
  writeScript(path, header, events, progress, fingerprint);
  return true;
}

NewScriptWriter::NewScriptWriter(std::filesystem::path path) : path_(std::move(path)) {
  struct stat standing {};
  if (::lstat(path_.c_str(), &standing) == 0)
    throw FileExistsError("Cannot write " + path_.string() + ": it exists already");
  piece_.reserve(kWritePiece + 4096);
  open();
}

NewScriptWriter::~NewScriptWriter() {
  if (file_) file_->cancelWriting();
}

void NewScriptWriter::open() {
  file_ = std::make_unique<QSaveFile>(toQString(path_));
  openSave(path_, *file_);
}

void NewScriptWriter::restart() {
  if (lines_ == 0) return;  // nothing was written
  piece_.clear();
  lines_ = 0;
  file_->cancelWriting();
  file_.reset();
  open();
}

void NewScriptWriter::writePiece() {
  errno = 0;
  if (file_->write(piece_.data(), static_cast<qint64>(piece_.size())) !=
      static_cast<qint64>(piece_.size()))
    failWrite(path_, writeFailure(*file_));
  piece_.clear();
}

void NewScriptWriter::add(std::string_view line) {
  ++lines_;
  for (const char byte : {'\n', '\r', '\0'})
    if (std::memchr(line.data(), byte, line.size()))
      failWrite(path_, "line " + std::to_string(lines_) + " holds " + byteName(byte) +
                           ", which would split it in the file; nothing was written");
  // A line longer than a piece is written from where it stands, never
  // copied into a piece as large.
  if (line.size() >= kWritePiece) {
    writePiece();
    errno = 0;
    if (file_->write(line.data(), static_cast<qint64>(line.size())) !=
        static_cast<qint64>(line.size()))
      failWrite(path_, writeFailure(*file_));
    piece_ += "\r\n";
    return;
  }
  piece_ += line;
  piece_ += "\r\n";
  if (piece_.size() >= kWritePiece) writePiece();
}

void NewScriptWriter::commit() {
  errno = 0;
  const bool filled = file_->write(piece_.data(), static_cast<qint64>(piece_.size())) ==
                      static_cast<qint64>(piece_.size());
  piece_.clear();
  // A new script never replaces what came to stand at its path meanwhile.
  finishSave(path_, *file_, filled, [&](QSaveFile&) -> std::string {
    struct stat standing {};
    if (::lstat(path_.c_str(), &standing) == 0)
      throw FileExistsError("Cannot write " + path_.string() + ": it exists already");
    return {};
  });
  file_.reset();
}

EventLines scriptLinesOf(LineList header, LineList events) {
  std::size_t size = 0;
  for (const LineList* lines : {&header, &events})
    for (const std::string_view line : *lines) size += line.size() + 2;
  auto buffer = std::make_shared<FileBuffer>(size);
  buffer->resize(size);
  char* out = buffer->data();
  for (const LineList* lines : {&header, &events})
    for (const std::string_view line : *lines) {
      if (!line.empty()) std::memcpy(out, line.data(), line.size());
      out += line.size();
      *out++ = '\r';
      *out++ = '\n';
    }
  return EventLines(std::move(buffer), header.size() + events.size());
}

bool fileHolds(const std::filesystem::path& path, LineList header, LineList events,
               ByteProgress* progress) {
  return !firstDifference(path, header, events, progress);
}

std::optional<std::size_t> firstDifference(const std::filesystem::path& path, LineList header,
                                           LineList events, ByteProgress* progress) {
  QFile file(toQString(path));
  if (!file.open(QIODevice::ReadOnly)) {
    throw FileError("Cannot read " + path.string() + ": " + reason(file));
  }
  // The file is read in pieces and each line compared where it stands in the
  // piece, so that a large script is not held in memory a second time. Only
  // a line cut by the end of a piece is copied.
  const std::size_t expectedCount = header.size() + events.size();
  std::size_t index = 0;
  bool same = true;
  const auto lineEnded = [&](std::string_view line) {
    if (index < header.size())
      same = header[index] == line;
    else if (index < expectedCount)
      same = events[index - header.size()] == line;
    else
      same = false;
    if (same) ++index;
  };
  if (progress) progress->total = static_cast<std::uint64_t>(std::max<qint64>(file.size(), 0));
  std::string cutLine;
  bool lineFeedMayFollow = false;  // the last piece ended on a CR
  std::string chunk(kReadChunk, '\0');
  bool ended = false;
  while (!ended && same) {
    const qint64 got = file.read(chunk.data(), static_cast<qint64>(chunk.size()));
    if (got < 0) throw FileError("Cannot read " + path.string() + ": " + reason(file));
    if (got == 0) break;
    if (progress) progress->done += static_cast<std::uint64_t>(got);
    std::string_view piece(chunk.data(), static_cast<std::size_t>(got));
    if (const void* nul = std::memchr(piece.data(), '\0', piece.size())) {
      piece =
          piece.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - piece.data()));
      ended = true;
    }
    std::size_t position = 0;
    if (lineFeedMayFollow && !piece.empty() && piece.front() == '\n') position = 1;
    lineFeedMayFollow = false;
    while (same && position < piece.size()) {
      const std::size_t end = lineEnd(piece, position);
      if (end == std::string_view::npos) {
        cutLine.append(piece.substr(position));
        break;
      }
      const std::string_view line = piece.substr(position, end - position);
      if (cutLine.empty()) {
        lineEnded(line);
      } else {
        cutLine.append(line);
        lineEnded(cutLine);
        cutLine.clear();
      }
      if (piece[end] == '\r' && end + 1 == piece.size()) lineFeedMayFollow = true;
      position = nextLineStart(piece, end);
    }
  }
  if (same && !cutLine.empty()) lineEnded(cutLine);
  if (same && index == expectedCount) return std::nullopt;
  return index + 1;
}

}  // namespace corvilen
