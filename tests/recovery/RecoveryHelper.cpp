// The window as the program's main block starts it, for the crash tests:
// opens the script given, types text at the end of the first event, adds a
// new event, and says "edited" on its standard output. What follows (a
// recovery copy, a kill, a signal) is the test's.
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <cstdio>

#include "OpenFromCommandLine.h"
#include "SessionEnd.h"
#include "Unit1.h"

int main(int argc, char* argv[]) {
  if (argc != 3) {
    std::fputs("usage: corvilen_recovery_helper SCRIPT TEXT\n", stderr);
    return 2;
  }
  QApplication application(argc, argv);
  QCoreApplication::setApplicationName("Corvilen");
  TForm1 form;
  corvilen::watchSessionEnd(form);
  form.show();
  corvilen::openFromCommandLine(form, QString::fromLocal8Bit(argv[1]));
  const QString text = QString::fromLocal8Bit(argv[2]);
  QTimer::singleShot(0, &form, [&form, text] {
    form.RichEdit1->setFocus();
    QTest::keyClick(form.RichEdit1, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(form.RichEdit1, text);
    QTest::mouseClick(form.Button2, Qt::LeftButton);
    std::puts(form.hasUnappliedChanges() ? "edited" : "nothing changed");
    std::fflush(stdout);
  });
  return QApplication::exec();
}
