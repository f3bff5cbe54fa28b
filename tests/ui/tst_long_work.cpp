// Open, Apply and Import of a large file run on a worker thread with their
// progress in the status bar. The tests lower the size and the delay from
// which that happens, so that a small script takes the same path.
#include <QDir>
#include <QProgressDialog>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "FakeDialogs.h"
#include "FormParts.h"
#include "ScriptFixture.h"

using namespace corvilen;
using fixture::bytesOf;
using fixture::eventLine;
using fixture::writeScript;

namespace {

Lines threeEvents() { return {eventLine("first"), eventLine("second"), eventLine("third")}; }

// Every message the status bar showed.
void recordMessages(corvilen::MainWindow& form, QStringList& shown) {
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
    corvilen::MainWindow& form = window.form;
    form.setBackgroundBytes(0);
    form.setProgressDelay(std::chrono::milliseconds(0));
    QStringList shown;
    recordMessages(form, shown);

    window.dialogs->openAnswers.push_back(path);
    QTest::mouseClick(SpeedButton1(form), Qt::LeftButton);

    QCOMPARE(form.document().events(), threeEvents());
    QCOMPARE(form.document().eventSelection(), 0);
    QCOMPARE(RichEdit1(form)->toPlainText(), QString("first"));
    QVERIFY(!shown.isEmpty());
    QVERIFY(shown.first().startsWith("Opening script "));
    QVERIFY(form.statusBar()->currentMessage().isEmpty());

    shown.clear();
    QTest::mouseClick(Button1(form), Qt::LeftButton);
    QVERIFY(window.dialogs->messages.empty());
    QCOMPARE(bytesOf(path), original);
    QVERIFY(!shown.filter("Applying to script: writing").isEmpty());
    QVERIFY(!shown.filter("Applying to script: checking").isEmpty());
    QVERIFY(!form.hasUnappliedChanges());
  }

  // An import shows its progress in a dialog whose Cancel stops it, while it
  // reads the file before asking where to save, and while it writes the
  // script: nothing is written (no part either), nothing more is asked and
  // no error is shown.
  void anImportCanBeCancelledAndWritesNothing_data() {
    QTest::addColumn<bool>("whileWriting");
    QTest::newRow("reading") << false;
    QTest::newRow("writing") << true;
  }
  void anImportCanBeCancelledAndWritesNothing() {
    QFETCH(bool, whileWriting);
    QTemporaryDir dir;
    std::string srt;
    for (int i = 0; i < 400000; ++i)
      srt += "1\r\n00:00:01,000 --> 00:00:02,000\r\nline " + std::to_string(i) + "\r\n\r\n";
    const QString input = dir.filePath("big.srt");
    fixture::writeBytes(input, srt);
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    form.setBackgroundBytes(0);
    form.setProgressDelay(std::chrono::milliseconds(0));
    window.dialogs->openAnswers = {input};
    window.dialogs->saveAnswers = {dir.filePath("film")};
    bool cancelled = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &form, [&] {
      auto* dialog = form.findChild<QProgressDialog*>("longWorkProgress");
      if (!dialog || cancelled) return;
      if (whileWriting && !window.dialogs->saveAnswers.empty()) return;
      QCOMPARE(dialog->windowModality(), Qt::WindowModal);
      auto* button = dialog->findChild<QPushButton*>();
      QVERIFY(button);
      cancelled = true;
      QTest::mouseClick(button, Qt::LeftButton);
    });
    poll.start(1);
    Import1(form)->trigger();
    if (!cancelled) QSKIP("the import ended before its dialog could be used");
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"big.srt"});
    // Where to save is asked only once the file was read.
    QCOMPARE(window.dialogs->saveAnswers.size(), std::size_t{whileWriting ? 0u : 1u});
    QVERIFY(form.openScriptPath().isEmpty());
    QVERIFY(window.dialogs->messages.empty());
    QVERIFY(!form.findChild<QProgressDialog*>("longWorkProgress"));
  }

  void aFailedWriteOnTheWorkerIsReportedAsBefore() {
    QTemporaryDir dir;
    const QString path = writeScript(dir.filePath("a.ssa"), threeEvents());
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    form.setBackgroundBytes(0);
    window.dialogs->openAnswers.push_back(path);
    QTest::mouseClick(SpeedButton1(form), Qt::LeftButton);
    QVERIFY(QFile::remove(path));
    QVERIFY(QDir().mkdir(path));

    QTest::mouseClick(Button1(form), Qt::LeftButton);

    QCOMPARE(window.dialogs->errorCount(), 1);
    QCOMPARE(form.document().events(), threeEvents());
  }
};

QTEST_MAIN(LongWorkTest)
#include "tst_long_work.moc"
