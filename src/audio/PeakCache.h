// Peaks kept on disk under the XDG cache folder, so that reopening a file
// shows its whole waveform at once. A cache file is named after a hash of
// the media's path, size, modification time and a fingerprint of its bytes
// (a file replaced by another of the same size and time is read again),
// holds those again, and ends
// with a checksum of everything before it. Reading checks all of it: a file
// that is truncated, corrupted, from another version or for another state of
// the media is ignored (and rebuilt by the caller), never trusted.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "AudioPeaks.h"
#include "TimingMarks.h"

namespace corvilen::audio {

// What a cache file is valid for.
struct MediaKey {
  QString path;  // absolute
  std::int64_t size = 0;
  std::int64_t modifiedNs = 0;
  // XXH3 of the first and the last MiB (the whole file when smaller).
  std::uint64_t fingerprint = 0;

  // The key of the file as it stands now; nullopt when it is no regular
  // file or cannot be read (opened without blocking, so a FIFO never waits).
  static std::optional<MediaKey> of(const QString& path);
  bool operator==(const MediaKey&) const = default;
};

struct CachedPeaks {
  std::vector<Peak> finest;
  std::vector<Gap> gaps;
  // Found with the peaks, in one decode.
  std::vector<SpeechStretch> speech;
};

// The shot changes found at a sensitivity, and the user's own changes to
// that list, which outlive a new sensitivity.
struct CachedShotChanges {
  int sensitivity = 0;
  FrameRate rate;
  std::vector<long long> detected;  // ascending
  std::vector<long long> added;     // ascending, none of them detected
  std::vector<long long> removed;   // ascending, each of them detected
  // What the user sees: detected less removed, with added.
  std::vector<long long> cuts() const;
  // A cut the user adds or removes at frame; false when there was nothing
  // to do (already there, or not there).
  bool add(long long frame);
  bool remove(long long frame);
};

// $XDG_CACHE_HOME/corvilen/peaks (~/.cache/corvilen/peaks by default).
QString defaultCacheFolder();
// The cache file for a media file in folder, and the shot changes' file
// beside it (the same name ending ".cuts"): the video is read apart from the
// audio and far more slowly.
QString cacheFileFor(const QString& folder, const MediaKey& key);
QString shotChangeCacheFileFor(const QString& folder, const MediaKey& key);

// nullopt unless the file is whole, of this version and for exactly key.
// Read without following a link or blocking (readOwnFile).
std::optional<CachedPeaks> readPeakCache(const QString& file, const MediaKey& key);
// Written atomically, never through a link or into a FIFO or device
// (writeOwnFile); false with the reason in errorText.
bool writePeakCache(const QString& file, const MediaKey& key, const CachedPeaks& peaks,
                    QString* errorText = nullptr);

// Checked and written as the peaks are.
std::optional<CachedShotChanges> readShotChangeCache(const QString& file, const MediaKey& key);
bool writeShotChangeCache(const QString& file, const MediaKey& key,
                          const CachedShotChanges& changes, QString* errorText = nullptr);

}  // namespace corvilen::audio
