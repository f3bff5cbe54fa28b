// Menus that show a command's keys and access letters without changing the
// entries' captions: the captions stay exactly as the design has them, so the
// letters and key hints are added only where the menus are drawn.
#pragma once

#include <QMenu>
#include <QMenuBar>
#include <QStyleOptionMenuItem>

namespace corvilen {

// The text shown right of an entry, in the entry's "keyHint" property.
inline constexpr const char* kKeyHintProperty = "keyHint";

// QMenu makes room for an entry's own shortcut only, and these entries carry
// none: the menu widens itself so that its widest captions and key hints
// stand in two columns, as QMenu lays out shortcuts, whenever an entry, its
// hint, the font or the style changes.
class CommandMenu : public QMenu {
  Q_OBJECT
 public:
  CommandMenu(const QString& title, QWidget* parent);

 protected:
  void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;
  void actionEvent(QActionEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void fitKeyColumn();

  int widestHint_ = 0;
};

// Alt+letter opens a top menu; the letter is underlined where the style shows
// access letters.
class CommandMenuBar : public QMenuBar {
  Q_OBJECT
 public:
  explicit CommandMenuBar(QWidget* parent);
  void addMenu(QMenu* menu, QChar mnemonic);

 protected:
  bool event(QEvent* event) override;
  void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;

 private:
  struct Access {
    int shortcutId;
    QAction* menuAction;
    QChar letter;
  };
  std::vector<Access> access_;
};

}  // namespace corvilen
