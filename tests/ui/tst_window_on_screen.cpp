// The main window opens wholly on a 1920 x 1080 screen, also when everything
// is drawn twice as large (QT_SCALE_FACTOR=2 leaves 960 x 540 to lay out in).
#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include "AppSettings.h"
#include "FakeDialogs.h"
#include "WideScreen.h"

class WindowOnScreenTest : public QObject {
  Q_OBJECT

 private slots:
  void opensWhollyOnTheScreen_data() {
    QTest::addColumn<bool>("previewOpen");
    QTest::newRow("alone") << false;
    // The preview panel left open widens the window by its own width.
    QTest::newRow("with the preview") << true;
  }

  void opensWhollyOnTheScreen() {
    QFETCH(bool, previewOpen);
    corvilen::openSettings()->setValue("Preview/open", previewOpen);
    TestWindow window;
    const QRect available = window.form.screen()->availableGeometry();
    QCOMPARE(available.width(), 1920 / 2);
    QVERIFY2(available.contains(window.form.frameGeometry()),
             qPrintable(QString("window at %1,%2 %3x%4")
                            .arg(window.form.frameGeometry().x())
                            .arg(window.form.frameGeometry().y())
                            .arg(window.form.frameGeometry().width())
                            .arg(window.form.frameGeometry().height())));
  }
};

int main(int argc, char** argv) {
  // One 1920 x 1080 screen, drawn at twice the size.
  QTemporaryDir folder;
  if (!testscreen::useWideOffscreenScreen(folder)) return 1;
  qputenv("QT_SCALE_FACTOR", "2");
  QApplication application(argc, argv);
  WindowOnScreenTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_window_on_screen.moc"
