#include "CommandKeySettings.h"

namespace corvilen {

namespace {

const char* const kGroup = "Keys";
// More than any window has commands: a file edited by hand keeps no more.
constexpr int kMostKeys = 1000;
// Longer than any key text; a longer value is no key.
constexpr qsizetype kLongestKeys = 200;

}  // namespace

QHash<QString, QString> loadCommandKeys(QSettings& settings) {
  QHash<QString, QString> keys;
  settings.beginGroup(kGroup);
  for (const QString& command : settings.childKeys()) {
    if (keys.size() >= kMostKeys) break;
    const QVariant value = settings.value(command);
    if (value.typeId() != QMetaType::QString) continue;
    const QString text = value.toString();
    if (text.size() <= kLongestKeys) keys.insert(command, text);
  }
  settings.endGroup();
  return keys;
}

void saveCommandKeys(QSettings& settings, const QHash<QString, QString>& keys) {
  settings.remove(kGroup);
  settings.beginGroup(kGroup);
  for (auto it = keys.begin(); it != keys.end(); ++it) settings.setValue(it.key(), it.value());
  settings.endGroup();
}

}  // namespace corvilen
