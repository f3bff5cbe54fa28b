// Typing a start or end time: an inline field over the time's digits takes
// H:MM:SS.cc; Enter writes it through the time editors' own path (the
// editing operation, then the digits shown from the line), Escape or leaving
// the field cancels.
#include <QKeyEvent>
#include <QLineEdit>
#include <QStatusBar>

#include "Unit1.h"

using namespace corvilen;

namespace {

constexpr int kMessageMs = 5000;

class TimeField : public QLineEdit {
 public:
  TimeField(QWidget* parent, TForm1* form) : QLineEdit(parent), form_(form) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    switch (event->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
        form_->guarded([this] { form_->commitTypedTime(); });
        return;
      case Qt::Key_Escape:
        form_->cancelTypedTime();
        return;
      default:
        QLineEdit::keyPressEvent(event);
    }
  }
  void focusOutEvent(QFocusEvent* event) override {
    QLineEdit::focusOutEvent(event);
    // A message box taking the focus is no reason to give up the typing.
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
      form_->cancelTypedTime();
  }

 private:
  TForm1* form_;
};

}  // namespace

void TForm1::typeStartTime() {
  const QWidget* focus = focusWidget();
  typeTime(!(focus && GroupBox3->isAncestorOf(focus)));
}

void TForm1::typeEndTime() { typeTime(false); }

void TForm1::typeTime(bool startTime) {
  // Like the spinners: nothing to type into while locked or with no event.
  const int event = document_.eventSelection();
  if (LockFlag != 0 || event < 0 || event >= document_.eventCount()) return;
  cancelTypedTime();
  QGroupBox* box = startTime ? GroupBox1 : GroupBox3;
  const auto& digits = startTime ? startDigits : endDigits;
  auto* field = new TimeField(box, this);
  field->setObjectName(startTime ? "StartTimeField" : "EndTimeField");
  field->setAlignment(Qt::AlignCenter);
  field->setFont(digits.front()->font());
  field->setToolTip("H:MM:SS.cc \u2014 Enter writes it, Escape cancels");
  QString shown;
  for (int digit = 0; digit < kTimeDigitCount; ++digit) {
    if (digit == 1 || digit == 3) shown += ':';
    if (digit == 5) shown += '.';
    shown += digits[digit]->text();
  }
  field->setText(shown);
  // Over the digits' line, from the first digit to the last.
  const QRect first = digits.front()->geometry();
  const QRect last = digits.back()->geometry();
  field->setGeometry(QRect(first.topLeft(), last.bottomRight()).adjusted(-2, -2, 2, 4));
  field->selectAll();
  field->show();
  field->setFocus(Qt::OtherFocusReason);
  timeField_ = field;
  timeFieldStart_ = startTime;
}

bool TForm1::commitTypedTime() {
  if (!timeField_) return false;
  // A text that is no time keeps the field open, with the reason below it.
  TimeDigits typed{};
  const std::string text = timeField_->text().toStdString();
  const Outcome read = EventEditor::readTypedTime(text, typed);
  if (!read.done()) {
    for (const Message& message : read.messages) statusBar()->showMessage(message.text, kMessageMs);
    return false;
  }
  const bool startTime = timeFieldStart_;
  cancelTypedTime();
  statusBar()->clearMessage();
  writeTime(startTime, typed,
            [&] { return editing_.putTypedTime(startTime ? TimeOf::Start : TimeOf::End, text); });
  return true;
}

void TForm1::cancelTypedTime() {
  if (!timeField_) return;
  QLineEdit* field = timeField_;
  timeField_ = nullptr;
  field->hide();
  field->deleteLater();
  ListBox3->setFocus(Qt::OtherFocusReason);
}
