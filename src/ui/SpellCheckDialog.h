// "Check spelling": one misspelled word at a time, in its event, with the
// dictionary's suggestions. The main window walks the script and acts on the
// buttons; this window only shows and asks.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextEdit>

#include "SpellingWords.h"

namespace corvilen {

class SpellCheckDialog : public QDialog {
  Q_OBJECT
 public:
  explicit SpellCheckDialog(QWidget* parent = nullptr);

  // Shows word in the editor text of event (counted from 0, shown from 1).
  void showWord(int event, const QString& editorText, const SpellingWord& word,
                const QStringList& suggestions);
  // Nothing more to show: the message instead, the buttons off.
  void showDone(const QString& message);
  QString replacement() const { return SpellReplacement->text(); }

  QLabel* SpellEvent = nullptr;
  QTextEdit* SpellContext = nullptr;
  QLineEdit* SpellReplacement = nullptr;
  QListWidget* SpellSuggestions = nullptr;
  QPushButton* SpellReplace = nullptr;
  QPushButton* SpellReplaceAll = nullptr;
  QPushButton* SpellIgnore = nullptr;
  QPushButton* SpellIgnoreAll = nullptr;
  QPushButton* SpellAdd = nullptr;

 signals:
  void replaceClicked();
  void replaceAllClicked();
  void ignoreClicked();
  void ignoreAllClicked();
  void addClicked();

 private:
  void enableActions(bool enabled);
};

}  // namespace corvilen
