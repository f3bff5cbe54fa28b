// Shot changes of a media file as the window and the command line use
// them: read from the cache beside the peaks when it holds them for this
// state of the file and this sensitivity, otherwise found again (keeping
// the user's own additions and removals) and written back.
#pragma once

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "PeakCache.h"
#include "ShotChanges.h"

namespace corvilen::audio {

struct FoundShotChanges {
  ShotChangeResult::Status status = ShotChangeResult::Status::Failed;
  QString errorText;
  CachedShotChanges changes;
  bool fromCache = false;
};

// cacheFolder empty: no cache is read or written.
FoundShotChanges findShotChanges(const QString& mediaPath, const QString& cacheFolder,
                                 int sensitivity, const std::atomic<bool>* stop = nullptr,
                                 const std::function<void(double)>& progress = {});

// Keeps the user's changes to the list; false with the reason in errorText.
bool saveShotChanges(const QString& mediaPath, const QString& cacheFolder,
                     const CachedShotChanges& changes, QString* errorText = nullptr);

// findShotChanges on a worker thread.
class ShotChangeFinder {
 public:
  using Notify = std::function<void()>;  // on the worker: it only posts
  ShotChangeFinder(const QString& mediaPath, const QString& cacheFolder, int sensitivity,
                   Notify notify = {});
  ~ShotChangeFinder();  // stops the worker and waits for it
  ShotChangeFinder(const ShotChangeFinder&) = delete;
  ShotChangeFinder& operator=(const ShotChangeFinder&) = delete;

  const QString& mediaPath() const { return path_; }
  int sensitivity() const { return sensitivity_; }
  double progress() const { return progress_.load(); }
  bool finished() const { return finished_.load(); }
  // Once finished.
  FoundShotChanges result() const;
  void wait();

 private:
  QString path_;
  QString cacheFolder_;
  int sensitivity_;
  Notify notify_;
  std::atomic<double> progress_{0};
  std::atomic<bool> finished_{false};
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  FoundShotChanges result_;
  std::thread worker_;
};

}  // namespace corvilen::audio
