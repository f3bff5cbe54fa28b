#include "PeakCache.h"

#include <sys/stat.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <cstring>

namespace corvilen::audio {

namespace {

constexpr char kMagic[8] = {'C', 'O', 'R', 'V', 'P', 'E', 'A', 'K'};
// Raised whenever the layout or the meaning of a peak changes.
constexpr std::uint32_t kVersion = 1;
constexpr std::uint32_t kMaximumGaps = 1'000'000;
constexpr std::uint32_t kMaximumPathBytes = 64 * 1024;

// FNV-1a over 64-bit words: quick enough for a few megabytes, and any
// flipped or lost byte changes it.
std::uint64_t checksum(const char* data, std::size_t size) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, data + i, 8);
    hash = (hash ^ word) * 0x100000001b3ULL;
  }
  for (; i < size; ++i) hash = (hash ^ static_cast<unsigned char>(data[i])) * 0x100000001b3ULL;
  return hash;
}

// Little-endian fields, whatever the machine.
class Writer {
 public:
  void bytes(const void* data, std::size_t size) {
    out_.append(static_cast<const char*>(data), static_cast<qsizetype>(size));
  }
  template <typename T>
  void number(T value) {
    for (std::size_t i = 0; i < sizeof(T); ++i)
      out_.append(static_cast<char>((static_cast<std::uint64_t>(value) >> (8 * i)) & 0xFF));
  }
  QByteArray& data() { return out_; }

 private:
  QByteArray out_;
};

class Reader {
 public:
  explicit Reader(const QByteArray& data) : data_(data) {}
  bool bytes(void* out, std::size_t size) {
    if (size > remaining()) return false;
    std::memcpy(out, data_.constData() + at_, size);
    at_ += size;
    return true;
  }
  template <typename T>
  bool number(T& value) {
    if (sizeof(T) > remaining()) return false;
    std::uint64_t result = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
      result |= static_cast<std::uint64_t>(
                    static_cast<unsigned char>(data_[static_cast<qsizetype>(at_ + i)]))
                << (8 * i);
    value = static_cast<T>(result);
    at_ += sizeof(T);
    return true;
  }
  std::size_t remaining() const { return static_cast<std::size_t>(data_.size()) - at_; }
  std::size_t position() const { return at_; }

 private:
  const QByteArray& data_;
  std::size_t at_ = 0;
};

}  // namespace

std::optional<MediaKey> MediaKey::of(const QString& path) {
  const QFileInfo info(path);
  if (!info.isFile()) return std::nullopt;
  // Nanoseconds, so that a file rewritten within the same second still
  // counts as changed.
  struct stat status {};
  if (::stat(QFile::encodeName(info.absoluteFilePath()).constData(), &status) != 0)
    return std::nullopt;
  return MediaKey{
      info.absoluteFilePath(), static_cast<std::int64_t>(status.st_size),
      static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec};
}

QString defaultCacheFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/corvilen/peaks";
}

QString cacheFileFor(const QString& folder, const MediaKey& key) {
  QCryptographicHash hash(QCryptographicHash::Sha256);
  hash.addData(key.path.toUtf8());
  hash.addData(QByteArray::number(static_cast<qlonglong>(key.size)));
  hash.addData(QByteArray::number(static_cast<qlonglong>(key.modifiedNs)));
  return folder + "/" + QString::fromLatin1(hash.result().toHex().left(32)) + ".peaks";
}

std::optional<CachedPeaks> readPeakCache(const QString& path, const MediaKey& key) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  // No valid cache file is larger than ten hours of peaks and a few gaps.
  const qint64 largest =
      AudioPeaks::kMaximumBuckets * 2 + kMaximumGaps * 16LL + kMaximumPathBytes + 4096;
  if (file.size() > largest || file.size() < 16) return std::nullopt;
  const QByteArray data = file.readAll();
  if (data.size() != file.size() || data.size() < 8) return std::nullopt;

  std::uint64_t stored = 0;
  const QByteArray end = data.right(8);
  Reader(end).number(stored);
  if (checksum(data.constData(), static_cast<std::size_t>(data.size() - 8)) != stored)
    return std::nullopt;

  Reader in(data);
  char magic[8];
  std::uint32_t version = 0, bucketsPerSecond = 0, pathBytes = 0, gapCount = 0;
  std::int64_t size = 0, modified = 0, buckets = 0;
  if (!in.bytes(magic, 8) || std::memcmp(magic, kMagic, 8) != 0) return std::nullopt;
  if (!in.number(version) || version != kVersion) return std::nullopt;
  if (!in.number(bucketsPerSecond) || bucketsPerSecond != AudioPeaks::kBucketsPerSecond)
    return std::nullopt;
  if (!in.number(size) || !in.number(modified) || !in.number(pathBytes)) return std::nullopt;
  if (pathBytes > kMaximumPathBytes || pathBytes > in.remaining()) return std::nullopt;
  QByteArray storedPath(static_cast<qsizetype>(pathBytes), '\0');
  if (!in.bytes(storedPath.data(), pathBytes)) return std::nullopt;
  if (size != key.size || modified != key.modifiedNs || QString::fromUtf8(storedPath) != key.path)
    return std::nullopt;
  if (!in.number(buckets) || buckets < 0 || buckets > AudioPeaks::kMaximumBuckets)
    return std::nullopt;
  if (!in.number(gapCount) || gapCount > kMaximumGaps) return std::nullopt;
  // Exactly the gaps, the peaks and the checksum remain.
  if (in.remaining() != gapCount * 16ULL + static_cast<std::uint64_t>(buckets) * 2 + 8)
    return std::nullopt;
  CachedPeaks cached;
  cached.gaps.resize(gapCount);
  for (Gap& gap : cached.gaps) {
    in.number(gap.fromMs);
    in.number(gap.toMs);
  }
  cached.finest.resize(static_cast<std::size_t>(buckets));
  static_assert(sizeof(Peak) == 2);
  in.bytes(cached.finest.data(), static_cast<std::size_t>(buckets) * 2);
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
  const QByteArray pathBytes = key.path.toUtf8();
  out.number(static_cast<std::uint32_t>(pathBytes.size()));
  out.bytes(pathBytes.constData(), static_cast<std::size_t>(pathBytes.size()));
  out.number(static_cast<std::int64_t>(peaks.finest.size()));
  out.number(static_cast<std::uint32_t>(peaks.gaps.size()));
  for (const Gap& gap : peaks.gaps) {
    out.number(gap.fromMs);
    out.number(gap.toMs);
  }
  out.bytes(peaks.finest.data(), peaks.finest.size() * sizeof(Peak));
  out.number(checksum(out.data().constData(), static_cast<std::size_t>(out.data().size())));

  QDir().mkpath(QFileInfo(path).absolutePath());
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(out.data()) != out.data().size() ||
      !file.commit()) {
    if (errorText) *errorText = QString("%1: %2").arg(path, file.errorString());
    return false;
  }
  return true;
}

}  // namespace corvilen::audio
