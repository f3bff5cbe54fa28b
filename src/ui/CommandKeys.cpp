#include "CommandKeys.h"

#include <QSet>
#include <algorithm>

namespace corvilen {

namespace {

const CommandRow* rowNamed(const char* name) {
  if (name == nullptr) return nullptr;
  for (const CommandRow& row : commandTable())
    if (qstrcmp(row.objectName, name) == 0) return &row;
  return nullptr;
}

QString placeOfRow(const CommandRow& row) {
  QString place = QString::fromUtf8(row.caption);
  for (const CommandRow* menu = rowNamed(row.menu); menu; menu = rowNamed(menu->menu))
    place = QString::fromUtf8(menu->caption) + QStringLiteral(" \u2192 ") + place;
  return place;
}

std::vector<KeyedCommand> findKeyedCommands() {
  std::vector<KeyedCommand> commands;
  for (const CommandRow& row : commandTable()) {
    if (row.kind != RowKind::Entry && row.kind != RowKind::KeyOnly) continue;
    const QList<QKeySequence> defaults = row.keys.sequences();
    const auto same = std::find_if(commands.begin(), commands.end(), [&](const KeyedCommand& c) {
      return !defaults.isEmpty() && c.defaults == defaults && c.scope == row.keys.scope;
    });
    if (same != commands.end()) {
      same->alsoShownBy.push_back(&row);
      continue;
    }
    commands.push_back({.row = &row,
                        .alsoShownBy = {},
                        .name = QString::fromLatin1(row.objectName),
                        .place = placeOfRow(row),
                        .defaults = defaults,
                        .scope = row.keys.scope});
  }
  return commands;
}

bool holdsUnknownKey(const QKeySequence& key) {
  if (key.isEmpty()) return true;
  for (int i = 0; i < key.count(); ++i)
    if (key[i].key() == Qt::Key_unknown || key[i].key() == 0) return true;
  return false;
}

// The keys of stored text; nullopt when it names something that is no key.
std::optional<QList<QKeySequence>> parsedKeys(const QString& text) {
  if (text.trimmed().isEmpty()) return QList<QKeySequence>{};
  const QList<QKeySequence> keys = QKeySequence::listFromString(text, QKeySequence::PortableText);
  if (keys.isEmpty()) return std::nullopt;
  for (const QKeySequence& key : keys)
    if (holdsUnknownKey(key)) return std::nullopt;
  return keys;
}

}  // namespace

const std::vector<KeyedCommand>& keyedCommands() {
  static const std::vector<KeyedCommand> commands = findKeyedCommands();
  return commands;
}

const KeyedCommand* keyedCommand(const QString& name) {
  for (const KeyedCommand& command : keyedCommands())
    if (command.name == name) return &command;
  return nullptr;
}

QString placeOf(const QString& name) {
  const KeyedCommand* command = keyedCommand(name);
  return command ? command->place : name;
}

CommandKeyMap defaultCommandKeys() {
  CommandKeyMap keys;
  for (const KeyedCommand& command : keyedCommands()) keys[command.name] = command.defaults;
  return keys;
}

CommandKeyMap commandKeysFrom(const QHash<QString, QString>& stored) {
  CommandKeyMap keys;
  QSet<QKeySequence> taken;
  const auto keep = [&taken](const QList<QKeySequence>& wanted) {
    QList<QKeySequence> kept;
    for (const QKeySequence& key : wanted) {
      if (taken.contains(key) || !menuOpenedBy(key).isEmpty()) continue;
      taken.insert(key);
      kept << key;
    }
    return kept;
  };
  std::vector<const KeyedCommand*> unchanged;
  for (const KeyedCommand& command : keyedCommands()) {
    const auto text = stored.constFind(command.name);
    const std::optional<QList<QKeySequence>> chosen =
        text == stored.constEnd() ? std::nullopt : parsedKeys(*text);
    if (chosen)
      keys[command.name] = keep(*chosen);
    else
      unchanged.push_back(&command);
  }
  for (const KeyedCommand* command : unchanged) keys[command->name] = keep(command->defaults);
  return keys;
}

QHash<QString, QString> storedCommandKeys(const CommandKeyMap& keys) {
  QHash<QString, QString> stored;
  for (const KeyedCommand& command : keyedCommands()) {
    const auto it = keys.find(command.name);
    if (it == keys.end() || it->second == command.defaults) continue;
    stored.insert(command.name, QKeySequence::listToString(it->second, QKeySequence::PortableText));
  }
  return stored;
}

QString commandWithKey(const CommandKeyMap& keys, const QKeySequence& key, const QString& except) {
  for (const auto& [name, held] : keys)
    if (name != except && held.contains(key)) return name;
  return {};
}

QString menuOpenedBy(const QKeySequence& key) {
  if (key.count() != 1 || key[0].keyboardModifiers() != Qt::AltModifier) return {};
  for (const CommandRow& row : commandTable()) {
    if (row.kind != RowKind::TopMenu || row.mnemonic == 0) continue;
    if (key[0].key() == Qt::Key(QChar::fromLatin1(row.mnemonic).toUpper().unicode()))
      return QString::fromUtf8(row.caption);
  }
  return {};
}

bool isWindowManagerKey(const QKeySequence& key) {
  for (int i = 0; i < key.count(); ++i) {
    const Qt::KeyboardModifiers modifiers = key[i].keyboardModifiers() & ~Qt::KeypadModifier;
    const Qt::Key pressed = key[i].key();
    // Qt's Meta is the Super (Windows) key on X11 and Wayland.
    if (modifiers & Qt::MetaModifier) return true;
    if (pressed == Qt::Key_Super_L || pressed == Qt::Key_Super_R || pressed == Qt::Key_Meta)
      return true;
    const bool arrow = pressed == Qt::Key_Left || pressed == Qt::Key_Right ||
                       pressed == Qt::Key_Up || pressed == Qt::Key_Down;
    const bool function = pressed >= Qt::Key_F1 && pressed <= Qt::Key_F12;
    const bool ctrlAlt = modifiers.testFlags(Qt::ControlModifier | Qt::AltModifier);
    const bool alt = modifiers.testFlag(Qt::AltModifier) && !ctrlAlt;
    // Workspaces and moving windows between them.
    if (arrow && (ctrlAlt || modifiers.testFlags(Qt::AltModifier | Qt::ShiftModifier))) return true;
    // Consoles, logging out, locking, a terminal, switching windows.
    if (ctrlAlt && (function || pressed == Qt::Key_Delete || pressed == Qt::Key_Backspace ||
                    pressed == Qt::Key_T || pressed == Qt::Key_L || pressed == Qt::Key_Tab))
      return true;
    // Switching, closing, moving and sizing windows, the window menu, running.
    if (alt &&
        (function || pressed == Qt::Key_Tab || pressed == Qt::Key_Backtab ||
         pressed == Qt::Key_Escape || pressed == Qt::Key_Space || pressed == Qt::Key_QuoteLeft))
      return true;
  }
  return false;
}

bool isTextBoxKey(const QKeySequence& key) {
  if (key.count() != 1) return false;
  const Qt::KeyboardModifiers modifiers = key[0].keyboardModifiers() & ~Qt::KeypadModifier;
  const Qt::Key pressed = key[0].key();
  // What a text edit claims before the window's shortcuts: typed characters
  // and the editing keys without Ctrl or Alt, and the standard editing keys.
  if (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier) {
    if (pressed < Qt::Key_Escape) return true;
    switch (pressed) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_Delete:
      case Qt::Key_Home:
      case Qt::Key_End:
      case Qt::Key_Backspace:
      case Qt::Key_Left:
      case Qt::Key_Right:
      case Qt::Key_Up:
      case Qt::Key_Down:
      case Qt::Key_Tab:
        return true;
      default:
        break;
    }
  }
  static const QKeySequence::StandardKey editing[] = {QKeySequence::Copy,
                                                      QKeySequence::Cut,
                                                      QKeySequence::Paste,
                                                      QKeySequence::SelectAll,
                                                      QKeySequence::Delete,
                                                      QKeySequence::DeleteStartOfWord,
                                                      QKeySequence::DeleteEndOfWord,
                                                      QKeySequence::MoveToNextWord,
                                                      QKeySequence::MoveToPreviousWord,
                                                      QKeySequence::SelectNextWord,
                                                      QKeySequence::SelectPreviousWord,
                                                      QKeySequence::MoveToStartOfDocument,
                                                      QKeySequence::MoveToEndOfDocument,
                                                      QKeySequence::SelectStartOfDocument,
                                                      QKeySequence::SelectEndOfDocument,
                                                      QKeySequence::InsertLineSeparator,
                                                      QKeySequence::Backspace,
                                                      QKeySequence::DeleteCompleteLine};
  for (const QKeySequence::StandardKey standard : editing)
    if (QKeySequence::keyBindings(standard).contains(key)) return true;
  return false;
}

QString keysText(const QList<QKeySequence>& keys) {
  QStringList texts;
  for (const QKeySequence& key : keys) texts << key.toString(QKeySequence::NativeText);
  return texts.join(", ");
}

QStringList keyboardTable() {
  QStringList table{"| Command | Keys |", "|---|---|"};
  for (const KeyedCommand& command : keyedCommands()) {
    if (command.defaults.isEmpty()) continue;
    QString keys = keysText(command.defaults);
    if (command.scope == KeyScope::EventList) keys += ", in the event list";
    table << QString("| %1 | %2 |").arg(command.place, keys);
  }
  QStringList menus;
  for (const CommandRow& row : commandTable()) {
    if (row.kind != RowKind::TopMenu || row.mnemonic == 0) continue;
    const QKeySequence key(QKeyCombination(
        Qt::AltModifier, Qt::Key(QChar::fromLatin1(row.mnemonic).toUpper().unicode())));
    menus << QString("%1 (%2)").arg(key.toString(QKeySequence::NativeText),
                                    QString::fromUtf8(row.caption));
  }
  table << QString("| Open a menu | %1 |").arg(menus.join(", "));
  return table;
}

}  // namespace corvilen
