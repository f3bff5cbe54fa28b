// Open, New script, Apply to script, and the guard against losing unapplied changes.
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <filesystem>

#include "EventLine.h"
#include "Unit1.h"

using namespace corvilen;

namespace {

std::filesystem::path filePath(const QString& path) {
  return std::filesystem::path(QFile::encodeName(path).toStdString());
}

}  // namespace

void TForm1::SpeedButton1Click() {
  if (ReopenFlag == 0) {
    if (!confirmUnappliedChanges()) return;
    StaticText4->setText(dialogs().openFileName(this, OpenDialog1Filter));
    LockFlag = 1;
    ButtonSperreClick();
  }
  ReopenFlag = 0;

  const QString path = StaticText4->text();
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
  Lines lines;
  try {
    lines = readLines(filePath(path));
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
    refuse(QString());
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
  loadLists(std::move(lines));
  rememberApplied();

  const int first = ListBox1.count() > 0 ? 0 : -1;
  ListBox3->setItemIndex(first);
  ListBox1.ItemIndex = first;
  // A script without events is open all the same; there is nothing to load
  // until an event is added.
  if (first >= 0) ListBox3Click();
}

void TForm1::openScript(const QString& path) {
  guarded([&] {
    StaticText4->setText(path.isEmpty() ? path : QFileInfo(path).absoluteFilePath());
    LockFlag = 1;
    ButtonSperreClick();
    ReopenFlag = 1;
    SpeedButton1Click();
  });
}

void TForm1::SpeedButton2Click() {
  if (!confirmUnappliedChanges()) return;
  const QString chosenName = dialogs().saveFileName(this, SaveDialog1Filter);
  if (chosenName.isEmpty()) return;
  const QString fileName = QString::fromStdString(newScriptFileName(chosenName.toStdString()));

  if (QFileInfo::exists(chosenName) || QFileInfo::exists(fileName)) {
    dialogs().warning(this, "File already exists!", "Error!");
    LockFlag = 1;
    ButtonSperreClick();
    return;
  }
  try {
    writeLines(filePath(fileName), newScriptLines());
  } catch (const FileError& error) {
    dialogs().warning(this, "Could not save File!\n\n" + QString::fromLocal8Bit(error.what()),
                      "Error!");
    LockFlag = 1;
    ButtonSperreClick();
    return;
  }

  StaticText4->setText(fileName);
  ReopenFlag = 1;
  SpeedButton1Click();
}

void TForm1::Button1Click() {
  Refresh1Click();
  applyToScript();
}

bool TForm1::applyToScript() {
  const int selection = ListBox3->ItemIndex();
  const std::filesystem::path path = filePath(StaticText4->text());
  try {
    writeScript(path, ListBox2.Items, ListBox1.Items);
  } catch (const FileError& error) {
    // Nothing was read back: the lists, the selections and the file stay as
    // they were.
    dialogs().error(this, QString::fromLocal8Bit(error.what()));
    return false;
  }
  try {
    // Reading back normally finds what was just written; then the lists
    // already hold it, and only the display list is built again. A file that
    // reads back otherwise (changed by another program meanwhile, or a byte
    // the reader takes for a line end) is reported, never loaded: loading it
    // would quietly drop or split events.
    const std::optional<std::size_t> differs =
        firstDifference(path, ListBox2.Items, ListBox1.Items);
    rebuildDisplayList();
    if (differs) {
      dialogs().error(this, QString("The script was written to %1, but reading it back gives "
                                    "something else from line %2 on. The events shown were "
                                    "kept as they are; apply again to write them.")
                                .arg(StaticText4->text())
                                .arg(*differs));
    } else {
      rememberApplied();
    }
  } catch (const FileError& error) {
    // The file holds what was written, which the lists still hold as well.
    dialogs().error(this, QString::fromLocal8Bit(error.what()));
    rebuildDisplayList();
    rememberApplied();
  }
  ListBox3->setItemIndex(selection);
  ListBox1.ItemIndex = selection;
  return true;
}

std::vector<std::string> TForm1::buildDisplayEntries(const Lines& events) {
  std::vector<std::string> entries;
  entries.reserve(events.size());
  long long number = 0;
  for (const std::string& line : events) {
    TypeTag = detectTypeTag(line, TypeTag);
    entries.push_back(displayEntry(line, ++number, TypeTag));
  }
  return entries;
}

void TForm1::loadLists(Lines lines) {
  SplitScript split = splitScript(std::move(lines));
  // The old lists go before the new entries are built, so that a large
  // script is never held three times over.
  ListBox2.Items = std::move(split.header);
  ListBox1.Items = std::move(split.events);
  rebuildDisplayList();
}

void TForm1::rebuildDisplayList() {
  // The old entries go first, so that both sets are never held at once.
  ListBox3->items().reset({});
  ListBox3->items().reset(buildDisplayEntries(ListBox1.Items));
}

void TForm1::rememberApplied() {
  appliedHeader_ = digestOf(ListBox2.Items);
  appliedEvents_ = digestOf(ListBox1.Items);
}

bool TForm1::hasUnappliedChanges() const {
  return digestOf(ListBox2.Items) != appliedHeader_ || digestOf(ListBox1.Items) != appliedEvents_;
}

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
      return true;
    case UnappliedChoice::Cancel:
      break;
  }
  return false;
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (!confirmUnappliedChanges()) {
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
}
