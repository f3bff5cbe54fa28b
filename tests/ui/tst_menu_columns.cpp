// Every entry of every menu shows its caption and its keys in two columns
// that never overlap. ctest runs this program at QT_SCALE_FACTOR 1, 1.5 and 2.
#include <QApplication>
#include <QFile>
#include <QMenuBar>
#include <QStyle>
#include <QStyleOptionMenuItem>
#include <QTemporaryDir>
#include <QTest>

#include "FakeDialogs.h"
#include "FormParts.h"
#include "ScriptFixture.h"
#include "WideScreen.h"

namespace {

// The keys an entry shows: the ones the command table gives it, or a shortcut
// of its own.
QString keysShown(const QAction* entry) {
  const QString hint = entry->property("keyHint").toString();
  return hint.isEmpty() ? entry->shortcut().toString(QKeySequence::NativeText) : hint;
}

// What an entry showing only its caption takes: the caption, and the check
// column, margins and submenu arrow the style puts around it.
int captionItemWidth(const QMenu& menu, const QAction& entry, const QFontMetrics& metrics) {
  QStyleOptionMenuItem option;
  option.initFrom(&menu);
  option.text = entry.text();
  option.menuItemType = entry.menu() ? QStyleOptionMenuItem::SubMenu : QStyleOptionMenuItem::Normal;
  option.checkType =
      entry.isCheckable() ? QStyleOptionMenuItem::NonExclusive : QStyleOptionMenuItem::NotCheckable;
  const QList<QAction*> entries = menu.actions();
  option.menuHasCheckableItems = std::any_of(
      entries.begin(), entries.end(), [](const QAction* other) { return other->isCheckable(); });
  option.font = menu.font();
  option.fontMetrics = metrics;
  // What the style adds to a caption (margins, check column, arrow), taken
  // from one wider than any style's least item width.
  constexpr int kWide = 4000;
  const int around =
      menu.style()
          ->sizeFromContents(QStyle::CT_MenuItem, &option, QSize(kWide, metrics.height()), &menu)
          .width() -
      kWide;
  return metrics.boundingRect(QRect(), Qt::TextSingleLine | Qt::TextShowMnemonic, entry.text())
             .width() +
         around;
}

// Opens the menu as the user does (menus that fill themselves do it now) and
// names every entry whose caption and keys do not fit beside each other.
QStringList faultsOf(QMenu& menu, int& measured) {
  QStringList faults;
  menu.popup(QPoint(0, 0));
  if (!QTest::qWaitForWindowExposed(&menu)) return {menu.objectName() + " did not open"};
  const QFontMetrics metrics(menu.font());
  const int gap = metrics.horizontalAdvance(QStringLiteral("  "));
  int widestKeys = 0;
  for (const QAction* entry : menu.actions())
    widestKeys = std::max(widestKeys, metrics.horizontalAdvance(keysShown(entry)));
  for (QAction* entry : menu.actions()) {
    if (entry->isSeparator() || !entry->isVisible()) continue;
    const QRect place = menu.actionGeometry(entry);
    const int needed = captionItemWidth(menu, *entry, metrics) +
                       (keysShown(entry).isEmpty() ? 0 : widestKeys + gap);
    ++measured;
    if (needed > place.width() || place.right() >= menu.width())
      faults << QString("%1 › \"%2\" %3: needs %4 px, has %5 of a menu %6 wide")
                    .arg(menu.objectName(), entry->text(), keysShown(entry))
                    .arg(needed)
                    .arg(place.width())
                    .arg(menu.width());
  }
  menu.hide();
  return faults;
}

}  // namespace

class MenuColumnsTest : public QObject {
  Q_OBJECT

 private slots:
  void runsAtTheScaleAsked() {
    TestWindow window;
    const double asked = qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
                             ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble()
                             : 1.0;
    QCOMPARE(window.form.devicePixelRatio(), asked);
  }

  void everyEntryHoldsItsCaptionAndKeys() {
    TestWindow window;
    // A script open, so that the context menus hold what they hold in use.
    QTemporaryDir folder;
    const QString path =
        fixture::writeScript(folder.filePath("menus.ssa"), {fixture::eventLine("Hello wrold")});
    window.form.openScript(path);

    QStringList faults;
    int measured = 0;
    const QList<QMenu*> menus = window.form.findChildren<QMenu*>();
    QVERIFY(menus.size() >= 14);
    for (QMenu* menu : menus) faults << faultsOf(*menu, measured);
    QVERIFY(measured > 80);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
  }

  // Keys may change while the program runs; the menu makes room again.
  void aLongerKeyWidensItsMenu() {
    TestWindow window;
    QMenu& menu = *File1(window.form);
    int measured = 0;
    QVERIFY(faultsOf(menu, measured).isEmpty());
    const int before = menu.width();
    Open1(window.form)->setProperty("keyHint", "Ctrl+Alt+Shift+Page Down");
    const QStringList faults = faultsOf(menu, measured);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    QVERIFY(menu.width() > before);
  }
};

int main(int argc, char** argv) {
  // A 1920 x 1080 screen, as a user's: the offscreen platform's own 800 x 600
  // leaves 400 x 300 at scale 2, where a long menu runs off the screen.
  QTemporaryDir folder;
  if (!testscreen::useWideOffscreenScreen(folder)) return 1;
  QApplication application(argc, argv);
  MenuColumnsTest test;
  return QTest::qExec(&test, argc, argv);
}
#include "tst_menu_columns.moc"
