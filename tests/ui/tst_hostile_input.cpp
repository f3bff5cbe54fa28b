// Hostile files, malformed events and pasted control characters, driven
// through the real window: each ends in a message, with the script in memory
// and the file on disk whole, and nothing hangs.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>

#include "Codes.h"
#include "FakeDialogs.h"
#include "FormParts.h"
#include "ScriptFixture.h"
#include "TimeCode.h"

using namespace corvilen;
using fixture::bytesOf;
using fixture::eventLine;
using fixture::line;
using fixture::selectEvent;
using fixture::writeBytes;
using fixture::writeScript;

namespace {

// The path is joined from string literals at compile time, so CORVILEN_TEST_DATA has to be defined
// as a quoted string. Tests work on the copy that demoCopy() makes, never on this file itself.
const QString kDemo = QStringLiteral(CORVILEN_TEST_DATA "/../../examples/demo.ssa");

// This is the state after a refused open: the Apply button is disabled and the lock flag is 1.
// Both are checked, since either could change without the other.
bool locked(const corvilen::MainWindow& form) {
  return !Button1(form)->isEnabled() && form.lockFlag() == 1;
}

// The answer must be queued before the click that asks for it. Tests that are not about the open
// button call openScript() directly instead.
void clickOpen(TestWindow& window, const QString& path) {
  window.dialogs->openAnswers.push_back(path);
  QTest::mouseClick(SpeedButton1(window.form), Qt::LeftButton);
}

// QFile::copy carries the permissions over, so a read-only source would give a copy that Apply
// could not write. Owner read and write are therefore set explicitly.
QString demoCopy(const QTemporaryDir& folder) {
  const QString path = folder.filePath("demo.ssa");
  QFile::copy(kDemo, path);
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
  return path;
}

// An event line whose start time holds a letter at column 23.
std::string brokenStartTime() { return replaceColumn(eventLine("broken"), 23, 'x'); }

}  // namespace

// Each test has its own window, provokes a refusal or an odd input, and then checks the messages
// collected by the fake dialogs against the events in memory and, where a file matters, its bytes
// on disk. Events are numbered from zero in the code and from one in the messages.
class HostileInputTest : public QObject {
  Q_OBJECT

 private slots:
  // The clipboard outlives each test's window, so it is emptied before every test and every data
  // row.
  void init() { QGuiApplication::clipboard()->clear(); }

  // 1. The editor refuses what a line cannot hold, and Apply writes it whole.
  void pastedControlCharactersAreRefused_data() {
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("code");
    // The length is passed because the text would otherwise end at the NUL: three characters, the
    // NUL and three more make 7.
    QTest::newRow("nul") << QString::fromUtf16(u"abc\u0000def", 7) << "U+0000";
    QTest::newRow("escape") << QString::fromUtf16(u"a\u001Bb") << "U+001B";
    QTest::newRow("tab") << QString("a\tb") << "U+0009";
  }
  void pastedControlCharactersAreRefused() {
    QFETCH(QString, pasted);
    QFETCH(QString, code);
    QTemporaryDir folder;
    const QString path = demoCopy(folder);
    const std::string original = bytesOf(path);
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    window.form.openScript(path);
    QCOMPARE(form.document().eventCount(), 6);
    const std::string before = line(form, 0);

    QGuiApplication::clipboard()->setText(pasted);
    RichEdit1(form)->paste();
    // Shift types nothing, so the message and the unchanged line below can only come from the
    // paste.
    QTest::keyClick(RichEdit1(form), Qt::Key_Shift);

    QVERIFY(form.statusBar()->currentMessage().startsWith("The control character " + code +
                                                          " cannot be stored in a script"));
    QCOMPARE(line(form, 0), before);
    // Nothing was accepted, so Apply has to write the file back byte for byte. Any part of the
    // paste that had slipped through would show in a message, in the event count or in the bytes.
    QTest::mouseClick(Button1(form), Qt::LeftButton);
    QVERIFY(window.dialogs->messages.empty());
    QCOMPARE(form.document().eventCount(), 6);
    QCOMPARE(bytesOf(path), original);
  }

  void typedTabIsRefusedAndEnterStillBreaksTheLine() {
    QTemporaryDir folder;
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    window.form.openScript(writeScript(folder.filePath("a.ssa"), {eventLine("ab")}));
    // Ctrl+End puts the caret behind "ab", so the line break and the "c" typed below land at the
    // end of the text.
    QTest::keyClick(RichEdit1(form), Qt::Key_End, Qt::ControlModifier);

    QTest::keyClick(RichEdit1(form), Qt::Key_Tab);
    QVERIFY(form.statusBar()->currentMessage().contains("U+0009"));
    QCOMPARE(line(form, 0), eventLine("ab"));

    // The break made with Return is stored as the two characters \N, and the event stays a single
    // line in the script.
    QTest::keyClick(RichEdit1(form), Qt::Key_Return);
    QTest::keyClicks(RichEdit1(form), "c");
    QCOMPARE(line(form, 0), eventLine("ab\\Nc"));
  }

  // A line that would not read back as one line is never written.
  void lineThatCannotBeReadBackIsNotWritten() {
    QTemporaryDir folder;
    const QString path = demoCopy(folder);
    const std::string original = bytesOf(path);
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    form.openScript(path);
    // setLine() goes round the text box, which would refuse the character, so that the check made
    // on writing is reached. The explicit length 7 keeps what follows the NUL in the string.
    form.document().setLine(0, replaceText(line(form, 0), std::string("abc\0def", 7)));

    QTest::mouseClick(Button1(form), Qt::LeftButton);

    QCOMPARE(window.dialogs->messages.size(), std::size_t{1});
    QCOMPARE(window.dialogs->messages[0].text,
             "Cannot write " + path +
                 ": line 18 (event 1) holds a NUL byte, which would split it in the file; nothing "
                 "was written");
    QCOMPARE(bytesOf(path), original);
    QCOMPARE(form.document().eventCount(), 6);
    // The failed write must leave the script marked as changed, or the edit could be lost without
    // a question.
    QVERIFY(form.hasUnappliedChanges());
  }

  // 2. A NUL with data after it refuses the file, naming the line.
  void fileWithANulIsRefused() {
    QTemporaryDir folder;
    const QString path = demoCopy(folder);
    std::string bytes = bytesOf(path);
    const std::size_t eventOne = bytes.find("Welcome");
    // The NUL goes in front of the first event's text, so there is data after it both in the line
    // and in the file.
    bytes.insert(eventOne, 1, '\0');
    writeBytes(path, bytes);
    TestWindow window;

    clickOpen(window, path);

    QCOMPARE(window.dialogs->messages.size(), std::size_t{1});
    QCOMPARE(window.dialogs->messages[0].text,
             "This is not a Corvilen generated script!\n\n" + path +
                 ": line 18 (event 1) holds a NUL byte, and the file goes on after it.");
    QCOMPARE(window.dialogs->messages[0].caption, "File load error!");
    QVERIFY(locked(window.form));
    QCOMPARE(bytesOf(path), bytes);
  }

  // 3 and 4. Only regular files within the size limit are read; nothing waits.
  void specialFilesAreRefusedAtOnce_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("fifo") << "fifo"
                          << "it is a FIFO, not a regular file";
    QTest::newRow("device") << "/dev/zero"
                            << "it is a device, not a regular file";
    QTest::newRow("too large") << "large"
                               << "the file is larger than the 256 MiB a script may have";
  }
  void specialFilesAreRefusedAtOnce() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir folder;
    // For the device row the kind is already the path. The other two rows replace it with a file
    // made in the temporary folder.
    QString path = kind;
    if (kind == "fifo") {
      path = folder.filePath("pipe.ssa");
      // Nothing ever writes to this FIFO, so an ordinary open for reading would wait for ever and
      // hang the test.
      QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == "large") {
      path = writeScript(folder.filePath("large.ssa"), {eventLine()});
      // One byte over the limit is the smallest size that must be refused. The file starts as a
      // valid script, so its size is the only reason left.
      std::filesystem::resize_file(path.toStdString(), kMaxScriptBytes + 1);
    }
    TestWindow window;

    // Refused from the descriptor's type and the size it claims: a FIFO
    // never blocks the Open, a large file is never read.
    clickOpen(window, path);

    QCOMPARE(window.dialogs->messages.size(), std::size_t{1});
    QCOMPARE(window.dialogs->messages[0].text, "Cannot read " + path + ": " + reason);
    QVERIFY(window.dialogs->messages[0].isError);
    QVERIFY(locked(window.form));
  }

  // A file whose size the system misstates is read to its end all the same.
  void fileWhoseSizeIsNotItsContentIsReadWhole() {
    TestWindow window;
    // Linux reports a size of zero for this file although reading it gives text. The message is
    // about the content, not about reading, so the refusal came from judging what was read.
    clickOpen(window, "/proc/self/status");
    QCOMPARE(window.dialogs->messages.size(), std::size_t{1});
    QCOMPARE(window.dialogs->messages[0].text, "This is not a Corvilen generated script!");
    QVERIFY(locked(window.form));
  }

  // 5. Chaining copies only a valid time code into a line with both times.
  void chainingRefusesWhatHasNoLayout_data() {
    QTest::addColumn<QByteArray>("previous");
    QTest::addColumn<QByteArray>("current");
    QTest::addColumn<QString>("message");
    // This line is 23 characters long and ends before column 31, so the quoted end time is empty.
    QTest::newRow("previous line short")
        << QByteArray("Dialogue: Marked=0,0:00") << QByteArray(eventLine().c_str())
        << "Event 1 has no valid end time (columns 31-40 hold \"\"). Event 2 was not changed.";
    // The end time starts at column 31, so column 37 is its seventh character: "0:00:1x.00".
    QTest::newRow("previous end not a time code")
        << QByteArray(replaceColumn(eventLine(), 37, 'x').c_str())
        << QByteArray(eventLine().c_str())
        << "Event 1 has no valid end time (columns 31-40 hold \"0:00:1x.00\"). Event 2 was not "
           "changed.";
    // The 19 characters in front of the start time and its own 10 make 29, so the start time is
    // whole and the end time is missing.
    QTest::newRow("current line short")
        << QByteArray(eventLine().c_str()) << QByteArray("Dialogue: Marked=0,0:00:05.00")
        << "Event 2 has no start and end time: its line ends at column 29. Event 2 was not "
           "changed.";
  }
  void chainingRefusesWhatHasNoLayout() {
    QFETCH(QByteArray, previous);
    QFETCH(QByteArray, current);
    QFETCH(QString, message);
    QTemporaryDir folder;
    const Lines events{previous.toStdString(), current.toStdString()};
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    form.openScript(writeScript(folder.filePath("a.ssa"), events));
    QCOMPARE(form.document().eventCount(), 2);
    ListBox3(form)->setItemIndex(1);
    form.guarded([&] { form.ListBox3Click(); });
    // Selecting a damaged line may already have reported something. That is dropped here, so the
    // single message counted below belongs to the menu command.
    window.dialogs->messages.clear();

    Settimeasp1(form)->trigger();

    QCOMPARE(window.dialogs->messages.size(), std::size_t{1});
    QCOMPARE(window.dialogs->messages[0].text, message);
    QCOMPARE(window.dialogs->messages[0].caption, "Error!");
    QCOMPARE(form.document().events(), events);
  }

  // 6. Steps and picks never write values loaded from another event.
  void stepsAfterAFailedLoadAreRefused() {
    QTemporaryDir folder;
    const Lines events{eventLine("good"), brokenStartTime()};
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    form.openScript(writeScript(folder.filePath("a.ssa"), events));
    // Event 1 was loaded before, so when loading event 2 fails the controls still hold the values
    // of event 1. Written from there, a step would put another event's time into this line.
    ListBox3(form)->setItemIndex(1);
    form.guarded([&] { form.ListBox3Click(); });
    QCOMPARE(window.dialogs->messages.size(), std::size_t{1});
    QCOMPARE(window.dialogs->messages[0].text,
             "'x' is not a valid integer value\n\nEvent 2 has no valid start time: columns 20-29 "
             "hold \"0:0x:00.00\".");
    window.dialogs->messages.clear();

    // The end time of event 2 is valid in itself, but loading stopped at the broken start time.
    // The end time and the attributes are therefore refused too, each with its own message.
    fixture::clickArrow(UpDown5(form), true);
    fixture::clickArrow(UpDown12(form), true);
    fixture::pick(ComboBox1(form), 2);

    QCOMPARE(window.dialogs->messages.size(), std::size_t{3});
    QCOMPARE(window.dialogs->messages[0].text,
             "The start time of event 2 could not be loaded, so the controls still show another "
             "event's values. The step was not written.");
    QCOMPARE(window.dialogs->messages[1].text,
             "The end time of event 2 could not be loaded, so the controls still show another "
             "event's values. The step was not written.");
    QCOMPARE(window.dialogs->messages[2].text,
             "The font attributes of event 2 could not be loaded, so the controls still show "
             "another event's values. The choice was not written.");
    QCOMPARE(form.document().events(), events);

    // Once the event's own values are loaded, steps write again.
    selectEvent(form, 0);
    // The same arrow that was refused above now moves the start from 0:00:00.00 to 0:00:01.00, so
    // the refusal ended with the successful load.
    fixture::clickArrow(UpDown5(form), true);
    QCOMPARE(readField(line(form, 0), columns::kStartTime), "0:00:01.00");
  }

  // 7. Fields are written only into lines that have their columns.
  void editsOnShortLinesAreRefusedNamingEventAndField() {
    QTemporaryDir folder;
    // A hundred columns keep both times, which end at column 40, but cut off the position at 108
    // and the color at 135.
    const std::string shortLine = eventLine().substr(0, 100);
    const Lines events{eventLine("good"), "Dialogue: Marked=0,0:00", shortLine};
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    const QString path = writeScript(folder.filePath("a.ssa"), events);
    form.openScript(path);
    selectEvent(form, 2);
    QVERIFY(window.dialogs->messages.empty());
    // Without a color field the box shows no choice, and selecting such a line raises no message;
    // only an attempt to write the field does.
    QCOMPARE(ComboBox1(form)->ItemIndex(), -1);

    fixture::pick(ComboBox1(form), 2);
    QTest::mouseClick(RadioButton3(form), Qt::LeftButton);
    QCOMPARE(window.dialogs->messages.size(), std::size_t{2});
    QCOMPARE(window.dialogs->messages[0].text,
             "Event 3 has no color field: its line ends at column 100, before columns 135-145. "
             "Nothing was changed.");
    QCOMPARE(window.dialogs->messages[1].text,
             "Event 3 has no position field: its line ends at column 100, before columns "
             "108-113. Nothing was changed.");
    QCOMPARE(form.document().events(), events);

    // The line from the report: its times do not even load.
    ListBox3(form)->setItemIndex(1);
    form.guarded([&] { form.ListBox3Click(); });
    window.dialogs->messages.clear();
    // The line ends at column 23, so it holds just four of the ten characters of the start time. A
    // field that is only partly there counts as missing.
    fixture::clickArrow(UpDown2(form), true);
    QCOMPARE(window.dialogs->messages.size(), std::size_t{1});
    QCOMPARE(window.dialogs->messages[0].text,
             "Event 2 has no start time: its line ends at column 23, before columns 20-29. "
             "Nothing was changed.");
    QCOMPARE(form.document().events(), events);

    // Text and the list operations keep working on such lines.
    selectEvent(form, 2);
    window.dialogs->messages.clear();
    // Button3 adds a copy of the selected event, which must keep its short length, and Button4
    // takes one away again. The two lines are equal, so the list ends as it began whichever of
    // them goes.
    QTest::mouseClick(Button3(form), Qt::LeftButton);
    QCOMPARE(form.document().eventCount(), 4);
    QCOMPARE(line(form, 3), shortLine);
    QTest::mouseClick(Button4(form), Qt::LeftButton);
    QCOMPARE(form.document().eventCount(), 3);
    QVERIFY(window.dialogs->messages.empty());
    QTest::mouseClick(Button1(form), Qt::LeftButton);
    QVERIFY(window.dialogs->messages.empty());
    // The file must hold the short lines exactly as they were, neither padded nor completed.
    QCOMPARE(bytesOf(path), serializeLines(mergeScript(headerTemplate(), events)));
  }

  // 8. A pick leaves fields with codes the editor does not know alone.
  void pickLeavesUnknownCodesAlone() {
    QTemporaryDir folder;
    const QString path = demoCopy(folder);
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    form.openScript(path);
    std::string odd = line(form, 1);
    // The values are padded with spaces to the width of their fields, since every field is found
    // by its columns and a shorter value would shift those after it.
    odd = replaceField(odd, columns::kFont, "\\fnFoo\\             ");
    odd = replaceField(odd, columns::kSize, "\\fs25  ");
    odd = replaceField(odd, columns::kEmphasis, "\\b2    \\i0    ");
    form.document().setLine(1, odd);
    // Going to event 0 and back loads event 1 again, now from the changed line.
    selectEvent(form, 0);
    selectEvent(form, 1);
    // An unknown code is shown as no choice at all, so a box never claims a value that the line
    // does not hold.
    for (const TComboBox* box : {ComboBox2(form), ComboBox3(form), ComboBox4(form)})
      QCOMPARE(box->ItemIndex(), -1);

    fixture::pick(ComboBox1(form), 3);

    const std::string picked = line(form, 1);
    QCOMPARE(readField(picked, columns::kColor), codeOfChoice(Vocabulary::Color, 3));
    // Putting the old color back into the picked line must give the line from before the pick.
    // This one comparison covers every column outside the color field.
    QCOMPARE(replaceField(picked, columns::kColor, readField(odd, columns::kColor)), odd);
    // Picking for the field itself writes it.
    fixture::pick(ComboBox2(form), 0);
    QVERIFY(readField(line(form, 1), columns::kSize) != "\\fs25  ");
    QCOMPARE(readField(line(form, 1), columns::kFont), "\\fnFoo\\             ");
    QVERIFY(window.dialogs->messages.empty());
  }

  // 9. A complete header without events takes new events as events.
  void newEventInAScriptWithoutEventsStaysAnEvent() {
    QTemporaryDir folder;
    const QString path = writeScript(folder.filePath("a.ssa"), {});
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    clickOpen(window, path);
    QTest::mouseClick(Button2(form), Qt::LeftButton);
    QTest::mouseClick(Button1(form), Qt::LeftButton);
    QVERIFY(window.dialogs->messages.empty());
    // With no event to mark where the header ends, the new line could be taken for a part of it,
    // so the header is compared as a whole.
    QCOMPARE(form.document().header(), headerTemplate());
    QCOMPARE(form.document().eventCount(), 1);
    QCOMPARE(bytesOf(path), serializeLines(mergeScript(headerTemplate(),
                                                       {templateLine(TemplateEnd::TenSeconds)})));
  }

  // 10. A folder that forbids new files is named as the reason.
  void applyInAReadOnlyFolderSaysWhy() {
    QTemporaryDir folder;
    const QString path = demoCopy(folder);
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    form.openScript(path);
    const std::string original = bytesOf(path);
    // The file itself is opened to all users, so that the child can still write it under another
    // user id. That leaves the folder, set to 0555 below, as the only obstacle.
    QFile::setPermissions(
        path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther);
    ::chmod(QFile::encodeName(folder.path()).constData(), 0555);
    const QString expected = "Cannot write " + path + ": the folder " + folder.path() +
                             " does not allow creating the temporary file that a safe save "
                             "writes beside the script (Permission denied)";
    // Root may write anywhere: a child process gives that up and applies.
    const pid_t child = ::fork();
    // The child leaves through _exit in every case. A normal return would run the destructors,
    // which remove the temporary folder the parent still needs, and would report the test a second
    // time.
    if (child == 0) {
      // The child runs no event loop; the click goes straight to the button.
      ::alarm(60);
      // Exit code 2 means that root rights could not be given up, 3 that the message was missing
      // or different, and 0 that it was as expected. The alarm ends a child that hangs, so the
      // parent does not wait for ever.
      if (::geteuid() == 0 && ::setuid(65534) != 0) ::_exit(2);
      Button1(form)->click();
      const bool said =
          window.dialogs->messages.size() == 1 && window.dialogs->messages[0].text == expected;
      ::_exit(said ? 0 : 3);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    ::chmod(QFile::encodeName(folder.path()).constData(), 0755);
    // The folder is writable again by this point, so it can be removed even when one of these
    // checks fails. A child killed by the alarm has not exited normally and is caught here, before
    // its exit code is read.
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    QCOMPARE(bytesOf(path), original);
  }
};

QTEST_MAIN(HostileInputTest)
#include "tst_hostile_input.moc"
