// Open, New script, Apply to script, and the guard against losing unapplied changes.
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <filesystem>

#include "EventLine.h"
#include "FilePath.h"
#include "NewScript.h"
#include "RecoveryKeeper.h"
#include "ScriptCodePages.h"
#include "Unit1.h"
#include "WindowPlace.h"

using namespace corvilen;

namespace {}  // namespace

void TForm1::SpeedButton1Click() {
  if (!confirmUnappliedChanges()) return;
  const QString path = dialogs().openFileName(this, OpenDialog1Filter, scriptFolder());
  StaticText4->setText(path);
  LockFlag = 1;
  ButtonSperreClick();
  openFile(path);
}

void TForm1::openFile(const QString& path) {
  if (!QFileInfo::exists(path)) return;
  LockFlag = 0;
  ButtonSperreClick();

  // A refused file never reaches the lists, so the script shown before stays
  // whole behind the lock.
  const auto refuse = [&](const QString& context) {
    QString text = "This is not a Corvilen generated script!";
    if (!context.isEmpty()) text += "\n\n" + context;
    dialogs().warning(this, text, "File load error!");
    LockFlag = 1;
    ButtonSperreClick();
  };
  EventLines lines;
  FileFingerprint opened;
  ScriptDocument::NumberedEntries entries;
  const std::string carriedTag = document_.carriedTypeTag();
  try {
    inBackground("Opening script", static_cast<std::uint64_t>(QFileInfo(path).size()),
                 [&](ByteProgress& progress) {
                   lines = readScriptLines(filePath(path), &progress, &opened);
                   // The list's entries too, while the window answers.
                   entries = ScriptDocument::numberEntries(lines, kHeaderLineCount, carriedTag);
                 });
  } catch (const NotAScriptError& error) {
    refuse(QString::fromLocal8Bit(error.what()));
    return;
  } catch (const FileError& error) {
    dialogs().error(this, QString::fromLocal8Bit(error.what()));
    LockFlag = 1;
    ButtonSperreClick();
    return;
  }
  if (!hasSignature(lines)) {
    refuse(isImportableSubtitles(path)
               ? QString("These are subtitles of another program: File > Import subtitles... "
                         "brings them into a new script.")
               : QString());
    return;
  }
  // Apply would otherwise write the first event into the header block.
  if (!hasCompleteHeader(lines)) {
    refuse(QString("%1: the header block has only %2 of its %3 lines.")
               .arg(path)
               .arg(lines.size())
               .arg(kHeaderLineCount));
    return;
  }
  showOpenedScript(path, std::move(lines), opened, std::move(entries));
}

void TForm1::showOpenedScript(const QString& path, EventLines lines,
                              const FileFingerprint& fingerprint,
                              ScriptDocument::NumberedEntries entries) {
  document_.setPath(QFileInfo(path).absoluteFilePath());
  document_.load(std::move(lines), std::move(entries));
  document_.setFileOnDisk(fingerprint);
  scriptOpened();
  showInCodePage(rememberedCodePage(path));

  const int first = document_.eventCount() > 0 ? 0 : -1;
  selectDisplayRow(first);
  document_.setEventSelection(first);
  // A script without events is open all the same; there is nothing to load
  // until an event is added.
  if (first >= 0) ListBox3Click();
  offerRecoveryCopy();
}

void TForm1::openScript(const QString& path) {
  guarded([&] {
    const QString absolute = path.isEmpty() ? path : QFileInfo(path).absoluteFilePath();
    StaticText4->setText(absolute);
    LockFlag = 1;
    ButtonSperreClick();
    openFile(absolute);
  });
}

void TForm1::SpeedButton2Click() {
  if (!confirmUnappliedChanges()) return;
  const QString chosenName = dialogs().saveFileName(this, SaveDialog1Filter, scriptFolder());
  if (chosenName.isEmpty()) return;
  QString fileName;
  if (!report(createNewScript(chosenName, fileName))) {
    LockFlag = 1;
    ButtonSperreClick();
    return;
  }
  StaticText4->setText(fileName);
  openFile(fileName);
}

void TForm1::Button1Click() {
  Refresh1Click();
  applyToScript();
}

bool TForm1::applyToScript() {
  if (!mayOverwriteScript()) return false;
  const int selection = document_.displaySelection();
  const Outcome outcome =
      editing_.apply(document_.path(), [this](const QString& caption, std::uint64_t bytes,
                                              const std::function<void(ByteProgress&)>& work) {
        inBackground(caption, bytes, work);
      });
  // Nothing was written when it failed: the lists, the selections and the
  // file stay as they were.
  for (const Message& message : outcome.messages) dialogs().error(this, message.text);
  if (outcome.kind == Outcome::Kind::Failed) return false;
  selectDisplayRow(selection);
  document_.setEventSelection(selection);
  return true;
}

bool TForm1::hasUnappliedChanges() const { return document_.hasUnappliedChanges(); }

bool TForm1::confirmUnappliedChanges() {
  // Only an open, unlocked script can be applied; behind the lock there is
  // nothing the user could still write (and the path bar may name another
  // file).
  if (LockFlag != 0 || !hasUnappliedChanges()) return true;
  switch (dialogs().askApplyChanges(this)) {
    case UnappliedChoice::Apply:
      Refresh1Click();
      return applyToScript();
    case UnappliedChoice::Discard:
      recovery().discard();
      return true;
    case UnappliedChoice::Cancel:
      break;
  }
  return false;
}

void TForm1::closeEvent(QCloseEvent* event) {
  // The window goes when the Open or Apply under way has finished.
  if (busy_) {
    event->ignore();
    return;
  }
  if (!confirmUnappliedChanges()) {
    event->ignore();
    return;
  }
  saveWindowPlace(*this);
  QMainWindow::closeEvent(event);
}
