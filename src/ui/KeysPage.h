// Settings, "Keys": every command of the window with its keys. A key is
// recorded for the selected command or cleared; a key another command has is
// named before it moves; the defaults come back with one button. The page
// edits a copy; the window applies it when the dialog is accepted.
#pragma once

#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QWidget>

#include "CommandKeys.h"

namespace corvilen {

class Dialogs;

// A field that takes the next key pressed in it, with its modifiers, as one
// key (Tab and Shift+Tab still move on, Escape still closes the dialog).
class KeyRecorder : public QLineEdit {
  Q_OBJECT
 public:
  explicit KeyRecorder(QWidget* parent = nullptr);

 signals:
  void keyRecorded(const QKeySequence& key);

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

class KeysPage : public QWidget {
  Q_OBJECT
 public:
  KeysPage(const CommandKeyMap& keys, Dialogs& dialogs, QWidget* parent = nullptr);

  const CommandKeyMap& keys() const { return keys_; }
  // Selects the command's row; false when no row is the command's.
  bool selectCommand(const QString& name);

  QLineEdit* filter;   // "KeyFilter": shows the rows whose command or keys hold its text
  QTableWidget* list;  // "KeyList": command, keys; a row per command
  KeyRecorder* edit;   // "KeyEdit": records the selected command's key
  QPushButton* clear;  // "ClearKey"
  QPushButton* reset;  // "ResetKeys": every command's default keys
  QLabel* note;        // "KeyNote": a key the window manager may keep

 private:
  QString currentCommand() const;
  void record(const QKeySequence& key);
  void showKeys();
  void showCurrentKey();
  void applyFilter();

  CommandKeyMap keys_;
  Dialogs& dialogs_;
};

}  // namespace corvilen
