#include "Script.h"

#include <QFile>
#include <QSaveFile>
#include <QString>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

#include "EventLine.h"

namespace corvilen {

namespace {

constexpr std::string_view kSignatureLine =
    "; this sript was generated with Corvilen DO NOT CHANGE BY HAND !!!";
constexpr std::string_view kActiveGeneralFont =
    "Style: MainB,Arial,14,&HE0E0E0,65280,65535,&HFFFFFF,0,-1,1,0,0,5,16,16,40,0,0";
constexpr std::string_view kCommentedGeneralFont =
    ";Style: MainB,Arial,14,&HE0E0E0,65280,65535,&HFFFFFF,0,-1,1,0,0,5,16,16,40,0,0";
constexpr std::string_view kScriptExtension = ".ssa";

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

std::size_t lineFeedCount(std::string_view bytes) {
  std::size_t count = 0;
  for (const char* at = bytes.data();
       const void* found =
           std::memchr(at, '\n', static_cast<std::size_t>(bytes.data() + bytes.size() - at));) {
    ++count;
    at = static_cast<const char*>(found) + 1;
  }
  return count;
}

// Progress is reported about once a megabyte.
constexpr std::size_t kProgressStep = 1 << 20;

[[noreturn]] void failWrite(const std::filesystem::path& path, const std::string& why) {
  throw FileError("Cannot write " + path.string() + ": " + why);
}

}  // namespace

std::string_view signatureLine() { return kSignatureLine; }

const Lines& headerTemplate() {
  // Blank header lines are a single space, never empty.
  static const Lines kHeader{
      std::string(kSignatureLine),
      ";" + std::string(64, '-'),
      " ",
      "[total video length]",
      "0.00:00:00",
      " ",
      "[Script Info]",
      "PlayResY: 480",
      " ",
      "[V4 Styles]",
      "Style: MainB,Diploma,14,65535,65280,65535,0,0,-1,1,2,4,1,16,16,16,0,0",
      "Style: MainT,Arial,14,65535,65280,65535,0,0,0,1,2,4,5,16,16,16,0,0",
      std::string(kCommentedGeneralFont),
      // Five hex digits is how the Karaoke style has always been written.
      "Style: Karaoke,Arial,14,&HE0E0E0,65280,65535,&HFFFFF,0,-1,1,0,0,5,16,16,40,0,0",
      " ",
      "[Events]",
      std::string(columnCommentLine()),
  };
  return kHeader;
}

bool hasSignature(const Lines& lines) { return !lines.empty() && lines.front() == kSignatureLine; }

SplitScript splitScript(Lines lines) {
  SplitScript split;
  const auto headerEnd =
      lines.begin() + static_cast<std::ptrdiff_t>(std::min(kHeaderLineCount, lines.size()));
  split.header.assign(std::make_move_iterator(lines.begin()), std::make_move_iterator(headerEnd));
  split.events.assign(std::make_move_iterator(headerEnd), std::make_move_iterator(lines.end()));
  return split;
}

Lines mergeScript(const Lines& header, const Lines& events) {
  Lines merged;
  merged.reserve(header.size() + events.size());
  merged.insert(merged.end(), header.begin(), header.end());
  merged.insert(merged.end(), events.begin(), events.end());
  return merged;
}

Lines parseLines(std::string_view bytes, ByteProgress* progress) {
  if (const void* nul = std::memchr(bytes.data(), '\0', bytes.size()))
    bytes = bytes.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - bytes.data()));
  Lines lines;
  lines.reserve(lineFeedCount(bytes) + 1);
  if (progress) progress->total = bytes.size();
  std::size_t lineStart = 0;
  std::size_t reported = 0;
  while (lineStart < bytes.size()) {
    if (progress && lineStart - reported >= kProgressStep) {
      progress->done = lineStart;
      reported = lineStart;
    }
    const std::size_t end = lineEnd(bytes, lineStart);
    if (end == std::string_view::npos) {
      lines.emplace_back(bytes.substr(lineStart));
      break;
    }
    lines.emplace_back(bytes.substr(lineStart, end - lineStart));
    lineStart = nextLineStart(bytes, end);
  }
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

Lines readLines(const std::filesystem::path& path, ByteProgress* progress) {
  QFile file(toQString(path));
  if (!file.open(QIODevice::ReadOnly)) {
    throw FileError("Cannot read " + path.string() + ": " + reason(file));
  }
  // Parsing straight from the mapped file spares a copy of the whole script
  // into fresh memory, which is most of the time a large script takes.
  const qint64 size = file.size();
  if (size > 0) {
    if (const uchar* mapped = file.map(0, size)) {
      Lines lines = parseLines(
          std::string_view(reinterpret_cast<const char*>(mapped), static_cast<std::size_t>(size)),
          progress);
      file.unmap(const_cast<uchar*>(mapped));
      return lines;
    }
  }
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    throw FileError("Cannot read " + path.string() + ": " + reason(file));
  }
  return parseLines(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                    progress);
}

void writeLines(const std::filesystem::path& path, const Lines& lines) {
  writeScript(path, lines, {});
}

void writeScript(const std::filesystem::path& path, const Lines& header, const Lines& events,
                 ByteProgress* progress) {
  // The content goes to a temporary file beside the target and is renamed over
  // it only once complete, so a failure never leaves half a script. Lines are
  // written one by one through the file's buffer: a whole script held once
  // more in memory would double what a large one costs.
  QSaveFile file(toQString(path));
  if (!file.open(QIODevice::WriteOnly)) failWrite(path, reason(file));
  // Qt reports a short write without a reason; the system's errno has it.
  errno = 0;
  std::string why;
  // Lines are gathered into pieces of about a megabyte: one write call per
  // line costs more than the copy.
  constexpr std::size_t kPiece = 1 << 20;
  std::string piece;
  piece.reserve(kPiece + 4096);
  if (progress) {
    std::uint64_t total = 0;
    for (const Lines* lines : {&header, &events})
      for (const std::string& line : *lines) total += line.size() + 2;
    progress->total = total;
  }
  const auto writePiece = [&] {
    if (progress) progress->done += piece.size();
    const bool written = file.write(piece.data(), static_cast<qint64>(piece.size())) ==
                         static_cast<qint64>(piece.size());
    piece.clear();
    return written;
  };
  const auto writeAll = [&](const Lines& lines) {
    for (const std::string& line : lines) {
      piece += line;
      piece += "\r\n";
      if (piece.size() >= kPiece && !writePiece()) return false;
    }
    return true;
  };
  if (!writeAll(header) || !writeAll(events) || !writePiece()) {
    why = writeFailure(file);
  } else if (!file.flush()) {
    // commit() would overlook this failed flush of Qt's write buffer.
    why = writeFailure(file);
  } else {
    // commit() ignores a failed sync, which would put a cut-off script in
    // place of the old one.
    why = syncToDisk(file);
  }
  if (!why.empty()) {
    file.cancelWriting();
    failWrite(path, why);
  }
  if (!file.commit()) failWrite(path, reason(file));
}

bool fileHolds(const std::filesystem::path& path, const Lines& header, const Lines& events,
               ByteProgress* progress) {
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
    const std::string* expected = nullptr;
    if (index < header.size())
      expected = &header[index];
    else if (index < expectedCount)
      expected = &events[index - header.size()];
    same = same && expected && *expected == line;
    ++index;
  };
  if (progress) progress->total = static_cast<std::uint64_t>(std::max<qint64>(file.size(), 0));
  std::string cutLine;
  bool lineFeedMayFollow = false;  // the last piece ended on a CR
  std::string chunk(1 << 20, '\0');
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
  if (!cutLine.empty()) lineEnded(cutLine);
  return same && index == expectedCount;
}

ContentDigest digestOf(const Lines& lines) {
  // FNV-1a over every line and its length, in two independent 64-bit lanes.
  std::uint64_t first = 0xcbf29ce484222325ULL;
  std::uint64_t second = 0x84222325cbf29ce4ULL;
  const auto mix = [&](unsigned char byte) {
    first = (first ^ byte) * 0x100000001b3ULL;
    second = (second ^ static_cast<unsigned char>(byte + 0x5b)) * 0x100000001b3ULL;
    second ^= second >> 29;
  };
  for (const std::string& line : lines) {
    for (char character : line) mix(static_cast<unsigned char>(character));
    for (int shift = 0; shift < 64; shift += 8)
      mix(static_cast<unsigned char>(line.size() >> shift));
  }
  return {lines.size(), first, second};
}

Lines newScriptLines() {
  Lines lines = headerTemplate();
  lines.push_back(templateLine(TemplateEnd::FiveSeconds));
  return lines;
}

std::string newScriptFileName(std::string_view chosenName) {
  // A name that already carries the extension keeps it once.
  const bool hasExtension =
      chosenName.size() >= kScriptExtension.size() &&
      std::equal(kScriptExtension.begin(), kScriptExtension.end(),
                 chosenName.end() - static_cast<std::ptrdiff_t>(kScriptExtension.size()),
                 [](char expected, char actual) {
                   return expected == std::tolower(static_cast<unsigned char>(actual));
                 });
  std::string name(chosenName);
  if (!hasExtension) name += kScriptExtension;
  return name;
}

std::string_view generalFontLine(GeneralFont form) {
  return form == GeneralFont::Commented ? kCommentedGeneralFont : kActiveGeneralFont;
}

GeneralFont readGeneralFont(std::string_view line) {
  return !line.empty() && line.front() == ';' ? GeneralFont::Commented : GeneralFont::Active;
}

}  // namespace corvilen
