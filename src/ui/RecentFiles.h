// The scripts opened or created last, newest first, kept in the settings.
#pragma once

#include <QSettings>
#include <QStringList>

namespace corvilen {

inline constexpr int kRecentFileLimit = 10;

// The list without the files that no longer exist, at most kRecentFileLimit
// entries; the settings keep the shortened list.
QStringList recentFiles(QSettings& settings);
// Puts path first, once, and keeps at most kRecentFileLimit entries.
void rememberRecentFile(QSettings& settings, const QString& path);
void clearRecentFiles(QSettings& settings);

}  // namespace corvilen
