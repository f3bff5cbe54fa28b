// File, "Export for players...": the lists as they are now, written as an ASS
// or SRT file that players open. The script file itself is never touched.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStatusBar>

#include "Export.h"
#include "OutputPath.h"
#include "Unit1.h"

using namespace corvilen;

namespace {

const QString kAssFilter = "ASS (*.ass)";
const QString kSrtFilter = "SRT (*.srt)";

std::filesystem::path filePath(const QString& path) {
  return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// The chosen filter decides the format; a name that does not end in its
// extension gets it, so the file's name never claims the other format.
QString withExtension(const QString& path, PlayerFormat format) {
  const QString extension = QString::fromLatin1(extensionOf(format));
  return path.endsWith(extension, Qt::CaseInsensitive) ? path : path + extension;
}

}  // namespace

void TForm1::Export1Click() {
  if (document_.header().empty()) {
    statusBar()->showMessage("Open a script to export it.");
    return;
  }
  const QFileInfo script(StaticText4->text());
  const QString start = QDir(script.absolutePath()).filePath(script.completeBaseName() + ".ass");
  const Dialogs::SaveChoice choice =
      dialogs().saveFileNameWithFilter(this, start, {kAssFilter, kSrtFilter});
  if (choice.path.isEmpty()) return;
  const PlayerFormat format = choice.filter == kSrtFilter ? PlayerFormat::Srt : PlayerFormat::Ass;
  const QString path = withExtension(choice.path, format);

  if (const auto refusal = outputRefusal(filePath(path), {filePath(script.absoluteFilePath())})) {
    dialogs().warning(
        this,
        refusal->kind == OutputRefusal::Kind::SameAsInput
            ? QString("The export cannot replace the script itself.")
            : QString("Cannot export to \"%1\": %2.")
                  .arg(QDir::toNativeSeparators(path), QString::fromStdString(refusal->reason)),
        "Error!");
    return;
  }
  const ExportResult result =
      exportScript(document_.header(), document_.events(), format, document_.codePage());
  try {
    writeLines(filePath(path), result.lines);
  } catch (const FileError& error) {
    statusBar()->showMessage("Export failed.");
    dialogs().error(this, QString::fromLocal8Bit(error.what()));
    return;
  }
  const qsizetype warnings = static_cast<qsizetype>(result.warnings.size());
  QString message = QString("Exported to %1").arg(QFileInfo(path).fileName());
  if (warnings == 0)
    message += ".";
  else
    message += QString(" with %1 %2.").arg(warnings).arg(warnings == 1 ? "warning" : "warnings");
  // The status bar's tooltip lists what the count stands for.
  QStringList details;
  for (const std::string& warning : result.warnings) details << QString::fromStdString(warning);
  statusBar()->setToolTip(details.join('\n'));
  statusBar()->showMessage(message);
}
