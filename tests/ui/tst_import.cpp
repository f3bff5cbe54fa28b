// File, "Import subtitles...", subtitles dropped on the window or refused by
// Open, and File, "Code page".
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

#include "CodePage.h"
#include "EventLine.h"
#include "Export.h"
#include "FakeDialogs.h"
#include "FormParts.h"
#include "Script.h"
#include "ScriptCodePages.h"
#include "ScriptFixture.h"

using namespace corvilen;

namespace {

// The trailing slash lets a test append a bare file name, or a relative one that leaves this
// folder, as the EBU STL row further down does.
const QString kData = QStringLiteral(CORVILEN_TEST_DATA "/import/");

// Plays a file drop as the platform would, in two events. QApplication hands a drop to the widget
// that accepted the enter, so the enter has to be sent first. Both events only point at data,
// which is fine because sendEvent returns after the event has been handled.
void sendDrop(QWidget* target, const QString& file) {
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(file)});
  const QPoint at = target->rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &enter);
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &drop);
}

// Writes a subtitle file of one cue, from second 1 to second 2, and returns its path. The text
// goes in byte for byte, so a caller can pass UTF-8 or the raw bytes of some other encoding.
QString srtWith(const QTemporaryDir& folder, const QString& name, std::string_view text) {
  const QString path = folder.filePath(name);
  fixture::writeBytes(path, "1\r\n00:00:01,000 --> 00:00:02,000\r\n" + std::string(text) + "\r\n");
  return path;
}

}  // namespace

// Each test fills the fake dialogs' answer lists before it triggers a command, because the command
// runs through its dialogs before trigger() returns. Answers are used in order, one for each
// dialog that really opens, and a question left without an answer counts as cancelled. What was
// asked and reported is kept in lists too, so a test can also prove that a dialog did not appear.
class ImportTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs this before every test function and every data row. In test mode the standard
  // paths lead to folders of their own, so nothing remembered here lands among the user's files.
  void init() { QStandardPaths::setTestModeEnabled(true); }

  void entriesAreInTheFileMenuAndWorkWhileLocked() {
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    QVERIFY(Import1(form));
    QCOMPARE(form.findChild<QAction*>("Import1"), Import1(form));
    // The hint is compared in native text because that spelling differs from one platform to
    // another.
    QCOMPARE(Import1(form)->property("keyHint").toString(),
             QKeySequence("Ctrl+I").toString(QKeySequence::NativeText));
    QVERIFY(Import1(form)->isEnabled());
    QCOMPARE(form.findChild<QMenu*>("CodePage1"), CodePage1(form));
    QCOMPARE(CodePage1(form)->actions().size(), 9);
    // With no script open, Windows-1252 is the page that is ticked.
    QVERIFY(form.findChild<QAction*>("CodePage1252")->isChecked());
    // The exact size is pinned, so a control added to or taken from the locked set has to be
    // matched by a change here.
    QCOMPARE(form.lockControlSet().size(), std::size_t{71});
  }

  void importsIntoANewScriptAndOpensIt() {
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    QTemporaryDir folder;
    window.dialogs->openAnswers = {kData + "basic.srt"};
    // The name is given without an ending; the import adds .ssa, as the path checked below shows.
    window.dialogs->saveAnswers = {folder.filePath("film")};
    Import1(form)->trigger();

    const QString script = folder.filePath("film.ssa");
    // Compared byte for byte with a stored result, so line endings and the code page's bytes count
    // as well as the visible text.
    QCOMPARE(fixture::bytesOf(script), fixture::bytesOf(kData + "basic.srt.ssa"));
    QCOMPARE(form.openScriptPath(), QFileInfo(script).absoluteFilePath());
    // The lock flag is 0 while a script is open and 1 while there is none, as the cancelled
    // imports below check.
    QCOMPARE(form.lockFlag(), 0);
    QCOMPARE(form.document().eventCount(), 3);
    QCOMPARE(RichEdit1(form)->editorText(), QString("Café {\\i1}crème{\\i0} à la carte"));
    QVERIFY(form.statusBar()->currentMessage().startsWith("Imported 3 subtitles from basic.srt"));
    QVERIFY(window.dialogs->messages.empty());

    // As New script: an existing name is refused and nothing is written.
    window.dialogs->openAnswers = {kData + "basic.vtt"};
    // The same name again becomes film.ssa, which the first import has just written.
    window.dialogs->saveAnswers = {folder.filePath("film")};
    Import1(form)->trigger();
    QCOMPARE(window.dialogs->messages.back().text, QString("File already exists!"));
    QCOMPARE(form.document().eventCount(), 3);
  }

  void aTextInAnotherAlphabetGetsItsCodePageRememberedForTheScript() {
    QTemporaryDir folder;
    const QString script = folder.filePath("ru.ssa");
    {
      // This window lives in its own block so that it is gone before the second one opens; what
      // the second knows of the code page must then come from what was stored.
      TestWindow window;
      window.dialogs->openAnswers = {srtWith(folder, "ru.srt", "Да")};
      window.dialogs->saveAnswers = {folder.filePath("ru")};
      Import1(window.form)->trigger();
      QCOMPARE(RichEdit1(window.form)->editorText(), QString("Да"));
      QVERIFY(window.form.findChild<QAction*>("CodePage1251")->isChecked());
    }
    // In Windows-1251 the two letters are the bytes C4 and E0. They stand right after a closing
    // brace, so the event's text is these two bytes and the line end.
    QVERIFY(fixture::bytesOf(script).ends_with("}\xC4\xE0\r\n"));
    TestWindow again;
    again.form.openScript(script);
    // The bytes alone would not tell: the next test opens the same two under Windows-1252 and
    // reads them as "Äà".
    QCOMPARE(again.form.document().codePage(), CodePage::Cp1251);
    QCOMPARE(RichEdit1(again.form)->editorText(), QString("Да"));
  }

  // A code page only decides how the script's bytes are shown. C4 E0 reads "Äà" under Windows-1252
  // and "Да" under 1251, so the editor and the list must change while the line, the undo stack,
  // the modified flag and the file stay as they were.
  void choosingACodePageChangesNoByte() {
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    QTemporaryDir folder;
    const QString path =
        fixture::writeScript(folder.filePath("s.ssa"), {fixture::eventLine("\xC4\xE0")});
    const std::string before = fixture::bytesOf(path);
    form.openScript(path);
    QCOMPARE(RichEdit1(form)->editorText(), QString("Äà"));

    form.findChild<QAction*>("CodePage1251")->trigger();
    QCOMPARE(RichEdit1(form)->editorText(), QString("Да"));
    QCOMPARE(ListBox3(form)->model()->index(0, 0).data().toString(),
             QString("[T]#1   0:00:00.00-0:00:10.00 > Да"));
    QCOMPARE(fixture::line(form, 0), fixture::eventLine("\xC4\xE0"));
    QCOMPARE(form.document().undoStack().count(), 0);
    QVERIFY(!form.isWindowModified());
    QCOMPARE(fixture::bytesOf(path), before);
    // Remembered for the script, like its video.
    QCOMPARE(rememberedCodePage(path), CodePage::Cp1251);
    // Typing goes through the same page: a Latin letter it lacks is refused.
    QTest::sendKeyEvent(QTest::Click, RichEdit1(form), Qt::Key_unknown, QString("ä"),
                        Qt::NoModifier);
    QCOMPARE(RichEdit1(form)->editorText(), QString("Да"));
  }

  void microDvdAsksForItsFrameRate() {
    TestWindow window;
    QTemporaryDir folder;
    // The file is picked twice, once for the cancelled import and once for the one that goes
    // through.
    window.dialogs->openAnswers = {kData + "basic.sub", kData + "basic.sub"};
    // Cancelled: nothing is asked further, nothing written.
    Import1(window.form)->trigger();
    // No number answer has been set yet, so the frame rate question counts as cancelled.
    QCOMPARE(window.dialogs->questions.size(), 1);
    QVERIFY(window.dialogs->questions.front().endsWith("[25]"));  // the file declares 25
    QVERIFY(window.dialogs->fileDialogFilters.size() == 1);

    // A rate other than the declared one shows that the answer is used: frame 25 is 25 / 50 = 0.50
    // s, where the file's own 25 would give 1.00 s.
    window.dialogs->numberAnswers = {50};
    window.dialogs->saveAnswers = {folder.filePath("sub")};
    Import1(window.form)->trigger();
    QCOMPARE(window.form.document().eventCount(), 3);
    // Frame 25 at 50 frames a second.
    QCOMPARE(readField(fixture::line(window.form, 0), columns::kStartTime),
             std::string("0:00:00.50"));
  }

  // The file is opened once: a file another program changes while the
  // window asks about it (the frame rate, or where to save the script, which
  // is written from the file after that) is refused, and no script is
  // written, not even in part.
  void aFileChangedWhileAskedAboutIsNotImported_data() {
    // Picks the dialog during which the file changes: false for the frame rate question, true for
    // the save dialog.
    QTest::addColumn<bool>("whileSaving");
    QTest::newRow("asked for its frame rate") << false;
    QTest::newRow("asked where to save") << true;
  }
  void aFileChangedWhileAskedAboutIsNotImported() {
    QFETCH(bool, whileSaving);
    TestWindow window;
    QTemporaryDir folder;
    const QString sub = folder.filePath("film.sub");
    QVERIFY(QFile::copy(kData + "basic.sub", sub));
    window.dialogs->openAnswers = {sub};
    window.dialogs->numberAnswers = {25};
    window.dialogs->saveAnswers = {folder.filePath("film")};
    (whileSaving ? window.dialogs->whileSaving : window.dialogs->whileAskingNumber) = [&] {
      // Runs while the chosen dialog is open, after the import has already read enough of the file
      // to ask. The added line is a valid cue, so the refusal comes from the change itself and not
      // from a broken file.
      QFile file(sub);
      QVERIFY(file.open(QIODevice::Append));
      file.write("{500}{600}Added meanwhile\r\n");
    };
    Import1(window.form)->trigger();
    QCOMPARE(window.dialogs->messages.size(), std::size_t{1});
    QCOMPARE(window.dialogs->messages.front().text,
             QString("Cannot import \"%1\": the file changed while it was read; nothing was "
                     "imported.")
                 .arg(QDir::toNativeSeparators(QFileInfo(sub).absoluteFilePath())));
    // Hidden files are listed too, so a temporary or half-written script left in the folder would
    // fail this.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"film.sub"});
    QVERIFY(window.form.openScriptPath().isEmpty());
  }

  // An STL file of 30-frame time codes may be a 29.97 video's: the window
  // asks, 30 first; a 25-frame file is read without a question.
  void ebuStlOfThirtyFramesAsksForItsVideosRate() {
    TestWindow window;
    QTemporaryDir folder;
    // The STL file is made on the spot from a script, at 30000/1001 frames a second, so the right
    // answer to the question is known to be 29.97.
    const SplitScript script = splitScript(readLines(CORVILEN_TEST_DATA "/export/delivery.ssa"));
    const QString stl = folder.filePath("film.stl");
    writeBytes(stl.toStdString(),
               *exportStl(script.header, script.events, FrameRate{30000, 1001}).bytes);
    window.dialogs->openAnswers = {stl, stl};
    // An empty choice stands for Cancel.
    window.dialogs->choiceAnswers = {std::nullopt};
    Import1(window.form)->trigger();  // cancelled: nothing written
    QCOMPARE(window.dialogs->choiceQuestions,
             QStringList{"This file's time codes count 30 frames a second. Frames per second of "
                         "its video: [30]"});
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"film.stl"});

    // The answer shows in the hundredths. 12.00 s is 359.64 frames at 29.97, written as frame 359;
    // read back that is 359 * 1001 / 30000 = 11.979 s, shown as 11.98. Counted at 30 it would be
    // 11.967 s, or 11.97.
    window.dialogs->choiceAnswers = {QString("29.97")};
    window.dialogs->saveAnswers = {folder.filePath("film")};
    Import1(window.form)->trigger();
    QCOMPARE(window.form.document().eventCount(), 14);
    // 12.00 s is frame 359 of a 29.97 video, which starts at 11.979 s.
    QCOMPARE(readField(fixture::line(window.form, 10), columns::kStartTime),
             std::string("0:00:11.98"));
  }

  // A file without a byte-order mark that is not UTF-8 has its encoding
  // guessed; the window asks, the guess first, and takes what is chosen.
  void aGuessedEncodingIsAskedFor() {
    TestWindow window;
    QTemporaryDir folder;
    // E9, E8 and E0 are é, è and à in Windows-1252. E9 followed by a space cannot be UTF-8, which
    // is what forces the guess.
    const QString latin = srtWith(folder, "latin.srt", "caf\xE9 cr\xE8me \xE0 la carte");
    window.dialogs->openAnswers = {latin, latin, kData + "basic.srt"};
    window.dialogs->choiceAnswers = {std::nullopt, QString("KOI8-R")};
    // The first import stops at the encoding question and never reaches the save dialog, so the
    // name "a" is used by the second import and "b" by the third.
    window.dialogs->saveAnswers = {folder.filePath("a"), folder.filePath("b")};
    // Cancelled: nothing further is asked, nothing written.
    Import1(window.form)->trigger();
    QCOMPARE(window.dialogs->choiceQuestions.size(), 1);
    QVERIFY(window.dialogs->choiceQuestions.front().endsWith("[WINDOWS-1252]"));
    QVERIFY(!QFile::exists(folder.filePath("a.ssa")));
    QCOMPARE(window.form.lockFlag(), 1);

    Import1(window.form)->trigger();
    // The same bytes read as KOI8-R: E9 is И, E8 is Х and E0 is Ю. The result is Cyrillic, so the
    // script gets code page 1251 although the source was in another encoding.
    QCOMPARE(RichEdit1(window.form)->editorText(), QString("cafИ crХme Ю la carte"));
    QVERIFY(window.form.findChild<QAction*>("CodePage1251")->isChecked());
    QVERIFY(window.form.statusBar()->currentMessage().contains("(SRT, KOI8-R)"));

    // UTF-8 is no guess: nothing is asked.
    Import1(window.form)->trigger();
    // Still the two questions of the imports before.
    QCOMPARE(window.dialogs->choiceQuestions.size(), 2);
    QCOMPARE(RichEdit1(window.form)->editorText(), QString("Café {\\i1}crème{\\i0} à la carte"));
  }

  void charactersTheCodePageCannotHoldNeedConsent() {
    TestWindow window;
    QTemporaryDir folder;
    // Greek and Cyrillic in one line: the page chosen for the script holds the ж but not the Ω.
    const QString mixed = srtWith(folder, "mixed.srt", "Ω and ж");
    window.dialogs->openAnswers = {mixed, mixed};
    window.dialogs->saveAnswers = {folder.filePath("a"), folder.filePath("b")};
    Import1(window.form)->trigger();
    // With no answer set the question counts as declined, and it comes before anything is written.
    QVERIFY(window.dialogs->questions.back().contains("U+03A9 Ω"));
    QVERIFY(window.dialogs->questions.back().endsWith("[Import anyway]"));
    QVERIFY(!QFile::exists(folder.filePath("a.ssa")));
    QCOMPARE(window.form.lockFlag(), 1);

    window.dialogs->confirmAnswers = {true};
    Import1(window.form)->trigger();
    // Consent costs only the character the page lacks, which becomes a question mark; the ж is
    // kept.
    QCOMPARE(RichEdit1(window.form)->editorText(), QString("? and ж"));
  }

  void openNamesImportForSubtitlesItRefuses_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("names");
    QTest::newRow("SRT") << "basic.srt" << true;
    // This one carries the program's own .ssa ending, so the refusal has to come from its content.
    QTest::newRow("SSA of another editor") << "foreign_v4.ssa" << true;
    // An empty name tells the test to write a plain text file itself.
    QTest::newRow("no subtitles") << "" << false;
  }

  void openNamesImportForSubtitlesItRefuses() {
    QFETCH(QString, file);
    QFETCH(bool, names);
    TestWindow window;
    QTemporaryDir folder;
    QString path = kData + file;
    if (file.isEmpty()) {
      path = folder.filePath("notes.ssa");
      fixture::writeBytes(path, "just notes\r\n");
    }
    window.dialogs->openAnswers = {path};
    window.form.SpeedButton1Click();
    QCOMPARE(window.dialogs->messages.size(), std::size_t{1});
    const QString text = window.dialogs->messages.front().text;
    QVERIFY(text.startsWith("This is not a Corvilen generated script!"));
    // Compared with the expected flag and not merely verified, so the hint must also be absent
    // where Import could not help.
    QCOMPARE(
        text.contains("\n\nThese are subtitles of another program: File > Import subtitles..."),
        names);
    QCOMPARE(window.form.lockFlag(), 1);
  }

  void droppedSubtitlesAreImported_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("events");
    QTest::newRow("SRT") << "basic.srt" << 3;
    QTest::newRow("ASS") << "foreign.ass" << 6;
    QTest::newRow("WebVTT") << "basic.vtt" << 3;
    QTest::newRow("TTML") << "basic.ttml" << 3;
    QTest::newRow("SSA of another editor") << "foreign_v4.ssa" << 3;
    // This file lies beside the import folder; the path climbs out of it.
    QTest::newRow("EBU STL") << "../export/delivery.stl" << 14;
  }

  void droppedSubtitlesAreImported() {
    QFETCH(QString, file);
    QFETCH(int, events);
    TestWindow window;
    QTemporaryDir folder;
    window.dialogs->saveAnswers = {folder.filePath("dropped")};
    sendDrop(&window.form, kData + file);
    // Waits with the event loop running, so the import may start or finish after the drop event
    // has returned.
    QTRY_COMPARE(window.form.openScriptPath(),
                 QFileInfo(folder.filePath("dropped.ssa")).absoluteFilePath());
    QCOMPARE(window.form.document().eventCount(), events);
  }
};

QTEST_MAIN(ImportTest)
#include "tst_import.moc"
