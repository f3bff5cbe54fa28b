// Builds the menus, popup menus, key bindings and button connections from the
// command table.
#include <QAbstractButton>
#include <QHash>
#include <algorithm>

#include "AppSettings.h"
#include "CommandKeySettings.h"
#include "CommandKeys.h"
#include "CommandMenus.h"
#include "CommandTable.h"
#include "PreviewLink.h"
#include "Unit1.h"

using namespace corvilen;

void TForm1::buildCommands() {
  auto* bar = new CommandMenuBar(this);
  bar->setObjectName("MainMenu1");
  setMenuBar(bar);

  const auto run = [this](const std::function<void(TForm1&)>& handler) {
    return [this, handler] { guarded([this, &handler] { handler(*this); }); };
  };
  QHash<QString, QMenu*> menus;
  // A command shown in two places shows its keys on both rows; the first row
  // binds them.
  QHash<const CommandRow*, const KeyedCommand*> commandOf;
  for (const KeyedCommand& command : keyedCommands()) {
    commandOf.insert(command.row, &command);
    for (const CommandRow* other : command.alsoShownBy) commandOf.insert(other, &command);
  }

  for (const CommandRow& row : commandTable()) {
    const QString name = QString::fromLatin1(row.objectName);
    const QString caption = row.caption ? QString::fromUtf8(row.caption) : QString();
    QMenu* container = row.menu ? menus.value(QString::fromLatin1(row.menu)) : nullptr;
    Q_ASSERT(row.menu == nullptr || container != nullptr);
    QAction* entry = nullptr;

    switch (row.kind) {
      case RowKind::TopMenu:
      case RowKind::Popup:
      case RowKind::Submenu: {
        QWidget* owner = row.kind == RowKind::Submenu   ? static_cast<QWidget*>(container)
                         : row.kind == RowKind::TopMenu ? static_cast<QWidget*>(bar)
                                                        : this;
        auto* menu = new CommandMenu(caption, owner);
        menu->setObjectName(name);
        menu->menuAction()->setObjectName(name);
        if (row.kind == RowKind::TopMenu) bar->addMenu(menu, QChar::fromLatin1(row.mnemonic));
        if (row.kind == RowKind::Submenu) container->addMenu(menu);
        menus.insert(name, menu);
        if (row.menuMember) this->*row.menuMember = menu;
        break;
      }
      case RowKind::Separator:
        entry = container->addSeparator();
        entry->setObjectName(name);
        break;
      case RowKind::Entry:
        entry = container->addAction(caption);
        entry->setObjectName(name);
        entry->setCheckable(row.checkable);
        connect(entry, &QAction::triggered, this, run(row.handler));
        if (row.locked) lockedEntries_.push_back(entry);
        break;
      case RowKind::Button: {
        auto* button = findChild<QAbstractButton*>(name);
        Q_ASSERT(button);
        connect(button, &QAbstractButton::clicked, this, run(row.handler));
        break;
      }
      case RowKind::KeyOnly:
        break;
    }
    if (entry && row.action) this->*row.action = entry;

    const KeyedCommand* command = commandOf.value(&row);
    if (command == nullptr) continue;
    if (command->row != &row) {
      // The command's key action is there already; this entry shows its keys.
      for (KeyBinding& binding : keys_)
        if (binding.command == command->name && entry) binding.shownOn.push_back(entry);
      continue;
    }

    // Every command gets a key action, with or without keys, so that the keys
    // the user chooses are set on it (applyCommandKeys). The keys live on an
    // action of their own, so that the menu entries stay exactly the design's
    // entries; they follow their entry: an entry disabled (or locked) ignores
    // them.
    auto* key = new QAction(caption, this);
    key->setObjectName(row.kind == RowKind::KeyOnly ? name : name + "Key");
    if (entry && entry->isCheckable()) {
      // The entry's check mark changes as a click would change it.
      connect(key, &QAction::triggered, entry, &QAction::trigger);
    } else {
      connect(key, &QAction::triggered, this, run(row.handler));
    }
    if (entry) connect(entry, &QAction::changed, this, [this] { updateCommandStates(); });
    if (row.keys.scope == KeyScope::EventList) {
      key->setShortcutContext(Qt::WidgetShortcut);
      ListBox3->addAction(key);
    } else {
      key->setShortcutContext(Qt::WindowShortcut);
      addAction(key);
    }
    KeyBinding binding{key, entry, row.locked, command->name, {}};
    if (entry) binding.shownOn.push_back(entry);
    keys_.push_back(std::move(binding));
  }
  applyCommandKeys(commandKeysFrom(loadCommandKeys(*openSettings())));
  // Only now is every menu of the lock set there to ask.
  std::erase_if(lockedEntries_, [this](const QAction* entry) { return coveredByLock(entry); });
  updateCommandStates();
}

void TForm1::applyCommandKeys(const CommandKeyMap& keys) {
  commandKeys_ = keys;
  for (const KeyBinding& binding : keys_) {
    const auto chosen = keys.find(binding.command);
    const QList<QKeySequence> sequences =
        chosen == keys.end() ? QList<QKeySequence>() : chosen->second;
    binding.key->setShortcuts(sequences);
    const QVariant hint = sequences.isEmpty()
                              ? QVariant()
                              : QVariant(sequences.first().toString(QKeySequence::NativeText));
    for (QAction* entry : binding.shownOn) entry->setProperty(kKeyHintProperty, hint);
  }
}

bool TForm1::coveredByLock(const QAction* entry) const {
  const auto set = lockControlSet();
  const auto inSet = [&set](const QObject* control) {
    return std::find(set.begin(), set.end(), control) != set.end();
  };
  if (inSet(entry)) return true;
  for (const QMenu* menu = qobject_cast<QMenu*>(entry->parent()); menu;
       menu = qobject_cast<QMenu*>(menu->parent())) {
    if (inSet(menu->menuAction())) return true;
    // A popup menu opens only over its control.
    if (menu == PopupMenu1) return inSet(ListBox3);
    if (menu == PopupMenu2) return inSet(RichEdit1);
  }
  return false;
}

void TForm1::updateCommandStates() {
  const bool locked = LockFlag != 0;
  for (QAction* entry : lockedEntries_) entry->setEnabled(!locked && playerCommandAllowed(entry));
  for (const KeyBinding& binding : keys_) {
    const bool entryEnabled = binding.entry == nullptr || binding.entry->isEnabled();
    binding.key->setEnabled(entryEnabled && !(binding.locked && locked));
  }
}

bool TForm1::playerCommandAllowed(const QAction* entry) const {
  if (entry != SetStartFromVideo1 && entry != SetEndFromVideo1) return true;
  return previewLink_ && previewLink_->panel()->player().hasVideo();
}
