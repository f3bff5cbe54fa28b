// The desktop side of the window: keys from the command table, keyboard moves
// in the event list, the title and its unapplied-changes marker, recent
// scripts, dropped files, the file dialogs' folder and typed times.
#include <QDropEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include "AppSettings.h"
#include "CommandTable.h"
#include "EventLine.h"
#include "FakeDialogs.h"
#include "FormParts.h"
#include "RecentFiles.h"
#include "ScriptFixture.h"

using namespace corvilen;
using fixture::selectEvent;

namespace {

// Must match the fixture. Indexes count from 0, so the last event is kEvents - 1 and an appended
// one lands at kEvents.
constexpr int kEvents = 11;  // in event_list.ssa

// A shown, active window holding a copy of event_list.ssa, event 3 current.
struct OpenWindow {
  TestWindow window;
  QTemporaryDir folder;
  QString path;
  // Refers into window, so it has to be declared after it: members are initialized in the order of
  // declaration.
  corvilen::MainWindow& form = window.form;

  OpenWindow() {
    // Works on a copy in the temporary folder, since some tests apply their changes and write the
    // script back.
    path = fixture::copyFixture(folder, "event_list.ssa");
    form.openScript(path);
    form.activateWindow();
    // Only warns, because a constructor cannot end the test; keys sent through shortcuts may then
    // fail to arrive.
    if (!QTest::qWaitForWindowActive(&form)) qWarning("test window is not active");
    selectEvent(form, 3);
  }
};

QString startOf(const corvilen::MainWindow& form, int index) {
  return QString::fromStdString(readField(fixture::line(form, index), columns::kStartTime));
}

// Sends the enter event before the drop, in the order of a real drag. sendEvent returns after
// delivery, so the mime data and events can live on the stack.
void sendDrop(QWidget* target, const QString& file) {
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(file)});
  const QPoint at = target->rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &enter);
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &drop);
}

}  // namespace

// Exercises the window by keys, clicks, drops and direct handler calls. Tests that need a script
// start from OpenWindow, which has event 3 current; those about the locked state use a bare
// TestWindow with no script opened. The fake dialogs record what was asked and return queued
// answers, so a test sets its answers before the action that brings up the question.
class DesktopTest : public QObject {
  Q_OBJECT

 private slots:
  // --- keys ----------------------------------------------------------------

  void keysReachTheirHandlers_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("inList");
    // Key and modifiers travel through the table as plain integers and are cast back to Qt types
    // when the key is sent.
    const int ctrl = Qt::ControlModifier;
    QTest::newRow("Open") << "open" << int(Qt::Key_O) << ctrl << false;
    QTest::newRow("New script") << "new script" << int(Qt::Key_N) << ctrl << false;
    QTest::newRow("Apply") << "apply" << int(Qt::Key_S) << ctrl << false;
    QTest::newRow("Exit") << "exit" << int(Qt::Key_Q) << ctrl << false;
    QTest::newRow("New event") << "new event" << int(Qt::Key_Return) << ctrl << false;
    // Insert and Delete without a modifier are sent to the list, since in the editor the same keys
    // edit text.
    QTest::newRow("Insert, list") << "insert" << int(Qt::Key_Insert) << 0 << true;
    QTest::newRow("Delete, list") << "delete" << int(Qt::Key_Delete) << 0 << true;
    QTest::newRow("Duplicate") << "duplicate" << int(Qt::Key_D) << ctrl << false;
    QTest::newRow("Chain") << "chain" << int(Qt::Key_T) << ctrl << false;
    QTest::newRow("About") << "about" << int(Qt::Key_F1) << 0 << false;
  }

  // Presses one key on a fresh window and then checks only the effect that belongs to that row's
  // command.
  void keysReachTheirHandlers() {
    QFETCH(QString, command);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, inList);
    OpenWindow open;
    corvilen::MainWindow& form = open.form;
    FakeDialogs& dialogs = *open.window.dialogs;
    // Copies taken before the key is pressed; the command may change or move these lines.
    const std::string current = fixture::line(form, 3);
    const std::string previous = fixture::line(form, 2);
    RichEdit1(form)->setFocus();
    if (inList) ListBox3(form)->setFocus();
    if (command == "apply") form.Button2Click();  // something to apply

    // List keys go to the list's viewport, the others to whichever widget has the focus, here the
    // editor, so the shortcut has to work while text is being edited.
    QTest::keyClick(inList ? static_cast<QWidget*>(ListBox3(form)->viewport()) : form.focusWidget(),
                    Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    // With no file name queued, the recorded filter is enough to show which of the two file
    // dialogs came up.
    if (command == "open")
      QCOMPARE(dialogs.fileDialogFilters, QStringList{corvilen::MainWindow::OpenDialog1Filter});
    if (command == "new script")
      QCOMPARE(dialogs.fileDialogFilters, QStringList{corvilen::MainWindow::SaveDialog1Filter});
    if (command == "apply") {
      QVERIFY(!form.hasUnappliedChanges());
      // Reads the file back from disk: the header lines, the 11 events of the fixture and the one
      // added by Button2Click.
      QCOMPARE(readLines(std::filesystem::path(open.path.toStdString())).size(),
               std::size_t{kHeaderLineCount + kEvents + 1});
    }
    if (command == "exit") QVERIFY(!form.isVisible());
    if (command == "new event") {
      // A new event goes to the end and becomes current: 12 events, selection at index 11.
      QCOMPARE(form.document().eventCount(), kEvents + 1);
      QCOMPARE(form.document().eventSelection(), kEvents);
    }
    // Unlike a new event, an inserted one takes its place next to the current event, and the
    // selection goes from 3 to 4.
    if (command == "insert") {
      QCOMPARE(form.document().eventCount(), kEvents + 1);
      QCOMPARE(form.document().eventSelection(), 4);
    }
    // After deleting event 3 the selection falls back to the one before it, 2.
    if (command == "delete") {
      QCOMPARE(form.document().eventCount(), kEvents - 1);
      QCOMPARE(form.document().eventSelection(), 2);
    }
    if (command == "duplicate") {
      QCOMPARE(form.document().eventCount(), kEvents + 1);
      // The copy is placed at the end, not beside its source, and must equal event 3 as it was
      // before the key.
      QVERIFY(fixture::line(form, kEvents) == current);
    }
    // Chaining sets the current event's start to the end of the event before it.
    if (command == "chain")
      QCOMPARE(startOf(form, 3), QString::fromStdString(readField(previous, columns::kEndTime)));
    if (command == "about") QCOMPARE(dialogs.modalShown, 1);
  }

  // The counterpart of the list rows above: with the focus in the editor, Delete must not remove
  // an event.
  void insertAndDeleteKeysEditTextInTheEditor() {
    OpenWindow open;
    corvilen::MainWindow& form = open.form;
    RichEdit1(form)->setFocus();
    QTest::keyClick(RichEdit1(form), Qt::Key_Delete);
    QCOMPARE(form.document().eventCount(), kEvents);
  }

  void lockedCommandsIgnoreTheirKeys() {
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QTest::keyClick(&form, Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(&form, Qt::Key_Return, Qt::ControlModifier);
    QVERIFY(window.dialogs->messages.empty());
    QCOMPARE(form.document().eventCount(), 0);
    // Also shows that keys do reach this window, so the silence after the first two comes from the
    // lock and not from lost input.
    QTest::keyClick(&form, Qt::Key_O, Qt::ControlModifier);  // Open is never locked
    QCOMPARE(window.dialogs->fileDialogFilters.size(), 1);
  }

  void everyKeyedRowHasItsKeyBound() {
    TestWindow window;
    for (const CommandRow& row : commandTable()) {
      if (row.keys.empty()) continue;
      // A row that names keys must resolve to at least one key sequence on the platform the test
      // runs on.
      QVERIFY2(!row.keys.sequences().isEmpty(), row.objectName);
      bool found = false;
      // Compares the whole shortcut list, so an action bound to only some of a row's sequences
      // does not count.
      for (const QAction* key : window.form.findChildren<QAction*>())
        found = found || (key->shortcuts() == row.keys.sequences());
      QVERIFY2(found, row.objectName);
    }
  }

  // Behind the lock, exactly the rows marked locked cannot be reached: the
  // entry, its menu, or the control its popup menu opens over is disabled.
  void lockedRowsAreUnreachableBehindTheLock() {
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    // Tells whether a user could get at the control now. A widget's isEnabled already takes its
    // parents into account; an action needs the walk through its menus below. Anything passed in
    // must be a widget or an action, as the second cast is not tested.
    const auto usable = [&](QObject* control) {
      if (auto* widget = qobject_cast<QWidget*>(control)) return widget->isEnabled();
      auto* entry = qobject_cast<QAction*>(control);
      if (!entry->isEnabled()) return false;
      // An enabled entry is still out of reach when a menu above it is disabled, so the walk goes
      // up through the parent menus until there is none.
      for (const QMenu* menu = qobject_cast<QMenu*>(entry->parent()); menu;
           menu = qobject_cast<QMenu*>(menu->parent())) {
        if (!menu->menuAction()->isEnabled()) return false;
        // A popup menu hangs on no menu bar; it is reachable only if the control it opens over is
        // enabled, and that settles the answer.
        if (menu == PopupMenu1(form)) return ListBox3(form)->isEnabled();
        if (menu == PopupMenu2(form)) return RichEdit1(form)->isEnabled();
      }
      return true;
    };
    for (const CommandRow& row : commandTable()) {
      if (row.kind != RowKind::Entry && row.kind != RowKind::Button) continue;
      QObject* control = form.findChild<QObject*>(row.objectName);
      QVERIFY2(control, row.objectName);
      // Checks both directions: a locked row that can be used fails, and so does an unlocked row
      // that cannot.
      QVERIFY2(usable(control) != row.locked, row.objectName);
    }
  }

  void altLetterOpensItsMenuAndCaptionsStay() {
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QTest::keyClick(&form, Qt::Key_F, Qt::AltModifier);
    QTRY_VERIFY(File1(form)->isVisible());
    // title() would include an ampersand if one marked the letter, so this shows that Alt+F works
    // without changing the caption.
    QCOMPARE(File1(form)->title(), QString("File"));
    QCOMPARE(form.menuBar()->actions().first()->text(), QString("File"));
  }

  // --- the event list by keyboard ------------------------------------------

  void listKeysMoveAndLoadTheEvent_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("expected");
    QTest::newRow("Down") << int(Qt::Key_Down) << 4;
    QTest::newRow("Up") << int(Qt::Key_Up) << 2;
    QTest::newRow("Home") << int(Qt::Key_Home) << 0;
    QTest::newRow("End") << int(Qt::Key_End) << kEvents - 1;
    QTest::newRow("Page Down") << int(Qt::Key_PageDown)
                               << -1;  // further down, wherever a page ends
    // Fewer than a page of entries lie above event 3, so Page Up stops at the first.
    QTest::newRow("Page Up") << int(Qt::Key_PageUp) << 0;
  }

  void listKeysMoveAndLoadTheEvent() {
    QFETCH(int, key);
    QFETCH(int, expected);
    OpenWindow open;
    corvilen::MainWindow& form = open.form;
    ListBox3(form)->setFocus();
    QTest::keyClick(ListBox3(form), Qt::Key(key));
    const int now = ListBox3(form)->ItemIndex();
    if (expected >= 0)
      QCOMPARE(now, expected);
    else
      QVERIFY(now > 3);
    // Moving the row is not enough: the document's selection has to follow, and the digit labels
    // must show the new event's start.
    QCOMPARE(form.document().eventSelection(), now);
    // In a time such as 0:00:25.00 the seconds stand at positions 5 and 6, so mid(5, 2) gives
    // "25", the text of the two labels together.
    QCOMPARE(StartSekundenA(form)->text() + StartSekundenB(form)->text(),
             startOf(form, now).mid(5, 2));
  }

  // --- title -----------------------------------------------------------------

  void titleNamesTheScriptAndMarksUnappliedChanges() {
    OpenWindow open;
    corvilen::MainWindow& form = open.form;
    // windowTitle() returns the raw text with Qt's [*] placeholder, which is shown as the modified
    // marker only while isWindowModified() is true.
    QCOMPARE(form.windowTitle(), QString("event_list.ssa[*] \u2014 Corvilen"));
    QVERIFY(!form.isWindowModified());

    QTest::mouseClick(Button2(form), Qt::LeftButton);  // new event
    QVERIFY(form.isWindowModified());
    QVERIFY(form.hasUnappliedChanges());

    Undo1(form)->trigger();  // back where it was applied: nothing to apply
    QVERIFY(!form.isWindowModified());

    Redo1(form)->trigger();
    QVERIFY(form.isWindowModified());
    QTest::mouseClick(Button1(form), Qt::LeftButton);  // apply
    QVERIFY(!form.isWindowModified());
    QVERIFY(!form.hasUnappliedChanges());
  }

  // Sets the marker directly, with no edit behind it, so the result depends on
  // showUnappliedChanges alone.
  void markerFollowsTheOneMethod() {
    OpenWindow open;
    open.form.showUnappliedChanges(true);
    QVERIFY(open.form.isWindowModified());
    open.form.showUnappliedChanges(false);
    QVERIFY(!open.form.isWindowModified());
  }

  // --- recent scripts --------------------------------------------------------

  void recentListIsNewestFirstOnceAndWithoutMissingFiles() {
    TestWindow window;  // empties the settings
    QTemporaryDir folder;
    const auto settings = openSettings();
    QStringList paths;
    for (int i = 0; i < 12; ++i) {
      paths << folder.filePath(QStringLiteral("s%1.ssa").arg(i));
      // The files must really exist, because recentFiles leaves out missing ones.
      fixture::writeBytes(paths.last(), "x");
      rememberRecentFile(*settings, paths.last());
    }
    rememberRecentFile(*settings, paths[5]);  // again: moves to the front, once
    // Ten entries remain of the twelve remembered. s5 moves from its old place to the front, and
    // s0 and s1, the oldest, are dropped.
    QStringList expected{paths[5], paths[11], paths[10], paths[9], paths[8],
                         paths[7], paths[6],  paths[4],  paths[3], paths[2]};
    QCOMPARE(recentFiles(*settings), expected);

    QFile::remove(paths[10]);
    expected.removeAll(paths[10]);
    // Nine entries are left: removing s10 does not bring s1 back.
    QCOMPARE(recentFiles(*settings), expected);
    clearRecentFiles(*settings);
    QVERIFY(recentFiles(*settings).isEmpty());
  }

  void openRecentReopensAndClears() {
    OpenWindow open;
    corvilen::MainWindow& form = open.form;
    const QString other = fixture::copyFixture(open.folder, "time_editors.ssa");
    form.openScript(other);
    // The submenu's entries are filled in when it is about to show, so the signal is sent by hand
    // before they are looked up.
    emit Openrecent1(form)->aboutToShow();
    // Entries are numbered from 1, newest first: the first is the script just opened, the second
    // the fixture OpenWindow opened.
    auto* first = form.findChild<QAction*>("Recentfile1");
    auto* second = form.findChild<QAction*>("Recentfile2");
    QVERIFY(first && second);
    QVERIFY(first->text().endsWith(QDir::toNativeSeparators(other)));

    form.Button2Click();  // an unapplied change: the question comes first
    open.window.dialogs->applyAnswers = {UnappliedChoice::Cancel};
    second->trigger();
    // Cancel must stop the opening: the question was asked once and the other script is still the
    // open one.
    QCOMPARE(open.window.dialogs->applyQuestions, 1);
    QCOMPARE(form.openScriptPath(), QFileInfo(other).absoluteFilePath());
    open.window.dialogs->applyAnswers = {UnappliedChoice::Discard};
    // Uses the same action again, since the menu has not been refilled; with Discard the change is
    // given up and the fixture opens with its 11 events.
    second->trigger();
    QCOMPARE(form.openScriptPath(), QFileInfo(open.path).absoluteFilePath());
    QCOMPARE(form.document().eventCount(), kEvents);

    emit Openrecent1(form)->aboutToShow();
    form.findChild<QAction*>("Clearrecent1")->trigger();
    emit Openrecent1(form)->aboutToShow();
    QVERIFY(!form.findChild<QAction*>("Recentfile1"));
  }

  // --- dropped files and the dialogs' folder ---------------------------------

  void droppedScriptOpensAsOpenDoes() {
    OpenWindow open;
    corvilen::MainWindow& form = open.form;
    const QString other = fixture::copyFixture(open.folder, "time_editors.ssa");
    form.Button2Click();
    open.window.dialogs->applyAnswers = {UnappliedChoice::Discard};

    // Dropped on the editor's viewport, where a text widget would by itself take the path in as
    // text; the script has to open instead.
    sendDrop(RichEdit1(form)->viewport(), other);

    // Waits for the path, because the opening may come only after the drop event has been handled.
    QTRY_COMPARE(form.openScriptPath(), QFileInfo(other).absoluteFilePath());
    QCOMPARE(open.window.dialogs->applyQuestions, 1);
    QCOMPARE(form.document().eventCount(), 12);
    QCOMPARE(form.windowTitle(), QString("time_editors.ssa[*] \u2014 Corvilen"));
  }

  void droppedFileOfAnotherKindIsIgnored() {
    OpenWindow open;
    const QString text = open.folder.filePath("notes.txt");
    fixture::writeBytes(text, "x");
    const QString before = RichEdit1(open.form)->toPlainText();
    sendDrop(&open.form, text);
    // Gives a delayed opening time to happen; checking at once could pass before it had begun.
    QTest::qWait(20);
    QCOMPARE(open.form.openScriptPath(), QFileInfo(open.path).absoluteFilePath());
    QCOMPARE(RichEdit1(open.form)->toPlainText(), before);
  }

  void fileDialogsStartInTheScriptsFolder() {
    OpenWindow open;
    open.form.SpeedButton1Click();
    open.form.SpeedButton2Click();
    const QString folder = QFileInfo(open.path).absolutePath();
    // Both handlers must pass the folder of the open script, so the same path is recorded twice.
    QCOMPARE(open.window.dialogs->fileDialogFolders, (QStringList{folder, folder}));
  }

  // --- typed times -----------------------------------------------------------

  void typedTimes_data() {
    QTest::addColumn<bool>("startTime");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");  // empty: refused, nothing written
    QTest::newRow("start, valid") << true << "0:01:23.45"
                                  << "0:01:23.45";
    // The largest time that fits, with its single hour digit; the last row goes just past it.
    QTest::newRow("end, valid") << false << "9:59:59.99"
                                << "9:59:59.99";
    QTest::newRow("not a time") << true << "1:2:3"
                                << "";
    QTest::newRow("sixty seconds") << false << "0:00:60.00"
                                   << "";
    QTest::newRow("past 9:59:59.99") << true << "10:00:00.00"
                                     << "";
  }

  void typedTimes() {
    QFETCH(bool, startTime);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    OpenWindow open;
    corvilen::MainWindow& form = open.form;
    const std::string before = fixture::line(form, 3);
    const std::string entryBefore = fixture::entry(form, 3);
    const Field field = startTime ? columns::kStartTime : columns::kEndTime;
    ListBox3(form)->setFocus();

    // F2 opens the field for the start, Shift+F2 the one for the end.
    QTest::keyClick(ListBox3(form), Qt::Key_F2, startTime ? Qt::NoModifier : Qt::ShiftModifier);
    QLineEdit* input = form.typedTimeField();
    QVERIFY(input);
    QCOMPARE(input->text(), QString::fromStdString(readField(before, field)));
    // The field opens with the present time in it; selecting it lets the typed text replace it
    // instead of adding to it.
    input->selectAll();
    QTest::keyClicks(input, typed);
    QTest::keyClick(input, Qt::Key_Return);

    if (written.isEmpty()) {
      // A refused time leaves the event line and the list entry as they were and says so in the
      // status bar.
      QVERIFY(fixture::line(form, 3) == before);
      QVERIFY(fixture::entry(form, 3) == entryBefore);
      QVERIFY(!form.statusBar()->currentMessage().isEmpty());
      QVERIFY(form.typedTimeField());  // still open to be put right
      return;
    }
    QVERIFY(!form.typedTimeField());
    QCOMPARE(QString::fromStdString(readField(fixture::line(form, 3), field)), written);
    // Compares the whole line with the old one after replacing just this field, so damage to a
    // neighboring field would show.
    QVERIFY(fixture::line(form, 3) == replaceField(before, field, written.toStdString()));
    QVERIFY(fixture::latin1(fixture::entry(form, 3)).contains(written));
    QString shown;
    for (const QLabel* digit : startTime ? startDigits(form) : endDigits(form))
      shown += digit->text();
    // The labels hold digits only: 0:01:23.45 is shown as 0012345. remove() changes the string it
    // is called on, so it works on a copy of the expected time.
    QCOMPARE(shown, QString(written).remove(':').remove('.'));
  }

  void escapeCancelsAndDoubleClickOpens() {
    OpenWindow open;
    corvilen::MainWindow& form = open.form;
    const std::string before = fixture::line(form, 3);
    // Double-clicking a digit of the end time opens the field for the end; the object name tells
    // it from the start's.
    QTest::mouseDClick(EndSekundenB(form), Qt::LeftButton);
    QLineEdit* input = form.typedTimeField();
    QVERIFY(input);
    QCOMPARE(input->objectName(), QString("EndTimeField"));
    QTest::keyClicks(input, "0:00:07.00");
    QTest::keyClick(input, Qt::Key_Escape);
    QVERIFY(!form.typedTimeField());
    QVERIFY(fixture::line(form, 3) == before);
  }
};

QTEST_MAIN(DesktopTest)
#include "tst_desktop.moc"
