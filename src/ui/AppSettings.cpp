#include "AppSettings.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "OutputPath.h"

namespace corvilen {

QString settingsFilePath() {
  // QSettings(IniFormat, UserScope, "Corvilen", "Corvilen") names this file;
  // it is named here so that it can be looked at before Qt opens it.
  static const QString path =
      QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
      "/Corvilen/Corvilen.ini";
  return path;
}

QString settingsProblem() {
  const QString path = settingsFilePath();
  const auto refusal = outputRefusal(QFile::encodeName(path).toStdString());
  if (!refusal) return {};
  return QString("Settings cannot be kept in \"%1\": %2.")
      .arg(QDir::toNativeSeparators(path), QString::fromStdString(refusal->reason));
}

std::unique_ptr<QSettings> openSettings() {
  if (settingsProblem().isEmpty())
    return std::make_unique<QSettings>(settingsFilePath(), QSettings::IniFormat);
  static QTemporaryDir scratch;
  return std::make_unique<QSettings>(scratch.filePath("Corvilen.ini"), QSettings::IniFormat);
}

}  // namespace corvilen
