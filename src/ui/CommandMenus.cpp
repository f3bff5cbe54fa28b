#include "CommandMenus.h"

#include <QKeySequence>
#include <QShortcutEvent>

namespace corvilen {

CommandMenu::CommandMenu(const QString& title, QWidget* parent) : QMenu(title, parent) {}

void CommandMenu::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const {
  QMenu::initStyleOption(option, action);
  const QString hint = action->property(kKeyHintProperty).toString();
  if (hint.isEmpty() || option->text.contains('\t')) return;
  // The style makes room for the reserved width after a tab, as for a shortcut.
  option->text += '\t' + hint;
  int widest = 0;
  for (const QAction* entry : actions())
    widest = std::max(widest, option->fontMetrics.horizontalAdvance(
                                  entry->property(kKeyHintProperty).toString()));
  option->reservedShortcutWidth = std::max(option->reservedShortcutWidth, widest);
}

CommandMenuBar::CommandMenuBar(QWidget* parent) : QMenuBar(parent) {}

void CommandMenuBar::addMenu(QMenu* menu, QChar mnemonic) {
  QMenuBar::addMenu(menu);
  if (mnemonic.isNull()) return;
  const int id = grabShortcut(QKeySequence(Qt::ALT | Qt::Key(mnemonic.toUpper().unicode())));
  access_.push_back({id, menu->menuAction(), mnemonic});
}

bool CommandMenuBar::event(QEvent* event) {
  if (event->type() == QEvent::Shortcut) {
    const int id = static_cast<QShortcutEvent*>(event)->shortcutId();
    for (const Access& access : access_) {
      if (access.shortcutId != id) continue;
      if (access.menuAction->isEnabled() && access.menuAction->isVisible()) {
        setActiveAction(access.menuAction);
      }
      return true;
    }
  }
  return QMenuBar::event(event);
}

void CommandMenuBar::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const {
  QMenuBar::initStyleOption(option, action);
  for (const Access& access : access_) {
    if (access.menuAction != action) continue;
    // The caption stays as it is; only the drawn text marks the letter.
    const qsizetype at = option->text.indexOf(access.letter, 0, Qt::CaseInsensitive);
    if (at >= 0) option->text.insert(at, '&');
  }
}

}  // namespace corvilen
