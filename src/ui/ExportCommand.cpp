// File, "Export for players...": the lists as they are now, written as a file
// that players and delivery take (ASS, SRT, WebVTT, TTML, EBU STL). The script file
// itself is never touched.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStatusBar>
#include <utility>

#include "Export.h"
#include "FileFingerprint.h"
#include "FilePath.h"
#include "OutputPath.h"
#include "PreviewLink.h"
#include "PreviewPanel.h"
#include "Unit1.h"

using namespace corvilen;

namespace {

const QString kAssFilter = "ASS (*.ass)";
const QString kSrtFilter = "SRT (*.srt)";
const QString kSrtPlainFilter = "SRT, plain text only (*.srt)";
const QString kWebVttFilter = "WebVTT (*.vtt)";
const QString kTtmlFilter = "TTML (*.ttml *.xml *.dfxp)";
const QString kStlFilter = "EBU STL (*.stl)";

PlayerFormat formatOfFilter(const QString& filter) {
  if (filter == kSrtFilter || filter == kSrtPlainFilter) return PlayerFormat::Srt;
  if (filter == kWebVttFilter) return PlayerFormat::WebVtt;
  if (filter == kTtmlFilter) return PlayerFormat::Ttml;
  if (filter == kStlFilter) return PlayerFormat::Stl;
  return PlayerFormat::Ass;
}

// A typed extension (".srt", ".vtt", ...) decides the format, whichever filter is shown;
// otherwise the chosen filter does, and the name gets its extension, so the
// file's name never claims the other format.
std::pair<QString, PlayerFormat> pathAndFormat(const QString& path, PlayerFormat filtered) {
  if (const std::optional<PlayerFormat> typed = playerFormatOfPath(filePath(path)))
    return {path, *typed};
  return {path + QString::fromLatin1(extensionOf(filtered)), filtered};
}

// The rate of frame-based output: the video's when the preview has one,
// otherwise the user's answer; nullopt when the user cancels.
std::optional<FrameRate> exportFrameRate(QWidget* window, const PreviewLink* preview,
                                         Dialogs& dialogs) {
  if (preview && preview->panel()->player().hasVideo())
    if (const auto rate = frameRateOfNumber(preview->panel()->frameRate())) return rate;
  const QStringList rates = {"23.976", "24", "25", "29.97", "30"};
  const std::optional<QString> answer = dialogs.askChoice(
      window, "Frame rate", "No video is open. Frames per second of the video:", rates, 2);
  if (!answer) return std::nullopt;
  if (const auto rate = readFrameRate(answer->toStdString())) return rate;
  dialogs.warning(window,
                  QString("\"%1\" is not a frame rate from 1 to 1000 frames per second, such "
                          "as 23.976 or 25; nothing was exported.")
                      .arg(*answer),
                  "Error!");
  return std::nullopt;
}

}  // namespace

void TForm1::Export1Click() {
  if (document_.header().empty()) {
    statusBar()->showMessage("Open a script to export it.");
    return;
  }
  const QFileInfo script(document_.path());
  const QString start = QDir(script.absolutePath()).filePath(script.completeBaseName() + ".ass");
  const Dialogs::SaveChoice choice = dialogs().saveFileNameWithFilter(
      this, start,
      {kAssFilter, kSrtFilter, kSrtPlainFilter, kWebVttFilter, kTtmlFilter, kStlFilter});
  if (choice.path.isEmpty()) return;
  const auto [path, format] = pathAndFormat(choice.path, formatOfFilter(choice.filter));
  // What the user agreed to replace when the dialog closed.
  const std::optional<FileFingerprint> chosen = fingerprintOf(filePath(path));
  ExportOptions options;
  options.plainText = format == PlayerFormat::Srt && choice.filter == kSrtPlainFilter;
  options.title = script.completeBaseName().toStdString();
  if (usesFrames(format)) {
    options.frameRate = exportFrameRate(this, previewLink_, dialogs());
    if (!options.frameRate) return;
  }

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
  ExportResult result;
  try {
    result =
        exportScript(document_.header(), document_.events(), format, document_.codePage(), options);
  } catch (const ExportError& error) {
    statusBar()->showMessage("Export failed.");
    dialogs().warning(
        this,
        QString("Cannot export as %1: %2.")
            .arg(QString::fromLatin1(nameOf(format)), QString::fromUtf8(error.what())),
        "Error!");
    return;
  }
  if (!mayReplaceChosenFile(path, chosen)) return;
  try {
    writeExport(filePath(path), result);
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
