// The window as the program's main block starts it, for the crash tests:
// opens the script given, types text at the end of the first event, adds a
// new event, and says "edited" on its standard output. What follows (a
// recovery copy, a kill, a signal) is the test's.
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <cstdio>

#include "FormParts.h"
#include "MainWindow.h"
#include "OpenFromCommandLine.h"
#include "SessionEnd.h"

int main(int argc, char* argv[]) {
  if (argc != 3) {
    std::fputs("usage: corvilen_recovery_helper SCRIPT TEXT\n", stderr);
    return 2;
  }
  QApplication application(argc, argv);
  QCoreApplication::setApplicationName("Corvilen");
  const std::unique_ptr<corvilen::MainWindow> window = corvilen::makeMainWindow();
  corvilen::MainWindow& form = *window;
  corvilen::watchSessionEnd(form);
  form.show();
  corvilen::openFromCommandLine(form, QString::fromLocal8Bit(argv[1]));
  const QString text = QString::fromLocal8Bit(argv[2]);
  QTimer::singleShot(0, &form, [&form, text] {
    RichEdit1(form)->setFocus();
    QTest::keyClick(RichEdit1(form), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(RichEdit1(form), text);
    QTest::mouseClick(Button2(form), Qt::LeftButton);
    std::puts(form.hasUnappliedChanges() ? "edited" : "nothing changed");
    std::fflush(stdout);
  });
  return QApplication::exec();
}
