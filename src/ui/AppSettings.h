// The program's settings (recent scripts, the window's place, the preview's
// state). Tests point XDG_CONFIG_HOME or QStandardPaths' test mode elsewhere,
// which moves these away from the user's.
#pragma once

#include <QSettings>
#include <QString>
#include <memory>

namespace corvilen {

// <config>/Corvilen/Corvilen.ini, the file QSettings keeps the program's
// settings in.
QString settingsFilePath();

// Why the settings file cannot be kept, as a sentence naming its path; empty
// when it can. The file is only looked at, never opened: one that exists and
// is no regular file once links are followed (a FIFO, a device, a folder)
// would block Qt's read for ever or be replaced by Qt's write.
QString settingsProblem();

// The settings file, or, when settingsProblem() is not empty, a scratch file
// that starts empty and is gone when the program ends, so that the program
// runs with its defaults and leaves the file as it is.
std::unique_ptr<QSettings> openSettings();

}  // namespace corvilen
