#include "KeysPage.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "Dialogs.h"

namespace corvilen {

namespace {

enum Column { kCommand, kKeys, kColumns };

bool isModifierOnly(int key) {
  return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt ||
         key == Qt::Key_AltGr || key == Qt::Key_Meta || key == Qt::Key_Super_L ||
         key == Qt::Key_Super_R || key == Qt::Key_Hyper_L || key == Qt::Key_Hyper_R ||
         key == Qt::Key_CapsLock || key == Qt::Key_NumLock || key == Qt::Key_unknown || key == 0;
}

}  // namespace

KeyRecorder::KeyRecorder(QWidget* parent) : QLineEdit(parent) {
  setReadOnly(true);
  setPlaceholderText("Press a key");
}

bool KeyRecorder::event(QEvent* event) {
  // Every key comes here while recording, none starts a shortcut of the
  // dialog.
  if (event->type() == QEvent::ShortcutOverride) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Escape) event->accept();
    return true;
  }
  return QLineEdit::event(event);
}

void KeyRecorder::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  if (key == Qt::Key_Escape && modifiers == Qt::NoModifier) {
    event->ignore();  // the dialog's Cancel
    return;
  }
  event->accept();
  if (isModifierOnly(key)) return;
  // Shift+Tab arrives as Backtab; it is recorded as the keys pressed.
  const Qt::Key pressed = key == Qt::Key_Backtab ? Qt::Key_Tab : Qt::Key(key);
  const QKeySequence recorded(QKeyCombination(modifiers, pressed));
  setText(recorded.toString(QKeySequence::NativeText));
  emit keyRecorded(recorded);
}

KeysPage::KeysPage(const CommandKeyMap& keys, Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), keys_(keys), dialogs_(dialogs) {
  setObjectName("KeysPage");
  filter = new QLineEdit(this);
  filter->setObjectName("KeyFilter");
  filter->setPlaceholderText("Find a command or a key");
  filter->setClearButtonEnabled(true);

  list = new QTableWidget(0, kColumns, this);
  list->setObjectName("KeyList");
  list->setHorizontalHeaderLabels({"Command", "Keys"});
  list->horizontalHeader()->setSectionResizeMode(kCommand, QHeaderView::Stretch);
  list->horizontalHeader()->setSectionResizeMode(kKeys, QHeaderView::ResizeToContents);
  list->verticalHeader()->hide();
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  for (const KeyedCommand& command : keyedCommands()) {
    const int row = list->rowCount();
    list->insertRow(row);
    auto* place = new QTableWidgetItem(command.place);
    place->setData(Qt::UserRole, command.name);
    list->setItem(row, kCommand, place);
    list->setItem(row, kKeys, new QTableWidgetItem);
  }

  edit = new KeyRecorder(this);
  edit->setObjectName("KeyEdit");
  clear = new QPushButton("Clear", this);
  clear->setObjectName("ClearKey");
  reset = new QPushButton("Restore defaults", this);
  reset->setObjectName("ResetKeys");
  note = new QLabel(this);
  note->setObjectName("KeyNote");
  note->setWordWrap(true);

  auto* layout = new QVBoxLayout(this);
  auto* how = new QLabel(
      "Choose a command, then press its new key in the field below it. A key another "
      "command has moves to the chosen one once you agree.",
      this);
  how->setWordWrap(true);
  layout->addWidget(how);
  layout->addWidget(filter);
  layout->addWidget(list, 1);
  auto* row = new QHBoxLayout;
  auto* label = new QLabel("New key:", this);
  label->setBuddy(edit);
  row->addWidget(label);
  row->addWidget(edit, 1);
  row->addWidget(clear);
  row->addStretch();
  row->addWidget(reset);
  layout->addLayout(row);
  layout->addWidget(note);

  connect(filter, &QLineEdit::textChanged, this, [this] { applyFilter(); });
  connect(list, &QTableWidget::currentCellChanged, this, [this] {
    note->clear();
    showCurrentKey();
  });
  // A double-click or Enter on a command goes on to its new key.
  connect(list, &QTableWidget::cellActivated, this, [this] { edit->setFocus(); });
  connect(edit, &KeyRecorder::keyRecorded, this, [this](const QKeySequence& key) { record(key); });
  connect(clear, &QPushButton::clicked, this, [this] {
    const QString command = currentCommand();
    if (command.isEmpty()) return;
    keys_[command].clear();
    note->clear();
    showKeys();
  });
  connect(reset, &QPushButton::clicked, this, [this] {
    keys_ = defaultCommandKeys();
    note->clear();
    showKeys();
  });
  showKeys();
  list->setCurrentCell(0, kCommand);
}

bool KeysPage::selectCommand(const QString& name) {
  for (int row = 0; row < list->rowCount(); ++row) {
    if (list->item(row, kCommand)->data(Qt::UserRole).toString() != name) continue;
    list->setCurrentCell(row, kCommand);
    return true;
  }
  return false;
}

QString KeysPage::currentCommand() const {
  const QTableWidgetItem* item = list->item(list->currentRow(), kCommand);
  return item ? item->data(Qt::UserRole).toString() : QString();
}

void KeysPage::record(const QKeySequence& key) {
  const QString command = currentCommand();
  if (command.isEmpty()) {
    showCurrentKey();
    return;
  }
  const QString shown = key.toString(QKeySequence::NativeText);
  if (const QString menu = menuOpenedBy(key); !menu.isEmpty()) {
    dialogs_.warning(this, QString("%1 opens the %2 menu; choose another key.").arg(shown, menu),
                     "Keys");
    showCurrentKey();
    return;
  }
  const QString holder = commandWithKey(keys_, key, command);
  if (!holder.isEmpty()) {
    const QString question = QString("%1 is already the key of %2.\n\nGive it to %3 instead?")
                                 .arg(shown, placeOf(holder), placeOf(command));
    if (!dialogs_.confirm(this, question, "Keys", "Replace")) {
      showCurrentKey();
      return;
    }
    keys_[holder].removeAll(key);
  }
  keys_[command] = {key};
  if (isWindowManagerKey(key))
    note->setText(
        QString("%1 is often taken by the window manager, which then keeps it from Corvilen.")
            .arg(shown));
  else if (isTextBoxKey(key))
    note->setText(QString("%1 keeps its own meaning while you type in the text box; there it "
                          "does not run the command.")
                      .arg(shown));
  else
    note->clear();
  showKeys();
}

void KeysPage::showKeys() {
  for (int row = 0; row < list->rowCount(); ++row) {
    const QString name = list->item(row, kCommand)->data(Qt::UserRole).toString();
    const KeyedCommand* command = keyedCommand(name);
    const auto held = keys_.find(name);
    QString text = held == keys_.end() ? QString() : keysText(held->second);
    if (!text.isEmpty() && command && command->scope == KeyScope::EventList)
      text += ", in the event list";
    list->item(row, kKeys)->setText(text);
  }
  showCurrentKey();
  applyFilter();
}

void KeysPage::showCurrentKey() {
  const auto held = keys_.find(currentCommand());
  edit->setText(held == keys_.end() ? QString() : keysText(held->second));
  clear->setEnabled(held != keys_.end() && !held->second.isEmpty());
}

void KeysPage::applyFilter() {
  const QString wanted = filter->text().trimmed();
  for (int row = 0; row < list->rowCount(); ++row) {
    const bool shown = wanted.isEmpty() ||
                       list->item(row, kCommand)->text().contains(wanted, Qt::CaseInsensitive) ||
                       list->item(row, kKeys)->text().contains(wanted, Qt::CaseInsensitive);
    list->setRowHidden(row, !shown);
  }
}

}  // namespace corvilen
