// A script that another program changed since it was opened or applied:
// Apply asks before writing over that change, and the window says once, when
// it is activated again, that the file changed. A reference another program
// changed is read again then.
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QStatusBar>
#include <filesystem>

#include "ReferenceLink.h"
#include "Unit1.h"

using namespace corvilen;

bool TForm1::mayOverwriteScript() {
  bool changed = false;
  // Unchanged times and sizes mean the bytes are read and hashed: a large
  // script does that on the worker, as Apply writes it.
  inBackground("Applying to script: checking",
               static_cast<std::uint64_t>(QFileInfo(document_.path()).size()),
               [&](ByteProgress&) { changed = document_.fileChangedOnDisk(); });
  if (!changed) return true;
  // A folder, FIFO or device in the script's place cannot be overwritten:
  // the write refuses it and says why.
  const std::filesystem::path file = QFile::encodeName(document_.path()).toStdString();
  std::error_code ignored;
  const std::filesystem::file_type now = std::filesystem::status(file, ignored).type();
  if (now != std::filesystem::file_type::not_found && now != std::filesystem::file_type::regular)
    return true;
  if (!dialogs().confirm(this,
                         "The script was changed by another program since it was opened. "
                         "Overwrite it with your version?",
                         QApplication::applicationName(), "Overwrite"))
    return false;
  // A link put in the script's place is replaced, never written through: what
  // it names is not the file that was opened.
  if (!document_.fileOnDisk()->link && std::filesystem::is_symlink(file, ignored))
    std::filesystem::remove(file, ignored);
  return true;
}

bool TForm1::mayReplaceChosenFile(const QString& path,
                                  const std::optional<FileFingerprint>& chosen) {
  if (!fileChangedSince(QFile::encodeName(path).toStdString(), chosen)) return true;
  return dialogs().confirm(this,
                           QString("\"%1\" was changed by another program since it was chosen. "
                                   "Overwrite it?")
                               .arg(QDir::toNativeSeparators(path)),
                           QApplication::applicationName(), "Overwrite");
}

void TForm1::noticeScriptChangedOnDisk() {
  // Only the file's status is looked at: activating the window reads nothing.
  if (busy_ || !document_.fileOnDisk() || changeNoticedFor_ == document_.fileOnDisk()) return;
  if (!document_.fileChangedOnDisk(false)) return;
  changeNoticedFor_ = document_.fileOnDisk();
  statusBar()->showMessage("The script was changed by another program since it was opened.");
}

void TForm1::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
    noticeScriptChangedOnDisk();
    if (referenceLink_) referenceLink_->windowActivated();
  }
  QMainWindow::changeEvent(event);
}
