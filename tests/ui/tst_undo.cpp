// Undo and Redo through the window: the Edit menu's entries, their keys in
// the text box, the event they show, and the unapplied-changes question.
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include "FakeDialogs.h"
#include "ScriptFixture.h"

using namespace corvilen;
using fixture::bytesOf;
using fixture::clickArrow;
using fixture::eventLine;
using fixture::writeScript;

namespace {

Lines threeEvents() { return {eventLine("first"), eventLine("second"), eventLine("third")}; }

// A window with the three events open, the second one current.
struct UndoWindow {
  QTemporaryDir dir;
  TestWindow window;
  TForm1& form = window.form;
  QString path;

  UndoWindow() {
    path = writeScript(dir.filePath("a.ssa"), threeEvents());
    window.dialogs->openAnswers.push_back(path);
    QTest::mouseClick(form.SpeedButton1, Qt::LeftButton);
    fixture::selectEvent(form, 1);
    QApplication::setActiveWindow(&form);
    form.activateWindow();
    if (!QTest::qWaitForWindowActive(&form)) qWarning("test window is not active");
  }

  // Types at the end of the current event's text, one key at a time.
  void typeAtEnd(const char* text) {
    form.RichEdit1->setFocus();
    QTest::keyClick(form.RichEdit1, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(form.RichEdit1, text);
  }
};

}  // namespace

class UndoTest : public QObject {
  Q_OBJECT

 private slots:
  void undoKeysInTheTextBoxUndoTheWholeTyping() {
    UndoWindow undo;
    TForm1& form = undo.form;
    QVERIFY(!form.Undo1->isEnabled());
    const std::vector<std::string> entries = form.ListBox3->items().entries();

    undo.typeAtEnd("abc");
    QCOMPARE(form.document().line(1), eventLine("secondabc"));
    QCOMPARE(form.Undo1->text(), QString("Undo Typing"));
    QVERIFY(form.Undo1->isEnabled());

    QTest::keyClick(form.RichEdit1, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(form.document().events(), threeEvents());
    QCOMPARE(form.ListBox3->items().entries(), entries);
    QCOMPARE(form.RichEdit1->toPlainText(), QString("second"));
    QCOMPARE(form.Redo1->text(), QString("Redo Typing"));
    QVERIFY(!form.hasUnappliedChanges());

    QTest::keyClick(form.RichEdit1, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(form.document().line(1), eventLine("secondabc"));
    QCOMPARE(form.RichEdit1->toPlainText(), QString("secondabc"));

    QTest::keyClick(form.RichEdit1, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(form.RichEdit1, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(form.document().line(1), eventLine("secondabc"));
  }

  void undoOfDeleteBringsTheEventBackAndShowsIt() {
    UndoWindow undo;
    TForm1& form = undo.form;
    const std::vector<std::string> entries = form.ListBox3->items().entries();

    QTest::mouseClick(form.Button4, Qt::LeftButton);
    QCOMPARE(form.document().eventCount(), 2);
    QCOMPARE(form.Undo1->text(), QString("Undo Delete event"));

    form.Undo1->trigger();

    QCOMPARE(form.document().events(), threeEvents());
    QCOMPARE(form.ListBox3->items().entries(), entries);
    QCOMPARE(form.ListBox3->ItemIndex(), 1);
    QCOMPARE(form.document().eventSelection(), 1);
    QCOMPARE(form.RichEdit1->toPlainText(), QString("second"));

    form.Redo1->trigger();
    QCOMPARE(form.document().events(), (Lines{eventLine("first"), eventLine("third")}));
  }

  void stepsOfOneSpinnerAreOneStep() {
    UndoWindow undo;
    TForm1& form = undo.form;
    clickArrow(form.UpDown5, true);
    clickArrow(form.UpDown5, true);
    QCOMPARE(fixture::latin1(readField(form.document().line(1), columns::kStartTime)),
             QString("0:00:02.00"));
    QCOMPARE(form.document().undoStack().count(), 1);
    QCOMPARE(form.Undo1->text(), QString("Undo Start time"));

    form.Undo1->trigger();
    QCOMPARE(form.document().events(), threeEvents());
    QCOMPARE(form.StartSekundenB->text(), QString("0"));
  }

  void undoingBackToWhatWasAppliedAsksNothingOnExit() {
    UndoWindow undo;
    TForm1& form = undo.form;
    undo.typeAtEnd("x");
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    const std::string applied = bytesOf(undo.path);
    undo.typeAtEnd("y");
    QVERIFY(form.hasUnappliedChanges());

    form.Undo1->trigger();
    QVERIFY(!form.hasUnappliedChanges());
    QCOMPARE(bytesOf(undo.path), applied);

    form.Exit1->trigger();
    QCOMPARE(undo.window.dialogs->applyQuestions, 0);
    QVERIFY(!form.isVisible());
  }

  void undoingPastTheApplyAsksOnExit() {
    UndoWindow undo;
    TForm1& form = undo.form;
    undo.typeAtEnd("x");
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    form.Undo1->trigger();
    QVERIFY(form.hasUnappliedChanges());

    QVERIFY(!form.close());
    QCOMPARE(undo.window.dialogs->applyQuestions, 1);
  }

  void aFailedOperationLeavesNoStep() {
    UndoWindow undo;
    TForm1& form = undo.form;
    form.ListBox3->setItemIndex(-1);

    form.Button4->click();

    QCOMPARE(undo.window.dialogs->errorCount(), 1);
    QCOMPARE(form.document().undoStack().count(), 0);
    QVERIFY(!form.Undo1->isEnabled());
    QCOMPARE(form.Undo1->text(), QString("Undo"));
  }
};

QTEST_MAIN(UndoTest)
#include "tst_undo.moc"
