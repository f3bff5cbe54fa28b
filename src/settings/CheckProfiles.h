// The check profiles kept in the program's settings: the built-in "Default"
// and "Broadcast" with whatever the user changed in them, and the user's own.
#pragma once

#include <QSettings>
#include <QString>
#include <vector>

#include "Checks.h"

namespace corvilen {

// The built-in profiles as last saved, then the user's own; a saved value
// outside its sensible range falls back to the built-in one.
std::vector<CheckProfile> loadCheckProfiles(QSettings& settings);
void saveCheckProfiles(QSettings& settings, const std::vector<CheckProfile>& profiles);

// The profile the window checks with ("Default" until one is chosen).
QString chosenProfileName(QSettings& settings);
void chooseProfile(QSettings& settings, const QString& name);

// The profile of that name (any letter case) among profiles, or nullptr.
const CheckProfile* profileNamed(const std::vector<CheckProfile>& profiles, const QString& name);

}  // namespace corvilen
