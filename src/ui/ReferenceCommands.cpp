// Translating against a reference: File, "Open reference...", "Close
// reference" and "New translation from reference..."; Edit, "Copy reference
// text", "Copy reference times" and "Next untranslated event". The link
// (ReferenceLink) keeps the reference, its pane and the list's marks.
#include <QBoxLayout>
#include <QDir>
#include <QFileInfo>
#include <QStatusBar>

#include "FilePath.h"
#include "Import.h"
#include "ImportQuestions.h"
#include "NewScript.h"
#include "PreviewLink.h"
#include "Reference.h"
#include "ReferenceLink.h"
#include "ScriptCodePages.h"
#include "Unit1.h"

using namespace corvilen;

namespace {

// The reference's cue that matches the current event; without one, the
// status bar says why.
std::optional<ReferenceCue> cueHere(const ReferenceLink& link, QStatusBar& status) {
  const std::optional<std::size_t> match = link.currentMatch();
  if (!match) {
    status.showMessage(link.reference() ? "No reference text at this event's time."
                                        : "No reference is open.");
    return std::nullopt;
  }
  return link.reference()->cue(*match);
}

RememberedReference sourceOf(const QString& path, const ImportOptions& options) {
  return {QFileInfo(path).absoluteFilePath(), QString::fromStdString(options.encoding),
          options.framesPerSecond};
}

}  // namespace

void TForm1::createReferenceCommands() {
  auto* place = qobject_cast<QBoxLayout*>(GroupBox6->layout());
  Q_ASSERT(place);
  referenceLink_ =
      new ReferenceLink({.window = *this,
                         .document = document_,
                         .place = *place,
                         .rows = ListBox3->items(),
                         .framesPerSecond = [this] { return previewLink_->panel()->frameRate(); },
                         .inBackground =
                             [this](const QString& caption, std::uint64_t bytes,
                                    const std::function<void(ByteProgress&)>& work) {
                               inBackground(caption, bytes, work, true);
                             },
                         .busy = [this] { return busy_; },
                         .changed = [this] { referenceChanged(); }});
  connect(this, &TForm1::handlerFinished, referenceLink_, &ReferenceLink::windowHandled);
  referenceChanged();
}

void TForm1::referenceChanged() {
  // The three that work with the reference's cues need one read; their
  // menu follows the lock. Close reference, which no lock holds, is always
  // there (without a reference it says so).
  const bool read = referenceLink_ && referenceLink_->reference();
  for (const char* name : {"CopyReferenceText1", "CopyReferenceTimes1", "NextUntranslated1"})
    if (auto* command = findChild<QAction*>(name)) command->setEnabled(read);
  updateCommandStates();
}

void TForm1::OpenReference1Click() {
  const QString path = dialogs().openFileName(this, kSubtitleFileFilter, scriptFolder());
  if (path.isEmpty()) return;
  std::optional<ImportOptions> options;
  try {
    SubtitleFile file(filePath(path));
    options = askImportQuestions(dialogs(), this, file);
  } catch (const ImportError& error) {
    dialogs().warning(this,
                      QString("Cannot open the reference \"%1\": %2.")
                          .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()),
                               QString::fromUtf8(error.what())),
                      "Open reference");
    return;
  }
  if (!options) return;
  const std::optional<QString> why = referenceLink_->openChosen(sourceOf(path, *options));
  if (why) {
    // What was open before stays; an empty reason is a cancelled reading.
    if (!why->isEmpty()) dialogs().warning(this, *why, "Open reference");
    return;
  }
  statusBar()->showMessage(QString("Reference: %1 cues from %2.")
                               .arg(referenceLink_->reference()->size())
                               .arg(QFileInfo(path).fileName()));
}

void TForm1::CloseReference1Click() {
  if (!referenceLink_->source()) {
    statusBar()->showMessage("No reference is open.");
    return;
  }
  referenceLink_->close();
}

void TForm1::NewTranslation1Click() {
  if (!confirmUnappliedChanges()) return;
  // The reference open now is offered first.
  const QString start = referenceLink_->source()
                            ? QFileInfo(referenceLink_->source()->file).absolutePath()
                            : scriptFolder();
  const QString path = dialogs().openFileName(this, kSubtitleFileFilter, start);
  if (path.isEmpty()) return;
  const QString shown = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
  ImportOptions options;
  ImportResult result;
  try {
    SubtitleFile file(filePath(path));
    std::optional<ImportOptions> asked = askImportQuestions(dialogs(), this, file);
    if (!asked) return;
    options = std::move(*asked);
    inBackground(
        "Reading " + QFileInfo(path).fileName(), file.size(),
        [&](ByteProgress& progress) { result = newTranslationScript(file, options, &progress); },
        true);
  } catch (const ImportCancelled&) {
    return;
  } catch (const ImportError& error) {
    dialogs().warning(
        this, QString("Cannot import \"%1\": %2.").arg(shown, QString::fromUtf8(error.what())),
        "New translation from reference");
    return;
  } catch (const FileError& error) {
    dialogs().error(this, QString::fromLocal8Bit(error.what()));
    return;
  }

  const QString chosenName =
      dialogs().saveFileName(this, SaveDialog1Filter, QFileInfo(path).absolutePath());
  if (chosenName.isEmpty()) return;
  QString fileName;
  FileFingerprint written;
  if (!report(createScriptFile(chosenName, result.header, result.events, fileName, &written)))
    return;
  rememberCodePage(fileName, result.codePage);
  const std::size_t events = result.events.size();
  EventLines lines = scriptLinesOf(result.header, result.events);
  result = ImportResult();

  StaticText4->setText(fileName);
  LockFlag = 0;
  ButtonSperreClick();
  showOpenedScript(fileName, std::move(lines), written);

  // The new script is translated against the file it was made from.
  if (const std::optional<QString> why = referenceLink_->openChosen(sourceOf(path, options));
      why && !why->isEmpty()) {
    dialogs().warning(this, *why, "Open reference");
    return;
  }
  statusBar()->showMessage(
      QString("New translation: %1 events with the times of %2, each waiting for its text.")
          .arg(events)
          .arg(QFileInfo(path).fileName()));
}

void TForm1::CopyReferenceText1Click() {
  if (!editorHoldsEventText_) return;
  const std::optional<ReferenceCue> cue = cueHere(*referenceLink_, *statusBar());
  if (!cue) return;
  if (!report(editing_.copyReferenceText(cue->text))) return;
  const bool unapplied = hasUnappliedChanges();
  loadEditorText();
  Refresh1Click();
  showUnappliedChanges(unapplied);
}

void TForm1::CopyReferenceTimes1Click() {
  const std::optional<ReferenceCue> cue = cueHere(*referenceLink_, *statusBar());
  if (!cue) return;
  if (!report(editing_.copyReferenceTimes(cue->start, cue->end))) return;
  loadTimeDigits();
}

void TForm1::NextUntranslated1Click() {
  if (!referenceLink_->reference()) {
    statusBar()->showMessage("No reference is open.");
    return;
  }
  const int count = document_.eventCount();
  const int current = document_.eventSelection();
  // Once round from the event after the current one.
  for (int step = 1; step <= count; ++step) {
    const int event = ((current < 0 ? -1 : current) + step) % count;
    if (!referenceLink_->untranslated(event)) continue;
    if (event <= current) statusBar()->showMessage("Went on from the first event.");
    ListBox3->setItemIndex(event);
    ListBox3Click();
    ListBox3->setFocus();
    return;
  }
  statusBar()->showMessage("Every event is translated.");
}
