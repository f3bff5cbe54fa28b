#include "AppSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "OutputPath.h"

namespace corvilen {

QString settingsFilePath() {
  // Where QSettings(IniFormat, UserScope, "Corvilen", "Corvilen") keeps its
  // file, asked of QSettings itself through a name that has no file, so that
  // nothing is opened: Qt fixes its folders once, and tests move them.
  const QSettings probe(QSettings::IniFormat, QSettings::UserScope, "Corvilen",
                        "Corvilen-unused-name");
  return QFileInfo(probe.fileName()).absolutePath() + "/Corvilen.ini";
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
