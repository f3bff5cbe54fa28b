// Recovery copies in the window: written while changes are unapplied, gone
// after Apply, Discard or undo back to the file; offered at Open and at
// start; a damaged one refused and kept.
#include <QFileInfo>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>

#include "FormParts.h"
#include "RecoveryCopy.h"
#include "RecoveryFolder.h"
#include "RecoveryKeeper.h"
#include "ScriptFixture.h"

using namespace corvilen;
using namespace std::chrono_literals;

namespace {

// The path is built from the bytes QFile::encodeName() gives, so the standard library meets the
// same file as Qt's own calls, also for names outside ASCII.
std::filesystem::path fsPath(const QString& path) {
  return std::filesystem::path(QFile::encodeName(path).toStdString());
}

Lines threeEvents() {
  return {fixture::eventLine("first"), fixture::eventLine("second"), fixture::eventLine("third")};
}

// The script's bytes as a recovery copy holds them.
std::string copiedScript(const QString& copyPath) {
  // The first blank line ends the copy's own head and the script's bytes follow it. For
  // "head\n\nabc" the blank line is found at 4 and the result starts at 6, "abc". Without a blank
  // line the result is empty, so a caller's search for text in it fails plainly.
  const std::string bytes = fixture::bytesOf(copyPath);
  const std::size_t start = bytes.find("\n\n");
  return start == std::string::npos ? std::string() : bytes.substr(start + 2);
}

// Ctrl+End puts the cursor behind the last character, so " marker" typed into "first" gives "first
// marker". Without it the text would land wherever the cursor stood.
void typeAtEnd(corvilen::MainWindow& form, const QString& text) {
  RichEdit1(form)->setFocus();
  QTest::keyClick(RichEdit1(form), Qt::Key_End, Qt::ControlModifier);
  QTest::keyClicks(RichEdit1(form), text);
}

}  // namespace

// Qt Test runs each private slot as a test, with init() before it. The tests share one folder but
// work on separate scripts, and they drive the window through its handlers while answers queued in
// window.dialogs stand in for the user's choices. An answer has to be queued before the call that
// asks the question.
class RecoveryTest : public QObject {
  Q_OBJECT

 private:
  // Lives as long as the test object, so the scripts of earlier tests are still here when a later
  // one runs; their names must differ.
  QTemporaryDir folder;
  QString script;
  int scripts = 0;

  // A window with a script open and quick delays, so that a copy follows an
  // edit within a few milliseconds.
  void openScript(TestWindow& window) {
    window.form.recovery().setDelays(20ms, 200ms);
    window.form.openScript(script);
  }
  // The path follows from the script's path and the keeper's folder, so it can be asked for before
  // a copy exists.
  QString copyOf(TestWindow& window) const { return window.form.recovery().copyPathFor(script); }

  // A copy left by an earlier session of the script with these events.
  void leaveCopy(TestWindow& window, const Lines& events, std::int64_t savedMs) {
    // Written to the very path the keeper names for this script, split into folder and file name,
    // so that opening the script finds it. savedMs counts milliseconds since the epoch.
    const QString copy = copyOf(window);
    writeRecoveryCopy(fsPath(QFileInfo(copy).path()), QFileInfo(copy).fileName().toStdString(),
                      {QFile::encodeName(script).toStdString(), savedMs, 0}, headerTemplate(),
                      events);
  }

 private slots:
  void init() {
    // A script of its own for each test, so that no copy an earlier test
    // left can meet it.
    script =
        fixture::writeScript(folder.filePath(QString("film%1.ssa").arg(++scripts)), threeEvents());
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner);
  }

  // The copy is read while the change is unapplied, then compared byte for byte with the script
  // after Button1Click() has applied it.
  void anEditWithoutApplyIsCopiedAsApplyWouldWriteIt() {
    TestWindow window;
    openScript(window);
    // The spy is connected before typing, so that no write can go by unseen.
    QSignalSpy written(&window.form.recovery(), &RecoveryKeeper::written);
    typeAtEnd(window.form, " marker");
    // wait() runs the event loop, which the delayed write needs to happen at all; it returns false
    // after five seconds without the signal.
    QVERIFY(written.wait(5000));
    const QString copy = copyOf(window);
    QCOMPARE(written.first().first().toString(), copy);
    // Read now, because applying takes the copy away.
    const std::string copied = copiedScript(copy);
    QVERIFY(copied.find("first marker") != std::string::npos);

    window.form.Button1Click();
    QCOMPARE(fixture::bytesOf(script), copied);
    // The removal may still be under way when Button1Click() returns, so the keeper has to come to
    // rest before the file is looked for.
    window.form.recovery().waitUntilIdle();
    QVERIFY(!QFileInfo::exists(copy));
    // Nothing is left unapplied: the session's end writes no copy.
    window.form.recovery().writeNow();
    QVERIFY(!QFileInfo::exists(copy));
  }

  void discardAtTheQuestionAndUndoToTheFileTakeTheCopyAway() {
    TestWindow window;
    openScript(window);
    QSignalSpy written(&window.form.recovery(), &RecoveryKeeper::written);
    typeAtEnd(window.form, "x");
    QVERIFY(written.wait(5000));
    QVERIFY(QFileInfo::exists(copyOf(window)));
    // One undo takes back the single typed letter and brings the document to what the file holds.
    window.form.Undo1Click();
    window.form.recovery().waitUntilIdle();
    QVERIFY(!QFileInfo::exists(copyOf(window)));

    typeAtEnd(window.form, "y");
    // wait() counts from the moment it is called, so the signal received for "x" does not satisfy
    // it.
    QVERIFY(written.wait(5000));
    window.dialogs->applyAnswers.push_back(UnappliedChoice::Discard);
    QVERIFY(window.form.close());
    window.form.recovery().waitUntilIdle();
    QVERIFY(!QFileInfo::exists(copyOf(window)));
    // Ending the session after Discard writes nothing again.
    window.form.recovery().writeNow();
    QVERIFY(!QFileInfo::exists(copyOf(window)));
  }

  // Both delays are an hour, so no timer can write during the test and a copy found afterwards
  // comes from writeNow().
  void aSessionEndWritesTheCopyAtOnce() {
    TestWindow window;
    window.form.openScript(script);
    window.form.recovery().setDelays(1h, 1h);
    typeAtEnd(window.form, "z");
    QVERIFY(!QFileInfo::exists(copyOf(window)));
    window.form.recovery().writeNow();
    // Read with no wait in between: the copy must be complete when writeNow() returns.
    QVERIFY(copiedScript(copyOf(window)).find("firstz") != std::string::npos);
  }

  void restoreAtOpenGivesTheChangesBackAsUnappliedChanges() {
    TestWindow window;
    Lines changed = threeEvents();
    changed[1] = fixture::eventLine("second, retimed");
    changed.push_back(fixture::eventLine("fourth, new"));
    // The copy is stamped 60'000 ms, one minute, ahead of the clock, which puts it later than the
    // script init() has just written.
    leaveCopy(window, changed, QDateTime::currentMSecsSinceEpoch() + 60'000);
    window.dialogs->restoreAnswers.push_back(RestoreChoice::Restore);
    openScript(window);

    QCOMPARE(window.dialogs->restoreQuestions.size(), 1);
    // The text between the brackets is not compared; just the sentence around it is fixed.
    QVERIFY(window.dialogs->restoreQuestions.first().startsWith(
        "Corvilen closed before these changes were applied ("));
    QVERIFY(window.dialogs->restoreQuestions.first().endsWith("). Restore them?"));
    QCOMPARE(window.form.document().events(), EventLines(changed));
    QVERIFY(window.form.hasUnappliedChanges());
    QCOMPARE(window.form.document().undoText(), QString("Restore changes"));
    // Undo goes back to the file, redo to the changes; undoing the restore
    // lets no copy go.
    window.form.Undo1Click();
    QCOMPARE(window.form.document().events(), EventLines(threeEvents()));
    // A removal set going by the undo would be finished after this, so the next check cannot pass
    // merely by being early.
    window.form.recovery().waitUntilIdle();
    QVERIFY(QFileInfo::exists(copyOf(window)));
    window.form.Redo1Click();
    window.form.Button1Click();
    // The expected bytes are built from the header template and the changed events, independently
    // of the copy.
    QCOMPARE(fixture::bytesOf(script), serializeLines(mergeScript(headerTemplate(), changed)));
    window.form.recovery().waitUntilIdle();
    QVERIFY(!QFileInfo::exists(copyOf(window)));
  }

  // Two windows open the same script in turn. The inner block destroys the first one, so the
  // second meets the copy as a new session would.
  void discardAtOpenTakesTheCopyAwayAndLaterKeepsIt() {
    {
      TestWindow window;
      leaveCopy(window, {fixture::eventLine("other")}, QDateTime::currentMSecsSinceEpoch());
      openScript(window);  // the box closed without a choice
      // No answer was queued, which counts as later: the file's own events are shown and the copy
      // stays.
      QCOMPARE(window.dialogs->restoreQuestions.size(), 1);
      QCOMPARE(window.form.document().events(), EventLines(threeEvents()));
      QVERIFY(QFileInfo::exists(copyOf(window)));
    }
    TestWindow window;
    window.dialogs->restoreAnswers.push_back(RestoreChoice::Discard);
    openScript(window);
    QCOMPARE(window.dialogs->restoreQuestions.size(), 1);
    QCOMPARE(window.form.document().events(), EventLines(threeEvents()));
    QVERIFY(!window.form.hasUnappliedChanges());
    // There is no wait here, so the copy must be gone by the time openScript() returns.
    QVERIFY(!QFileInfo::exists(copyOf(window)));
  }

  void aCopyHoldingWhatTheFileHoldsGoesWithoutAQuestion() {
    TestWindow window;
    leaveCopy(window, threeEvents(), QDateTime::currentMSecsSinceEpoch());
    openScript(window);
    QVERIFY(window.dialogs->restoreQuestions.isEmpty());
    QVERIFY(!QFileInfo::exists(copyOf(window)));
  }

  void aDamagedCopyIsNamedInOneSentenceAndKeptAside() {
    TestWindow window;
    leaveCopy(window, {fixture::eventLine("lost")}, QDateTime::currentMSecsSinceEpoch());
    const QString copy = copyOf(window);
    std::string bytes = fixture::bytesOf(copy);
    // Cutting the last five bytes leaves the head readable but the content short. The cut bytes
    // stay in this variable to check later that the file was moved aside unaltered.
    bytes.resize(bytes.size() - 5);
    fixture::writeBytes(copy, bytes);
    openScript(window);

    QVERIFY(window.dialogs->restoreQuestions.isEmpty());
    QCOMPARE(window.form.document().events(), EventLines(threeEvents()));
    QCOMPARE(window.dialogs->messages.size(), std::size_t{1});
    const QString aside = QFileInfo(copy).path() + "/damaged/" + QFileInfo(copy).fileName();
    // arg() with both values fills the places in one pass, so a percent sign in the script's path
    // is not taken for a place to fill.
    QCOMPARE(window.dialogs->messages.front().text,
             QString("The recovery copy of %1 is damaged (it is cut short) and was not loaded; "
                     "it was kept as %2.")
                 .arg(script, aside));
    QVERIFY(!QFileInfo::exists(copy));
    QCOMPARE(fixture::bytesOf(aside), bytes);
  }

  // The list is offered twice: first without an answer, to check its rows, then with a save and a
  // restore. The file gone.ssa is never created; there is just a copy in its name.
  void atStartTheCopiesAreListedAndOneWhoseScriptIsGoneCanBeSaved() {
    TestWindow window;
    // Only this test's copies: earlier ones leave theirs behind on purpose.
    window.form.recovery().setFolder(folder.filePath("copies-at-start"));
    const QString gone = folder.filePath("gone.ssa");
    // Asked after setFolder(), so the path lies in this test's folder.
    const QString goneCopy = window.form.recovery().copyPathFor(gone);
    writeRecoveryCopy(fsPath(QFileInfo(goneCopy).path()),
                      QFileInfo(goneCopy).fileName().toStdString(),
                      {QFile::encodeName(gone).toStdString(), 1000, 0}, headerTemplate(),
                      {fixture::eventLine("one"), fixture::eventLine("two")});
    Lines changed = threeEvents();
    changed.insert(changed.begin(), fixture::eventLine("zero"));
    leaveCopy(window, changed, QDateTime::currentMSecsSinceEpoch());

    const QString saved = folder.filePath("saved.ssa");
    window.dialogs->saveAnswers.push_back(saved);
    window.form.offerRecoveredCopies();
    QCOMPARE(window.dialogs->recoveredCopyLists.size(), std::size_t{1});
    const auto& rows = window.dialogs->recoveredCopyLists.front();
    QCOMPARE(rows.size(), std::size_t{2});
    // The test does not rely on the order of the rows: goneRow is 0 or 1, and 1 - goneRow is the
    // other.
    const int goneRow = rows[0].script == gone ? 0 : 1;
    QCOMPARE(rows[goneRow].script, gone);
    QVERIFY(!rows[goneRow].scriptExists);
    // With no script to compare against, both events of the copy count as changed.
    QCOMPARE(rows[goneRow].changedEvents, 2);
    QCOMPARE(rows[1 - goneRow].script, script);
    QVERIFY(rows[1 - goneRow].scriptExists);
    // The event put in front counts as one change; the three behind it moved down but still match
    // the file.
    QCOMPARE(rows[1 - goneRow].changedEvents, 1);
    QCOMPARE(window.dialogs->restoreQuestions.size(), 0);

    // Save the one that is gone elsewhere, then restore the other.
    window.dialogs->recoveredCopyAnswers = {{RecoveredCopyChoice::Action::SaveAs, goneRow},
                                            {RecoveredCopyChoice::Action::Restore, 0}};
    // rows refers into this container and must not be used from here on. goneRow is a plain number
    // and stays valid.
    window.dialogs->recoveredCopyLists.clear();
    window.dialogs->saveAnswers.push_back(saved);
    window.form.offerRecoveredCopies();
    QCOMPARE(fixture::bytesOf(saved),
             serializeLines(mergeScript(headerTemplate(),
                                        {fixture::eventLine("one"), fixture::eventLine("two")})));
    QVERIFY(!QFileInfo::exists(goneCopy));
    // The list comes up once for each answer. After the save one row is left, which is why the
    // second answer names row 0.
    QCOMPARE(window.dialogs->recoveredCopyLists.size(), std::size_t{2});
    QCOMPARE(window.dialogs->recoveredCopyLists.back().size(), std::size_t{1});
    QCOMPARE(window.form.openScriptPath(), script);
    QCOMPARE(window.form.document().events(), EventLines(changed));
    QVERIFY(window.dialogs->restoreQuestions.isEmpty());
  }

  void aCopyThatCannotBeWrittenIsSaidInTheStatusBar() {
    TestWindow window;
    const QString blocked = folder.filePath("blocked");
    // A plain file stands where the parent folder would be, so no folder can be made below it,
    // whatever rights the user running the test has.
    fixture::writeBytes(blocked, "a file where the folder should be");
    window.form.recovery().setFolder(blocked + "/recovery");
    openScript(window);
    QSignalSpy failed(&window.form.recovery(), &RecoveryKeeper::writeFailed);
    typeAtEnd(window.form, "q");
    QVERIFY(failed.wait(5000));
    // Polled, because the message may reach the status bar later than the signal reaches the spy.
    QTRY_VERIFY(
        window.form.statusBar()->currentMessage().startsWith("Cannot write the recovery copy "));
  }
};

// Supplies main() with the application object that widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(RecoveryTest)
#include "tst_recovery.moc"
