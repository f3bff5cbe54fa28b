// The commands' keys: the defaults (none a window manager takes, none shared),
// the README's Keyboard table, and Settings, "Keys": recording, clearing,
// moving a taken key, the defaults again, all kept across a restart.
#include <QFile>
#include <QTest>
#include <cstdio>

#include "AppSettings.h"
#include "CommandKeySettings.h"
#include "CommandKeys.h"
#include "FakeDialogs.h"
#include "FormParts.h"
#include "KeysPage.h"

using namespace corvilen;

namespace {

// Sequences compare by the keys they stand for, so tests can spell them as text.
QKeySequence key(const char* text) { return QKeySequence(QString::fromLatin1(text)); }

// Opens Settings in the window, lets page do what the user does on the Keys
// page, and accepts or cancels the dialog.
void onKeysPage(TestWindow& window, const std::function<void(KeysPage&)>& page,
                int result = QDialog::Accepted) {
  // The callback is stored and run once the dialog is open, so page and result are captured by
  // copy.
  window.dialogs->modalAnswers.push_back([page, result](QDialog* dialog) {
    auto* keys = dialog->findChild<KeysPage*>("KeysPage");
    // Ends the whole run: QVERIFY returns without a value, which a callback that has to return the
    // dialog's result cannot do, and going on would use a null page.
    if (keys == nullptr) qFatal("Settings has no Keys page");
    page(*keys);
    return result;
  });
  // The dialog opens, is worked on and closes within this call, so callers can check the window
  // and the settings straight after.
  Settings1(window.form)->trigger();
}

// The page records a key for the command selected in its list, so the selection comes first. A
// failed check here leaves only this function; the test is marked as failed but runs on.
void press(KeysPage& page, const char* command, Qt::Key pressed, Qt::KeyboardModifiers modifiers) {
  QVERIFY2(page.selectCommand(command), command);
  QTest::keyClick(page.edit, pressed, modifiers);
}

// Reads the second column of the command's row. It also leaves that command selected, which tests
// use to look at the first column or the key field next. The command must be one the page lists.
QString keysShownFor(KeysPage& page, const char* command) {
  page.selectCommand(command);
  return page.list->item(page.list->currentRow(), 1)->text();
}

}  // namespace

// Keys make a round trip here: a window reads them from the settings when it is built, the Keys
// page edits its own copy, and accepting the dialog applies that copy to the open window and
// stores it. Tests check each end: the page's list, the hints and shortcuts of the window's
// actions, and the stored values.
class KeysTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    SettingsTestMode settingsInTheTestFolder;
    // Storing an empty map removes what an earlier test saved, so each test and each data row
    // starts from the default keys.
    saveCommandKeys(*openSettings(), {});
  }

  void theWindowManagersKeysAreKnown_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("taken");
    QTest::newRow("Alt+Shift+Left: to another workspace") << "Alt+Shift+Left" << true;
    QTest::newRow("Ctrl+Alt+Down: workspaces") << "Ctrl+Alt+Down" << true;
    QTest::newRow("Ctrl+Shift+Alt+Up: workspaces") << "Ctrl+Shift+Alt+Up" << true;
    QTest::newRow("Super") << "Meta+E" << true;
    QTest::newRow("Alt+F4: close") << "Alt+F4" << true;
    QTest::newRow("Alt+Tab: switch") << "Alt+Tab" << true;
    QTest::newRow("Ctrl+Alt+T: terminal") << "Ctrl+Alt+T" << true;
    QTest::newRow("Ctrl+Alt+F2: console") << "Ctrl+Alt+F2" << true;
    // The free rows are near neighbours of the taken ones, such as Ctrl+F4 beside Alt+F4, so a
    // rule that takes in too much fails as well.
    QTest::newRow("Alt+Right: free") << "Alt+Right" << false;
    QTest::newRow("Alt+PgDown: free") << "Alt+PgDown" << false;
    QTest::newRow("Ctrl+Shift+Right: free") << "Ctrl+Shift+Right" << false;
    QTest::newRow("Ctrl+F4: free") << "Ctrl+F4" << false;
    QTest::newRow("F10: free") << "F10" << false;
  }

  void theWindowManagersKeysAreKnown() {
    QFETCH(QString, keys);
    QFETCH(bool, taken);
    QCOMPARE(isWindowManagerKey(QKeySequence(keys)), taken);
  }

  // What the window binds at start, however the table grows: every key heard,
  // none that a desktop or the text box takes first, none opening a menu, none
  // for two commands.
  void theDefaultKeysAreFreeAndEachBelongsToOneCommand() {
    // Maps each key to the menu place of the command that has it, which lets a clash name both
    // sides.
    QHash<QKeySequence, QString> owner;
    for (const KeyedCommand& command : keyedCommands()) {
      for (const QKeySequence& sequence : command.defaults) {
        const QString shown = sequence.toString() + " of " + command.place;
        QVERIFY2(!sequence.isEmpty(), qPrintable(command.place));
        QVERIFY2(!isWindowManagerKey(sequence), qPrintable(shown));
        // Alt with a menu's underlined letter opens that menu, as Alt+E does for Edit.
        QVERIFY2(menuOpenedBy(sequence).isEmpty(), qPrintable(shown));
        // The window's keys work while the user types.
        if (command.scope == KeyScope::Window) QVERIFY2(!isTextBoxKey(sequence), qPrintable(shown));
        QVERIFY2(!owner.contains(sequence),
                 qPrintable(shown + " is also the key of " + owner.value(sequence)));
        // Entered only after the checks, so a key listed twice for the same command is caught too.
        owner.insert(sequence, command.place);
      }
    }
    // Two known pairs are looked up by name, which also fails if the table should ever come out
    // empty.
    QCOMPARE(owner.value(key("Alt+PgDown")), QString("Video \u2192 Forward one second"));
    QCOMPARE(owner.value(key("Alt+PgUp")), QString("Video \u2192 Back one second"));
  }

  void theReadmesKeyboardTableIsTheCommandTables() {
    QFile readme(CORVILEN_SOURCE_DIR "/README.md");
    QVERIFY(readme.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(readme.readAll()).split('\n');
    // The heading must be a line of exactly this text; without one indexOf gives -1.
    const qsizetype heading = lines.indexOf("## Keyboard");
    QVERIFY(heading >= 0);
    QStringList table;
    qsizetype line = heading + 1;
    while (line < lines.size() && !lines[line].startsWith('|')) ++line;
    // Only the first table after the heading is taken: collecting stops at the first line that
    // does not begin with a bar.
    for (; line < lines.size() && lines[line].startsWith('|'); ++line) table << lines[line];
    const QStringList expected = keyboardTable();
    // QCOMPARE reports just the first differing line, so the full table is printed for copying
    // into the README.
    if (table != expected)
      std::fprintf(stderr, "README.md's Keyboard table should read:\n%s\n",
                   qPrintable(expected.join('\n')));
    QCOMPARE(table, expected);
  }

  // Hand-edited or older settings: what names no command or no key is left
  // out, and no key ends up with two commands.
  void storedKeysGoOverTheDefaults_data() {
    // An entry is a command's name, an equals sign and its keys. In the expected column nothing
    // after the sign means that the command ends up without a key.
    QTest::addColumn<QStringList>("stored");  // name=keys
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("a new key") << QStringList{"Checks1=Ctrl+K"}
                               << QStringList{"Checks1=Ctrl+K", "Find1=Ctrl+F"};
    QTest::newRow("cleared") << QStringList{"Find1="} << QStringList{"Find1="};
    // Ctrl+F is the default of Find1. A stored key wins over a default, so Find1 gives it up and
    // gets no other in its place.
    QTest::newRow("a default's key moves")
        << QStringList{"Checks1=Ctrl+F"} << QStringList{"Checks1=Ctrl+F", "Find1="};
    // Both keys are stored here, so neither wins by being stored; Find1 comes first in the command
    // table, whatever the order of the entries.
    QTest::newRow("two stored with one key: the first in the table keeps it")
        << QStringList{"Checks1=Ctrl+K", "Find1=Ctrl+K"} << QStringList{"Find1=Ctrl+K", "Checks1="};
    // Text that is no key is ignored, unlike the empty text of the "cleared" row, which takes the
    // default away.
    QTest::newRow("no key: the default stays")
        << QStringList{"Find1=Ctrl+Nothing"} << QStringList{"Find1=Ctrl+F"};
    QTest::newRow("a menu's access key is refused")
        << QStringList{"Checks1=Alt+F"} << QStringList{"Checks1="};
    QTest::newRow("no such command") << QStringList{"Gone1=Ctrl+K"} << QStringList{"Find1=Ctrl+F"};
  }

  void storedKeysGoOverTheDefaults() {
    QFETCH(QStringList, stored);
    QFETCH(QStringList, expected);
    // A hash keeps no order, so a key stored twice can only be settled by the order of the command
    // table.
    QHash<QString, QString> settings;
    for (const QString& entry : stored)
      settings.insert(entry.section('=', 0, 0), entry.section('=', 1));
    const CommandKeyMap keys = commandKeysFrom(settings);
    QVERIFY(!keys.contains("Gone1"));
    for (const QString& entry : expected) {
      const QString name = entry.section('=', 0, 0);
      // Portable text is spelled the same on every platform, and an empty list gives the empty
      // text that the cleared rows expect.
      QCOMPARE(QKeySequence::listToString(keys.at(name), QKeySequence::PortableText),
               entry.section('=', 1));
    }
  }

  void thePageListsEveryCommandWithItsKeys() {
    TestWindow window;
    onKeysPage(window, [](KeysPage& page) {
      // One row for each command, not for each menu entry.
      QCOMPARE(page.list->rowCount(), static_cast<int>(keyedCommands().size()));
      QCOMPARE(keysShownFor(page, "Redo1"), QString("Ctrl+Shift+Z, Ctrl+Y"));
      // A key that works in only one place is shown with that place after it.
      QCOMPARE(keysShownFor(page, "Deleteevent1"), QString("Del, in the event list"));
      QCOMPARE(keysShownFor(page, "Checks1"), QString());
      QCOMPARE(page.list->item(page.list->currentRow(), 0)->text(), QString("View \u2192 Checks"));
      // The Return key and the keypad's Enter are different keys to Qt, so both are bound.
      QCOMPARE(keysShownFor(page, "NextEvent1"), QString("Ctrl+Shift+Return, Ctrl+Shift+Enter"));
      // A command shown in two menus is one row.
      QVERIFY(!page.selectCommand("NewEvent1"));
      QVERIFY(page.selectCommand("Withe1"));
      QCOMPARE(page.list->item(page.list->currentRow(), 0)->text(),
               QString("Text box menu \u2192 Fond color \u2192 Withe"));
      // The filter hides rows and does not remove them, so the visible ones are counted. Two
      // remain: a second forward and a second back.
      page.filter->setText("one second");
      int shown = 0;
      for (int row = 0; row < page.list->rowCount(); ++row) shown += !page.list->isRowHidden(row);
      QCOMPARE(shown, 2);
    });
  }

  void aRecordedKeyWorksAndSurvivesARestart() {
    {
      TestWindow window;
      onKeysPage(window, [](KeysPage& page) {
        press(page, "Checks1", Qt::Key_K, Qt::ControlModifier);
        QCOMPARE(page.edit->text(), QString("Ctrl+K"));
        QCOMPARE(keysShownFor(page, "Checks1"), QString("Ctrl+K"));
        // Both menus' "New event" follow the one command.
        press(page, "Newevente1", Qt::Key_J, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(page.note->text().isEmpty());
      });
      QVERIFY(window.dialogs->questions.isEmpty());
      QCOMPARE(Checks1(window.form)->property("keyHint").toString(), QString("Ctrl+K"));
      QCOMPARE(NewEvent1(window.form)->property("keyHint").toString(), QString("Ctrl+Shift+J"));
      // The panel has to be off beforehand, or finding it on after the key press would prove
      // nothing.
      QVERIFY(!Checks1(window.form)->isChecked());
      // Sent to the window itself, so the key is found as a shortcut and not by a focused control.
      QTest::keyClick(&window.form, Qt::Key_K, Qt::ControlModifier);
      QVERIFY(Checks1(window.form)->isChecked());
    }
    // The first window is gone by now, so this one can know the new keys only from the settings.
    TestWindow restarted;
    QCOMPARE(Checks1(restarted.form)->property("keyHint").toString(), QString("Ctrl+K"));
    QCOMPARE(Newevente1(restarted.form)->property("keyHint").toString(), QString("Ctrl+Shift+J"));
    const bool shown = Checks1(restarted.form)->isChecked();  // the panel is remembered too
    QTest::keyClick(&restarted.form, Qt::Key_K, Qt::ControlModifier);
    QCOMPARE(Checks1(restarted.form)->isChecked(), !shown);
    // The old keys of New event are gone with the new one.
    QCOMPARE(restarted.form.findChild<QAction*>("Newevente1Key")->shortcuts(),
             QList<QKeySequence>{key("Ctrl+Shift+J")});
  }

  void aTakenKeyIsNamedBeforeItMoves() {
    TestWindow window;
    FakeDialogs& dialogs = *window.dialogs;
    // The first request to move a key is declined and the second granted.
    dialogs.confirmAnswers = {false, true};
    onKeysPage(window, [&dialogs](KeysPage& page) {
      press(page, "Find1", Qt::Key_P, Qt::ControlModifier);
      QCOMPARE(dialogs.questions.size(), 1);
      QCOMPARE(dialogs.questions.last(),
               QString("Ctrl+P is already the key of Video \u2192 Play / pause.\n\nGive it to "
                       "Edit \u2192 Find... instead? [Replace]"));
      // Refused: nothing moved.
      QCOMPARE(keysShownFor(page, "Find1"), QString("Ctrl+F"));
      // The key field goes back to the old key too, so it does not show one the command has not
      // got.
      QCOMPARE(page.edit->text(), QString("Ctrl+F"));
      QCOMPARE(keysShownFor(page, "PlayPause1"), QString("Ctrl+P, Media Play"));

      press(page, "Find1", Qt::Key_P, Qt::ControlModifier);
      // Only the disputed key changes hands: Find1 trades Ctrl+F for it, and Play / pause keeps
      // its media key.
      QCOMPARE(keysShownFor(page, "Find1"), QString("Ctrl+P"));
      QCOMPARE(keysShownFor(page, "PlayPause1"), QString("Media Play"));

      // A menu's access key is no command's.
      press(page, "Find1", Qt::Key_E, Qt::AltModifier);
      // A key that opens a menu is refused outright with a message, so none of the prepared
      // answers is used up.
      QCOMPARE(dialogs.messages.back().text,
               QString("Alt+E opens the Edit menu; choose another key."));
      QCOMPARE(keysShownFor(page, "Find1"), QString("Ctrl+P"));
      // Taken by the desktop: allowed, with a word about it.
      press(page, "Checks1", Qt::Key_F4, Qt::AltModifier);
      QCOMPARE(page.note->text(), QString("Alt+F4 is often taken by the window manager, which "
                                          "then keeps it from Corvilen."));
      // The text box's own keys: allowed, with a word about where they work.
      press(page, "Checks1", Qt::Key_A, Qt::ControlModifier);
      QCOMPARE(page.note->text(), QString("Ctrl+A keeps its own meaning while you type in the "
                                          "text box; there it does not run the command."));
      // An ordinary key clears the remark left by the one before.
      press(page, "Checks1", Qt::Key_K, Qt::ControlModifier);
      QVERIFY(page.note->text().isEmpty());
      page.clear->click();
      QCOMPARE(keysShownFor(page, "Checks1"), QString());
    });
    // Just the two requests for Ctrl+P: the menu, desktop and text box keys led to no question.
    QCOMPARE(dialogs.questions.size(), 2);
    QCOMPARE(PlayPause1(window.form)->property("keyHint").toString(), QString("Media Play"));
    QCOMPARE(Find1(window.form)->property("keyHint").toString(), QString("Ctrl+P"));
    // Find next is a command of its own and keeps F3 when Find gets another key.
    QCOMPARE(window.form.findChild<QAction*>("FindNext1Key")->shortcuts(),
             QList<QKeySequence>{key("F3")});
    QCOMPARE(openSettings()->value("Keys/PlayPause1").toString(), QString("Media Play"));
    // Checks1 had several keys in turn but ends with none, which is its default, and a command at
    // its default is not stored.
    QCOMPARE(openSettings()->value("Keys/Checks1", "unset").toString(), QString("unset"));
  }

  void cancelledKeepsTheKeysAndResetRestoresTheDefaults() {
    TestWindow window;
    onKeysPage(
        window, [](KeysPage& page) { press(page, "Find1", Qt::Key_K, Qt::ControlModifier); },
        QDialog::Rejected);
    // The page works on a copy, so a cancelled dialog leaves both the window and the settings
    // alone.
    QCOMPARE(Find1(window.form)->property("keyHint").toString(), QString("Ctrl+F"));
    QVERIFY(loadCommandKeys(*openSettings()).isEmpty());

    onKeysPage(window, [](KeysPage& page) {
      press(page, "Find1", Qt::Key_K, Qt::ControlModifier);
      page.selectCommand("Redo1");
      page.clear->click();
    });
    // Find1 with its new key and Redo1 with none: a cleared command differs from its default, so
    // its empty list is stored too.
    QCOMPARE(loadCommandKeys(*openSettings()).size(), 2);
    // Without a key the hint property is unset, not an empty text.
    QCOMPARE(Redo1(window.form)->property("keyHint"), QVariant());

    onKeysPage(window, [](KeysPage& page) {
      QCOMPARE(keysShownFor(page, "Find1"), QString("Ctrl+K"));
      // Reset changes the page at once, but the window and the settings follow only when the
      // dialog is accepted.
      page.reset->click();
      QCOMPARE(page.keys(), defaultCommandKeys());
      QCOMPARE(keysShownFor(page, "Find1"), QString("Ctrl+F"));
    });
    // Every command is back at its default, so no entry remains, not even the empty one of Redo1.
    QVERIFY(loadCommandKeys(*openSettings()).isEmpty());
    QCOMPARE(Find1(window.form)->property("keyHint").toString(), QString("Ctrl+F"));
    // The hint names only the first of a command's keys; the action below still answers to both.
    QCOMPARE(Redo1(window.form)->property("keyHint").toString(), QString("Ctrl+Shift+Z"));
    QCOMPARE(window.form.findChild<QAction*>("Redo1Key")->shortcuts(),
             (QList<QKeySequence>{key("Ctrl+Shift+Z"), key("Ctrl+Y")}));
  }
};

QTEST_MAIN(KeysTest)
#include "tst_keys.moc"
