// File, "Import subtitles...": subtitles of other programs become a new
// script, saved where the user says and shown as the open script;
// files of other programs dropped on the window take the same way. A file
// whose encoding had to be guessed asks for it, the guess first. And
// File, "Code page": how the script's bytes are shown, chosen per script.
#include <QActionGroup>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStatusBar>

#include "CodePage.h"
#include "FileFingerprint.h"
#include "FilePath.h"
#include "Import.h"
#include "ImportQuestions.h"
#include "NewScript.h"
#include "ScriptCodePages.h"
#include "TextDecoding.h"
#include "Unit1.h"

using namespace corvilen;

namespace corvilen {

const QString kSubtitleFileFilter =
    "Subtitles (*.srt *.ass *.ssa *.vtt *.sub *.ttml *.dfxp *.xml *.stl);;SRT (*.srt);;"
    "ASS (*.ass);;SSA (*.ssa);;WebVTT (*.vtt);;MicroDVD (*.sub);;TTML (*.ttml *.dfxp *.xml);;"
    "EBU STL (*.stl);;All (*.*)";

namespace {

// The encoding of a file whose encoding was guessed: the guess first, then
// the common ones; the user may type any other name iconv knows.
std::optional<std::string> askEncoding(Dialogs& dialogs, QWidget* parent,
                                       const std::string& guessed) {
  QStringList items{QString::fromStdString(guessed)};
  for (const std::string& name : commonEncodings())
    if (name != guessed) items << QString::fromStdString(name);
  const std::optional<QString> chosen = dialogs.askChoice(
      parent, "Import subtitles",
      "The file does not name its encoding; the first below is a guess.\nEncoding of the file:",
      items, 0);
  if (!chosen) return std::nullopt;
  return chosen->toStdString();
}

// The name the save dialog offers for the new script: the source's own, with
// ".ssa", beside it. A name already taken (the source itself, when it is a
// foreign ".ssa") gets " (2)", " (3)"... so that the offer can be accepted.
QString suggestedScriptName(const QString& source) {
  const QFileInfo info(source);
  const QString stem = QDir(info.absolutePath()).filePath(info.completeBaseName());
  QString name = stem + ".ssa";
  for (int number = 2; QFileInfo::exists(name) && number < 100; ++number)
    name = QString("%1 (%2).ssa").arg(stem).arg(number);
  return name;
}

}  // namespace

std::optional<ImportOptions> askImportQuestions(Dialogs& dialogs, QWidget* parent,
                                                SubtitleFile& file) {
  ImportOptions options;
  SubtitleProbe probe = file.probe();
  // Without a byte-order mark and beyond UTF-8 the encoding is a guess:
  // the user confirms it or names another.
  if (probe.encodingGuessed) {
    const std::optional<std::string> encoding = askEncoding(dialogs, parent, probe.encoding);
    if (!encoding) return std::nullopt;
    options.encoding = *encoding;
    if (options.encoding != probe.encoding) probe = file.probe(options.encoding);
  }
  if (probe.format == SubtitleFormat::MicroDvd) {
    const std::optional<double> rate =
        dialogs.askNumber(parent, "MicroDVD frame rate",
                          "This file counts video frames. Frames per second of its video:",
                          probe.declaredFrameRate.value_or(kDefaultFrameRate), 1, 1000, 3);
    if (!rate) return std::nullopt;
    options.framesPerSecond = *rate;
  }
  // 30-frame time codes are often a 29.97 video's: the user says which.
  if (probe.format == SubtitleFormat::EbuStl && probe.declaredFrameRate == 30.0) {
    const std::optional<QString> rate = dialogs.askChoice(
        parent, "EBU STL frame rate",
        "This file's time codes count 30 frames a second. Frames per second of its video:",
        {"30", "29.97"}, 0);
    if (!rate) return std::nullopt;
    if (*rate != "30" && *rate != "29.97") {
      dialogs.warning(parent,
                      QString("\"%1\" is neither 30 nor 29.97; nothing was imported.").arg(*rate),
                      "Error!");
      return std::nullopt;
    }
    options.framesPerSecond = rate->toDouble();
  }
  return options;
}

}  // namespace corvilen

void TForm1::Import1Click() {
  if (!confirmUnappliedChanges()) return;
  const QString path = dialogs().openFileName(this, kSubtitleFileFilter, scriptFolder());
  if (path.isEmpty()) return;
  importSubtitlesFrom(path);
}

void TForm1::importSubtitlesFrom(const QString& path) {
  const QString shown = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
  const auto refuse = [&](const QString& reason) {
    dialogs().warning(this, QString("Cannot import \"%1\": %2.").arg(shown, reason),
                      "Import subtitles");
  };
  ImportOptions options;
  ImportResult result;
  const QString caption = "Importing " + QFileInfo(path).fileName();
  QString fileName;
  EventLines lines;
  FileFingerprint written;
  try {
    // The file is opened once: what it holds, the questions about it and
    // the import all read from it.
    SubtitleFile file(filePath(path));
    std::optional<ImportOptions> asked = askImportQuestions(dialogs(), this, file);
    if (!asked) return;
    options = std::move(*asked);
    // A large file is read on a worker thread, the status bar showing how
    // far it has come, and the window goes on painting. This first reading
    // keeps no event: it tells the refusal, the warnings and the characters
    // the page cannot hold before the user is asked where to save.
    inBackground(
        caption, file.size(),
        [&](ByteProgress& progress) { result = file.assess(options, &progress); }, true);
    if (!result.complete()) {
      const QString text = QString(
                               "%1 cannot hold some characters of these subtitles:\n%2\n\n"
                               "Import anyway replaces each of them with \"?\".")
                               .arg(QString::fromUtf8(codePageName(result.codePage)),
                                    QString::fromStdString(describeCharacters(result.unencodable)));
      if (!dialogs().confirm(this, text, "Import subtitles", "Import anyway")) return;
      options.lossy = true;
    }

    // Where the new script goes, as New script asks it. The import writes
    // it as its events come, never holding them, and the script is then
    // opened from the file as Open reads it.
    const QString chosenName =
        dialogs().saveFileName(this, SaveDialog1Filter, suggestedScriptName(path));
    if (chosenName.isEmpty()) return;
    const Outcome created =
        createScriptFile(chosenName, fileName, [&](const std::filesystem::path& target) {
          try {
            inBackground(
                caption, file.size(),
                [&](ByteProgress& progress) { result = file.importTo(target, options, &progress); },
                true);
          } catch (const FileExistsError&) {
            return false;
          }
          return true;
        });
    if (!report(created)) return;
    rememberCodePage(fileName, result.codePage);
    inBackground("Opening script", static_cast<std::uint64_t>(QFileInfo(fileName).size()),
                 [&](ByteProgress& progress) {
                   lines = readScriptLines(filePath(fileName), &progress, &written);
                 });
  } catch (const ImportCancelled&) {
    return;  // the user's own choice: nothing to say
  } catch (const ImportError& error) {
    refuse(QString::fromUtf8(error.what()));
    return;
  } catch (const FileError& error) {
    dialogs().error(this, QString::fromLocal8Bit(error.what()));
    return;
  }
  const std::size_t imported = result.eventCount;

  StaticText4->setText(fileName);
  LockFlag = 0;
  ButtonSperreClick();
  showOpenedScript(fileName, std::move(lines), written);

  const qsizetype warnings = static_cast<qsizetype>(result.warnings.size());
  QString message =
      QString("Imported %1 subtitles from %2 (%3, %4) in %5")
          .arg(imported)
          .arg(QFileInfo(path).fileName(), QString::fromUtf8(formatName(result.format)),
               QString::fromStdString(result.encoding),
               QString::fromUtf8(codePageName(result.codePage)));
  if (warnings == 0)
    message += ".";
  else
    message += QString(" with %1 %2.").arg(warnings).arg(warnings == 1 ? "warning" : "warnings");
  QStringList details;
  for (const std::string& warning : result.warnings) details << QString::fromStdString(warning);
  statusBar()->setToolTip(details.join('\n'));
  statusBar()->showMessage(message);
}

bool TForm1::isImportableSubtitles(const QString& path) {
  try {
    SubtitleFile(filePath(path)).probe();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void TForm1::fillCodePageMenu() {
  auto* group = new QActionGroup(CodePage1);
  group->setExclusive(true);
  for (const CodePage page : allCodePages()) {
    QAction* entry = CodePage1->addAction(QString::fromUtf8(codePageName(page)));
    entry->setObjectName(QStringLiteral("CodePage%1").arg(numberOf(page)));
    entry->setCheckable(true);
    entry->setChecked(page == document_.codePage());
    group->addAction(entry);
    connect(entry, &QAction::triggered, this, [this, page] {
      guarded([&] {
        showInCodePage(page);
        rememberCodePage(document_.path(), page);
      });
    });
  }
}

void TForm1::showInCodePage(CodePage page) {
  // Only how the bytes are shown changes: no line, no history, no file.
  document_.setCodePage(page);
  RichEdit1->setCodePage(page);
  for (QAction* entry : CodePage1->actions())
    entry->setChecked(entry->objectName() == QStringLiteral("CodePage%1").arg(numberOf(page)));
  // Every row shows anew, and the preview draws them anew.
  if (const int rows = document_.eventCount(); rows > 0) {
    DisplayListModel& model = ListBox3->items();
    emit model.dataChanged(model.index(0, 0), model.index(rows - 1, 0));
  }
  if (LockFlag == 0 && document_.eventSelection() >= 0 &&
      document_.eventSelection() < document_.eventCount()) {
    const bool unapplied = hasUnappliedChanges();
    loadEditorText();
    showUnappliedChanges(unapplied);
  }
}
