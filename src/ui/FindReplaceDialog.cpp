#include "FindReplaceDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "NamedWidget.h"

namespace corvilen {

FindReplaceDialog::FindReplaceDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("FindReplaceDialog");
  setWindowTitle("Find and replace");

  FindText = namedWidget<QLineEdit>("FindText");
  ReplaceText = namedWidget<QLineEdit>("ReplaceText");
  FindError = namedWidget<QLabel>("FindError");
  FindError->setStyleSheet("color: #b00000;");
  FindError->setWordWrap(true);
  FindError->hide();
  MatchCase = namedWidget<QCheckBox>("MatchCase", "Match case");
  WholeWord = namedWidget<QCheckBox>("WholeWord", "Whole word");
  RegularExpression = namedWidget<QCheckBox>("RegularExpression", "Regular expression");
  SkipTags = namedWidget<QCheckBox>("SkipTags", "Skip tags");
  SkipTags->setToolTip("Never match inside {...} override blocks or a line break");
  SkipTags->setChecked(true);
  AllEvents = namedWidget<QRadioButton>("AllEvents", "All events");
  SelectedEvents = namedWidget<QRadioButton>("SelectedEvents", "Selected events");
  AllEvents->setChecked(true);
  FindNext = namedWidget<QPushButton>("FindNext", "Find next");
  ReplaceOne = namedWidget<QPushButton>("ReplaceOne", "Replace");
  ReplaceAll = namedWidget<QPushButton>("ReplaceAll", "Replace all");
  FindNext->setDefault(true);
  auto* close = namedWidget<QPushButton>("FindClose", "Close");

  auto* fields = new QFormLayout;
  fields->addRow("Find:", FindText);
  fields->addRow(QString(), FindError);
  fields->addRow("Replace with:", ReplaceText);

  auto* options = new QGroupBox("Options");
  auto* optionBox = new QVBoxLayout(options);
  for (QCheckBox* box : {MatchCase, WholeWord, RegularExpression, SkipTags})
    optionBox->addWidget(box);
  auto* scope = new QGroupBox("Search in");
  auto* scopeBox = new QVBoxLayout(scope);
  scopeBox->addWidget(AllEvents);
  scopeBox->addWidget(SelectedEvents);
  scopeBox->addStretch();
  auto* choices = new QHBoxLayout;
  choices->addWidget(options);
  choices->addWidget(scope);

  auto* buttons = new QVBoxLayout;
  for (QPushButton* button : {FindNext, ReplaceOne, ReplaceAll, close}) buttons->addWidget(button);
  buttons->addStretch();

  auto* left = new QVBoxLayout;
  left->addLayout(fields);
  left->addLayout(choices);
  auto* whole = new QHBoxLayout(this);
  whole->addLayout(left, 1);
  whole->addLayout(buttons);

  connect(FindNext, &QPushButton::clicked, this, &FindReplaceDialog::findNextClicked);
  connect(ReplaceOne, &QPushButton::clicked, this, &FindReplaceDialog::replaceOneClicked);
  connect(ReplaceAll, &QPushButton::clicked, this, &FindReplaceDialog::replaceAllClicked);
  connect(close, &QPushButton::clicked, this, &QDialog::close);
  // A changed pattern or option is checked again at the next search.
  connect(FindText, &QLineEdit::textChanged, this, [this] { showError({}); });
  connect(RegularExpression, &QCheckBox::toggled, this, [this] { showError({}); });
}

SearchOptions FindReplaceDialog::options() const {
  return {.matchCase = MatchCase->isChecked(),
          .wholeWord = WholeWord->isChecked(),
          .regularExpression = RegularExpression->isChecked(),
          .skipTags = SkipTags->isChecked()};
}

bool FindReplaceDialog::selectedOnly() const { return SelectedEvents->isChecked(); }

void FindReplaceDialog::showError(const QString& text) {
  FindError->setText(text);
  FindError->setVisible(!text.isEmpty());
}

}  // namespace corvilen
