// The window as it opens and stays: a first start's size and place, the View
// menu's checks beside the panels restored from the settings, a layout that
// no status message moves, findings shown whole.
#include <QApplication>
#include <QDockWidget>
#include <QFile>
#include <QHelpEvent>
#include <QMainWindow>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#include "AppSettings.h"
#include "FakeDialogs.h"
#include "FormParts.h"
#include "ScriptFixture.h"
#include "WideScreen.h"

using namespace corvilen;

namespace {

// Where every widget shown in the window stands, in the window's
// coordinates; the status bar and what it holds are left out.
QMap<QString, QRect> shownPlaces(QMainWindow& form) {
  QMap<QString, QRect> places;
  const QStatusBar* bar = form.findChild<QStatusBar*>();
  for (QWidget* widget : form.findChildren<QWidget*>()) {
    if (!widget->isVisible() || widget->isWindow() || widget->objectName().isEmpty()) continue;
    if (bar && (widget == bar || bar->isAncestorOf(widget))) continue;
    places.insert(widget->objectName(), QRect(widget->mapTo(&form, QPoint(0, 0)), widget->size()));
  }
  return places;
}

QStringList moved(const QMap<QString, QRect>& before, const QMap<QString, QRect>& after) {
  QStringList names;
  for (auto it = before.begin(); it != before.end(); ++it)
    if (after.value(it.key()) != it.value())
      names << QString("%1 %2,%3 %4x%5 -> %6,%7 %8x%9")
                   .arg(it.key())
                   .arg(it.value().x())
                   .arg(it.value().y())
                   .arg(it.value().width())
                   .arg(it.value().height())
                   .arg(after.value(it.key()).x())
                   .arg(after.value(it.key()).y())
                   .arg(after.value(it.key()).width())
                   .arg(after.value(it.key()).height());
  return names;
}

// The View entries whose check differs from their panel's showing.
QStringList viewMismatches(QMainWindow& form) {
  QStringList names;
  for (const auto& [entry, dock] :
       {std::pair{"Preview1", "PreviewDock"}, std::pair{"Audio1", "AudioDock"},
        std::pair{"Checks1", "Checks"}})
    if (form.findChild<QAction*>(entry)->isChecked() !=
        form.findChild<QDockWidget*>(dock)->isVisible())
      names << entry;
  return names;
}

}  // namespace

class SteadyWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    const auto settings = openSettings();
    for (const char* key : {"Preview/open", "Audio/open", "Checks/open", "View/showFrames"})
      settings->remove(key);
  }

  void firstStartTakesThreeQuartersOfTheScreenCentred() {
    TestWindow window;
    QMainWindow& form = window.form;
    const QRect available = form.screen()->availableGeometry();
    const QRect frame = form.frameGeometry();
    const QSize wanted = available.size() * 3 / 4;
    // About: the window manager's frame is a guess until the window is framed.
    const QSize slack = available.size() / 20;
    QVERIFY2(std::abs(frame.width() - wanted.width()) <= slack.width() &&
                 std::abs(frame.height() - wanted.height()) <= slack.height(),
             qPrintable(QString("%1x%2 on %3x%4")
                            .arg(frame.width())
                            .arg(frame.height())
                            .arg(available.width())
                            .arg(available.height())));
    QVERIFY(std::abs(frame.center().x() - available.center().x()) <= slack.width());
    QVERIFY(std::abs(frame.center().y() - available.center().y()) <= slack.height());
  }

  void aSavedPlaceIsKeptOverTheFirstStartSize() {
    QRect saved;
    {
      TestWindow window;
      window.form.setGeometry(100, 80, 900, 600);
      saved = window.form.geometry();
      window.form.close();
    }
    // A second window of the program finds the place the first one left.
    SettingsTestMode settingsTestMode;
    const auto owned = makeMainWindow();
    owned->show();
    QVERIFY(QTest::qWaitForWindowExposed(owned.get()));
    QCOMPARE(owned->geometry(), saved);
  }

  void statusMessagesMoveNothing_data() {
    QTest::addColumn<QString>("message");
    QTest::newRow("a sentence") << "The script was changed by another program since it was opened.";
    QTest::newRow("longer than the window") << QString("Export failed. ").repeated(40);
    QTest::newRow("two lines") << "Imported 12 events.\nThree tags were left out.";
  }

  void statusMessagesMoveNothing() {
    QFETCH(QString, message);
    const auto settings = openSettings();
    for (const char* key : {"Preview/open", "Audio/open", "Checks/open"})
      settings->setValue(key, true);
    TestWindow window;
    QMainWindow& form = window.form;
    QTemporaryDir folder;
    form.setFocus();
    window.form.openScript(fixture::writeScript(
        folder.filePath("steady.ssa"), {fixture::eventLine("One"), fixture::eventLine("Two")}));
    QApplication::processEvents();
    for (const char* dock : {"PreviewDock", "AudioDock", "Checks"})
      QVERIFY2(form.findChild<QDockWidget*>(dock)->isVisible(), dock);
    const QMap<QString, QRect> before = shownPlaces(form);
    QVERIFY(before.contains("ListBox3") && before.contains("AudioDock") &&
            before.contains("PreviewDock"));

    form.statusBar()->showMessage(message);
    QApplication::processEvents();
    QStringList faults = moved(before, shownPlaces(form));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));

    form.statusBar()->clearMessage();
    QApplication::processEvents();
    faults = moved(before, shownPlaces(form));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
  }

  void viewChecksFollowRestoredPanels_data() {
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("dock");
    QTest::addColumn<QString>("key");
    QTest::newRow("audio") << "Audio/open"
                           << "Audio1"
                           << "AudioDock"
                           << "F4";
    QTest::newRow("preview") << "Preview/open"
                             << "Preview1"
                             << "PreviewDock"
                             << "F5";
    QTest::newRow("checks") << "Checks/open"
                            << "Checks1"
                            << "Checks"
                            << "";
  }

  void viewChecksFollowRestoredPanels() {
    QFETCH(QString, setting);
    QFETCH(QString, entry);
    QFETCH(QString, dock);
    QFETCH(QString, key);
    openSettings()->setValue(setting, true);
    TestWindow window;
    QMainWindow& form = window.form;
    QApplication::processEvents();
    auto* panel = form.findChild<QDockWidget*>(dock);
    auto* check = form.findChild<QAction*>(entry);
    QVERIFY(panel->isVisible());
    QVERIFY(check->isChecked());
    QCOMPARE(viewMismatches(form), QStringList());

    // The first key or click closes the panel that shows.
    if (!key.isEmpty())
      QTest::keySequence(&form, QKeySequence(key));
    else
      check->trigger();
    QApplication::processEvents();
    QVERIFY(!panel->isVisible());
    QCOMPARE(viewMismatches(form), QStringList());
    QCOMPARE(openSettings()->value(setting).toBool(), false);

    // Closed with the panel's own button, the check follows too.
    check->trigger();
    QApplication::processEvents();
    QVERIFY(panel->isVisible());
    panel->close();
    QApplication::processEvents();
    QVERIFY(!check->isChecked());
    QCOMPARE(viewMismatches(form), QStringList());

    // Shown again from the window's own menu of panels (a right-click on a
    // panel's title), the check and the setting follow.
    panel->toggleViewAction()->trigger();
    QApplication::processEvents();
    QVERIFY(panel->isVisible());
    QCOMPARE(viewMismatches(form), QStringList());
    QCOMPARE(openSettings()->value(setting).toBool(), true);
  }

  // A row is as wide as the panel: a finding longer than that ends in the
  // ellipsis where the panel ends (never cut off beyond it, at the width of
  // the first finding) and shows whole in its tooltip.
  void findingsShowWholeInTheirTooltip() {
    openSettings()->setValue("Checks/open", true);
    TestWindow window;
    QMainWindow& form = window.form;
    QTemporaryDir folder;
    // A short finding first (too long on screen), then longer ones (a line
    // longer than the limit, overlaps).
    window.form.openScript(fixture::writeScript(
        folder.filePath("findings.ssa"),
        {fixture::withField(fixture::eventLine("Long"), columns::kEndTime, "0:01:00.00"),
         fixture::eventLine(std::string(120, 'x')), fixture::eventLine(std::string(120, 'y'))}));
    auto* list = form.findChild<QAbstractItemView*>("ChecksList");
    QTRY_VERIFY(list->model()->rowCount() > 3);
    for (const int width : {160, 600}) {
      list->resize(width, list->height());
      QApplication::processEvents();
      for (int row = 0; row < list->model()->rowCount(); ++row) {
        const QModelIndex index = list->model()->index(row, 0);
        const QString whole = index.data(Qt::DisplayRole).toString();
        const QRect place = list->visualRect(index);
        QVERIFY(place.isValid());
        QVERIFY2(place.left() >= 0 && place.right() < list->viewport()->width(),
                 qPrintable(QString("%1: %2 px from %3 in a panel %4 wide")
                                .arg(whole)
                                .arg(place.width())
                                .arg(place.left())
                                .arg(list->viewport()->width())));
        QHelpEvent help(QEvent::ToolTip, place.center(),
                        list->viewport()->mapToGlobal(place.center()));
        QApplication::sendEvent(list->viewport(), &help);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), whole);
        QToolTip::hideText();
      }
    }
  }
};

int main(int argc, char** argv) {
  // A 1920 x 1080 screen, as a user's.
  QTemporaryDir folder;
  if (!testscreen::useWideOffscreenScreen(folder)) return 1;
  QApplication application(argc, argv);
  SteadyWindowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_steady_window.moc"
