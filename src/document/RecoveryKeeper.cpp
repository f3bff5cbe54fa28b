#include "RecoveryKeeper.h"

#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <atomic>
#include <cstdlib>
#include <filesystem>

#include "FilePath.h"
#include "RecoveryCopy.h"
#include "RecoveryFolder.h"
#include "ScriptDocument.h"

namespace corvilen {

namespace {

// The keeper whose copy an exit() from deep inside Qt (the window system's
// connection lost) still writes; one window per program.
std::atomic<RecoveryKeeper*> atExitKeeper{nullptr};

QString lockPathOf(const QString& folder, const std::string& fileName) {
  return folder + "/" + QString::fromStdString(fileName) + ".lock";
}

}  // namespace

RecoveryKeeper::RecoveryKeeper(ScriptDocument& document, QObject* parent)
    : QObject(parent), document_(document), folder_(defaultFolder()) {
  quiet_.setSingleShot(true);
  longest_.setSingleShot(true);
  setDelays(kQuietDelay, kLongestDelay);
  const QByteArray delays = qgetenv("CORVILEN_RECOVERY_DELAYS");
  if (const qsizetype comma = delays.indexOf(','); comma > 0) {
    bool quietRead = false;
    bool longestRead = false;
    const int quiet = delays.left(comma).toInt(&quietRead);
    const int longest = delays.mid(comma + 1).toInt(&longestRead);
    if (quietRead && longestRead && quiet >= 0 && longest >= 0)
      setDelays(std::chrono::milliseconds(quiet), std::chrono::milliseconds(longest));
  }
  connect(&quiet_, &QTimer::timeout, this, &RecoveryKeeper::takeCopy);
  connect(&longest_, &QTimer::timeout, this, &RecoveryKeeper::takeCopy);
  connect(&document_, &ScriptDocument::changed, this, &RecoveryKeeper::changedSomething);
  connect(&document_, &ScriptDocument::cleanChanged, this, &RecoveryKeeper::cleanChanged);
  connect(&document_, &ScriptDocument::pathChanged, this, &RecoveryKeeper::pathChanged);
  pathChanged();

  worker_ = std::jthread([this](const std::stop_token& stop) { work(stop); });
  static const bool registered = [] { return std::atexit(&RecoveryKeeper::writeAtExit) == 0; }();
  (void)registered;
  atExitKeeper = this;
}

RecoveryKeeper::~RecoveryKeeper() {
  RecoveryKeeper* self = this;
  atExitKeeper.compare_exchange_strong(self, nullptr);
  worker_.request_stop();
  wake_.notify_all();
  worker_.join();
}

QString RecoveryKeeper::defaultFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
         "/Corvilen/recovery";
}

void RecoveryKeeper::setFolder(const QString& folder) {
  folder_ = folder;
  relock();
}

void RecoveryKeeper::setDelays(std::chrono::milliseconds quiet, std::chrono::milliseconds longest) {
  quiet_.setInterval(quiet);
  longest_.setInterval(longest);
}

std::string RecoveryKeeper::copyNameFor(const QString& scriptPath) {
  // A script that is gone has no canonical path; its absolute one keys it.
  QString key = QFileInfo(scriptPath).canonicalFilePath();
  if (key.isEmpty()) key = QFileInfo(scriptPath).absoluteFilePath();
  const QByteArray bytes = QFile::encodeName(key);
  return recoveryFileName(
      std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

QString RecoveryKeeper::copyPathFor(const QString& scriptPath) const {
  return folder_ + "/" + QString::fromStdString(copyNameFor(scriptPath));
}

RecoveryKeeper::Snapshot RecoveryKeeper::take() const {
  const QByteArray path = QFile::encodeName(document_.path());
  return {document_.header(), document_.events(), path.toStdString(),
          QDateTime::currentMSecsSinceEpoch(), fileName_};
}

void RecoveryKeeper::changedSomething() {
  if (document_.path().isEmpty() || !document_.hasUnappliedChanges()) return;
  changedSinceCopy_ = true;
  discarded_ = false;
  quiet_.start();
  if (!longest_.isActive()) longest_.start();
}

void RecoveryKeeper::cleanChanged(bool clean) {
  if (!clean) {
    changedSomething();
    return;
  }
  // Applied, or undone back to what the file holds: the file has it all.
  quiet_.stop();
  longest_.stop();
  changedSinceCopy_ = false;
  if (!ownCopy_) return;
  if (adoptedAtCleanIndex_ == document_.undoStack().cleanIndex()) return;
  ownCopy_ = false;
  adoptedAtCleanIndex_ = -2;
  enqueue({Job::Kind::Remove, {{}, {}, {}, 0, fileName_}, folder_.toStdString()});
}

void RecoveryKeeper::pathChanged() {
  quiet_.stop();
  longest_.stop();
  ownCopy_ = false;
  adoptedAtCleanIndex_ = -2;
  changedSinceCopy_ = false;
  discarded_ = false;
  fileName_ = document_.path().isEmpty() ? std::string() : copyNameFor(document_.path());
  relock();
}

void RecoveryKeeper::relock() {
  lock_.reset();
  if (fileName_.empty()) return;
  // A folder that cannot be made only costs the lock; the copy's own write
  // says what went wrong when it comes to that.
  const int folder = openRecoveryFolder(filePath(folder_), true);
  if (folder < 0) return;
  ::close(folder);
  lock_ = std::make_unique<QLockFile>(lockPathOf(folder_, fileName_));
  // Held for hours: only a holder that is gone makes it stale, never its age.
  lock_->setStaleLockTime(0);
  if (!lock_->tryLock(0)) lock_.reset();
}

bool RecoveryKeeper::copyInUseElsewhere(const QString& folder, const std::string& fileName) {
  QLockFile probe(lockPathOf(folder, fileName));
  probe.setStaleLockTime(0);
  if (probe.tryLock(0)) {
    probe.unlock();
    return false;
  }
  if (probe.error() != QLockFile::LockFailedError) return false;
  qint64 holder = 0;
  QString host;
  QString application;
  if (!probe.getLockInfo(&holder, &host, &application)) return false;
  return holder != QCoreApplication::applicationPid();
}

void RecoveryKeeper::takeCopy() {
  quiet_.stop();
  longest_.stop();
  if (document_.path().isEmpty() || !document_.hasUnappliedChanges() || discarded_) return;
  changedSinceCopy_ = false;
  ownCopy_ = true;
  enqueue({Job::Kind::Write, take(), folder_.toStdString()});
}

void RecoveryKeeper::writeNow() {
  if (document_.path().isEmpty() || !document_.hasUnappliedChanges() || discarded_) return;
  if (changedSinceCopy_ || !ownCopy_) takeCopy();
  waitUntilIdle();
}

void RecoveryKeeper::discard() {
  quiet_.stop();
  longest_.stop();
  changedSinceCopy_ = false;
  discarded_ = true;
  ownCopy_ = false;
  adoptedAtCleanIndex_ = -2;
  if (!fileName_.empty())
    enqueue({Job::Kind::Remove, {{}, {}, {}, 0, fileName_}, folder_.toStdString()});
}

void RecoveryKeeper::adoptCopy() {
  ownCopy_ = true;
  adoptedAtCleanIndex_ = document_.undoStack().cleanIndex();
}

void RecoveryKeeper::waitUntilIdle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [&] { return jobs_.empty() && !busy_; });
}

void RecoveryKeeper::enqueue(Job job) {
  {
    const std::lock_guard lock(mutex_);
    // Only the newest word about a copy counts: a write still waiting is
    // replaced by a newer write, and dropped for a removal.
    std::erase_if(jobs_, [&](const Job& waiting) {
      return waiting.kind == Job::Kind::Write &&
             waiting.snapshot.fileName == job.snapshot.fileName && waiting.folder == job.folder;
    });
    jobs_.push_back(std::move(job));
  }
  wake_.notify_all();
}

void RecoveryKeeper::work(const std::stop_token& stop) {
  // The copy waits for the window, never the window for the copy: on a busy
  // machine the typing thread goes first.
  ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      // Stopping waits for the jobs asked for: a copy or a removal is never
      // dropped on the way out.
      wake_.wait(lock, stop, [&] { return !jobs_.empty(); });
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
      busy_ = true;
    }
    const std::filesystem::path folder(job.folder);
    if (job.kind == Job::Kind::Remove) {
      removeRecoveryCopy(folder, job.snapshot.fileName);
    } else {
      try {
        writeRecoveryCopy(folder, job.snapshot.fileName,
                          {job.snapshot.scriptPath, job.snapshot.savedMs, 0}, job.snapshot.header,
                          job.snapshot.events);
        const QString copy = QString::fromStdString((folder / job.snapshot.fileName).string());
        QMetaObject::invokeMethod(
            this, [this, copy] { emit written(copy); }, Qt::QueuedConnection);
      } catch (const FileError& error) {
        const QString reason = QString::fromLocal8Bit(error.what());
        QMetaObject::invokeMethod(
            this, [this, reason] { emit writeFailed(reason); }, Qt::QueuedConnection);
      }
    }
    // The snapshot's lines go before the window hears that all is done.
    job = Job{};
    {
      const std::lock_guard lock(mutex_);
      busy_ = false;
    }
    idle_.notify_all();
  }
}

void RecoveryKeeper::writeAtExit() {
  // The program is ending without returning from its event loop (the window
  // system went away): the copy is written here, on the exiting thread.
  RecoveryKeeper* keeper = atExitKeeper.load();
  if (!keeper || keeper->document_.path().isEmpty() || !keeper->document_.hasUnappliedChanges() ||
      keeper->discarded_)
    return;
  {
    // A copy the worker still has to write may never reach the disk now.
    const std::lock_guard lock(keeper->mutex_);
    if (!keeper->changedSinceCopy_ && keeper->jobs_.empty() && !keeper->busy_) return;
  }
  const Snapshot snapshot = keeper->take();
  try {
    writeRecoveryCopy(filePath(keeper->folder_), snapshot.fileName,
                      {snapshot.scriptPath, snapshot.savedMs, 0}, snapshot.header, snapshot.events);
  } catch (const FileError&) {
    // Nothing is left to tell.
  }
}

}  // namespace corvilen
