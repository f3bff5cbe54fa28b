// Every command of the main window in one table: the menus and popup menus,
// their entries, the buttons that run the same handlers, and the keys. A new
// command is one new row in CommandTable.cpp; TForm1::buildCommands() makes
// the menus, entries, key bindings and button connections from it.
#pragma once

#include <QKeySequence>
#include <functional>
#include <vector>

class QAction;
class QMenu;
class TForm1;

namespace corvilen {

struct WindowMenus;

enum class RowKind {
  TopMenu,    // a menu of the menu bar
  Popup,      // a context menu, owned by the window
  Submenu,    // a menu inside another menu
  Entry,      // a menu entry that runs a handler
  Separator,  // a line between entries
  Button,     // a push or tool button built with the window's controls
  KeyOnly,    // a command reached by its keys alone
};

// Where a key binding is heard.
enum class KeyScope {
  Window,     // anywhere in the main window
  EventList,  // only while the event list has the focus
};

struct CommandKeys {
  // The platform's own key for the command, where one exists.
  QKeySequence::StandardKey standard = QKeySequence::UnknownKey;
  // Portable key text ("Ctrl+T"; several separated by "; "), used when the
  // platform has no standard key for the command.
  const char* fallback = nullptr;
  KeyScope scope = KeyScope::Window;

  bool empty() const { return standard == QKeySequence::UnknownKey && fallback == nullptr; }
  QList<QKeySequence> sequences() const;
};

struct CommandRow {
  RowKind kind = RowKind::Entry;
  const char* objectName = nullptr;
  const char* caption = nullptr;  // the entry's or menu's text, exactly as shown
  // The menu an entry, separator or submenu goes into (its objectName).
  const char* menu = nullptr;
  // What it runs: a handler of the window, or a command of one of its parts.
  std::function<void(TForm1&)> handler;
  CommandKeys keys;
  // True when the lock state disables the command: its keys then do nothing,
  // and an entry that no locked menu or control covers is disabled itself.
  bool locked = false;
  // An entry with a check mark (a panel shown or hidden).
  bool checkable = false;
  // A top menu's access letter (Alt+letter opens it); its caption stays as it is.
  char mnemonic = 0;
  // Where the window keeps the created object, when it names it.
  QAction* WindowMenus::*action = nullptr;
  QMenu* WindowMenus::*menuMember = nullptr;
};

// The rows in the order the menus show them.
const std::vector<CommandRow>& commandTable();

}  // namespace corvilen
