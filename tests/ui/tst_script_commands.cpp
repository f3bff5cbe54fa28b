// Open, New script and Apply to script, driven through the window's buttons.
#include <sys/resource.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

#include "Codes.h"
#include "FakeDialogs.h"
#include "FormParts.h"
#include "ScriptFixture.h"

using namespace corvilen;
using fixture::bytesOf;
using fixture::entry;
using fixture::eventLine;
using fixture::line;
using fixture::writeScript;

// Lets the enum travel through a test data column, as unappliedChangesPrompt_data declares one of
// this type. The macro has to stand outside any namespace and before the first use of the type in
// a column.
Q_DECLARE_METATYPE(corvilen::UnappliedChoice)

namespace {

// Joined from two string literals, so CORVILEN_TEST_DATA has to expand to a quoted string.
const QString kDemo = CORVILEN_TEST_DATA "/../../examples/demo.ssa";

// The second event holds a backslash followed by N, two characters in the file, which the list
// shows as " // " and the editor as a line break. It keeps the tests from passing with single-line
// events alone.
Lines threeEvents() { return {eventLine("first"), eventLine("second\\Nline"), eventLine("third")}; }

// Not the opposite of unlocked(): if just some of the four controls are enabled, both functions
// return false. A half-switched window therefore fails whichever of the two a test checks.
bool locked(const corvilen::MainWindow& form) {
  return !Button1(form)->isEnabled() && !Applytoscript1(form)->isEnabled() &&
         !ListBox3(form)->isEnabled() && !RichEdit1(form)->isEnabled();
}
bool unlocked(const corvilen::MainWindow& form) {
  return Button1(form)->isEnabled() && Applytoscript1(form)->isEnabled() &&
         ListBox3(form)->isEnabled() && RichEdit1(form)->isEnabled();
}

// A null answer queues nothing, which is how the tests play a user who cancels the file dialog.
// The answer has to be queued before the click, because the command asks for it while the click is
// being handled.
void clickOpen(TestWindow& window, const QString& answer) {
  if (!answer.isNull()) window.dialogs->openAnswers.push_back(answer);
  QTest::mouseClick(SpeedButton1(window.form), Qt::LeftButton);
}

// Works like clickOpen, but feeds the queue of the save dialog.
void clickNewScript(TestWindow& window, const QString& answer) {
  if (!answer.isNull()) window.dialogs->saveAnswers.push_back(answer);
  QTest::mouseClick(SpeedButton2(window.form), Qt::LeftButton);
}

// Types at the end of the editor, as a user would.
void typeAtEnd(corvilen::MainWindow& form, const QString& text) {
  // Ctrl+End goes to the end of the whole text, not of the current line. Without it the keys would
  // land wherever the cursor stands, and tests that expect the typed text at the end of the event
  // would fail.
  QTest::keyClick(RichEdit1(form), Qt::Key_End, Qt::ControlModifier);
  QTest::keyClicks(RichEdit1(form), text);
}

}  // namespace

// Qt Test runs the private slots as tests, and a slot named with the suffix _data fills the table
// for the test of the same name, which then runs once per row. The tests share no state: each
// makes its own temporary folder and its own TestWindow, whose fake dialogs take queued answers
// and record messages, filters and questions. The usual course is to write a script, open it
// through the button, act on the window, then compare the controls, the document and the bytes on
// disk.
class ScriptCommandsTest : public QObject {
  Q_OBJECT

 private slots:
  void openLoadsScriptAndFirstEvent();
  void openRefusesUnsignedFile_data();
  void openRefusesUnsignedFile();
  void openReportsUnreadableFile();
  void openCancelledLocksAndKeepsLists();
  void openOfMissingFileLocksSilently();
  void openSignedScriptWithoutEvents_data();
  void openSignedScriptWithoutEvents();

  void newScriptCreatesAndOpens_data();
  void newScriptCreatesAndOpens();
  void newScriptRefusesExistingName_data();
  void newScriptRefusesExistingName();
  void newScriptReportsWriteFailure();
  void newScriptCancelledChangesNothing();

  void applyRenumbersAndKeepsSelection();
  void applyFailureKeepsEverything_data();
  void applyFailureKeepsEverything();

  void unappliedChangesPrompt_data();
  void unappliedChangesPrompt();
  void noPromptWithoutChanges();
  void failedApplyInPromptDiscardsNothing();

  void roundTripKeepsEveryOtherByte();
};

// Opens a copy of the example script and follows its first event into the list, the editor and the
// time fields, which must all agree after a single click.
void ScriptCommandsTest::openLoadsScriptAndFirstEvent() {
  QTemporaryDir dir;
  const QString path = dir.filePath("demo.ssa");
  QVERIFY(QFile::copy(kDemo, path));
  TestWindow window;
  corvilen::MainWindow& form = window.form;
  // A new window has to start locked; otherwise the unlocked() check further down would prove
  // nothing about opening.
  QVERIFY(locked(form));

  clickOpen(window, path);

  QVERIFY(window.dialogs->messages.empty());
  // Comparing the whole list also proves that exactly one file dialog was shown.
  QCOMPARE(window.dialogs->fileDialogFilters, QStringList{corvilen::MainWindow::OpenDialog1Filter});
  QCOMPARE(StaticText4(form)->text(), path);
  QVERIFY(unlocked(form));
  QCOMPARE(form.document().header(), headerTemplate());
  QCOMPARE(form.document().eventCount(), 6);
  QCOMPARE(ListBox3(form)->items().count(), 6);
  QCOMPARE(ListBox3(form)->ItemIndex(), 0);
  QCOMPARE(form.document().eventSelection(), 0);
  // The same line break appears in two forms: the list joins the two parts with " // ", while the
  // editor below gets a real newline. The {\i1} codes stay visible as text in both.
  QCOMPARE(entry(form, 0),
           "[T]#1   0:00:01.00-0:00:04.50 > Welcome to Corvilen! // an editor for "
           "{\\i1}SubStation Alpha{\\i0} scripts");
  QCOMPARE(RichEdit1(form)->toPlainText(),
           "Welcome to Corvilen!\nan editor for {\\i1}SubStation Alpha{\\i0} scripts");
  // Both values come from the times of entry 0: the start 0:00:01.00 gives "1", and the end
  // 0:00:04.50 gives the tenth "5".
  QCOMPARE(StartSekundenB(form)->text(), "1");
  QCOMPARE(EndZehntel(form)->text(), "5");
  QVERIFY(RadioButton6(form)->isChecked());
  QCOMPARE(entry(form, 2).substr(0, 5), "[S]#3");
  QCOMPARE(entry(form, 3).substr(0, 5), "[B]#4");
  QVERIFY(!form.hasUnappliedChanges());

  // The example holds only codes the editor knows.
  for (const std::string_view line : form.document().events()) {
    // The copy is needed for c_str() in the failure messages, since a string_view need not end in
    // a null character.
    const std::string event(line);
    EventType type{};
    QVERIFY2(detectEventType(event, type), event.c_str());
    // Each event must yield a choice in all five vocabularies, so a code in the example that one
    // of them doesn't know fails here, with the event as the message.
    for (Vocabulary vocabulary : {Vocabulary::Position, Vocabulary::Color, Vocabulary::Size,
                                  Vocabulary::Emphasis, Vocabulary::Font}) {
      QVERIFY2(choiceInLine(vocabulary, event).has_value(), event.c_str());
    }
  }
}

// Three ways to miss the signature: a wrong character, an extra one, and no line at all.
void ScriptCommandsTest::openRefusesUnsignedFile_data() {
  QTest::addColumn<QByteArray>("content");
  std::string changed(signatureLine());
  // The third character of the signature must not already be T, or this row would hold a correctly
  // signed file.
  changed[2] = 'T';
  QTest::newRow("one character changed")
      << QByteArray::fromStdString(serializeLines({changed, eventLine()}));
  // The signature has to match the whole line; a file that merely begins with it is refused.
  QTest::newRow("trailing space") << QByteArray::fromStdString(
      serializeLines({std::string(signatureLine()) + " "}));
  QTest::newRow("empty file") << QByteArray();
}

// A refused file must not disturb what was loaded before. A good script is opened first so that
// there are events and entries to lose.
void ScriptCommandsTest::openRefusesUnsignedFile() {
  QFETCH(QByteArray, content);
  QTemporaryDir dir;
  const QString good = writeScript(dir.filePath("good.ssa"), threeEvents());
  const QString refused = dir.filePath("refused.ssa");
  fixture::writeBytes(refused, content.toStdString());
  TestWindow window;
  corvilen::MainWindow& form = window.form;
  clickOpen(window, good);
  const Lines events = form.document().events().toLines();
  const std::vector<std::string> entries = ListBox3(form)->items().entries();

  clickOpen(window, refused);

  QCOMPARE(window.dialogs->messages.size(), std::size_t{1});
  QCOMPARE(window.dialogs->messages[0].text, "This is not a Corvilen generated script!");
  QCOMPARE(window.dialogs->messages[0].caption, "File load error!");
  QVERIFY(!window.dialogs->messages[0].isError);
  QVERIFY(locked(form));
  // After a refusal the label names the refused file while the document and the list still hold
  // the good one. The lock is what keeps Apply from writing those events over the refused file.
  QCOMPARE(StaticText4(form)->text(), refused);
  QCOMPARE(form.document().events(), events);
  QCOMPARE(ListBox3(form)->items().entries(), entries);
  QCOMPARE(bytesOf(refused), content.toStdString());
}

void ScriptCommandsTest::openReportsUnreadableFile() {
  QTemporaryDir dir;
  const QString path = dir.filePath("x.ssa");
  // A folder under the script's name exists but can't be read as a file. This works for any user,
  // whereas taking away read permission would not stop root.
  QVERIFY(QDir(dir.path()).mkdir("x.ssa"));
  TestWindow window;

  clickOpen(window, path);

  QCOMPARE(window.dialogs->messages.size(), std::size_t{1});
  // An unreadable path is reported as an error, unlike a missing signature, which gives an
  // ordinary message.
  QVERIFY(window.dialogs->messages[0].isError);
  QVERIFY2(window.dialogs->messages[0].text.contains(path),
           qPrintable(window.dialogs->messages[0].text));
  QVERIFY(locked(window.form));
  QVERIFY(QFileInfo(path).isDir());
}

// Cancelling Open is not a no-op: it clears the path and locks the controls, yet the three events
// stay in the document and the list.
void ScriptCommandsTest::openCancelledLocksAndKeepsLists() {
  QTemporaryDir dir;
  const QString path = writeScript(dir.filePath("a.ssa"), threeEvents());
  TestWindow window;
  corvilen::MainWindow& form = window.form;
  clickOpen(window, path);

  clickOpen(window, QString());

  QVERIFY(window.dialogs->messages.empty());
  // An empty QString and a null one compare equal, so this accepts either.
  QCOMPARE(StaticText4(form)->text(), QString());
  QVERIFY(locked(form));
  QCOMPARE(ListBox3(form)->items().count(), 3);
  QCOMPARE(form.document().eventCount(), 3);
}

// A chosen name that doesn't exist gives no message, in contrast to a path that exists but can't
// be read. The label still takes the name, and opening must not create the file.
void ScriptCommandsTest::openOfMissingFileLocksSilently() {
  QTemporaryDir dir;
  const QString path = dir.filePath("nothing.ssa");
  TestWindow window;

  clickOpen(window, path);

  QVERIFY(window.dialogs->messages.empty());
  QCOMPARE(StaticText4(window.form)->text(), path);
  QVERIFY(locked(window.form));
  QVERIFY(!QFileInfo::exists(path));
}

// 17 lines make a complete header block; 10 leave it cut short.
void ScriptCommandsTest::openSignedScriptWithoutEvents_data() {
  QTest::addColumn<int>("headerLines");
  QTest::newRow("17 header lines") << 17;
  QTest::newRow("10 header lines") << 10;
}

void ScriptCommandsTest::openSignedScriptWithoutEvents() {
  QFETCH(int, headerLines);
  QTemporaryDir dir;
  Lines header = headerTemplate();
  // Keeps the first lines of the template, so the signature survives in both rows and only the
  // length of the block differs.
  header.resize(static_cast<std::size_t>(headerLines));
  const QString path = writeScript(dir.filePath("empty.ssa"), {}, header);
  TestWindow window;
  corvilen::MainWindow& form = window.form;

  clickOpen(window, path);

  // An incomplete header block would take the first new event at the next
  // Apply; such a file is refused like an unsigned one and stays whole.
  if (headerLines < 17) {
    QCOMPARE(window.dialogs->messages.size(), std::size_t{1});
    // The count 10 is written into the expected text, so another row with a short header would
    // need its own number here.
    QCOMPARE(window.dialogs->messages[0].text,
             "This is not a Corvilen generated script!\n\n" + path +
                 ": the header block has only 10 of its 17 lines.");
    QCOMPARE(window.dialogs->messages[0].caption, "File load error!");
    QVERIFY(locked(form));
    QCOMPARE(bytesOf(path), serializeLines(header));
    return;
  }

  QVERIFY(window.dialogs->messages.empty());
  QVERIFY(unlocked(form));
  QCOMPARE(form.document().header(), header);
  QCOMPARE(form.document().eventCount(), 0);
  QCOMPARE(ListBox3(form)->items().count(), 0);
  // With no events there is nothing to select, and -1 stands for that.
  QCOMPARE(ListBox3(form)->ItemIndex(), -1);
  QVERIFY(!form.hasUnappliedChanges());

  // Apply writes the script back as it was.
  QTest::mouseClick(Button1(form), Qt::LeftButton);
  QVERIFY(window.dialogs->messages.empty());
  QCOMPARE(bytesOf(path), serializeLines(header));
}

// The ending .ssa is added unless the name already has it in either case: story.SSA stays as it
// is, but story.txt becomes story.txt.ssa because its own extension doesn't count.
void ScriptCommandsTest::newScriptCreatesAndOpens_data() {
  QTest::addColumn<QString>("chosenName");
  QTest::addColumn<QString>("fileName");
  QTest::newRow("plain name") << "story"
                              << "story.ssa";
  QTest::newRow("name ending in .ssa") << "story.ssa"
                                       << "story.ssa";
  QTest::newRow("extension in capitals") << "story.SSA"
                                         << "story.SSA";
  QTest::newRow("other extension") << "story.txt"
                                   << "story.txt.ssa";
}

// New script writes the file and then opens it, so the checks cover the bytes on disk as well as
// the state of the window.
void ScriptCommandsTest::newScriptCreatesAndOpens() {
  QFETCH(QString, chosenName);
  QFETCH(QString, fileName);
  QTemporaryDir dir;
  TestWindow window;
  corvilen::MainWindow& form = window.form;

  clickNewScript(window, dir.filePath(chosenName));

  QVERIFY(window.dialogs->messages.empty());
  QCOMPARE(window.dialogs->fileDialogFilters, QStringList{corvilen::MainWindow::SaveDialog1Filter});
  const QString path = dir.filePath(fileName);
  // The complete folder listing shows that the file got the expected name and that nothing else
  // was left beside it.
  QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{fileName});
  QCOMPARE(bytesOf(path), serializeLines(newScriptLines()));
  QCOMPARE(StaticText4(form)->text(), path);
  QVERIFY(unlocked(form));
  QCOMPARE(form.document().header(), headerTemplate());
  // A new script starts with one event, running from 0 to 5 seconds, which is selected at once and
  // ready to edit.
  QCOMPARE(ListBox3(form)->items().entries(),
           std::vector<std::string>{"[T]#1   0:00:00.00-0:00:05.00 > new Text"});
  QCOMPARE(ListBox3(form)->ItemIndex(), 0);
  QCOMPARE(form.document().eventSelection(), 0);
  QCOMPARE(RichEdit1(form)->toPlainText(), "new Text");
}

// Both names are taken into account. With "story" present the command refuses even though
// story.ssa, the name it would write, is still free.
void ScriptCommandsTest::newScriptRefusesExistingName_data() {
  QTest::addColumn<QString>("existing");
  QTest::newRow("the chosen name") << "story";
  QTest::newRow("the chosen name with .ssa") << "story.ssa";
}

void ScriptCommandsTest::newScriptRefusesExistingName() {
  QFETCH(QString, existing);
  QTemporaryDir dir;
  const QString open = writeScript(dir.filePath("open.ssa"), threeEvents());
  fixture::writeBytes(dir.filePath(existing), "keep me");
  TestWindow window;
  corvilen::MainWindow& form = window.form;
  clickOpen(window, open);

  clickNewScript(window, dir.filePath("story"));

  QCOMPARE(window.dialogs->messages.size(), std::size_t{1});
  QCOMPARE(window.dialogs->messages[0].text, "File already exists!");
  QCOMPARE(window.dialogs->messages[0].caption, "Error!");
  // The refusal locks the window but leaves the label on the script that was open, whereas a
  // refused Open moves the label to the new path.
  QVERIFY(locked(form));
  QCOMPARE(StaticText4(form)->text(), open);
  QCOMPARE(bytesOf(dir.filePath(existing)), "keep me");
  // The two files are open.ssa and the existing one, so the refused command added none.
  QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

void ScriptCommandsTest::newScriptReportsWriteFailure() {
  QTemporaryDir dir;
  TestWindow window;

  // The folder "gone" is never created, so the write fails. The expected message also shows that
  // .ssa is added before the attempt.
  clickNewScript(window, dir.filePath("gone/story"));

  QCOMPARE(window.dialogs->messages.size(), std::size_t{1});
  // The standard text first, the path and the system's reason after it.
  QCOMPARE(window.dialogs->messages[0].text, "Could not save File!\n\nCannot write " +
                                                 dir.filePath("gone/story.ssa") +
                                                 ": No such file or directory");
  QCOMPARE(window.dialogs->messages[0].caption, "Error!");
  QVERIFY(locked(window.form));
  QCOMPARE(StaticText4(window.form)->text(), QString());
}

// Cancelling here leaves the open script usable, unlike cancelling Open, which locks the window
// and clears the path.
void ScriptCommandsTest::newScriptCancelledChangesNothing() {
  QTemporaryDir dir;
  const QString open = writeScript(dir.filePath("open.ssa"), threeEvents());
  TestWindow window;
  clickOpen(window, open);

  clickNewScript(window, QString());

  QVERIFY(window.dialogs->messages.empty());
  QVERIFY(unlocked(window.form));
  QCOMPARE(StaticText4(window.form)->text(), open);
  QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"open.ssa"});
}

// Apply has to renumber the list, write the events in list order and leave the selection and the
// editor text where they were.
void ScriptCommandsTest::applyRenumbersAndKeepsSelection() {
  QTemporaryDir dir;
  const QString path = writeScript(dir.filePath("a.ssa"), threeEvents());
  TestWindow window;
  corvilen::MainWindow& form = window.form;
  clickOpen(window, path);
  // An event inserted in the middle shows a number out of order until Apply.
  const std::string inserted = eventLine("inserted");
  // The new event goes to index 1 but carries the number 4, so the list reads #1, #4, #2, #3 until
  // Apply turns it into #1 to #4.
  form.document().insertEvent(1, inserted, displayEntry(inserted, 4, kSubtitleTag));
  // Index 2 is now the event "second". The row is set from code, so the click handler is called by
  // hand to bring that event into the editor.
  ListBox3(form)->setItemIndex(2);
  form.ListBox3Click();
  const QString editorText = RichEdit1(form)->toPlainText();
  // The insertion alone accounts for this, as selecting a row doesn't count as a change.
  QVERIFY(form.hasUnappliedChanges());

  QTest::mouseClick(Button1(form), Qt::LeftButton);

  QVERIFY(window.dialogs->messages.empty());
  const std::vector<std::string> entries = ListBox3(form)->items().entries();
  QCOMPARE(entries.size(), std::size_t{4});
  for (std::size_t i = 0; i < entries.size(); ++i)
    QCOMPARE(entryPrefix(entries[i]), "[T]#" + std::to_string(i + 1) + "   ");
  QCOMPARE(entries[1], "[T]#2   0:00:00.00-0:00:10.00 > inserted");
  QCOMPARE(ListBox3(form)->ItemIndex(), 2);
  QCOMPARE(form.document().eventSelection(), 2);
  QCOMPARE(RichEdit1(form)->toPlainText(), editorText);
  const std::string written = bytesOf(path);
  QCOMPARE(written, serializeLines(mergeScript(
                        headerTemplate(), {eventLine("first"), inserted, eventLine("second\\Nline"),
                                           eventLine("third")})));
  QVERIFY(!form.hasUnappliedChanges());

  // The menu command must do the same as the button. With nothing changed in between, a second
  // Apply gives identical bytes.
  Applytoscript1(form)->trigger();
  QCOMPARE(bytesOf(path), written);
}

// Each row makes the write fail in a different way, and the names select the branch in the test
// below.
void ScriptCommandsTest::applyFailureKeepsEverything_data() {
  QTest::addColumn<QString>("failure");
  QTest::newRow("target became a folder") << "folder";
  QTest::newRow("folder gone") << "gone";
  QTest::newRow("file size limit") << "limit";
}

// When Apply fails, the document, the list, the selection and the mark for unapplied changes must
// all survive, so that the user can try again.
void ScriptCommandsTest::applyFailureKeepsEverything() {
  QFETCH(QString, failure);
  QTemporaryDir dir;
  // The script lies in a subfolder so that the "gone" row can delete its folder and leave the
  // temporary one in place.
  const QString folder = dir.filePath("scripts");
  QVERIFY(QDir().mkpath(folder));
  const QString path = writeScript(folder + "/a.ssa", threeEvents());
  const std::string original = bytesOf(path);
  TestWindow window;
  corvilen::MainWindow& form = window.form;
  clickOpen(window, path);
  ListBox3(form)->setItemIndex(1);
  form.ListBox3Click();
  // The 400 characters make the new script longer than the limit set below allows: a file of N
  // bytes grows to N + 400, while the limit is N + 100.
  typeAtEnd(form, QString(400, 'x'));
  const Lines header = form.document().header();
  const Lines events = form.document().events().toLines();
  const std::vector<std::string> entries = ListBox3(form)->items().entries();
  QCOMPARE(header.size(), kHeaderLineCount);

  rlimit previousLimit{};
  getrlimit(RLIMIT_FSIZE, &previousLimit);
  // Going over the file size limit raises SIGXFSZ, which by default ends the process. With the
  // signal ignored, the write fails with an error instead, and that is the case to be tested.
  auto* previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  if (failure == "folder") {
    QVERIFY(QFile::remove(path));
    QVERIFY(QDir().mkdir(path));
  } else if (failure == "gone") {
    QVERIFY(QDir(folder).removeRecursively());
    // The script is gone with it: Apply asks first, and goes on to fail.
    window.dialogs->confirmAnswers.push_back(true);
  } else {
    rlimit limit = previousLimit;
    // Only the soft limit is lowered; the hard one stays, so the old value can be restored without
    // special rights.
    limit.rlim_cur = original.size() + 100;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
  }
  QTest::mouseClick(Button1(form), Qt::LeftButton);
  // The limit and the handler belong to the whole process, so both are put back before the checks.
  // A failing QCOMPARE returns from the function at once and would leave them in force for the
  // tests that follow.
  setrlimit(RLIMIT_FSIZE, &previousLimit);
  std::signal(SIGXFSZ, previousHandler);

  QCOMPARE(window.dialogs->messages.size(), std::size_t{1});
  const QString report = window.dialogs->messages[0].text;
  QVERIFY(window.dialogs->messages[0].isError);
  QVERIFY2(report.contains(path), qPrintable(report));
  // Requires more than ten characters besides the path, so a report that merely names the file
  // doesn't pass.
  QVERIFY2(report.size() > path.size() + 10, qPrintable(report));
  QCOMPARE(form.document().header(), header);
  QCOMPARE(form.document().events(), events);
  QCOMPARE(ListBox3(form)->items().entries(), entries);
  QCOMPARE(ListBox3(form)->ItemIndex(), 1);
  QCOMPARE(form.document().eventSelection(), 1);
  QVERIFY(form.hasUnappliedChanges());
  // Only in this row does the script still exist, as the test itself removed it in the other two.
  // The old bytes must be intact, and listing hidden files too would reveal a leftover partial
  // file.
  if (failure == "limit") {
    QCOMPARE(bytesOf(path), original);
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"a.ssa"});
  }
}

void ScriptCommandsTest::unappliedChangesPrompt_data() {
  QTest::addColumn<QString>("command");
  QTest::addColumn<UnappliedChoice>("answer");
  // Four commands times three answers give twelve rows, named for example "open, discard".
  for (const char* command : {"open", "new script", "close", "exit"}) {
    QTest::addRow("%s, apply", command) << command << UnappliedChoice::Apply;
    QTest::addRow("%s, discard", command) << command << UnappliedChoice::Discard;
    QTest::addRow("%s, cancel", command) << command << UnappliedChoice::Cancel;
  }
}

// Each command that would drop the current script has to ask first, exactly once. The expected
// results are worked out from the command and the answer, so one body serves all the rows.
void ScriptCommandsTest::unappliedChangesPrompt() {
  QFETCH(QString, command);
  QFETCH(UnappliedChoice, answer);
  QTemporaryDir dir;
  const QString path = writeScript(dir.filePath("a.ssa"), threeEvents());
  const QString other = writeScript(dir.filePath("b.ssa"), {eventLine("other")});
  const std::string original = bytesOf(path);
  TestWindow window;
  corvilen::MainWindow& form = window.form;
  clickOpen(window, path);
  typeAtEnd(form, "!");
  QVERIFY(form.hasUnappliedChanges());
  // Typed text reaches the document at once, before Apply; this copy holds what Apply should write
  // and what Cancel should keep.
  const Lines changed = form.document().events().toLines();
  window.dialogs->applyAnswers.push_back(answer);
  // Opening the first script has already recorded a filter. Clearing the list makes the later
  // count cover only the dialog of the command under test.
  window.dialogs->fileDialogFilters.clear();

  if (command == "open") {
    clickOpen(window, other);
  } else if (command == "new script") {
    clickNewScript(window, dir.filePath("c"));
  } else if (command == "close") {
    form.close();
  } else {
    Exit1(form)->trigger();
  }

  QCOMPARE(window.dialogs->applyQuestions, 1);
  QVERIFY(window.dialogs->messages.empty());
  const bool proceeded = answer != UnappliedChoice::Cancel;
  // Only the answer Apply may touch the old file; Discard and Cancel both leave its original
  // bytes.
  QCOMPARE(bytesOf(path), answer == UnappliedChoice::Apply
                              ? serializeLines(mergeScript(headerTemplate(), changed))
                              : original);
  const bool closing = command == "close" || command == "exit";
  // The window disappears only when a closing command goes ahead: "close, discard" hides it, while
  // "close, cancel" and "open, discard" leave it visible.
  QCOMPARE(form.isVisible(), !(closing && proceeded));
  // The question comes before the file dialog. "open, discard" therefore shows one dialog, "open,
  // cancel" none, and close and exit never show one.
  QCOMPARE(window.dialogs->fileDialogFilters.size(), closing || !proceeded ? 0 : 1);
  // Cancelling the question leaves the script open and unlocked, whereas cancelling the file
  // dialog of Open would lock it.
  if (!proceeded) {
    QCOMPARE(form.document().events(), changed);
    QCOMPARE(StaticText4(form)->text(), path);
    QVERIFY(unlocked(form));
  } else if (command == "open") {
    QCOMPARE(StaticText4(form)->text(), other);
  } else if (command == "new script") {
    QCOMPARE(StaticText4(form)->text(), dir.filePath("c.ssa"));
  }
}

// Selecting events and moving the cursor must not count as changes, or the user would be asked
// about nothing on closing.
void ScriptCommandsTest::noPromptWithoutChanges() {
  QTemporaryDir dir;
  const QString path = writeScript(dir.filePath("a.ssa"), threeEvents());
  TestWindow window;
  corvilen::MainWindow& form = window.form;
  clickOpen(window, path);
  ListBox3(form)->setItemIndex(2);
  form.ListBox3Click();
  // A key that changes nothing still transfers the text, unchanged.
  QTest::keyClick(RichEdit1(form), Qt::Key_Left);
  QVERIFY(!form.hasUnappliedChanges());

  QVERIFY(form.close());

  QCOMPARE(window.dialogs->applyQuestions, 0);
  QVERIFY(!form.isVisible());
}

// If the user chooses Apply and the write fails, going on would lose the changes. The window must
// refuse to close and keep them.
void ScriptCommandsTest::failedApplyInPromptDiscardsNothing() {
  QTemporaryDir dir;
  const QString path = writeScript(dir.filePath("a.ssa"), threeEvents());
  TestWindow window;
  corvilen::MainWindow& form = window.form;
  clickOpen(window, path);
  typeAtEnd(form, "!");
  const Lines changed = form.document().events().toLines();
  QVERIFY(QFile::remove(path));
  // A folder in place of the script makes the write fail while the path still exists.
  QVERIFY(QDir().mkdir(path));
  window.dialogs->applyAnswers.push_back(UnappliedChoice::Apply);

  // close() returns false when the window rejects the close event.
  QVERIFY(!form.close());

  QCOMPARE(window.dialogs->errorCount(), 1);
  QVERIFY(form.isVisible());
  QCOMPARE(form.document().events(), changed);
  QVERIFY(form.hasUnappliedChanges());
}

// Applying one edit must change nothing but the edited bytes, even in a script with characters
// outside ASCII that has passed through the editor.
void ScriptCommandsTest::roundTripKeepsEveryOtherByte() {
  QTemporaryDir dir;
  const QString path = dir.filePath("high.ssa");
  QVERIFY(QFile::copy(CORVILEN_TEST_DATA "/all_high_bytes.ssa", path));
  // QFile::copy also copies the permissions, so a read-only data file would give a copy that Apply
  // couldn't write.
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
  const std::string original = bytesOf(path);
  TestWindow window;
  corvilen::MainWindow& form = window.form;
  clickOpen(window, path);
  QVERIFY(window.dialogs->messages.empty());
  const Lines events = form.document().events().toLines();
  // The second event is edited below, so the data file must hold at least two.
  QVERIFY(events.size() >= 2);

  // Every event passes through the editor; only the second one is typed into.
  for (int i = static_cast<int>(events.size()) - 1; i >= 0; --i) {
    ListBox3(form)->setItemIndex(i);
    form.ListBox3Click();
    // The key changes no text but still makes the editor transfer it, so an event whose bytes
    // don't survive the trip to the editor and back would show up in the written file.
    QTest::keyClick(RichEdit1(form), Qt::Key_Right);
  }
  ListBox3(form)->setItemIndex(1);
  form.ListBox3Click();
  typeAtEnd(form, "Z");
  QTest::mouseClick(Button1(form), Qt::LeftButton);

  QVERIFY(window.dialogs->messages.empty());
  Lines expected = events;
  expected[1] += "Z";
  const std::string written = bytesOf(path);
  QCOMPARE(written, serializeLines(mergeScript(headerTemplate(), expected)));
  std::string withoutTyping = written;
  // Removes just the typed letter and keeps the line end after it. find() takes the first match,
  // so no earlier line of the data file may end in Z.
  withoutTyping.erase(withoutTyping.find("Z\r\n"), 1);
  QCOMPARE(withoutTyping, original);
}

// The .moc file is included below because the class with Q_OBJECT is defined in a .cpp file;
// without it the generated meta-object code would be missing at link time.
QTEST_MAIN(ScriptCommandsTest)
#include "tst_script_commands.moc"
