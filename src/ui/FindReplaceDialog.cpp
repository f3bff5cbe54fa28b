#include "FindReplaceDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace corvilen {

namespace {

template <typename Widget, typename... Arguments>
Widget* named(const char* objectName, Arguments&&... arguments) {
  auto* widget = new Widget(std::forward<Arguments>(arguments)...);
  widget->setObjectName(objectName);
  return widget;
}

}  // namespace

FindReplaceDialog::FindReplaceDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("FindReplaceDialog");
  setWindowTitle("Find and replace");

  FindText = named<QLineEdit>("FindText");
  ReplaceText = named<QLineEdit>("ReplaceText");
  FindError = named<QLabel>("FindError");
  FindError->setStyleSheet("color: #b00000;");
  FindError->setWordWrap(true);
  FindError->hide();
  MatchCase = named<QCheckBox>("MatchCase", "Match case");
  WholeWord = named<QCheckBox>("WholeWord", "Whole word");
  RegularExpression = named<QCheckBox>("RegularExpression", "Regular expression");
  SkipTags = named<QCheckBox>("SkipTags", "Skip tags");
  SkipTags->setToolTip("Never match inside {...} override blocks or a line break");
  SkipTags->setChecked(true);
  AllEvents = named<QRadioButton>("AllEvents", "All events");
  SelectedEvents = named<QRadioButton>("SelectedEvents", "Selected events");
  AllEvents->setChecked(true);
  FindNext = named<QPushButton>("FindNext", "Find next");
  ReplaceOne = named<QPushButton>("ReplaceOne", "Replace");
  ReplaceAll = named<QPushButton>("ReplaceAll", "Replace all");
  FindNext->setDefault(true);
  auto* close = named<QPushButton>("FindClose", "Close");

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
