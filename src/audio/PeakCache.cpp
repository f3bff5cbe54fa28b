/*
 * Turns waveform peaks and shot changes into binary cache files, one kind each, and gives them
 * back only when every check on reading passes. MediaKey::of captures the state of a media file;
 * that key names the cache file, is stored in it, and is compared again on reading. Writing fills
 * a Writer front to back and appends the checksum last, while reading verifies the checksum first
 * and then takes the same fields in the same order from a Reader. The order and width of fields
 * must therefore change in both directions together, and the version with them. CachedShotChanges
 * edits ascending lists, which its binary searches and set operations depend on.
 */
#include "PeakCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

#include "FileFingerprint.h"
#include "OwnFiles.h"

namespace corvilen::audio {

namespace {

constexpr char kMagic[8] = {'C', 'O', 'R', 'V', 'P', 'E', 'A', 'K'};
// Raised whenever the layout or the meaning of a peak changes.
constexpr std::uint32_t kVersion = 3;
// Counts are held against these limits before they size a vector, so a nonsensical count is
// refused and not allocated. A gap takes 16 bytes on disk, so a million of them account for
// 16,000,000 bytes of the largest file accepted.
constexpr std::uint32_t kMaximumGaps = 1'000'000;
// More than a stretch per 80 ms of ten hours is no speech this program found.
constexpr std::uint32_t kMaximumStretches = 450'000;
// Applies to each of the three frame lists by itself: 8 bytes a frame makes 32,000,000 bytes a
// list.
constexpr std::uint32_t kMaximumCuts = 4'000'000;
constexpr std::uint32_t kMaximumPathBytes = 64 * 1024;

// FNV-1a over 64-bit words: quick enough for a few megabytes, and any
// flipped or lost byte changes it.
std::uint64_t checksum(const char* data, std::size_t size) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    // Copied out because data + i need not be aligned for a 64-bit read.
    std::uint64_t word;
    std::memcpy(&word, data + i, 8);
    hash = (hash ^ word) * 0x100000001b3ULL;
  }
  // The last 0 to 7 bytes go in singly: 20 bytes make two words and four single steps.
  for (; i < size; ++i) hash = (hash ^ static_cast<unsigned char>(data[i])) * 0x100000001b3ULL;
  return hash;
}

// Little-endian fields, whatever the machine.
class Writer {
 public:
  // Writes no length of its own; a caller with variable data puts the count before it.
  void bytes(const void* data, std::size_t size) {
    out_.append(static_cast<const char*>(data), static_cast<qsizetype>(size));
  }
  // The width on disk is the width of T, so call sites cast to a fixed-width type where the source
  // type might differ. A 32-bit 258 becomes the bytes 02 01 00 00; negative values keep their
  // two's complement bytes.
  template <typename T>
  void number(T value) {
    for (std::size_t i = 0; i < sizeof(T); ++i)
      out_.append(static_cast<char>((static_cast<std::uint64_t>(value) >> (8 * i)) & 0xFF));
  }
  QByteArray& data() { return out_; }

 private:
  QByteArray out_;
};

// A cursor over bytes it does not own, so they must outlive it. A read that would pass the end
// returns false and changes neither the position nor the output.
class Reader {
 public:
  explicit Reader(std::string_view data) : data_(data) {}
  bool bytes(void* out, std::size_t size) {
    if (size > remaining()) return false;
    std::memcpy(out, data_.data() + at_, size);
    at_ += size;
    return true;
  }
  template <typename T>
  bool number(T& value) {
    if (sizeof(T) > remaining()) return false;
    std::uint64_t result = 0;
    // Without the step through unsigned char, a byte from 0x80 up could be sign-extended and set
    // all the higher bits of the result.
    for (std::size_t i = 0; i < sizeof(T); ++i)
      result |= static_cast<std::uint64_t>(static_cast<unsigned char>(data_[at_ + i])) << (8 * i);
    value = static_cast<T>(result);
    at_ += sizeof(T);
    return true;
  }
  // Cannot wrap: at_ only advances by sizes already checked against what is left.
  std::size_t remaining() const { return data_.size() - at_; }
  std::size_t position() const { return at_; }

 private:
  std::string_view data_;
  std::size_t at_ = 0;
};

constexpr char kCutsMagic[8] = {'C', 'O', 'R', 'V', 'C', 'U', 'T', 'S'};
constexpr std::uint32_t kCutsVersion = 1;

// Must mirror keyMatches field for field. The length counts UTF-8 bytes, not characters, so a path
// with accents is longer here than in the QString.
void writeKey(Writer& out, const MediaKey& key) {
  out.number(key.size);
  out.number(key.modifiedNs);
  out.number(key.fingerprint);
  const QByteArray pathBytes = key.path.toUtf8();
  out.number(static_cast<std::uint32_t>(pathBytes.size()));
  out.bytes(pathBytes.constData(), static_cast<std::size_t>(pathBytes.size()));
}

// False both for a key cut short and for a key that differs. On a match the reader stands just
// behind the path, where the caller's next field begins.
bool keyMatches(Reader& in, const MediaKey& key) {
  std::int64_t size = 0, modified = 0;
  std::uint64_t fingerprint = 0;
  std::uint32_t pathBytes = 0;
  if (!in.number(size) || !in.number(modified) || !in.number(fingerprint) || !in.number(pathBytes))
    return false;
  // Both tests come before the allocation, so the length field cannot ask for more than the file
  // really holds.
  if (pathBytes > kMaximumPathBytes || pathBytes > in.remaining()) return false;
  QByteArray storedPath(static_cast<qsizetype>(pathBytes), '\0');
  if (!in.bytes(storedPath.data(), pathBytes)) return false;
  return size == key.size && modified == key.modifiedNs && fingerprint == key.fingerprint &&
         QString::fromUtf8(storedPath) == key.path;
}

// Whole, checked, and its checksum dropped; empty when not.
std::optional<std::string> checkedBytes(const QString& path, std::uint64_t largest) {
  OwnFileRead file = readOwnFile(QFile::encodeName(path).toStdString(), largest);
  // Sixteen bytes leave room for the magic and the checksum, and keep size - 8 from wrapping below
  // zero.
  if (file.status != OwnFileRead::Status::Read || file.bytes.size() < 16) return std::nullopt;
  std::uint64_t stored = 0;
  Reader(std::string_view(file.bytes).substr(file.bytes.size() - 8)).number(stored);
  if (checksum(file.bytes.data(), file.bytes.size() - 8) != stored) return std::nullopt;
  // With the checksum gone, a caller can demand that nothing at all remains after its last field.
  file.bytes.resize(file.bytes.size() - 8);
  return std::move(file.bytes);
}

// Completes the file: the checksum must be its last field, so nothing may be added to out before
// this call writes it.
bool writeChecked(const QString& path, Writer& out, QString* errorText) {
  // The argument is evaluated before number appends to the buffer, so the checksum covers
  // everything but itself.
  out.number(checksum(out.data().constData(), static_cast<std::size_t>(out.data().size())));
  if (const auto failure = writeOwnFile(
          QFile::encodeName(path).toStdString(),
          std::string_view(out.data().constData(), static_cast<std::size_t>(out.data().size())))) {
    if (errorText)
      *errorText = QString("%1: %2").arg(path, QString::fromLocal8Bit(failure->c_str()));
    return false;
  }
  return true;
}

// A 32-bit count, then 8 bytes a frame: two frames take 4 + 16 = 20 bytes. An empty list is just
// the zero count.
void writeFrames(Writer& out, const std::vector<long long>& frames) {
  out.number(static_cast<std::uint32_t>(frames.size()));
  for (long long frame : frames) out.number(static_cast<std::int64_t>(frame));
}

// Ascending frames from 1 on, no more than the file can hold.
bool readFrames(Reader& in, std::vector<long long>& frames) {
  std::uint32_t count = 0;
  // The ULL makes the product 64-bit, so it cannot overflow. As it also proves that all the frames
  // are present, the reads in the loop need no check of their own.
  if (!in.number(count) || count > kMaximumCuts || count * 8ULL > in.remaining()) return false;
  frames.resize(count);
  // Starting from 0 refuses a first frame below 1, and the strict comparison refuses duplicates
  // too: 25, 25 fails as 25, 10 does.
  long long previous = 0;
  for (long long& frame : frames) {
    std::int64_t value = 0;
    in.number(value);
    if (value <= previous) return false;
    frame = previous = value;
  }
  return true;
}

}  // namespace

// With detected 10, 50, 90, removed 50 and added 70, the difference keeps 10 and 90 and the union
// gives 10, 70, 90. Both algorithms need ascending input and return ascending output.
std::vector<long long> CachedShotChanges::cuts() const {
  std::vector<long long> kept;
  std::set_difference(detected.begin(), detected.end(), removed.begin(), removed.end(),
                      std::back_inserter(kept));
  std::vector<long long> result;
  std::set_union(kept.begin(), kept.end(), added.begin(), added.end(), std::back_inserter(result));
  return result;
}

bool CachedShotChanges::add(long long frame) {
  // readFrames accepts only frames from 1 on, so a stored 0 would make the whole cache file
  // unreadable.
  if (frame <= 0) return false;
  const bool isDetected = std::binary_search(detected.begin(), detected.end(), frame);
  // A detected frame never enters added. Adding it again means taking back its removal, and
  // without a removal it is already shown.
  if (isDetected) {
    const auto it = std::lower_bound(removed.begin(), removed.end(), frame);
    if (it == removed.end() || *it != frame) return false;
    removed.erase(it);
    return true;
  }
  // lower_bound gives both the duplicate test and the one place where inserting keeps the list
  // ascending.
  const auto it = std::lower_bound(added.begin(), added.end(), frame);
  if (it != added.end() && *it == frame) return false;
  added.insert(it, frame);
  return true;
}

// The reverse of add: a cut the user added is erased outright, while a detected one stays in
// detected and is only noted in removed.
bool CachedShotChanges::remove(long long frame) {
  const auto inAdded = std::lower_bound(added.begin(), added.end(), frame);
  if (inAdded != added.end() && *inAdded == frame) {
    added.erase(inAdded);
    return true;
  }
  if (!std::binary_search(detected.begin(), detected.end(), frame)) return false;
  const auto it = std::lower_bound(removed.begin(), removed.end(), frame);
  if (it != removed.end() && *it == frame) return false;
  removed.insert(it, frame);
  return true;
}

std::optional<CachedShotChanges> readShotChangeCache(const QString& path, const MediaKey& key) {
  // Room for three full lists and the longest path, with 4096 bytes for the fixed fields.
  const auto bytes = checkedBytes(path, kMaximumCuts * 8ULL * 3 + kMaximumPathBytes + 4096);
  if (!bytes) return std::nullopt;
  Reader in(*bytes);
  char magic[8];
  std::uint32_t version = 0;
  std::int32_t sensitivity = 0;
  std::int64_t numerator = 0, denominator = 0;
  if (!in.bytes(magic, 8) || std::memcmp(magic, kCutsMagic, 8) != 0) return std::nullopt;
  if (!in.number(version) || version != kCutsVersion || !keyMatches(in, key)) return std::nullopt;
  if (!in.number(sensitivity) || sensitivity < 0 || sensitivity > 100) return std::nullopt;
  // Neither part may be zero or negative, so the rate can be used as a fraction. 30000/1001
  // passes; a part above a million does not.
  if (!in.number(numerator) || !in.number(denominator) || numerator <= 0 || denominator <= 0 ||
      numerator > 1'000'000 || denominator > 1'000'000)
    return std::nullopt;
  CachedShotChanges changes;
  changes.sensitivity = sensitivity;
  changes.rate = {numerator, denominator};
  // The lists must be read in the order they were written, and any byte left after them makes the
  // file invalid.
  if (!readFrames(in, changes.detected) || !readFrames(in, changes.added) ||
      !readFrames(in, changes.removed) || in.remaining() != 0)
    return std::nullopt;
  return changes;
}

// The casts fix the widths on disk whatever the struct uses, and they must equal those of the
// locals in readShotChangeCache.
bool writeShotChangeCache(const QString& path, const MediaKey& key,
                          const CachedShotChanges& changes, QString* errorText) {
  Writer out;
  out.bytes(kCutsMagic, 8);
  out.number(kCutsVersion);
  writeKey(out, key);
  out.number(static_cast<std::int32_t>(changes.sensitivity));
  out.number(static_cast<std::int64_t>(changes.rate.numerator));
  out.number(static_cast<std::int64_t>(changes.rate.denominator));
  writeFrames(out, changes.detected);
  writeFrames(out, changes.added);
  writeFrames(out, changes.removed);
  return writeChecked(path, out, errorText);
}

std::optional<MediaKey> MediaKey::of(const QString& path) {
  const QFileInfo info(path);
  // Only a regular file is opened: opening a device can act on it.
  if (!info.isFile()) return std::nullopt;
  // The path can come to name something else after isFile; without O_NONBLOCK, opening a FIFO here
  // could wait for a writer.
  const int file = ::open(QFile::encodeName(info.absoluteFilePath()).constData(),
                          O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (file < 0) return std::nullopt;
  // Closes the descriptor on each of the returns below.
  struct Closer {
    int file;
    ~Closer() { ::close(file); }
  } closer{file};
  struct stat status {};
  // Asks the open descriptor and not the path, so size, time and bytes all belong to the same
  // file.
  if (::fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  // The first and the last MiB: a replaced file of the same size and time
  // differs there (headers, the index at the end) at the cost of two reads.
  constexpr std::int64_t kEnd = 1 << 20;
  ContentHash hash;
  std::string piece(static_cast<std::size_t>(kEnd), '\0');
  // pread may deliver less than asked, hence the loop. Reaching the end early, as when the file
  // shrinks meanwhile, fails and so yields no key. A length must not exceed kEnd, the size of
  // piece; both calls keep to that.
  const auto add = [&](std::int64_t from, std::int64_t length) {
    for (std::int64_t done = 0; done < length;) {
      const ssize_t got = ::pread(file, piece.data(), static_cast<std::size_t>(length - done),
                                  static_cast<off_t>(from + done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      hash.add(piece.data(), static_cast<std::size_t>(got));
      done += got;
    }
    return true;
  };
  const std::int64_t size = status.st_size;
  const std::int64_t head = std::min(size, kEnd);
  if (!add(0, head)) return std::nullopt;
  // The maximum keeps the tail from overlapping the head. A 3 MiB file has its tail read from 2
  // MiB; one of 1.5 MiB from 1 MiB, for half a MiB; one below 1 MiB has an empty tail.
  const std::int64_t tailFrom = std::max(head, size - kEnd);
  if (!add(tailFrom, size - tailFrom)) return std::nullopt;
  // Nanoseconds, so that a file rewritten within the same second still
  // counts as changed.
  return MediaKey{
      info.absoluteFilePath(), static_cast<std::int64_t>(status.st_size),
      static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec,
      hash.value()};
}

QString defaultCacheFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/corvilen/peaks";
}

// Relies on cacheFileFor ending in "peaks": the dot stays, so "x.peaks" becomes "x.cuts".
QString shotChangeCacheFileFor(const QString& folder, const MediaKey& key) {
  QString file = cacheFileFor(folder, key);
  file.chop(static_cast<qsizetype>(std::strlen("peaks")));
  return file + "cuts";
}

// Any change to the key leads to another name, so an outdated file is not even opened. The name
// keeps 32 hex digits, 128 bits of the hash; the full key inside the file still decides whether it
// is valid.
QString cacheFileFor(const QString& folder, const MediaKey& key) {
  QCryptographicHash hash(QCryptographicHash::Sha256);
  hash.addData(key.path.toUtf8());
  hash.addData(QByteArray::number(static_cast<qlonglong>(key.size)));
  hash.addData(QByteArray::number(static_cast<qlonglong>(key.modifiedNs)));
  hash.addData(QByteArray::number(static_cast<qulonglong>(key.fingerprint)));
  return folder + "/" + QString::fromLatin1(hash.result().toHex().left(32)) + ".peaks";
}

std::optional<CachedPeaks> readPeakCache(const QString& path, const MediaKey& key) {
  // No valid cache file is larger than ten hours of peaks and a few gaps.
  const std::uint64_t largest = AudioPeaks::kMaximumBuckets * 2 + kMaximumGaps * 16ULL +
                                kMaximumStretches * 16ULL + kMaximumPathBytes + 4096;
  OwnFileRead file = readOwnFile(QFile::encodeName(path).toStdString(), largest);
  if (file.status != OwnFileRead::Status::Read || file.bytes.size() < 16) return std::nullopt;
  const std::string_view data = file.bytes;

  std::uint64_t stored = 0;
  const std::string_view end = data.substr(data.size() - 8);
  Reader(end).number(stored);
  if (checksum(data.data(), data.size() - 8) != stored) return std::nullopt;

  // Unlike checkedBytes, this leaves the checksum in the data, so the length checks below count
  // its 8 bytes.
  Reader in(data);
  char magic[8];
  std::uint32_t version = 0, bucketsPerSecond = 0, pathBytes = 0, gapCount = 0;
  std::int64_t size = 0, modified = 0, buckets = 0;
  std::uint64_t fingerprint = 0;
  if (!in.bytes(magic, 8) || std::memcmp(magic, kMagic, 8) != 0) return std::nullopt;
  if (!in.number(version) || version != kVersion) return std::nullopt;
  if (!in.number(bucketsPerSecond) || bucketsPerSecond != AudioPeaks::kBucketsPerSecond)
    return std::nullopt;
  if (!in.number(size) || !in.number(modified) || !in.number(fingerprint) || !in.number(pathBytes))
    return std::nullopt;
  if (pathBytes > kMaximumPathBytes || pathBytes > in.remaining()) return std::nullopt;
  QByteArray storedPath(static_cast<qsizetype>(pathBytes), '\0');
  if (!in.bytes(storedPath.data(), pathBytes)) return std::nullopt;
  if (size != key.size || modified != key.modifiedNs || fingerprint != key.fingerprint ||
      QString::fromUtf8(storedPath) != key.path)
    return std::nullopt;
  if (!in.number(buckets) || buckets < 0 || buckets > AudioPeaks::kMaximumBuckets)
    return std::nullopt;
  if (!in.number(gapCount) || gapCount > kMaximumGaps) return std::nullopt;
  // Exactly the gaps, the peaks, the speech and the checksum remain.
  if (in.remaining() < gapCount * 16ULL + static_cast<std::uint64_t>(buckets) * 2 + 4 + 8)
    return std::nullopt;
  // The size check has shown that gaps, peaks and the stretch count are present, so their reads go
  // unchecked. Two gaps and 1000 buckets, for example, need at least 32 + 2000 + 4 + 8 = 2044
  // bytes.
  CachedPeaks cached;
  cached.gaps.resize(gapCount);
  for (Gap& gap : cached.gaps) {
    in.number(gap.fromMs);
    in.number(gap.toMs);
  }
  cached.finest.resize(static_cast<std::size_t>(buckets));
  // Peaks are copied as raw memory in both directions, so the layout of Peak is part of the file
  // format.
  static_assert(sizeof(Peak) == 2);
  in.bytes(cached.finest.data(), static_cast<std::size_t>(buckets) * 2);
  std::uint32_t stretchCount = 0;
  in.number(stretchCount);
  // Equality refuses missing and surplus bytes alike: three stretches must leave exactly 48 + 8 =
  // 56.
  if (stretchCount > kMaximumStretches || in.remaining() != stretchCount * 16ULL + 8)
    return std::nullopt;
  cached.speech.resize(stretchCount);
  // Starting from 0 refuses a negative first start. A stretch may begin exactly where the last one
  // ended: 500 to 900 passes after 0 to 500, but 400 to 900 does not.
  long long previousEnd = 0;
  for (corvilen::SpeechStretch& stretch : cached.speech) {
    in.number(stretch.startMs);
    in.number(stretch.endMs);
    // Ascending and apart, as they were written.
    if (stretch.startMs < previousEnd || stretch.endMs <= stretch.startMs) return std::nullopt;
    previousEnd = stretch.endMs;
  }
  return cached;
}

bool writePeakCache(const QString& path, const MediaKey& key, const CachedPeaks& peaks,
                    QString* errorText) {
  Writer out;
  out.bytes(kMagic, 8);
  out.number(kVersion);
  out.number(static_cast<std::uint32_t>(AudioPeaks::kBucketsPerSecond));
  out.number(key.size);
  out.number(key.modifiedNs);
  out.number(key.fingerprint);
  const QByteArray pathBytes = key.path.toUtf8();
  out.number(static_cast<std::uint32_t>(pathBytes.size()));
  out.bytes(pathBytes.constData(), static_cast<std::size_t>(pathBytes.size()));
  // Both counts stand before the data they describe, so the reader can check the total length
  // before it allocates anything. The gaps come first in the data, although their count comes
  // second.
  out.number(static_cast<std::int64_t>(peaks.finest.size()));
  out.number(static_cast<std::uint32_t>(peaks.gaps.size()));
  for (const Gap& gap : peaks.gaps) {
    out.number(gap.fromMs);
    out.number(gap.toMs);
  }
  out.bytes(peaks.finest.data(), peaks.finest.size() * sizeof(Peak));
  out.number(static_cast<std::uint32_t>(peaks.speech.size()));
  for (const corvilen::SpeechStretch& stretch : peaks.speech) {
    out.number(static_cast<std::int64_t>(stretch.startMs));
    out.number(static_cast<std::int64_t>(stretch.endMs));
  }
  out.number(checksum(out.data().constData(), static_cast<std::size_t>(out.data().size())));

  if (const auto failure = writeOwnFile(
          QFile::encodeName(path).toStdString(),
          std::string_view(out.data().constData(), static_cast<std::size_t>(out.data().size())))) {
    if (errorText)
      *errorText = QString("%1: %2").arg(path, QString::fromLocal8Bit(failure->c_str()));
    return false;
  }
  return true;
}

}  // namespace corvilen::audio
