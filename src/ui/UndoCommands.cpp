// Undo and Redo of the Edit menu: one history for every change of the script,
// the text box's own included.
#include "Unit1.h"

using namespace corvilen;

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
