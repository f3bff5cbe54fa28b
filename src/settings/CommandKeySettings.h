// The keys the user gave the window's commands, kept in the settings file as
// text: group "Keys", one setting per command that differs from its defaults
// (the command's objectName, its keys in portable text separated by "; ",
// empty for a command whose keys were cleared).
#pragma once

#include <QHash>
#include <QSettings>
#include <QString>

namespace corvilen {

QHash<QString, QString> loadCommandKeys(QSettings& settings);
// Replaces every stored key with these; an empty set goes back to the defaults.
void saveCommandKeys(QSettings& settings, const QHash<QString, QString>& keys);

}  // namespace corvilen
