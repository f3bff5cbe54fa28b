#include "ScriptCodePages.h"

#include <QFileInfo>

#include "AppSettings.h"

namespace corvilen {
namespace {

const char* const kGroup = "ScriptCodePages";

// The script's absolute path as one key: no slashes, which QSettings would
// read as groups.
QString keyOf(const QString& scriptPath) {
  return QString(kGroup) + "/" + scriptSettingsKey(QFileInfo(scriptPath).absoluteFilePath());
}

}  // namespace

CodePage rememberedCodePage(const QString& scriptPath) {
  if (scriptPath.isEmpty()) return kDefaultCodePage;
  const int number = openSettings()->value(keyOf(scriptPath), numberOf(kDefaultCodePage)).toInt();
  return codePageOfNumber(number).value_or(kDefaultCodePage);
}

void rememberCodePage(const QString& scriptPath, CodePage page) {
  if (scriptPath.isEmpty()) return;
  auto settings = openSettings();
  // The default is not stored, so the file stays small.
  if (page == kDefaultCodePage)
    settings->remove(keyOf(scriptPath));
  else
    settings->setValue(keyOf(scriptPath), numberOf(page));
}

}  // namespace corvilen
