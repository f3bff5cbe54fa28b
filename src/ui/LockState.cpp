// Start-up, the lock flag, always on top, exit and about.
#include <QApplication>

#include "Unit1.h"
#include "Unit2.h"

void TForm1::FormShow() {
  RichEdit1->clear();
  LockFlag = 1;
  ButtonSperreClick();
}

void TForm1::ButtonSperreClick() {
  const bool enabled = LockFlag == 0;
  for (QObject* control : lockControlSet()) {
    if (auto* widget = qobject_cast<QWidget*>(control))
      widget->setEnabled(enabled);
    else if (auto* entry = qobject_cast<QAction*>(control))
      entry->setEnabled(enabled);
  }
  updateUndoActions();
  updateCommandStates();
}

void TForm1::CheckBox1Click() {
  const bool wasVisible = isVisible();
  setWindowFlag(Qt::WindowStaysOnTopHint, false);
  if (CheckBox1->isChecked()) setWindowFlag(Qt::WindowStaysOnTopHint, true);
  // Changing the window flags hides a window; bring it back as it was.
  if (wasVisible) show();
  LockFlag = 0;
  ButtonSperreClick();
}

void TForm1::Exit1Click() { close(); }

void TForm1::About1Click() { dialogs().showModal(aboutWindow()); }
