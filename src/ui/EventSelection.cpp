// Loading the current event into the editing controls.
#include <QScopeGuard>
#include <QStatusBar>
#include <QTextCursor>
#include <stdexcept>

#include "CodePage.h"
#include "Codes.h"
#include "Errors.h"
#include "EventLine.h"
#include "EventText.h"
#include "Unit1.h"

using namespace corvilen;

void TForm1::loadEditorText() {
  const std::string_view line = currentLine();
  const std::size_t textBytes = textLength(line);
  editorHoldsEventText_ = textBytes <= kMaxEventTextBytes;
  RichEdit1->setReadOnly(!editorHoldsEventText_);
  if (!editorHoldsEventText_) {
    // Laying out megabytes of text would stop the window for minutes; the
    // text stays in the script as it is.
    RichEdit1->clear();
    statusBar()->showMessage(
        QString("Event %1 has %2 bytes of text, more than the %3 an event can hold; it is not "
                "shown and stays as it is.")
            .arg(document_.eventSelection() + 1)
            .arg(textBytes)
            .arg(kMaxEventTextBytes));
    return;
  }
  RichEdit1->setPlainText(toDisplay(editorTextOf(readText(line)), document_.codePage()));
}

void TForm1::ListBox3Click() {
  document_.setEventSelection(document_.displaySelection());
  loaded_ = {};
  loadEditorText();

  // Remove the colours of the event shown before.
  {
    QTextCursor cursor(RichEdit1->document());
    cursor.select(QTextCursor::Document);
    QTextCharFormat look;
    look.setForeground(Qt::black);
    look.setFontFamilies({ListBox3->font().family()});
    cursor.mergeCharFormat(look);
    cursor.setPosition(0);
    RichEdit1->setTextCursor(cursor);
  }

  Refresh1Click();

  if (readGeneralFont(document_.headerLine(kGeneralFontLine)) != GeneralFont::Commented)
    RadioButton10->setChecked(true);
  if (readGeneralFont(document_.headerLine(kGeneralFontLine)) == GeneralFont::Commented)
    RadioButton9->setChecked(true);

  loadTimeDigits();

  loadLook();
}

void TForm1::loadLook() {
  // Checking the event's position button writes that event alone.
  loadingLook_ = true;
  const auto loaded = qScopeGuard([this] { loadingLook_ = false; });
  // A field that holds no known code shows no item, so that nothing written
  // later takes another event's choice for it.
  const auto selectChoice = [this](TComboBox& box, Vocabulary vocabulary, std::string_view line) {
    const std::optional<int> index = choiceInLine(vocabulary, line);
    unknownCode_[static_cast<std::size_t>(vocabulary)] = !index;
    box.setItemIndex(index.value_or(-1));
    if (!index) box.setEditText(QString());
  };

  {
    // The button already checked for the new event is left as it is (no
    // repaint); its handler runs as it would after the mark came back.
    const std::optional<int> position = choiceInLine(Vocabulary::Position, currentLine());
    TRadioButton* const chosen =
        position ? positionButtons[static_cast<std::size_t>(*position)] : nullptr;
    const bool stays = chosen && chosen->isChecked();
    for (TRadioButton* button : positionButtons)
      if (button != chosen || !stays) button->uncheck();
    if (stays)
      guarded([this] { RadioButton1Click(); });
    else if (chosen)
      chosen->setChecked(true);
  }

  selectChoice(*ComboBox1, Vocabulary::Color, currentLine());
  selectChoice(*ComboBox2, Vocabulary::Size, currentLine());
  selectChoice(*ComboBox4, Vocabulary::Font, currentLine());
  selectChoice(*ComboBox3, Vocabulary::Emphasis, currentLine());
  loaded_.attributes = true;

  EventType type{};
  if (detectEventType(currentLine(), type)) {
    checkTypeButton(type);
    showTypeControls(type, currentLine());
    enablePositionButtons(type);
    loaded_.type = true;
  }
}

void TForm1::RadioButton9Click() {
  if (RadioButton9->isChecked()) report(editing_.setGeneralFont(GeneralFont::Commented));
  if (RadioButton10->isChecked()) report(editing_.setGeneralFont(GeneralFont::Active));
}
