// Recovery copies in the window: the copy of the open script found at Open,
// the copies a crash left offered at start, and a damaged copy kept aside.
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStatusBar>
#include <filesystem>
#include <optional>

#include "FilePath.h"
#include "RecoveryCopy.h"
#include "RecoveryFolder.h"
#include "RecoveryKeeper.h"
#include "Unit1.h"

using namespace corvilen;

namespace {

QString shownTime(std::int64_t savedMs) {
  return QLocale().toString(QDateTime::fromMSecsSinceEpoch(savedMs), QLocale::ShortFormat);
}

// The header holds the path as file-name bytes, so it is decoded the way Qt decodes file names.
QString scriptPathOf(const RecoveryHeader& header) {
  return QFile::decodeName(QByteArray::fromStdString(header.scriptPath));
}

}  // namespace

// Has to run before offerRecoveryCopy or offerRecoveredCopies, since both dereference recovery_.
void TForm1::setUpRecovery() {
  recovery_ = std::make_unique<RecoveryKeeper>(document_);
  // Said once for each reason, so that a folder that cannot be written does
  // not cover the status bar at every copy.
  connect(recovery_.get(), &RecoveryKeeper::writeFailed, this, [this](const QString& reason) {
    // A successful write clears the remembered reason, so the same failure is shown again after a
    // good copy: fail, fail, written, fail gives two messages.
    if (reason == lastRecoveryProblem_) return;
    lastRecoveryProblem_ = reason;
    statusBar()->showMessage(reason + ". Your changes are kept in the window; apply them.");
  });
  connect(recovery_.get(), &RecoveryKeeper::written, this,
          [this] { lastRecoveryProblem_.clear(); });
}

// A damaged copy is never loaded, never deleted: it goes to the damaged
// folder, and one sentence says so.
static QString keptAside(const QString& folder, const std::string& name, const QString& script,
                         const QString& why) {
  // A failed move becomes a sentence rather than an exception, so the caller can go on to the next
  // copy; both sentences say where the copy is.
  QString where;
  try {
    where = QString::fromStdString(keepDamagedCopyAside(filePath(folder), name).string());
  } catch (const FileError& error) {
    return QString(
               "The recovery copy of %1 is damaged (%2) and was not loaded; it stays where it "
               "is, since it could not be moved aside (%3).")
        .arg(script, why, QString::fromLocal8Bit(error.what()));
  }
  return QString("The recovery copy of %1 is damaged (%2) and was not loaded; it was kept as %3.")
      .arg(script, why, where);
}

// Compares the copy with the open script and, where they differ, can put the copy's lines in its
// place. document_ must already hold the file's lines, since they are what the copy is measured
// against.
void TForm1::offerRecoveryCopy() {
  const QString script = document_.path();
  const std::string name = RecoveryKeeper::copyNameFor(script);
  const QString copyPath = recovery_->copyPathFor(script);
  const QFileInfo copyInfo(copyPath);
  // exists() follows links and is false when the target is gone, so a dangling link needs its own
  // test to get past this line.
  if (!copyInfo.exists() && !copyInfo.isSymLink()) return;
  // Another Corvilen is editing this script: its copy is its own.
  if (RecoveryKeeper::copyInUseElsewhere(recovery_->folder(), name)) return;
  std::optional<RecoveredScript> recovered;
  // A damaged copy is moved aside, while one that cannot be read stays where it is. Both leave the
  // opened script as it stands.
  try {
    recovered = readRecoveryCopy(filePath(copyPath));
  } catch (const DamagedRecoveryError& error) {
    dialogs().warning(
        this, keptAside(recovery_->folder(), name, script, QString::fromLocal8Bit(error.what())),
        "Caution!");
    return;
  } catch (const FileError& error) {
    statusBar()->showMessage(QString::fromLocal8Bit(error.what()));
    return;
  }
  const LineList copied(recovered->lines);
  // A copy that holds what the file holds (Apply ended before it could take
  // the copy away) has nothing to give back.
  bool same = copied.size() == document_.header().size() + document_.events().size();
  // The copy holds header and events in one run; the document keeps them apart. With a header of 3
  // lines, copied[2] is compared with header()[2] and copied[3] with events()[0]. The size test
  // above keeps both indexes in range.
  for (std::size_t i = 0; same && i < copied.size(); ++i) {
    const std::size_t headerSize = document_.header().size();
    same = copied[i] == (i < headerSize ? std::string_view(document_.header()[i])
                                        : document_.events()[i - headerSize]);
  }
  if (same) {
    removeRecoveryCopy(filePath(recovery_->folder()), name);
    return;
  }
  // Set while offerRecoveredCopies opens the script: Restore was chosen there already, so the
  // question is not put twice.
  if (!restoreWithoutAsking_) {
    const RestoreChoice choice =
        dialogs().askRestore(this, QString("Corvilen closed before these changes were applied "
                                           "(%1). Restore them?")
                                       .arg(shownTime(recovered->header.savedMs)));
    if (choice == RestoreChoice::Later) return;
    if (choice == RestoreChoice::Discard) {
      removeRecoveryCopy(filePath(recovery_->folder()), name);
      return;
    }
  }
  // A restore that fails returns before the copy is adopted, and the file stays on disk.
  if (!report(editing_.restoreScript(copied))) return;
  // From here the copy is this session's: Apply or Discard takes it away.
  recovery_->adoptCopy();
  const int current = document_.eventSelection();
  selectDisplayRow(current);
  if (current >= 0) ListBox3Click();
}

// Gathers the readable copies into rows, then asks about one at a time until none is left, the
// user puts it off, or one is restored. found and rows run in parallel, so a row's index also
// finds its file name.
void TForm1::offerRecoveredCopies() {
  guarded([this] {
    const QString folder = recovery_->folder();
    struct Found {
      std::string name;
      QString script;
    };
    std::vector<Found> found;
    std::vector<RecoveredCopyRow> rows;
    QStringList damaged;
    for (const std::string& name : recoveryCopyNames(filePath(folder))) {
      if (RecoveryKeeper::copyInUseElsewhere(folder, name)) continue;
      const QString copyPath = folder + "/" + QString::fromStdString(name);
      try {
        const RecoveredScript copy = readRecoveryCopy(filePath(copyPath));
        const QString script = scriptPathOf(copy.header);
        RecoveredCopyRow row{script, shownTime(copy.header.savedMs), 0, QFileInfo(script).isFile()};
        EventLines events = copy.lines;
        // A copy shorter than the header is cut to nothing and counts as zero events.
        events.eraseFront(std::min(events.size(), kHeaderLineCount));
        row.changedEvents = static_cast<int>(events.size());
        if (row.scriptExists) {
          try {
            EventLines fileEvents = readScriptLines(filePath(script));
            fileEvents.eraseFront(std::min(fileEvents.size(), kHeaderLineCount));
            row.changedEvents = static_cast<int>(changedEventCount(fileEvents, events));
          } catch (const FileError&) {
            // Counted against nothing: every event is the copy's.
          }
        }
        // Both lists grow together, after the reads that can throw, so they keep the same length
        // and order.
        found.push_back({name, script});
        rows.push_back(row);
      } catch (const DamagedRecoveryError& error) {
        damaged << keptAside(folder, name, copyPath, QString::fromLocal8Bit(error.what()));
      } catch (const FileError& error) {
        statusBar()->showMessage(QString::fromLocal8Bit(error.what()));
      }
    }
    if (!damaged.isEmpty()) dialogs().warning(this, damaged.join("\n"), "Caution!");
    while (!rows.empty()) {
      const RecoveredCopyChoice choice = dialogs().chooseRecoveredCopy(this, rows);
      // A row outside the list is treated as Later, which also keeps the indexing below in bounds.
      if (choice.row < 0 || choice.row >= static_cast<int>(rows.size()) ||
          choice.action == RecoveredCopyChoice::Action::Later)
        return;
      const auto at = static_cast<std::size_t>(choice.row);
      const Found chosen = found[at];
      // Drops the same index from both lists: without row 0 of three, rows 1 and 2 become 0 and 1
      // in each.
      const auto forget = [&] {
        found.erase(found.begin() + choice.row);
        rows.erase(rows.begin() + choice.row);
      };
      // A break leaves just the switch, so a cancelled or failed action shows the list again with
      // its row still there.
      switch (choice.action) {
        case RecoveredCopyChoice::Action::Restore:
          if (!rows[at].scriptExists) break;
          restoreWithoutAsking_ = true;
          openScript(chosen.script);
          restoreWithoutAsking_ = false;
          // The window holds one open script, so a restore ends the offering; the remaining copies
          // stay on disk.
          return;
        case RecoveredCopyChoice::Action::SaveAs: {
          const QString target = dialogs().saveFileName(this, SaveDialog1Filter,
                                                        QFileInfo(chosen.script).absolutePath());
          if (target.isEmpty()) break;
          try {
            const RecoveredScript copy =
                readRecoveryCopy(filePath(folder + "/" + QString::fromStdString(chosen.name)));
            EventLines events = copy.lines;
            const Lines header = [&] {
              Lines lines;
              for (std::size_t i = 0; i < std::min(copy.lines.size(), kHeaderLineCount); ++i)
                lines.emplace_back(copy.lines[i]);
              return lines;
            }();
            // Erases as many lines as the header took, not the constant, so a short copy is not
            // overrun.
            events.eraseFront(header.size());
            writeScript(filePath(target), header, events);
          } catch (const FileError& error) {
            dialogs().error(this, QString::fromLocal8Bit(error.what()));
            break;
          }
          // Reached only once writeScript has returned, so a failed save leaves the recovered text
          // on disk.
          removeRecoveryCopy(filePath(folder), chosen.name);
          statusBar()->showMessage(QString("The recovered script was saved as %1.").arg(target));
          forget();
          break;
        }
        case RecoveredCopyChoice::Action::Discard:
          if (!dialogs().confirm(this,
                                 QString("Discard the unapplied changes to %1? They cannot be "
                                         "restored afterwards.")
                                     .arg(chosen.script),
                                 "Caution!", "Discard"))
            break;
          removeRecoveryCopy(filePath(folder), chosen.name);
          forget();
          break;
        case RecoveredCopyChoice::Action::Later:
          return;
      }
    }
  });
}
