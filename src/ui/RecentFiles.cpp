/*
 * Keeps the list as one settings value that is read afresh at each call, so no copy in memory can
 * go stale.
 */
#include "RecentFiles.h"

#include <QFileInfo>

namespace corvilen {

namespace {
constexpr const char* kKey = "recentFiles";
}

QStringList recentFiles(QSettings& settings) {
  const QStringList stored = settings.value(kKey).toStringList();
  QStringList existing;
  // Settings written by hand or by another program may hold any number.
  for (const QString& path : stored) {
    if (existing.size() == kRecentFileLimit) break;
    if (QFileInfo(path).isFile() && !existing.contains(path)) existing << path;
  }
  // Written back only when something was dropped: twelve existing, distinct files become ten,
  // while an unchanged list costs no write.
  if (existing != stored) settings.setValue(kKey, existing);
  return existing;
}

void rememberRecentFile(QSettings& settings, const QString& path) {
  const QString absolute = QFileInfo(path).absoluteFilePath();
  QStringList list = settings.value(kKey).toStringList();
  // Removed before it is prepended, so a reopened script moves up instead of appearing twice.
  list.removeAll(absolute);
  list.prepend(absolute);
  while (list.size() > kRecentFileLimit) list.removeLast();
  settings.setValue(kKey, list);
}

void clearRecentFiles(QSettings& settings) { settings.remove(kKey); }

}  // namespace corvilen
