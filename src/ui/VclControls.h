// Small stand-ins for the controls of the original design whose behaviour Qt
// does not have as it stands: the up-down arrow pair, radio buttons whose
// click handler runs exactly when they become checked, the type buttons that
// answer only to a mouse release, combo boxes that know whether an item was
// picked.
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QRadioButton>
#include <QTextEdit>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "CodePage.h"

namespace corvilen {

enum class UpDownButton { Up, Down };

// A pair of arrows, up over down, with Min, Max and Position. A click that
// moves the position emits clicked(); a click at a bound changes nothing and
// emits nothing; setting Position from code clamps and emits nothing.
class TUpDown : public QWidget {
  Q_OBJECT
 public:
  explicit TUpDown(QWidget* parent = nullptr);

  int Min() const { return min_; }
  int Max() const { return max_; }
  int Position() const { return position_; }
  void setRange(int min, int max);
  void setPosition(int position);

  // Attaches an edit: a step starts from the number it shows, writes the new
  // value back as a plain number, and the Up and Down keys step while the
  // edit has the focus.
  void setAssociate(QLineEdit* edit);
  QLineEdit* associate() const { return associate_; }

  // One step, as a click on an arrow does.
  void step(UpDownButton button);

  QSize sizeHint() const override;

 signals:
  void clicked(corvilen::UpDownButton button);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  int min_ = 0;
  int max_ = 100;
  int position_ = 0;
  int pressed_ = -1;  // 0 up, 1 down
  QLineEdit* associate_ = nullptr;
};

// A radio button whose clicked() handler runs when it becomes checked, by the
// user or from code, and never while it is already checked.
class TRadioButton : public QRadioButton {
  Q_OBJECT
 public:
  explicit TRadioButton(const QString& text, QWidget* parent = nullptr);
  // Clears the check mark without disturbing the group's exclusivity rules.
  void uncheck();

 signals:
  void becameChecked();
  // The user clicked the button (mouse or keyboard) while it was checked.
  void clickedAgain();

 protected:
  void nextCheckState() override;

 private:
  // Qt moves the check mark only for a click on an unchecked button.
  bool clickMovedMark_ = false;
};

// An event type button: its handler runs on a mouse-button release over it,
// after a left click has moved the check mark; keyboard and code changes of
// the check mark run nothing.
class TTypeRadioButton : public QRadioButton {
  Q_OBJECT
 public:
  explicit TTypeRadioButton(const QString& text, QWidget* parent = nullptr);
  void uncheck();

 signals:
  void mouseUp(Qt::MouseButton button);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
};

// An editable combo box with a selected item index that typing clears. Only
// picking an item from the list emits picked().
class TComboBox : public QComboBox {
  Q_OBJECT
 public:
  TComboBox(const QString& initialText, QWidget* parent = nullptr);
  int ItemIndex() const { return itemIndex_; }
  // Selects an item from code; emits nothing.
  void setItemIndex(int index);

 signals:
  void picked();

 private:
  int itemIndex_ = -1;
};

// A single-line edit with a key filter and a focus-leave notification.
class TEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit TEdit(QWidget* parent = nullptr);
  // Decides for every typed character whether it goes in.
  std::function<bool(QChar)> keyFilter;

 signals:
  void exited();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
};

// The text editor: plain lines, no word wrap, key-release notification, and
// no character that the script's code page cannot hold.
class TRichEdit : public QTextEdit {
  Q_OBJECT
 public:
  explicit TRichEdit(QWidget* parent = nullptr);

  // The whole text with one '\n' per line break and every other character as
  // it stands (toPlainText() would turn a no-break space into a plain one,
  // which would change the byte 0xA0 of a script).
  QString editorText() const;

  // Characters outside the script's code page are refused as they are typed.
  void setCodePage(CodePage page) { codePage_ = page; }
  CodePage codePage() const { return codePage_; }

 signals:
  void keyUp();
  // A typed or pasted character was refused by the code page.
  void refused(QChar character);
  // A paste, a typed character or an input method's text was refused: the
  // text would have been bytes long, more than kMaxEventTextBytes.
  void refusedLength(qsizetype bytes);

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  bool canInsertFromMimeData(const QMimeData* source) const override;
  void insertFromMimeData(const QMimeData* source) override;

 private:
  // The bytes the text field would take with inserted in place of the
  // selection, when that passes kMaxEventTextBytes; 0 otherwise.
  qsizetype tooLongWith(const QString& inserted) const;
  CodePage codePage_ = kDefaultCodePage;
};

}  // namespace corvilen
