// The find and replace window: the pattern, the replacement, the options,
// the scope and three buttons. It only gathers what the user asks; the main
// window searches and replaces.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "TextSearch.h"

namespace corvilen {

class FindReplaceDialog : public QDialog {
  Q_OBJECT
 public:
  explicit FindReplaceDialog(QWidget* parent = nullptr);

  SearchOptions options() const;
  // True when only the selected events are searched.
  bool selectedOnly() const;
  // Shows why the pattern cannot be searched for; an empty text hides it.
  void showError(const QString& text);

  QLineEdit* FindText = nullptr;
  QLineEdit* ReplaceText = nullptr;
  QCheckBox* MatchCase = nullptr;
  QCheckBox* WholeWord = nullptr;
  QCheckBox* RegularExpression = nullptr;
  QCheckBox* SkipTags = nullptr;
  QRadioButton* AllEvents = nullptr;
  QRadioButton* SelectedEvents = nullptr;
  QPushButton* FindNext = nullptr;
  QPushButton* ReplaceOne = nullptr;
  QPushButton* ReplaceAll = nullptr;
  QLabel* FindError = nullptr;

 signals:
  void findNextClicked();
  void replaceOneClicked();
  void replaceAllClicked();
};

}  // namespace corvilen
