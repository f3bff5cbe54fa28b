// Undo and Redo of the Edit menu: one history for every change of the script,
// the text box's own included.
#include <QKeySequence>

#include "Unit1.h"

using namespace corvilen;

void TForm1::createUndoActions() {
  // Beside the design's entries, after them, so that theirs keep their places.
  Edit5->addSeparator()->setObjectName("N2");
  Undo1 = Edit5->addAction("Undo");
  Undo1->setObjectName("Undo1");
  Undo1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
  Redo1 = Edit5->addAction("Redo");
  Redo1->setObjectName("Redo1");
  Redo1->setShortcuts(
      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
  // The Edit menu may be shut behind the lock; the keys still reach these.
  for (QAction* entry : {Undo1, Redo1}) {
    entry->setShortcutContext(Qt::WindowShortcut);
    addAction(entry);
  }
  updateUndoActions();
}

void TForm1::updateUndoActions() {
  if (!Undo1 || !Redo1) return;
  const bool open = LockFlag == 0;
  const QString undoName = document_.undoText();
  const QString redoName = document_.redoText();
  Undo1->setText(undoName.isEmpty() ? QString("Undo") : "Undo " + undoName);
  Redo1->setText(redoName.isEmpty() ? QString("Redo") : "Redo " + redoName);
  Undo1->setEnabled(open && document_.canUndo());
  Redo1->setEnabled(open && document_.canRedo());
}

void TForm1::Undo1Click() {
  if (LockFlag != 0) return;
  showReplayedStep(document_.undo());
}

void TForm1::Redo1Click() {
  if (LockFlag != 0) return;
  showReplayedStep(document_.redo());
}

void TForm1::showReplayedStep(int event) {
  updateUndoActions();
  if (event < 0) return;
  selectDisplayRow(event);
  document_.setEventSelection(event);
  ListBox3Click();
}

void TForm1::selectDisplayRow(int index) {
  ListBox3->setItemIndex(index);
  document_.setDisplaySelection(index);
}
