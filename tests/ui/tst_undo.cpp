// Undo and Redo through the window: the Edit menu's entries, their keys in
// the text box, the event they show, and the unapplied-changes question.
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include "FakeDialogs.h"
#include "FormParts.h"
#include "ScriptFixture.h"

using namespace corvilen;
using fixture::bytesOf;
using fixture::clickArrow;
using fixture::eventLine;
using fixture::writeScript;

namespace {

// Serves both as the script to open and as the expected state after a full undo, so the two cannot
// drift apart.
Lines threeEvents() { return {eventLine("first"), eventLine("second"), eventLine("third")}; }

// A window with the three events open, the second one current.
struct UndoWindow {
  // Members are built in this order and destroyed in reverse: form needs window to exist first,
  // and the folder outlives the window that has a file open from it.
  QTemporaryDir dir;
  TestWindow window;
  corvilen::MainWindow& form = window.form;
  QString path;

  UndoWindow() {
    path = writeScript(dir.filePath("a.ssa"), threeEvents());
    // The file dialog's answer must be queued before the click, which asks for it.
    window.dialogs->openAnswers.push_back(path);
    QTest::mouseClick(SpeedButton1(form), Qt::LeftButton);
    fixture::selectEvent(form, 1);
    // Qt matches menu shortcuts against the active window, so the key tests depend on this. A
    // failed activation gives only a warning, since the tests that use the menu entries directly
    // can still run.
    QApplication::setActiveWindow(&form);
    form.activateWindow();
    if (!QTest::qWaitForWindowActive(&form)) qWarning("test window is not active");
  }

  // Types at the end of the current event's text, one key at a time.
  void typeAtEnd(const char* text) {
    RichEdit1(form)->setFocus();
    QTest::keyClick(RichEdit1(form), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(RichEdit1(form), text);
  }
};

}  // namespace

// Each test starts from a fresh UndoWindow, whose undo stack is empty after opening and selecting.
// Results are read from the document as well as from the list, the text box and the menu captions,
// which must follow each step.
class UndoTest : public QObject {
  Q_OBJECT

 private slots:
  void undoKeysInTheTextBoxUndoTheWholeTyping() {
    UndoWindow undo;
    corvilen::MainWindow& form = undo.form;
    QVERIFY(!Undo1(form)->isEnabled());
    const std::vector<std::string> entries = ListBox3(form)->items().entries();

    // Three key presses merge into one step, so a single Ctrl+Z below takes back "abc" as a whole.
    undo.typeAtEnd("abc");
    QCOMPARE(form.document().line(1), eventLine("secondabc"));
    QCOMPARE(Undo1(form)->text(), QString("Undo Typing"));
    QVERIFY(Undo1(form)->isEnabled());

    QTest::keyClick(RichEdit1(form), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(form.document().events(), threeEvents());
    QCOMPARE(ListBox3(form)->items().entries(), entries);
    QCOMPARE(RichEdit1(form)->toPlainText(), QString("second"));
    QCOMPARE(Redo1(form)->text(), QString("Redo Typing"));
    // Undoing every step brings back the state that was opened, so nothing is left to apply.
    QVERIFY(!form.hasUnappliedChanges());

    QTest::keyClick(RichEdit1(form), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(form.document().line(1), eventLine("secondabc"));
    QCOMPARE(RichEdit1(form)->toPlainText(), QString("secondabc"));

    QTest::keyClick(RichEdit1(form), Qt::Key_Z, Qt::ControlModifier);
    // Ctrl+Shift+Z is a second key for Redo, beside Ctrl+Y.
    QTest::keyClick(RichEdit1(form), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(form.document().line(1), eventLine("secondabc"));
  }

  void undoOfDeleteBringsTheEventBackAndShowsIt() {
    UndoWindow undo;
    corvilen::MainWindow& form = undo.form;
    const std::vector<std::string> entries = ListBox3(form)->items().entries();

    QTest::mouseClick(Button4(form), Qt::LeftButton);
    QCOMPARE(form.document().eventCount(), 2);
    QCOMPARE(Undo1(form)->text(), QString("Undo Delete event"));

    Undo1(form)->trigger();

    QCOMPARE(form.document().events(), threeEvents());
    QCOMPARE(ListBox3(form)->items().entries(), entries);
    // Undo has to restore the selection too: the deleted event returns at index 1 and is the
    // current one again, in the list and in the document.
    QCOMPARE(ListBox3(form)->ItemIndex(), 1);
    QCOMPARE(form.document().eventSelection(), 1);
    QCOMPARE(RichEdit1(form)->toPlainText(), QString("second"));

    Redo1(form)->trigger();
    QCOMPARE(form.document().events(), (Lines{eventLine("first"), eventLine("third")}));
  }

  // Two clicks raise the start from 0 to 2 seconds but merge into one step, so one undo returns to
  // 0 and not to 1.
  void stepsOfOneSpinnerAreOneStep() {
    UndoWindow undo;
    corvilen::MainWindow& form = undo.form;
    clickArrow(UpDown5(form), true);
    clickArrow(UpDown5(form), true);
    QCOMPARE(fixture::latin1(readField(form.document().line(1), columns::kStartTime)),
             QString("0:00:02.00"));
    QCOMPARE(form.document().undoStack().count(), 1);
    QCOMPARE(Undo1(form)->text(), QString("Undo Start time"));

    Undo1(form)->trigger();
    QCOMPARE(form.document().events(), threeEvents());
    QCOMPARE(StartSekundenB(form)->text(), QString("0"));
  }

  void undoingBackToWhatWasAppliedAsksNothingOnExit() {
    UndoWindow undo;
    corvilen::MainWindow& form = undo.form;
    undo.typeAtEnd("x");
    QTest::mouseClick(Button1(form), Qt::LeftButton);
    // Button1 has written the file by now; these bytes show later that undo changes the document
    // and leaves the file alone.
    const std::string applied = bytesOf(undo.path);
    // Applying ends the run of typing, so "y" is a step of its own and one undo stops at
    // "secondx", the applied text.
    undo.typeAtEnd("y");
    QVERIFY(form.hasUnappliedChanges());

    Undo1(form)->trigger();
    QVERIFY(!form.hasUnappliedChanges());
    QCOMPARE(bytesOf(undo.path), applied);

    Exit1(form)->trigger();
    QCOMPARE(undo.window.dialogs->applyQuestions, 0);
    QVERIFY(!form.isVisible());
  }

  void undoingPastTheApplyAsksOnExit() {
    UndoWindow undo;
    corvilen::MainWindow& form = undo.form;
    undo.typeAtEnd("x");
    QTest::mouseClick(Button1(form), Qt::LeftButton);
    Undo1(form)->trigger();
    // The file holds "secondx" while the document is back at "second". An undo to before the apply
    // therefore counts as a change, even though the text equals what was first opened.
    QVERIFY(form.hasUnappliedChanges());

    // close() returns false because the question came up and the window stayed open.
    QVERIFY(!form.close());
    QCOMPARE(undo.window.dialogs->applyQuestions, 1);
  }

  void aFailedOperationLeavesNoStep() {
    UndoWindow undo;
    corvilen::MainWindow& form = undo.form;
    // With no current event the delete has nothing to work on. It must report one error and leave
    // neither a step nor a caption naming one.
    ListBox3(form)->setItemIndex(-1);

    Button4(form)->click();

    QCOMPARE(undo.window.dialogs->errorCount(), 1);
    QCOMPARE(form.document().undoStack().count(), 0);
    QVERIFY(!Undo1(form)->isEnabled());
    QCOMPARE(Undo1(form)->text(), QString("Undo"));
  }
};

QTEST_MAIN(UndoTest)
#include "tst_undo.moc"
