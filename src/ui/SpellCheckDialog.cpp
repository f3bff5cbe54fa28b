/*
 * Shows one misspelled word inside its event's text, with suggestions, and passes the user's
 * choice on as signals. Clicks on the action buttons are forwarded as signals without data, so the
 * receiver fetches the new text through replacement(). It then calls showWord for the next word or
 * showDone at the end. showDone turns the actions off and showWord turns them on again, so the
 * same window can serve several runs.
 */
#include "SpellCheckDialog.h"

#include <QGridLayout>
#include <QTextCursor>
#include <QVBoxLayout>

#include "NamedWidget.h"

namespace corvilen {

SpellCheckDialog::SpellCheckDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("SpellCheckDialog");
  setWindowTitle("Check spelling");

  SpellEvent = namedWidget<QLabel>("SpellEvent");
  SpellContext = namedWidget<QTextEdit>("SpellContext");
  SpellContext->setReadOnly(true);
  SpellContext->setLineWrapMode(QTextEdit::WidgetWidth);
  SpellContext->setMaximumHeight(90);
  SpellReplacement = namedWidget<QLineEdit>("SpellReplacement");
  SpellSuggestions = namedWidget<QListWidget>("SpellSuggestions");
  SpellReplace = namedWidget<QPushButton>("SpellReplace", "Replace");
  SpellReplaceAll = namedWidget<QPushButton>("SpellReplaceAll", "Replace all");
  SpellIgnore = namedWidget<QPushButton>("SpellIgnore", "Ignore");
  SpellIgnoreAll = namedWidget<QPushButton>("SpellIgnoreAll", "Ignore all");
  SpellAdd = namedWidget<QPushButton>("SpellAdd", "Add");
  auto* close = namedWidget<QPushButton>("SpellClose", "Close");

  auto* layout = new QGridLayout(this);
  layout->addWidget(SpellEvent, 0, 0, 1, 2);
  layout->addWidget(SpellContext, 1, 0, 1, 2);
  // The label is created without a parent; the layout, already set on the dialog, gives it one.
  layout->addWidget(new QLabel("Replace with:"), 2, 0, 1, 2);
  layout->addWidget(SpellReplacement, 3, 0);
  layout->addWidget(SpellSuggestions, 4, 0);
  auto* buttons = new QVBoxLayout;
  for (QPushButton* button :
       {SpellReplace, SpellReplaceAll, SpellIgnore, SpellIgnoreAll, SpellAdd, close})
    buttons->addWidget(button);
  buttons->addStretch();
  // The button column spans rows 3 and 4, beside the replacement field and the suggestions.
  layout->addLayout(buttons, 3, 1, 2, 1);
  // Enter in the replacement field therefore acts as Replace.
  SpellReplace->setDefault(true);

  // Whatever suggestion becomes current is copied into the field, so replacement() needs to read
  // just the field.
  connect(SpellSuggestions, &QListWidget::currentTextChanged, SpellReplacement,
          &QLineEdit::setText);
  connect(SpellSuggestions, &QListWidget::itemDoubleClicked, this,
          [this] { emit replaceClicked(); });
  connect(SpellReplace, &QPushButton::clicked, this, &SpellCheckDialog::replaceClicked);
  connect(SpellReplaceAll, &QPushButton::clicked, this, &SpellCheckDialog::replaceAllClicked);
  connect(SpellIgnore, &QPushButton::clicked, this, &SpellCheckDialog::ignoreClicked);
  connect(SpellIgnoreAll, &QPushButton::clicked, this, &SpellCheckDialog::ignoreAllClicked);
  connect(SpellAdd, &QPushButton::clicked, this, &SpellCheckDialog::addClicked);
  connect(close, &QPushButton::clicked, this, &QDialog::close);
}

void SpellCheckDialog::showWord(int event, const QString& editorText, const SpellingWord& word,
                                const QStringList& suggestions) {
  SpellEvent->setText(QString("Event %1: \u201C%2\u201D").arg(event + 1).arg(word.text));
  SpellContext->setPlainText(editorText);
  QTextCharFormat marked;
  marked.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
  marked.setUnderlineColor(Qt::red);
  marked.setFontWeight(QFont::Bold);
  QTextCursor cursor(SpellContext->document());
  // The pieces are offsets into editorText, with end() one past the last character: a piece from 4
  // to 9 marks characters 4 to 8. Moving with KeepAnchor selects that range before the format is
  // merged.
  for (const TextRange& piece : word.pieces) {
    cursor.setPosition(piece.start);
    cursor.setPosition(piece.end(), QTextCursor::KeepAnchor);
    cursor.mergeCharFormat(marked);
  }
  SpellSuggestions->clear();
  SpellSuggestions->addItems(suggestions);
  // This has to follow clear(), which drops the current row and so empties the field through the
  // connection above. Without suggestions the word itself is offered for editing.
  SpellReplacement->setText(suggestions.isEmpty() ? word.text : suggestions.front());
  if (!suggestions.isEmpty()) SpellSuggestions->setCurrentRow(0);
  enableActions(true);
}

void SpellCheckDialog::showDone(const QString& message) {
  SpellEvent->setText(message);
  SpellContext->clear();
  SpellSuggestions->clear();
  SpellReplacement->clear();
  enableActions(false);
}

// Close is not in this list, so the window can still be closed from its button after showDone.
void SpellCheckDialog::enableActions(bool enabled) {
  for (QWidget* widget :
       std::initializer_list<QWidget*>{SpellReplace, SpellReplaceAll, SpellIgnore, SpellIgnoreAll,
                                       SpellAdd, SpellReplacement, SpellSuggestions})
    widget->setEnabled(enabled);
}

}  // namespace corvilen
