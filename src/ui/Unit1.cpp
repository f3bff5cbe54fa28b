#include "Unit1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLayout>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <stdexcept>

#include "Codes.h"
#include "DesignFonts.h"
#include "EventLine.h"
#include "EventText.h"
#include "RecoveryKeeper.h"
#include "TimeCode.h"
#include "Unit2.h"

using namespace corvilen;

TForm1::~TForm1() {
  // The state the handlers work on goes before the child widgets do; an edit
  // that loses the focus while it is destroyed must not reach it.
  for (TEdit* edit : {Edit1, Edit3, Edit4}) disconnect(edit, nullptr, this, nullptr);
  // The document and the recovery keeper belong to the base and outlive this
  // part; what they report while they go must not reach it.
  disconnect(&document_, nullptr, this, nullptr);
  disconnect(&document_.undoStack(), nullptr, this, nullptr);
  if (recovery_) disconnect(recovery_.get(), nullptr, this, nullptr);
  // Entries still report changes while they are taken down; the bindings that
  // would follow them go first.
  keys_.clear();
  lockedEntries_.clear();
}

void TForm1::setAboutWindow(TForm2* form) {
  aboutWindow_ = form;
  if (aboutWindow_) aboutWindow_->setDialogs(dialogs_.get());
}

TForm2* TForm1::aboutWindow() {
  if (!aboutWindow_) {
    ownAboutWindow_ = std::make_unique<TForm2>(this);
    aboutWindow_ = ownAboutWindow_.get();
  }
  // The seam may have been exchanged since the window was handed over.
  aboutWindow_->setDialogs(dialogs_.get());
  return aboutWindow_;
}

void TForm1::guarded(const std::function<void()>& handler) {
  // A large Open or Apply is running; the script is not to be touched.
  if (busy_) return;
  ++handlerDepth_;
  try {
    handler();
  } catch (const std::exception& error) {
    dialogs().error(this, QString::fromLocal8Bit(error.what()));
  } catch (...) {
    dialogs().error(this, "An unexpected error occurred.");
  }
  if (--handlerDepth_ == 0) emit handlerFinished();
}

std::vector<QObject*> TForm1::lockControlSet() const {
  std::vector<QObject*> set{
      CheckBox1, Edit5->menuAction(), Insert1->menuAction(), Applytoscript1, ListBox3, RichEdit1};
  for (QLabel* digit : startDigits) set.push_back(digit);
  for (QLabel* digit : endDigits) set.push_back(digit);
  for (QLabel* text : {StaticText2, StaticText3, StaticText8, StaticText9, StaticText10,
                       StaticText11, StaticText12, StaticText13, StaticText17, StaticText19})
    set.push_back(text);
  for (TRadioButton* button : positionButtons) set.push_back(button);
  set.insert(set.end(), {RadioButton9, RadioButton10, RadioButton11, RadioButton12, RadioButton13,
                         Edit1, Edit3, Edit4});
  for (TUpDown* spinner : startSpinners) set.push_back(spinner);
  for (TUpDown* spinner : endSpinners) set.push_back(spinner);
  set.insert(set.end(), {UpDown15, UpDown16, UpDown17, Button1, Button2, Button3, Button4,
                         ComboBox1, ComboBox2, ComboBox3, ComboBox4});
  return set;
}

void TForm1::showRefusedCharacter(QChar character) {
  const QString code = QString::number(character.unicode(), 16).toUpper().rightJustified(4, '0');
  // A control character has no face of its own to quote.
  const QString shown = character.unicode() < 0x20
                            ? QString("The control character U+%1").arg(code)
                            : QString("\u201C%1\u201D (U+%2)").arg(character).arg(code);
  statusBar()->showMessage(shown + " cannot be stored in a script and was not inserted.", 6000);
}

void TForm1::showRefusedLength(qsizetype bytes) {
  statusBar()->showMessage(
      QString("The text was not inserted: it would make the event's text %1 bytes long, and an "
              "event holds at most %2.")
          .arg(bytes)
          .arg(kMaxEventTextBytes),
      6000);
}

bool TForm1::currentLineHolds(Field field, const QString& fieldName) {
  return report(editing_.lineHolds(field, fieldName));
}

bool TForm1::report(const Outcome& outcome) {
  for (const Message& message : outcome.messages) {
    switch (message.form) {
      case Message::Form::Warning:
        dialogs().warning(this, message.text, message.caption);
        break;
      case Message::Form::StatusBar:
        statusBar()->showMessage(message.text, 5000);
        break;
      case Message::Form::Error:
        // The operation ended at the failing step; so does the handler, and
        // the outermost one shows the error.
        if (outcome.kind == Outcome::Kind::Failed && &message == &outcome.messages.back())
          throw std::runtime_error(message.text.toLocal8Bit().toStdString());
        dialogs().error(this, message.text);
        break;
    }
  }
  return outcome.done();
}

bool TForm1::loadedFromCurrentEvent(bool loaded, const QString& what, const QString& action) {
  if (loaded) return true;
  dialogs().warning(this,
                    QString("The %1 of event %2 could not be loaded, so the controls still show "
                            "another event's values. The %3 was not written.")
                        .arg(what)
                        .arg(document_.eventSelection() + 1)
                        .arg(action),
                    "Error!");
  return false;
}
