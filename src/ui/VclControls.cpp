#include "VclControls.h"

#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>
#include <algorithm>

#include "CodePage.h"
#include "Errors.h"
#include "EventText.h"
#include "UniformRowView.h"

namespace corvilen {

// --- TUpDown ---------------------------------------------------------------

TUpDown::TUpDown(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::NoFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TUpDown::setRange(int min, int max) {
  min_ = min;
  max_ = max;
  position_ = std::clamp(position_, min_, max_);
}

// The arrows never show the position, so a change of it repaints nothing:
// loading an event sets fourteen of them.
void TUpDown::setPosition(int position) { position_ = std::clamp(position, min_, max_); }

void TUpDown::setAssociate(QLineEdit* edit) {
  if (associate_) associate_->removeEventFilter(this);
  associate_ = edit;
  if (associate_) associate_->installEventFilter(this);
}

void TUpDown::step(UpDownButton button) {
  if (!isEnabled()) return;
  if (associate_) {
    // The edit's number is where the step starts; text that is no number
    // leaves the last position in force.
    try {
      setPosition(toInteger(associate_->text().toStdString()));
    } catch (const InvalidIntegerError&) {
    }
  }
  const int next = position_ + (button == UpDownButton::Up ? 1 : -1);
  if (next < min_ || next > max_) return;
  position_ = next;
  if (associate_) associate_->setText(QString::number(position_));
  emit clicked(button);
}

QSize TUpDown::sizeHint() const { return {15, 22}; }

void TUpDown::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int half = height() / 2;
  const QRect halves[2] = {QRect(0, 0, width(), half), QRect(0, half, width(), height() - half)};
  for (int i = 0; i < 2; ++i) {
    QStyleOptionButton button;
    button.initFrom(this);
    button.rect = halves[i];
    button.state |= (pressed_ == i) ? QStyle::State_Sunken : QStyle::State_Raised;
    style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &button, &painter, this);
    QStyleOption arrow;
    arrow.initFrom(this);
    arrow.rect = halves[i].adjusted(2, 1, -2, -1);
    style()->drawPrimitive(i == 0 ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowDown,
                           &arrow, &painter, this);
  }
}

void TUpDown::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  pressed_ = event->position().y() < height() / 2 ? 0 : 1;
  update();
  step(pressed_ == 0 ? UpDownButton::Up : UpDownButton::Down);
}

void TUpDown::mouseReleaseEvent(QMouseEvent*) {
  pressed_ = -1;
  update();
}

bool TUpDown::eventFilter(QObject* watched, QEvent* event) {
  if (watched == associate_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
      step(key == Qt::Key_Up ? UpDownButton::Up : UpDownButton::Down);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TUpDown::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) update();
  QWidget::changeEvent(event);
}

// --- radio buttons ---------------------------------------------------------

namespace {
// Qt refuses to clear the only check mark of an exclusive group; lifting the
// exclusivity for the moment of the change is the documented way round.
void clearCheckMark(QRadioButton& button) {
  if (!button.isChecked()) return;
  button.setAutoExclusive(false);
  button.setChecked(false);
  button.setAutoExclusive(true);
}
}  // namespace

TRadioButton::TRadioButton(const QString& text, QWidget* parent) : QRadioButton(text, parent) {
  connect(this, &QAbstractButton::toggled, this, [this](bool checked) {
    if (checked) emit becameChecked();
  });
  connect(this, &QAbstractButton::clicked, this, [this] {
    const bool moved = clickMovedMark_;
    clickMovedMark_ = false;
    if (!moved) emit clickedAgain();
  });
}

void TRadioButton::uncheck() { clearCheckMark(*this); }

void TRadioButton::nextCheckState() {
  clickMovedMark_ = true;
  QRadioButton::nextCheckState();
}

TTypeRadioButton::TTypeRadioButton(const QString& text, QWidget* parent)
    : QRadioButton(text, parent) {}

void TTypeRadioButton::uncheck() { clearCheckMark(*this); }

void TTypeRadioButton::mousePressEvent(QMouseEvent* event) {
  QRadioButton::mousePressEvent(event);
  // Accept every button so that the release comes back here.
  event->accept();
}

void TTypeRadioButton::mouseReleaseEvent(QMouseEvent* event) {
  QRadioButton::mouseReleaseEvent(event);
  if (rect().contains(event->position().toPoint())) emit mouseUp(event->button());
}

// --- TComboBox -------------------------------------------------------------

TComboBox::TComboBox(const QString& initialText, QWidget* parent) : QComboBox(parent) {
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
  setEditText(initialText);
  connect(this, &QComboBox::activated, this, [this](int index) {
    itemIndex_ = index;
    emit picked();
  });
  connect(lineEdit(), &QLineEdit::textEdited, this, [this] { itemIndex_ = -1; });
}

void TComboBox::setItemIndex(int index) {
  const QSignalBlocker blocker(this);
  setCurrentIndex(index);
  itemIndex_ = currentIndex();
}

// --- TEdit -----------------------------------------------------------------

TEdit::TEdit(QWidget* parent) : QLineEdit(parent) {}

void TEdit::keyPressEvent(QKeyEvent* event) {
  const QString text = event->text();
  if (keyFilter && !text.isEmpty() && text[0].isPrint() && !keyFilter(text[0])) return;
  if (keyFilter && event->key() == Qt::Key_Backspace && !keyFilter(QChar('\b'))) return;
  QLineEdit::keyPressEvent(event);
}

void TEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  // Focus that moves to another window or to a popup (a message box, a
  // menu) comes back to the edit: the user has not left it.
  if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
    return;
  emit exited();
}

// --- TRichEdit -------------------------------------------------------------

TRichEdit::TRichEdit(QWidget* parent) : QTextEdit(parent) {
  setAcceptRichText(false);
  setLineWrapMode(QTextEdit::NoWrap);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  useCachedScrollBars(*this);
  setContextMenuPolicy(Qt::CustomContextMenu);
  // The window's history holds every change of the text; a second one here
  // would undo behind the event line's back.
  setUndoRedoEnabled(false);
}

bool TRichEdit::event(QEvent* event) {
  // The text box would claim the undo keys for itself; they belong to the
  // window's Undo and Redo.
  if (event->type() == QEvent::ShortcutOverride) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const QKeyCombination combination = key->keyCombination();
    if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo) ||
        combination == QKeyCombination(Qt::CTRL | Qt::Key_Y) ||
        combination == QKeyCombination(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)) {
      event->ignore();
      return false;
    }
  }
  return QTextEdit::event(event);
}

QString TRichEdit::editorText() const {
  QString text = document()->toRawText();
  text.replace(QChar::ParagraphSeparator, u'\n').replace(QChar::LineSeparator, u'\n');
  return text;
}

namespace {

// The first character a script line cannot take: one outside the code page,
// or a control character other than the line break (which becomes "\N"). A
// NUL, CR or LF inside a line would cut or split it when the file is read.
std::optional<QChar> firstRefused(const QString& text, CodePage page) {
  for (QChar character : text) {
    if (character.unicode() < 0x20 && character != u'\n') return character;
  }
  return firstUnencodable(text, page);
}

// Pasted text may end its lines in any of the three ways.
QString withLineFeeds(QString text) {
  return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
}

}  // namespace

qsizetype TRichEdit::tooLongWith(const QString& inserted) const {
  // A line break is stored as the two bytes "\N", every other character as
  // one byte of the code page. The document counts a break as one character
  // and one more at its end.
  const QTextDocument& text = *document();
  const QString selected = textCursor().selectedText();
  const qsizetype breaks = [](QStringView part) {
    return part.count(u'\n') + part.count(QChar::ParagraphSeparator) +
           part.count(QChar::LineSeparator);
  }(inserted);
  const qsizetype selectedBreaks =
      selected.count(QChar::ParagraphSeparator) + selected.count(QChar::LineSeparator);
  const qsizetype bytes = text.characterCount() - 1 + (text.blockCount() - 1) -
                          (selected.size() + selectedBreaks) + inserted.size() + breaks;
  return bytes > static_cast<qsizetype>(kMaxEventTextBytes) ? bytes : 0;
}

void TRichEdit::keyPressEvent(QKeyEvent* event) {
  // Only printable characters and Tab are typed into the text; Enter,
  // Backspace and the other keys whose text is a control character edit it.
  const QString typed = event->text();
  const bool inserts = !typed.isEmpty() && (typed.front().isPrint() || typed == u'\t');
  if (const auto refusedCharacter =
          inserts ? firstRefused(typed, codePage_) : firstUnencodable(typed, codePage_)) {
    emit refused(*refusedCharacter);
    return;
  }
  const bool breaks = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (!isReadOnly() && (inserts || breaks)) {
    if (const qsizetype bytes = tooLongWith(breaks ? QString(u'\n') : typed)) {
      emit refusedLength(bytes);
      return;
    }
  }
  QTextEdit::keyPressEvent(event);
}

void TRichEdit::keyReleaseEvent(QKeyEvent* event) {
  QTextEdit::keyReleaseEvent(event);
  if (!event->isAutoRepeat()) emit keyUp();
}

void TRichEdit::inputMethodEvent(QInputMethodEvent* event) {
  if (const auto refusedCharacter = firstRefused(withLineFeeds(event->commitString()), codePage_)) {
    emit refused(*refusedCharacter);
    event->setCommitString(QString());
  } else if (const qsizetype bytes = tooLongWith(event->commitString())) {
    emit refusedLength(bytes);
    event->setCommitString(QString());
  }
  QTextEdit::inputMethodEvent(event);
}

bool TRichEdit::canInsertFromMimeData(const QMimeData* source) const { return source->hasText(); }

void TRichEdit::insertFromMimeData(const QMimeData* source) {
  // Measured before anything else looks at every character of it.
  const QString text = withLineFeeds(source->text());
  if (const qsizetype bytes = tooLongWith(text)) {
    emit refusedLength(bytes);
    return;
  }
  if (const auto refusedCharacter = firstRefused(text, codePage_)) {
    emit refused(*refusedCharacter);
    return;
  }
  insertPlainText(text);
}

}  // namespace corvilen
