// The keys of the window's commands: which rows of the command table can
// have keys, their defaults, the user's own over them, and the checks a key
// must pass (not taken by another command, a menu's access key or, as far as
// the program can tell, the window manager).
#pragma once

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QString>
#include <QStringList>
#include <map>
#include <vector>

#include "CommandTable.h"

namespace corvilen {

// An entry or key-only row of the command table. A command shown in two
// places (the rows share their default keys) is one command, named by its
// first row; its other entries show the same keys.
struct KeyedCommand {
  const CommandRow* row = nullptr;
  std::vector<const CommandRow*> alsoShownBy;
  QString name;   // the first row's objectName, the settings' key
  QString place;  // "Edit → Find...", or the caption of a key-only command
  QList<QKeySequence> defaults;
  KeyScope scope = KeyScope::Window;
};
const std::vector<KeyedCommand>& keyedCommands();

// Each command's keys, by name; a command with no keys maps to an empty list.
using CommandKeyMap = std::map<QString, QList<QKeySequence>>;
CommandKeyMap defaultCommandKeys();
// The defaults with the stored keys over them. Names no command has and
// text that names no key are left out; a stored key takes the key from a
// command that has it by default, and of two commands stored with one key
// the first in the table keeps it.
CommandKeyMap commandKeysFrom(const QHash<QString, QString>& stored);
// The keys that differ from the defaults, as loadCommandKeys keeps them.
QHash<QString, QString> storedCommandKeys(const CommandKeyMap& keys);

// The command other than except that has key; empty when none does.
QString commandWithKey(const CommandKeyMap& keys, const QKeySequence& key,
                       const QString& except = {});
// The top menu Alt+letter opens ("File"); empty when key opens none.
QString menuOpenedBy(const QKeySequence& key);
// Keys that common window managers take for themselves (Alt+Shift and
// Ctrl+Alt with an arrow, Super, Alt+Tab, Alt+F4...): the window never hears
// them on such a desktop.
bool isWindowManagerKey(const QKeySequence& key);
// Keys the text box keeps for typing and editing (letters, Backspace, the
// arrows, Ctrl+C, Ctrl+A...): a command given one of them is not heard while
// the text box has the focus.
bool isTextBoxKey(const QKeySequence& key);

// "Ctrl+Return, Ctrl+Enter", as the menus show keys.
QString keysText(const QList<QKeySequence>& keys);
const KeyedCommand* keyedCommand(const QString& name);
QString placeOf(const QString& name);

// The Keyboard table of the README: its header, one row per command with
// default keys, and the menus' access keys.
QStringList keyboardTable();

}  // namespace corvilen
