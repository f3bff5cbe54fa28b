/*
 * Tests the path before the window acts on it, so a refused file ends in one warning and
 * openScript is not called.
 */
#include "OpenFromCommandLine.h"

#include <QDir>
#include <QFileInfo>

#include "FilePath.h"
#include "MainWindow.h"
#include "OutputPath.h"

namespace corvilen {

void openFromCommandLine(MainWindow& form, const QString& file) {
  if (const std::optional<std::string> reason = inputRefusal(filePath(file), true)) {
    // The absolute path shows which folder a relative name was taken from.
    const QString shown = QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath());
    form.dialogs().warning(
        &form, QString("Cannot open \"%1\": %2.").arg(shown, QString::fromLocal8Bit(*reason)),
        "File load error!");
    return;
  }
  form.openScript(file);
}

}  // namespace corvilen
