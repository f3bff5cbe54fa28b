// Open and Apply of a large script run on a worker thread with their
// progress in the status bar. The tests lower the size and the delay from
// which that happens, so that a small script takes the same path.
#include <QDir>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include "FakeDialogs.h"
#include "ScriptFixture.h"

using namespace corvilen;
using fixture::bytesOf;
using fixture::eventLine;
using fixture::writeScript;

namespace {

Lines threeEvents() { return {eventLine("first"), eventLine("second"), eventLine("third")}; }

// Every message the status bar showed.
void recordMessages(TForm1& form, QStringList& shown) {
  QObject::connect(form.statusBar(), &QStatusBar::messageChanged, &form,
                   [&shown](const QString& message) {
                     if (!message.isEmpty()) shown << message;
                   });
}

}  // namespace

class LongWorkTest : public QObject {
  Q_OBJECT

 private slots:
  void openAndApplyShowTheirProgressAndGiveTheSameScript() {
    QTemporaryDir dir;
    const QString path = writeScript(dir.filePath("a.ssa"), threeEvents());
    const std::string original = bytesOf(path);
    TestWindow window;
    TForm1& form = window.form;
    form.backgroundBytes = 0;
    form.progressDelay = std::chrono::milliseconds(0);
    QStringList shown;
    recordMessages(form, shown);

    window.dialogs->openAnswers.push_back(path);
    QTest::mouseClick(form.SpeedButton1, Qt::LeftButton);

    QCOMPARE(form.document().events(), threeEvents());
    QCOMPARE(form.document().eventSelection(), 0);
    QCOMPARE(form.RichEdit1->toPlainText(), QString("first"));
    QVERIFY(!shown.isEmpty());
    QVERIFY(shown.first().startsWith("Opening script "));
    QVERIFY(form.statusBar()->currentMessage().isEmpty());

    shown.clear();
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    QVERIFY(window.dialogs->messages.empty());
    QCOMPARE(bytesOf(path), original);
    QVERIFY(!shown.filter("Applying to script: writing").isEmpty());
    QVERIFY(!shown.filter("Applying to script: checking").isEmpty());
    QVERIFY(!form.hasUnappliedChanges());
  }

  void aFailedWriteOnTheWorkerIsReportedAsBefore() {
    QTemporaryDir dir;
    const QString path = writeScript(dir.filePath("a.ssa"), threeEvents());
    TestWindow window;
    TForm1& form = window.form;
    form.backgroundBytes = 0;
    window.dialogs->openAnswers.push_back(path);
    QTest::mouseClick(form.SpeedButton1, Qt::LeftButton);
    QVERIFY(QFile::remove(path));
    QVERIFY(QDir().mkdir(path));

    QTest::mouseClick(form.Button1, Qt::LeftButton);

    QCOMPARE(window.dialogs->errorCount(), 1);
    QCOMPARE(form.document().events(), threeEvents());
  }
};

QTEST_MAIN(LongWorkTest)
#include "tst_long_work.moc"
