// Translating against a reference: File, "Open reference...", "Close
// reference", "New translation from reference..."; Edit, "Copy reference
// text", "Copy reference times", "Next untranslated event"; the pane above
// the text box and the event list's marks.
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>
#include <thread>

#include "DisplayList.h"
#include "EventLine.h"
#include "FakeDialogs.h"
#include "FormParts.h"
#include "RememberedReferences.h"
#include "Script.h"
#include "ScriptFixture.h"

using namespace corvilen;

namespace {

// Takes an ordinary event line and replaces its two time fields, leaving the other fields as the
// fixture made them. The times are written as the script holds them, with hundredths.
std::string timed(const char* start, const char* end, std::string_view text) {
  std::string line = fixture::eventLine(text);
  line = fixture::withField(line, columns::kStartTime, start);
  return fixture::withField(line, columns::kEndTime, end);
}

// Event 1 translated; 2 the reference's own text, its end half a second
// before the cue's; 3 empty; 4 where the reference has nothing.
Lines translationEvents() {
  return {timed("0:00:01.00", "0:00:03.00", "Hallo"),
          timed("0:00:04.00", "0:00:06.00", "How are you?"), timed("0:00:07.00", "0:00:08.00", ""),
          timed("0:00:20.00", "0:00:21.00", "Extra")};
}

// The second cue ends at 6,500 where the event ends at 6.00, which gives the +0.50 s the pane
// reports. The third has a tag and two lines, so it shows what is dropped and what is kept:
// "Good", a line break, "bye".
const std::string kOriginal =
    "1\r\n00:00:01,000 --> 00:00:03,000\r\nHello\r\n\r\n"
    "2\r\n00:00:04,000 --> 00:00:06,500\r\nHow are you?\r\n\r\n"
    "3\r\n00:00:07,000 --> 00:00:08,000\r\n<i>Good</i>\r\nbye\r\n\r\n";

// Found by object name, so renaming the widget breaks this at run time, not at compile time:
// findChild() then gives null.
QPlainTextEdit* referenceText(corvilen::MainWindow& form) {
  return form.findChild<QPlainTextEdit*>("ReferenceText");
}
QString referenceNotes(corvilen::MainWindow& form) {
  return form.findChild<QLabel*>("ReferenceNotes")->text();
}
// Gives null when the window has no action of that name. The first test checks for this; the later
// ones use the result directly.
QAction* entry(corvilen::MainWindow& form, const char* name) {
  return form.findChild<QAction*>(name);
}

// Chooses a row as the user does: a click on its entry.
void clickRow(corvilen::MainWindow& form, int row) {
  // The row's rectangle is known just for a laid-out list, so the window must be shown and the row
  // in view. The click goes 20 pixels in from the left edge at half the row's height.
  const QRect rect = ListBox3(form)->visualRect(ListBox3(form)->items().index(row));
  QTest::mouseClick(ListBox3(form)->viewport(), Qt::LeftButton, {},
                    QPoint(rect.left() + 20, rect.center().y()));
}

// Asks the model for the mark, so the result does not depend on the list being painted.
bool markedUntranslated(corvilen::MainWindow& form, int row) {
  return ListBox3(form)->items().index(row).data(DisplayListModel::UntranslatedRole).toBool();
}

// A script and its original in a folder of their own.
struct Translation {
  // Must stay declared before script and original: members are initialised in the order of
  // declaration, and both paths are made from this folder.
  QTemporaryDir folder;
  QString script = fixture::writeScript(folder.filePath("de.ssa"), translationEvents());
  QString original = folder.filePath("original.srt");
  // Runs after the member initialisers, so the path in original is already set.
  Translation() { fixture::writeBytes(original, kOriginal); }

  // Shown first, since visibility checks and mouse clicks need a window on the screen. The script
  // is opened before its reference, and the file dialog's answer is queued before trigger(), which
  // runs the command at once.
  void open(TestWindow& window) const {
    window.form.resize(900, 600);
    window.form.show();
    window.form.openScript(script);
    window.dialogs->openAnswers = {original};
    entry(window.form, "OpenReference1")->trigger();
  }
};

}  // namespace

// The tests trigger the menu actions by object name and compare the pane, the list's marks, the
// document and the files on disk. Most use a Translation, whose four events are chosen to meet the
// three cues in different ways; the expected rows and times below depend on that data, so a change
// there reaches many tests.
class ReferenceTest : public QObject {
  Q_OBJECT

 private slots:
  // Test mode points the standard locations to folders of their own, away from the user's files.
  // It does not empty them, so what one test leaves there can outlast it; the scripts' separate
  // temporary folders keep their paths apart.
  void init() { QStandardPaths::setTestModeEnabled(true); }

  void commandsHaveKeysThatTypeNothingAndClashWithNone() {
    TestWindow window;
    // Pairs of object names: the command and the menu that must contain it.
    const std::pair<const char*, const char*> commands[] = {
        {"OpenReference1", "File1"},      {"CloseReference1", "File1"},
        {"NewTranslation1", "File1"},     {"CopyReferenceText1", "Edit5"},
        {"CopyReferenceTimes1", "Edit5"}, {"NextUntranslated1", "Edit5"}};
    for (const auto& [name, menu] : commands) {
      QAction* command = entry(window.form, name);
      QVERIFY2(command, name);
      QVERIFY2(window.form.findChild<QMenu*>(menu)->actions().contains(command), name);
      // The shortcuts sit on a second action named after the command, such as "OpenReference1Key"
      // for "OpenReference1". A new command in this table needs both.
      QAction* key = window.form.findChild<QAction*>(QString(name) + "Key");
      // The null test comes first, so a missing action fails with its name instead of being
      // dereferenced.
      QVERIFY2(key && !key->shortcuts().isEmpty(), name);
      for (const QKeySequence& sequence : key->shortcuts()) {
        // Ctrl held: no typing key, and none of the window manager's
        // (Alt+Shift or Ctrl+Alt with arrows, Super).
        const Qt::KeyboardModifiers modifiers = sequence[0].keyboardModifiers();
        QVERIFY2(modifiers & Qt::ControlModifier, name);
        QVERIFY2(!(modifiers & (Qt::AltModifier | Qt::MetaModifier)), name);
      }
    }
    // No key of the window means two things in one place.
    QHash<QString, QString> owners;
    // Walks through the actions of the whole window, not just the ones for references. A key is
    // kept together with its context, for example "Ctrl+S@1", so the same sequence may serve two
    // actions when their contexts differ. A sequence listed twice on one action fails as well.
    for (const QAction* action : window.form.findChildren<QAction*>()) {
      for (const QKeySequence& sequence : action->shortcuts()) {
        const QString key =
            sequence.toString() + "@" + QString::number(int(action->shortcutContext()));
        QVERIFY2(!owners.contains(key), qPrintable(sequence.toString() + ": " + owners.value(key) +
                                                   " and " + action->objectName()));
        owners.insert(key, action->objectName());
      }
    }
  }

  // Goes through the states in turn: no reference, reference open, locked, unlocked, reference
  // closed. The three commands and their key actions are checked against these.
  void theCommandsNeedAReference() {
    TestWindow window;
    Translation translation;
    corvilen::MainWindow& form = window.form;
    form.show();
    form.openScript(translation.script);
    const char* const needing[] = {"CopyReferenceText1", "CopyReferenceTimes1",
                                   "NextUntranslated1"};
    for (const char* name : needing) {
      QVERIFY2(!entry(form, name)->isEnabled(), name);
      // The joined name is a temporary that lives until the whole expression ends, so the pointer
      // from c_str() is still good inside entry().
      QVERIFY2(!entry(form, (std::string(name) + "Key").c_str())->isEnabled(), name);
    }
    QVERIFY(entry(form, "OpenReference1")->isEnabled());
    QVERIFY(entry(form, "NewTranslation1")->isEnabled());
    // Closing stays enabled with no reference open, as a disabled action would ignore trigger();
    // it answers in the status bar.
    entry(form, "CloseReference1")->trigger();
    QCOMPARE(form.statusBar()->currentMessage(), QString("No reference is open."));
    window.dialogs->openAnswers = {translation.original};
    entry(form, "OpenReference1")->trigger();
    for (const char* name : needing) QVERIFY2(entry(form, name)->isEnabled(), name);
    // Locked, the keys of the three that change the script or the choice
    // are off (their menu too).
    form.setLockFlag(1);
    // The flag is set before the handler is called, here with 1 to lock and further down with 0 to
    // unlock. The enabled states are checked after both steps.
    form.ButtonSperreClick();
    QVERIFY(!entry(form, "CopyReferenceText1Key")->isEnabled());
    QVERIFY(!entry(form, "NextUntranslated1Key")->isEnabled());
    // Closing a reference changes neither the script nor the selection, so it remains available
    // while locked.
    QVERIFY(entry(form, "CloseReference1Key")->isEnabled());
    form.setLockFlag(0);
    form.ButtonSperreClick();
    QVERIFY(entry(form, "CopyReferenceTimes1Key")->isEnabled());
    entry(form, "CloseReference1")->trigger();
    for (const char* name : needing) QVERIFY2(!entry(form, name)->isEnabled(), name);
  }

  void thePaneFollowsSelectionsUndoAndRedo() {
    TestWindow window;
    Translation translation;
    translation.open(window);
    corvilen::MainWindow& form = window.form;
    QVERIFY(window.dialogs->messages.empty());
    QVERIFY(referenceText(form)->isVisible());
    QVERIFY(referenceText(form)->isReadOnly());
    // Opening a script selects its first event, and the pane shows that event's cue without a
    // click.
    QCOMPARE(referenceText(form)->toPlainText(), QString("Hello"));
    // Equal times give the plain span, joined by an en dash, with no note about a difference.
    QCOMPARE(referenceNotes(form), QString("0:00:01.00\u20130:00:03.00"));

    clickRow(form, 1);
    QCOMPARE(referenceText(form)->toPlainText(), QString("How are you?"));
    // The cue ends half a second after the event: more than a frame.
    QCOMPARE(referenceNotes(form), QString("0:00:04.00\u20130:00:06.50 \u2260 end +0.50 s"));
    clickRow(form, 2);
    // The italic tag is gone and the cue's two lines are kept apart.
    QCOMPARE(referenceText(form)->toPlainText(), QString("Good\nbye"));
    // This event starts at 20 s, long after the last cue ends at 8 s, so no cue meets it.
    clickRow(form, 3);
    QCOMPARE(referenceText(form)->toPlainText(), QString());
    QCOMPARE(referenceNotes(form), QString("No reference text at this event's time."));

    // The event takes the cue's times; undo and redo stand on it again.
    clickRow(form, 1);
    // The steps are counted from here, so the check holds whatever is on the stack already.
    const int steps = form.document().undoStack().count();
    entry(form, "CopyReferenceTimes1")->trigger();
    QCOMPARE(form.document().undoStack().count(), steps + 1);
    QCOMPARE(form.document().undoStack().undoText(), QString("Copy reference times"));
    QCOMPARE(readField(fixture::line(form, 1), columns::kEndTime), std::string("0:00:06.50"));
    QCOMPARE(referenceNotes(form), QString("0:00:04.00\u20130:00:06.50"));
    // Another row is chosen first, so that the undo has to bring the selection back to the changed
    // event by itself.
    clickRow(form, 3);
    Undo1(form)->trigger();
    QCOMPARE(form.document().eventSelection(), 1);
    QCOMPARE(readField(fixture::line(form, 1), columns::kEndTime), std::string("0:00:06.00"));
    QCOMPARE(referenceText(form)->toPlainText(), QString("How are you?"));
    QVERIFY(referenceNotes(form).contains("\u2260 end +0.50 s"));
    // Moves away again, to check the same of redo.
    clickRow(form, 0);
    Redo1(form)->trigger();
    QCOMPARE(form.document().eventSelection(), 1);
    QCOMPARE(referenceNotes(form), QString("0:00:04.00\u20130:00:06.50"));
  }

  void copyReferenceTextIsOneUndoStep() {
    TestWindow window;
    Translation translation;
    translation.open(window);
    corvilen::MainWindow& form = window.form;
    // The third event is empty, so the text found afterwards can come from nowhere but the cue.
    clickRow(form, 2);
    const int steps = form.document().undoStack().count();
    entry(form, "CopyReferenceText1")->trigger();
    QCOMPARE(RichEdit1(form)->editorText(), QString("Good\nbye"));
    // The line break of the pane and the text box is stored in the script as the two characters
    // \N.
    QCOMPARE(readText(fixture::line(form, 2)), std::string("Good\\Nbye"));
    QCOMPARE(form.document().undoStack().count(), steps + 1);
    QCOMPARE(form.document().undoStack().undoText(), QString("Copy reference text"));
    QVERIFY(form.isWindowModified());
    // The copied text is the reference's: still untranslated.
    QVERIFY(markedUntranslated(form, 2));
    Undo1(form)->trigger();
    QCOMPARE(readText(fixture::line(form, 2)), std::string());
    QCOMPARE(RichEdit1(form)->editorText(), QString());
    // An undone step stays on the stack for redo, so count() is unchanged; undo moves just the
    // position in the stack.
    QCOMPARE(form.document().undoStack().count(), steps + 1);
    // Undoing back to the opened state clears the modified mark, though the step can still be
    // redone.
    QVERIFY(!form.isWindowModified());
  }

  void nextUntranslatedAndTheListsMarks() {
    TestWindow window;
    Translation translation;
    translation.open(window);
    corvilen::MainWindow& form = window.form;
    // "Hallo" differs from the cue's "Hello" and counts as translated. The second event repeats
    // its cue and the third is empty, so both are marked. The fourth has text of its own but no
    // cue, and is not marked.
    QCOMPARE(markedUntranslated(form, 0), false);
    QCOMPARE(markedUntranslated(form, 1), true);
    QCOMPARE(markedUntranslated(form, 2), true);
    QCOMPARE(markedUntranslated(form, 3), false);
    // An unmarked row returns no background at all, not a default colour, so isValid() tells the
    // two apart.
    QVERIFY(ListBox3(form)->items().index(1).data(Qt::BackgroundRole).isValid());
    QVERIFY(!ListBox3(form)->items().index(0).data(Qt::BackgroundRole).isValid());
    QVERIFY(
        ListBox3(form)->items().index(2).data(Qt::ToolTipRole).toString().contains("untranslated"));

    // The search starts behind the selected event, so from row 0 it finds row 1. The document's
    // selection, the list and the text box must agree afterwards.
    entry(form, "NextUntranslated1")->trigger();
    QCOMPARE(form.document().eventSelection(), 1);
    QCOMPARE(ListBox3(form)->ItemIndex(), 1);
    QCOMPARE(RichEdit1(form)->editorText(), QString("How are you?"));
    // A translation typed in takes the mark away.
    RichEdit1(form)->setFocus();
    QTest::keyClicks(RichEdit1(form), " Wie geht's?");
    // Nothing has been applied yet: the mark follows the text as it is typed.
    QCOMPARE(markedUntranslated(form, 1), false);
    entry(form, "NextUntranslated1")->trigger();
    QCOMPARE(form.document().eventSelection(), 2);
    // Once round: back to the one still waiting.
    entry(form, "NextUntranslated1")->trigger();
    // Row 3 is not marked, so the search goes on from the top, passes rows 0 and 1, and ends at
    // the selected row 2 itself, which still counts.
    QCOMPARE(form.document().eventSelection(), 2);
    QCOMPARE(form.statusBar()->currentMessage(), QString("Went on from the first event."));
    QTest::keyClicks(RichEdit1(form), "Bis bald");
    entry(form, "NextUntranslated1")->trigger();
    // With no marked event left the selection stays where it was.
    QCOMPARE(form.document().eventSelection(), 2);
    QCOMPARE(form.statusBar()->currentMessage(), QString("Every event is translated."));
    // The checks and the file see only the script's own text.
    QCOMPARE(readText(fixture::line(form, 2)), std::string("Bis bald"));
  }

  // No script is open beforehand: the command asks for the reference, then for the new script's
  // name, and creates and opens the script itself.
  void aNewTranslationHasTheReferencesTimesAndNoText() {
    TestWindow window;
    Translation translation;
    corvilen::MainWindow& form = window.form;
    window.dialogs->openAnswers = {translation.original};
    // Given without an extension; the script is expected under "fr.ssa".
    window.dialogs->saveAnswers = {translation.folder.filePath("fr")};
    entry(form, "NewTranslation1")->trigger();
    QVERIFY(window.dialogs->messages.empty());
    const QString script = translation.folder.filePath("fr.ssa");
    QCOMPARE(form.openScriptPath(), QFileInfo(script).absoluteFilePath());
    // One event for each of the three cues.
    QCOMPARE(form.document().eventCount(), 3);
    for (int event = 0; event < 3; ++event) {
      QCOMPARE(readText(fixture::line(form, event)), std::string());
      // The events are empty while their cues hold text, so they start out marked.
      QVERIFY(markedUntranslated(form, event));
    }
    QCOMPARE(readField(fixture::line(form, 1), columns::kEndTime), std::string("0:00:06.50"));
    // The times are in the file as soon as the command has run, with the cue's milliseconds
    // written as hundredths: 00:00:07,000 becomes 0:00:07.00.
    QVERIFY(fixture::bytesOf(script).find("0:00:07.00,0:00:08.00") != std::string::npos);
    // The reference stays attached, and is remembered for the new script.
    QCOMPARE(referenceText(form)->toPlainText(), QString("Hello"));
    QCOMPARE(rememberedReference(form.openScriptPath())->file,
             QFileInfo(translation.original).absoluteFilePath());
    // Making the translation must leave the reference file byte for byte as it was.
    QCOMPARE(fixture::bytesOf(translation.original), kOriginal);
  }

  // Three windows follow one another on the same script. The blocks destroy the first two before
  // the next is made, so what carries over comes from the remembered reference and not from a
  // living window.
  void aScriptOpenedAgainFindsItsReferenceUntilItIsClosed() {
    Translation translation;
    {
      TestWindow window;
      translation.open(window);
    }
    {
      TestWindow again;
      again.form.show();
      again.form.openScript(translation.script);
      // No answer was queued for a file dialog, so the reference can come from memory alone.
      QVERIFY(referenceText(again.form)->isVisible());
      QCOMPARE(referenceText(again.form)->toPlainText(), QString("Hello"));
      // Another script has its own reference, or none.
      QTemporaryDir other;
      // This script has the same events as the first, so just its path sets it apart; a match by
      // content would wrongly show the pane.
      again.form.openScript(fixture::writeScript(other.filePath("other.ssa"), translationEvents()));
      QVERIFY(!referenceText(again.form)->isVisible());
      QVERIFY(!markedUntranslated(again.form, 1));
      again.form.openScript(translation.script);
      QCOMPARE(referenceText(again.form)->toPlainText(), QString("Hello"));
      // Closing also makes the program forget the pairing, which the third window below confirms.
      entry(again.form, "CloseReference1")->trigger();
      QVERIFY(!referenceText(again.form)->isVisible());
      QVERIFY(!markedUntranslated(again.form, 1));
    }
    TestWindow closed;
    closed.form.show();
    closed.form.openScript(translation.script);
    QVERIFY(!referenceText(closed.form)->isVisible());
    // The script itself never names it.
    QVERIFY(fixture::bytesOf(translation.script).find("original") == std::string::npos);
  }

  void aReferenceThatCannotBeReadIsRefused() {
    TestWindow window;
    Translation translation;
    corvilen::MainWindow& form = window.form;
    form.show();
    form.openScript(translation.script);
    // The script itself is offered as the reference, which is refused with a pointer to the right
    // command.
    window.dialogs->openAnswers = {translation.script};
    entry(form, "OpenReference1")->trigger();
    QCOMPARE(window.dialogs->messages.size(), std::size_t{1});
    QCOMPARE(window.dialogs->messages.back().text,
             QString("Cannot open the reference \"%1\": it is a Corvilen script already; open it "
                     "with File > Open.")
                 .arg(QFileInfo(translation.script).absoluteFilePath()));
    QVERIFY(!referenceText(form)->isVisible());
    // A refused file must not be remembered, or the next opening would run into it again.
    QVERIFY(!rememberedReference(translation.script));

    // A remembered one that went bad since: the pane says why.
    window.dialogs->openAnswers = {translation.original};
    entry(form, "OpenReference1")->trigger();
    // The file is spoilt after it was read and remembered, so the first window opened it without
    // trouble and the next one meets the bad content.
    fixture::writeBytes(translation.original, "not subtitles at all\n");
    TestWindow again;
    again.form.show();
    again.form.openScript(translation.script);
    const QString why =
        QString(
            "Cannot open the reference \"%1\": it holds no subtitles in a format import reads "
            "(SRT, ASS, SSA, WebVTT, MicroDVD, TTML).")
            .arg(QFileInfo(translation.original).absoluteFilePath());
    QVERIFY(referenceNotes(again.form).isEmpty() == false);
    QCOMPARE(referenceNotes(again.form), why);
    QCOMPARE(referenceText(again.form)->toPlainText(), QString());
    QCOMPARE(again.form.statusBar()->currentMessage(), why);
    // Even the empty event carries no mark: without a readable reference there is nothing to
    // compare with.
    QVERIFY(!markedUntranslated(again.form, 2));
  }

  void aReferenceChangedOnDiskIsReadAgainWhenTheWindowIsActivated() {
    TestWindow window;
    Translation translation;
    translation.open(window);
    corvilen::MainWindow& form = window.form;
    QCOMPARE(referenceText(form)->toPlainText(), QString("Hello"));
    // Another program writes it (a later time, another size).
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Seven bytes longer than before, so the change shows in the size even where the file system's
    // times are coarse.
    std::string changed = kOriginal;
    changed.replace(changed.find("Hello"), 5, "Hello, world");
    fixture::writeBytes(translation.original, changed);

    QEvent activated(QEvent::ActivationChange);
    form.activateWindow();
    // The window has to be really active before the event is sent, since the event itself does not
    // say whether the window gained or lost activation.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // Sent by hand, because a window that was active already gets no such event from
    // activateWindow().
    QApplication::sendEvent(&form, &activated);
    // Polled, so the test also passes when the file is read a little after the event was handled.
    QTRY_COMPARE(referenceText(form)->toPlainText(), QString("Hello, world"));
    QCOMPARE(form.statusBar()->currentMessage(),
             QString("The reference \"original.srt\" was changed by another program and was read "
                     "again."));
    // Reading the file again must not write to it.
    QCOMPARE(fixture::bytesOf(translation.original), changed);
  }
};

// The widgets and key events here need the application object this main() creates, and with it a
// platform that can activate windows.
QTEST_MAIN(ReferenceTest)
#include "tst_reference.moc"
