// The program's settings (recent scripts, the window's place, the preview's
// state). Tests point XDG_CONFIG_HOME or QStandardPaths' test mode elsewhere,
// which moves these away from the user's.
#pragma once

#include <QSettings>
#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace corvilen {

// <config>/Corvilen/Corvilen.ini, the file QSettings keeps the program's
// settings in.
QString settingsFilePath();

// What the program could not do with the settings file, as a sentence naming
// its path, to be said once; empty when all is well. Two cases:
// - Something that is no regular file stands at the path (a symbolic link, a
//   FIFO, a device, a folder): it is only looked at, never opened, since it
//   would block Qt's read for ever or be replaced or written through by Qt's
//   write. This is said every time it is asked.
// - The file was damaged (cut off, random bytes, more than a settings file
//   holds): it was moved aside, beside the path, and the program starts with
//   its defaults. This is said once, by the first call after openSettings()
//   or this function found it.
QString settingsProblem();

// The sentence about a damaged settings file that was moved aside, once;
// empty when there is none or it was said. The command line says it after
// its own output, the window through settingsProblem().
QString takeDamagedSettingsNotice();

// The settings file, or, when something that is no regular file stands at
// its path, a scratch file that starts empty and is gone when the program
// ends, so that the program runs with its defaults and leaves what stands
// there as it is. A damaged file is moved aside first (see settingsProblem).
std::unique_ptr<QSettings> openSettings();

// A script's path as one settings key: percent-encoded, so that its slashes
// are not read as groups.
QString scriptSettingsKey(const QString& scriptPath);

// Why bytes cannot be a settings file QSettings wrote; nullopt when they can.
std::optional<std::string> settingsTextProblem(std::string_view bytes);

}  // namespace corvilen
