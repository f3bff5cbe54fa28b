// Text beyond what an event can hold: a paste or typing is refused with a
// message, and an event of 100 MB that another program wrote opens without
// stopping the window, is not shown in the text box and stays as it is.
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include "EventText.h"
#include "FakeDialogs.h"
#include "FormParts.h"
#include "PreviewLink.h"
#include "PreviewPanel.h"
#include "ScriptFixture.h"

using namespace corvilen;
using corvilen::preview::PreviewPanel;
using fixture::bytesOf;
using fixture::eventLine;
using fixture::line;
using fixture::writeScript;

namespace {

void clickOpen(TestWindow& window, const QString& path) {
  window.dialogs->openAnswers.push_back(path);
  QTest::mouseClick(SpeedButton1(window.form), Qt::LeftButton);
}

const int kLimit = static_cast<int>(kMaxEventTextBytes);

}  // namespace

class LongTextTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { QGuiApplication::clipboard()->clear(); }

  void aPasteBeyondTheLimitIsRefused_data() {
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<bool>("taken");
    // The event already holds "ab".
    QTest::newRow("up to the limit") << QString(kLimit - 2, 'x') << true;
    QTest::newRow("one byte more") << QString(kLimit - 1, 'x') << false;
    // Each line break is the two bytes "\N".
    QTest::newRow("line breaks count twice")
        << QString(kLimit / 2 - 2, 'x') + QString(kLimit / 4 + 1, '\n') << false;
    QTest::newRow("64 MB") << QString(64 << 20, 'x') << false;
  }

  void aPasteBeyondTheLimitIsRefused() {
    QFETCH(QString, pasted);
    QFETCH(bool, taken);
    QTemporaryDir folder;
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    clickOpen(window, writeScript(folder.filePath("a.ssa"), {eventLine("ab")}));
    QTest::keyClick(RichEdit1(form), Qt::Key_End, Qt::ControlModifier);

    QGuiApplication::clipboard()->setText(pasted);
    RichEdit1(form)->paste();
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(RichEdit1(form), Qt::Key_Shift);

    if (taken) {
      QCOMPARE(line(form, 0).size(), eventLine("ab").size() + pasted.size());
      // Typing on at the limit is refused too.
      QTest::keyClick(RichEdit1(form), Qt::Key_Y);
      QCOMPARE(line(form, 0).size(), eventLine("ab").size() + pasted.size());
      QVERIFY(form.statusBar()->currentMessage().startsWith(
          QString("The text was not inserted: it would make the event's text %1 bytes long")
              .arg(kLimit + 1)));
      return;
    }
    QVERIFY2(form.statusBar()->currentMessage().startsWith("The text was not inserted"),
             qPrintable(form.statusBar()->currentMessage()));
    QVERIFY(form.statusBar()->currentMessage().endsWith(
        QString("and an event holds at most %1.").arg(kLimit)));
    QCOMPARE(RichEdit1(form)->editorText(), QString("ab"));
    QCOMPARE(line(form, 0), eventLine("ab"));
    QVERIFY(!form.hasUnappliedChanges());
  }

  void anEventOf100MegabytesOpensAndStaysAsItIs() {
    QTemporaryDir folder;
    const std::string huge = eventLine(std::string(100 << 20, 'x'));
    const QString path =
        writeScript(folder.filePath("huge.ssa"), {eventLine("before"), huge, eventLine("after")});
    const std::string original = bytesOf(path);
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    form.show();
    QElapsedTimer timer;
    timer.start();
    clickOpen(window, path);
    QCOMPARE(form.document().eventCount(), 3);
    const qint64 opened = timer.restart();
    fixture::selectEvent(form, 1);
    // Painting the list and the editor with the event current.
    form.repaint();
    QCoreApplication::processEvents();
    qInfo("opened in %lld ms, then shown and checked in %lld ms", static_cast<long long>(opened),
          static_cast<long long>(timer.elapsed()));
    QVERIFY(form.statusBar()->currentMessage().startsWith(
        QString("Event 2 has %1 bytes of text, more than the %2 an event can hold")
            .arg(100 << 20)
            .arg(kLimit)));
    QVERIFY(RichEdit1(form)->editorText().isEmpty());
    QVERIFY(RichEdit1(form)->isReadOnly());

    // The preview does not draw it, and says why.
    QTest::keyClick(&form, Qt::Key_F5);
    PreviewPanel& panel = *form.preview().panel();
    QElapsedTimer waited;
    waited.start();
    while (!panel.player().frameIsCurrent() && waited.elapsed() < 10000) QTest::qWait(2);
    QVERIFY2(
        panel.notesLabel()->text().contains(
            QString("event 2: its text is longer than the %1 bytes an event can hold").arg(kLimit)),
        qPrintable(panel.notesLabel()->text()));
    QTest::keyClick(&form, Qt::Key_F5);

    // Nothing typed, no tag inserted reaches that text.
    QTest::keyClicks(RichEdit1(form), "abc");
    form.Withe1Click();
    QCOMPARE(line(form, 1), huge);
    QVERIFY(!form.hasUnappliedChanges());

    // The events around it are edited as always.
    fixture::selectEvent(form, 2);
    QVERIFY(!RichEdit1(form)->isReadOnly());
    QCOMPARE(RichEdit1(form)->editorText(), QString("after"));
    QTest::keyClick(RichEdit1(form), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(RichEdit1(form), "!");
    QCOMPARE(line(form, 2), eventLine("after!"));
    QTest::mouseClick(Button1(form), Qt::LeftButton);
    QVERIFY(window.dialogs->messages.empty());
    std::string expected = original;
    expected.replace(expected.rfind("after"), 5, "after!");
    QVERIFY(bytesOf(path) == expected);
  }
};

QTEST_MAIN(LongTextTest)
#include "tst_long_text.moc"
