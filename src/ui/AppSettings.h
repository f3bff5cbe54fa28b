// The program's settings (recent scripts, the window's place). Tests switch
// QStandardPaths to its test mode, which moves these away from the user's.
#pragma once

#include <QSettings>
#include <memory>

namespace corvilen {

inline std::unique_ptr<QSettings> openSettings() {
  return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, "Corvilen",
                                     "Corvilen");
}

}  // namespace corvilen
