#include "CommandMenus.h"

#include <QActionEvent>
#include <QCoreApplication>
#include <QKeySequence>
#include <QShortcutEvent>
#include <QStyle>

namespace corvilen {

CommandMenu::CommandMenu(const QString& title, QWidget* parent) : QMenu(title, parent) {}

void CommandMenu::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const {
  QMenu::initStyleOption(option, action);
  const QString hint = action->property(kKeyHintProperty).toString();
  if (hint.isEmpty() || option->text.contains('\t')) return;
  // The style draws the text after a tab in the reserved width at the right.
  option->text += '\t' + hint;
  option->reservedShortcutWidth = std::max(option->reservedShortcutWidth, widestHint_);
}

void CommandMenu::actionEvent(QActionEvent* event) {
  if (event->type() == QEvent::ActionAdded) event->action()->installEventFilter(this);
  if (event->type() == QEvent::ActionRemoved) event->action()->removeEventFilter(this);
  QMenu::actionEvent(event);
  fitKeyColumn();
}

void CommandMenu::changeEvent(QEvent* event) {
  QMenu::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) fitKeyColumn();
}

bool CommandMenu::eventFilter(QObject* watched, QEvent* event) {
  auto* entry = qobject_cast<QAction*>(watched);
  if (entry && event->type() == QEvent::DynamicPropertyChange &&
      static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName() == kKeyHintProperty) {
    // Laid out again as for any other change of the entry.
    QActionEvent changed(QEvent::ActionChanged, entry);
    QCoreApplication::sendEvent(this, &changed);
  }
  return QMenu::eventFilter(watched, event);
}

void CommandMenu::fitKeyColumn() {
  const QList<QAction*> entries = actions();
  const auto shown = [](const QAction* entry) {
    return !entry->isSeparator() && entry->isVisible() &&
           !entry->property(kKeyHintProperty).toString().isEmpty();
  };
  widestHint_ = 0;
  for (const QAction* entry : entries) {
    if (!shown(entry)) continue;
    const QFont font = entry->font().resolve(this->font());
    widestHint_ = std::max(widestHint_, QFontMetrics(font).horizontalAdvance(
                                            entry->property(kKeyHintProperty).toString()));
  }
  // What QMenu learns of its entries only when it lays them out, which may
  // not have happened since they changed.
  bool checkable = false;
  bool icons = false;
  for (const QAction* entry : entries) {
    checkable = checkable || entry->isCheckable();
    icons = icons || (entry->isVisible() && !entry->icon().isNull());
  }
  QStyleOption frame;
  frame.initFrom(this);
  const int iconWidth =
      icons ? style()->pixelMetric(QStyle::PM_SmallIconSize, &frame, this) + 4 : 0;
  // The width QMenu gives an entry from its caption, as for any entry, with
  // the hint's column beside it.
  int column = 0;
  for (const QAction* entry : entries) {
    if (!shown(entry)) continue;
    QStyleOptionMenuItem option;
    initStyleOption(&option, entry);
    option.menuHasCheckableItems = checkable;
    option.maxIconWidth = iconWidth;
    const QSize caption(
        option.fontMetrics
            .boundingRect(QRect(), Qt::TextSingleLine | Qt::TextShowMnemonic, entry->text())
            .width(),
        std::max(option.fontMetrics.height(), fontMetrics().height()));
    column = std::max(
        column, style()->sizeFromContents(QStyle::CT_MenuItem, &option, caption, this).width() +
                    widestHint_);
  }
  if (column == 0) {
    setMinimumWidth(0);
    return;
  }
  // The frame around the column, as QMenu adds it.
  const int margin = style()->pixelMetric(QStyle::PM_MenuHMargin, &frame, this);
  const int panel = style()->pixelMetric(QStyle::PM_MenuPanelWidth, &frame, this);
  const int around = style()->sizeFromContents(QStyle::CT_Menu, &frame, QSize(0, 0), this).width();
  const QMargins contents = contentsMargins();
  setMinimumWidth(column + around + contents.left() + contents.right() + 2 * (panel + margin));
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
