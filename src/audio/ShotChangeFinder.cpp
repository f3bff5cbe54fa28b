/*
 * Supplies the shot changes of a media file, from the cache when it fits and otherwise by
 * detecting them and merging in the user's earlier edits. findShotChanges does all of this on the
 * calling thread, and ShotChangeFinder runs it on a thread of its own. Atomics carry the progress,
 * the finish and the request to stop, while the result passes through a mutex.
 */
#include "ShotChangeFinder.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

namespace corvilen::audio {

FoundShotChanges findShotChanges(const QString& mediaPath, const QString& cacheFolder,
                                 int sensitivity, const std::atomic<bool>* stop,
                                 const std::function<void(double)>& progress) {
  FoundShotChanges found;
  // Clamped before it is compared or stored, since readShotChangeCache refuses a value outside 0
  // to 100.
  sensitivity = std::clamp(sensitivity, 0, 100);
  const auto key = MediaKey::of(mediaPath);
  QString cacheFile;
  std::optional<CachedShotChanges> cached;
  if (key && !cacheFolder.isEmpty()) {
    cacheFile = shotChangeCacheFileFor(cacheFolder, *key);
    cached = readShotChangeCache(cacheFile, *key);
    // At another sensitivity cached is kept, because its edits are merged below.
    if (cached && cached->sensitivity == sensitivity) {
      found.status = ShotChangeResult::Status::Done;
      found.changes = std::move(*cached);
      found.fromCache = true;
      if (progress) progress(1);
      return found;
    }
  }
  ShotChangeResult detected = detectShotChanges(mediaPath, sensitivity, stop, progress);
  found.status = detected.status;
  found.errorText = detected.errorText;
  if (detected.status != ShotChangeResult::Status::Done) return found;
  found.changes.sensitivity = sensitivity;
  found.changes.rate = detected.rate;
  found.changes.detected = std::move(detected.cuts);
  // The user's own cuts stay what they were at another sensitivity.
  if (cached) {
    // Replayed through add and remove, not copied, so the lists keep their rules: an added frame
    // that is now detected changes nothing, and a removal of a frame no longer detected is
    // dropped.
    for (long long frame : cached->added) found.changes.add(frame);
    for (long long frame : cached->removed) found.changes.remove(frame);
  }
  // A failed write costs only the next wait.
  if (!cacheFile.isEmpty()) writeShotChangeCache(cacheFile, *key, found.changes);
  return found;
}

bool saveShotChanges(const QString& mediaPath, const QString& cacheFolder,
                     const CachedShotChanges& changes, QString* errorText) {
  const auto key = MediaKey::of(mediaPath);
  if (!key) {
    if (errorText) *errorText = QString("%1 cannot be read.").arg(mediaPath);
    return false;
  }
  // Without a cache folder there is nothing to store, which counts as success.
  if (cacheFolder.isEmpty()) return true;
  return writeShotChangeCache(shotChangeCacheFileFor(cacheFolder, *key), *key, changes, errorText);
}

ShotChangeFinder::ShotChangeFinder(const QString& mediaPath, const QString& cacheFolder,
                                   int sensitivity, Notify notify)
    : path_(mediaPath),
      cacheFolder_(cacheFolder),
      sensitivity_(sensitivity),
      notify_(std::move(notify)) {
  worker_ = std::thread([this] {
    // Behind the window, the player and the peaks: the decoder's threads
    // take this thread's lower priority with them.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
    double shown = 0;
    FoundShotChanges found =
        findShotChanges(path_, cacheFolder_, sensitivity_, &stop_, [this, &shown](double done) {
          progress_ = done;
          // A notice every few per cent is enough for a progress note.
          if (done - shown >= 0.05 && notify_) {
            shown = done;
            notify_();
          }
        });
    // A stopped run publishes nothing: finished_ stays false and no last notice is sent.
    if (stop_) return;
    {
      std::lock_guard lock(mutex_);
      result_ = std::move(found);
    }
    progress_ = 1;
    // Set only after the result is stored, so whoever sees finished() true gets the complete
    // result.
    finished_ = true;
    if (notify_) notify_();
  });
}

// The worker uses members through this, so it must have ended before they are destroyed.
ShotChangeFinder::~ShotChangeFinder() {
  stop_ = true;
  if (worker_.joinable()) worker_.join();
}

void ShotChangeFinder::wait() {
  if (worker_.joinable()) worker_.join();
}

FoundShotChanges ShotChangeFinder::result() const {
  std::lock_guard lock(mutex_);
  return result_;
}

}  // namespace corvilen::audio
