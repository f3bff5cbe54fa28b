// File, "Export for players...", and a script named on the command line.
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include "EventLine.h"
#include "FakeDialogs.h"
#include "FormParts.h"
#include "OpenFromCommandLine.h"
#include "PreviewLink.h"
#include "PreviewPanel.h"
#include "ScriptFixture.h"
#include "TestVideo.h"

using namespace corvilen;

// The tests drive the export through queued dialog answers: filteredSaveAnswers holds the path and
// the chosen filter, and choiceAnswers holds the frame rate. The outcome is read from the files in
// a temporary folder, the status bar and the recorded messages. Most tests also compare the folder
// or the script's bytes, since an export must leave the script alone.
class ExportCommandTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs before each test. Test mode moves the standard locations to separate folders, so the
  // tests neither read nor change the user's own settings.
  void init() { QStandardPaths::setTestModeEnabled(true); }

  void entryFollowsTheLockButIsNotInTheLockSet() {
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    QAction* entry = form.findChild<QAction*>("Export1");
    QVERIFY(entry);
    QCOMPARE(entry, Export1(form));
    QCOMPARE(entry->text(), QString("Export for players..."));
    // The key is bound through the command table and shown beside the entry.
    QCOMPARE(entry->property("keyHint").toString(),
             QKeySequence("Ctrl+E").toString(QKeySequence::NativeText));
    QVERIFY(File1(form)->actions().contains(entry));
    // The size is fixed here on purpose: putting the entry into the lock set would make it 72. The
    // entry is still disabled without a script and enabled with one, as the checks around this
    // line show.
    QCOMPARE(form.lockControlSet().size(), std::size_t{71});
    QVERIFY(!entry->isEnabled());

    QTemporaryDir folder;
    form.openScript(fixture::writeScript(folder.filePath("s.ssa"), {fixture::eventLine()}));
    QCOMPARE(form.lockFlag(), 0);
    QVERIFY(entry->isEnabled());
  }

  void exportsWhatTheListsHoldBesideTheScript_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("golden");
    QTest::newRow("ASS") << "ASS (*.ass)"
                         << "demo.ass"
                         << "demo.ass"
                         << "demo.ass";
    // A name without an extension gets the one of the chosen filter, so "demo" becomes "demo.srt".
    QTest::newRow("SRT without extension") << "SRT (*.srt)"
                                           << "demo"
                                           << "demo.srt"
                                           << "demo.srt";
    // A typed extension decides, whichever filter is shown.
    QTest::newRow("typed .srt under the ASS filter") << "ASS (*.ass)"
                                                     << "harbour.srt"
                                                     << "harbour.srt"
                                                     << "demo.srt";
    // The extension is recognised whatever its case, and the file keeps the name as typed. The
    // content equals that of the plain .ass export, so the golden file is shared.
    QTest::newRow("typed .ASS under the SRT filter") << "SRT (*.srt)"
                                                     << "harbour.ASS"
                                                     << "harbour.ASS"
                                                     << "demo.ass";
  }

  void exportsWhatTheListsHoldBesideTheScript() {
    QFETCH(QString, filter);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QFETCH(QString, golden);
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    QTemporaryDir folder;
    const QString script = folder.filePath("demo.ssa");
    // Works on a copy so that the example in the source folder cannot be changed.
    QVERIFY(QFile::copy(CORVILEN_SOURCE_DIR "/examples/demo.ssa", script));
    // QFile::copy takes over the permissions of the original, which may be read-only in the source
    // tree. Owner read and write are set so that the script behaves like an ordinary one.
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner);
    form.openScript(script);
    QCOMPARE(form.document().eventCount(), 6);
    const std::string before = fixture::bytesOf(script);

    window.dialogs->filteredSaveAnswers.push_back({folder.filePath(typed), filter});
    // Uses the keyboard instead of triggering the action, so the binding of Ctrl+E is covered too.
    QTest::keyClick(&form, Qt::Key_E, Qt::ControlModifier);
    // The dialog starts beside the script, under the script's name with the extension .ass.
    QCOMPARE(window.dialogs->saveStarts, QStringList{folder.filePath("demo.ass")});
    QCOMPARE(window.dialogs->fileDialogFilters.last(),
             QString("ASS (*.ass);;SRT (*.srt);;SRT, plain text only (*.srt);;WebVTT "
                     "(*.vtt);;TTML (*.ttml *.xml *.dfxp);;EBU STL (*.stl)"));
    QCOMPARE(fixture::bytesOf(folder.filePath(written)),
             fixture::bytesOf(CORVILEN_TEST_DATA "/export/" + golden));
    QVERIFY(fixture::bytesOf(script) == before);
    QVERIFY(form.statusBar()->currentMessage().startsWith("Exported to " + written));
    QVERIFY(window.dialogs->messages.empty());
    // Sorted to match entryList, which returns names in order. The exact list also shows that no
    // temporary file was left behind.
    QStringList files{"demo.ssa", written};
    files.sort();
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), files);
  }

  void exportsUnappliedEditsAndCountsWarnings() {
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    QTemporaryDir folder;
    const QString script = fixture::writeScript(folder.filePath("s.ssa"), {fixture::eventLine()});
    form.openScript(script);
    const std::string before = fixture::bytesOf(script);
    // Not applied: the export takes the lists as they are.
    form.document().setLine(0, replaceText(form.document().line(0), "changed {\\k20}text"));

    window.dialogs->filteredSaveAnswers.push_back({folder.filePath("s.srt"), "SRT (*.srt)"});
    Export1(form)->trigger();
    const std::string srt = fixture::bytesOf(folder.filePath("s.srt"));
    // The new text was never saved, so finding it shows that the export reads the document in
    // memory. The text was "changed {\k20}text"; the karaoke tag is dropped and the words around
    // it join up.
    QVERIFY2(srt.find("changed text") != std::string::npos, srt.c_str());
    QVERIFY(fixture::bytesOf(script) == before);
    // The top-left position and the karaoke tag cannot stand in SRT.
    QCOMPARE(form.statusBar()->currentMessage(), QString("Exported to s.srt with 2 warnings."));
    QVERIFY(form.statusBar()->toolTip().contains("event 1: "));
  }

  // The delivery formats: the filter or the typed extension picks the
  // writer; TTML without a video asks for the frame rate, and its answer is
  // the header's rate.
  void deliveryFormatsByFilterAndExtension_data() {
    // For each row, "begins" is the exact start of the file, "holds" a piece that must occur
    // somewhere in it, and "questions" how often the frame rate was asked for. Only the TTML and
    // EBU STL rows expect a question.
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("begins");
    QTest::addColumn<QString>("holds");
    QTest::addColumn<int>("questions");
    QTest::newRow("WebVTT by its filter") << "WebVTT (*.vtt)"
                                          << "d"
                                          << "d.vtt"
                                          << "WEBVTT\r\n"
                                          << "<c.yellow><b>" << 0;
    QTest::newRow("typed .vtt under the ASS filter") << "ASS (*.ass)"
                                                     << "d.VTT"
                                                     << "d.VTT"
                                                     << "WEBVTT\r\n"
                                                     << "<i>" << 0;
    // The answer 29.97 is written as a whole rate and a multiplier: 30 × 1000 / 1001 is about
    // 29.97.
    QTest::newRow("TTML by its filter asks the rate")
        << "TTML (*.ttml *.xml *.dfxp)"
        << "d"
        << "d.ttml"
        << "<?xml"
        << "ttp:frameRate=\"30\" ttp:frameRateMultiplier=\"1000 1001\"" << 1;
    QTest::newRow("typed .dfxp") << "SRT (*.srt)"
                                 << "d.dfxp"
                                 << "d.dfxp"
                                 << "<?xml"
                                 << "ttp:frameRate=\"30\"" << 1;
    // This filter shares the extension .srt with the other SRT filter, so here the filter decides
    // and not the extension. The word "plain" in its name also turns on the check for "<" in the
    // test below.
    QTest::newRow("plain SRT by its filter") << "SRT, plain text only (*.srt)"
                                             << "d"
                                             << "d.srt"
                                             << "1\r\n"
                                             << "SubStation Alpha" << 0;
    // The header carries the frame rate as well: the answer 29.97 leads to the code STL30.01.
    QTest::newRow("EBU STL by its filter asks the rate") << "EBU STL (*.stl)"
                                                         << "d"
                                                         << "d.stl"
                                                         << "850STL30.01"
                                                         << "Welcome to Corvilen!" << 1;
    QTest::newRow("typed .stl under the ASS filter") << "ASS (*.ass)"
                                                     << "d.stl"
                                                     << "d.stl"
                                                     << "850STL30.01"
                                                     << "SubStation Alpha" << 1;
  }

  void deliveryFormatsByFilterAndExtension() {
    QFETCH(QString, filter);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QFETCH(QString, begins);
    QFETCH(QString, holds);
    QFETCH(int, questions);
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    QTemporaryDir folder;
    const QString script = folder.filePath("demo.ssa");
    QVERIFY(QFile::copy(CORVILEN_SOURCE_DIR "/examples/demo.ssa", script));
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner);
    form.openScript(script);
    window.dialogs->filteredSaveAnswers.push_back({folder.filePath(typed), filter});
    // The rate is queued for every row, but the formats based on times leave it unused. The number
    // of questions compared below tells the two cases apart.
    window.dialogs->choiceAnswers.push_back(QString("29.97"));
    Export1(form)->trigger();
    const std::string bytes = fixture::bytesOf(folder.filePath(written));
    QVERIFY2(bytes.starts_with(begins.toStdString()), bytes.c_str());
    QVERIFY2(bytes.find(holds.toStdString()) != std::string::npos, bytes.c_str());
    QCOMPARE(window.dialogs->choiceQuestions.size(), questions);
    // Plain output must have no markup at all, so a single "<" anywhere in the file fails the row.
    if (filter.contains("plain")) QVERIFY(bytes.find('<') == std::string::npos);
    QVERIFY(form.statusBar()->currentMessage().startsWith("Exported to " + written));
  }

  // With a video in the preview, frame-based output takes its rate unasked.
  void ttmlTakesTheRateOfTheVideo() {
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    QTemporaryDir folder;
    const QString video = folder.filePath("film.avi");
    testvideo::VideoShape shape;
    shape.framesPerSecond = 24;
    // write returns an error text, so an empty string means that the video was made.
    QCOMPARE(testvideo::write(video, shape), QString());
    form.openScript(fixture::writeScript(folder.filePath("s.ssa"), {fixture::eventLine()}));
    window.dialogs->openAnswers.push_back(video);
    OpenVideo1(form)->trigger();
    // The video may not be ready when the action returns. QTRY_VERIFY keeps the event loop running
    // until it is; exporting earlier would find no video to take the rate from.
    QTRY_VERIFY(form.preview().panel()->player().hasVideo());
    window.dialogs->filteredSaveAnswers.push_back({folder.filePath("s.ttml"), "TTML (*.ttml)"});
    Export1(form)->trigger();
    // The rate must come from the video without a question. A rate of 24 is whole, so the
    // multiplier in the file is "1 1".
    QVERIFY(window.dialogs->choiceQuestions.isEmpty());
    const std::string bytes = fixture::bytesOf(folder.filePath("s.ttml"));
    QVERIFY2(
        bytes.find("ttp:frameRate=\"24\" ttp:frameRateMultiplier=\"1 1\"") != std::string::npos,
        bytes.c_str());
  }

  void frameRateCancelledOrWrongWritesNothing() {
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    QTemporaryDir folder;
    form.openScript(fixture::writeScript(folder.filePath("s.ssa"), {fixture::eventLine()}));
    window.dialogs->filteredSaveAnswers.push_back({folder.filePath("s.ttml"), "TTML (*.ttml)"});
    // An empty optional stands for a cancelled question. It ends the export silently: the single
    // message counted below belongs to the second attempt, whose answer is not a number.
    window.dialogs->choiceAnswers.push_back(std::nullopt);
    Export1(form)->trigger();
    window.dialogs->filteredSaveAnswers.push_back({folder.filePath("s.ttml"), "TTML (*.ttml)"});
    window.dialogs->choiceAnswers.push_back(QString("fast"));
    Export1(form)->trigger();
    // Neither attempt may leave an empty or partial s.ttml, so the folder still holds the script
    // alone.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"s.ssa"});
    QCOMPARE(window.dialogs->messages.size(), std::size_t{1});
    QCOMPARE(window.dialogs->messages.back().text,
             QString("\"fast\" is not a frame rate from 1 to 1000 frames per second, such as "
                     "23.976 or 25; nothing was exported."));
  }

  // A character none of STL's tables holds: refused, named, nothing written.
  void stlRefusesACharacterNoTableHolds() {
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    QTemporaryDir folder;
    // Byte 0x89 is the per mille sign U+2030 in Windows-1252, the character named in the message.
    // The space after the escape ends it; a letter from a to f there would be read as part of the
    // number.
    form.openScript(fixture::writeScript(folder.filePath("s.ssa"),
                                         {replaceText(fixture::eventLine(), "2\x89 more")}));
    window.dialogs->filteredSaveAnswers.push_back({folder.filePath("s.stl"), "EBU STL (*.stl)"});
    window.dialogs->choiceAnswers.push_back(QString("25"));
    Export1(form)->trigger();
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"s.ssa"});
    QCOMPARE(window.dialogs->messages.size(), std::size_t{1});
    QCOMPARE(window.dialogs->messages.back().text,
             QString::fromUtf8("Cannot export as EBU STL: EBU STL has no character code table "
                               "that holds every character of the script: Latin (ISO 6937), the "
                               "nearest, cannot hold U+2030 \u2030."));
    QCOMPARE(window.dialogs->messages.back().caption, QString("Error!"));
    QCOMPARE(form.statusBar()->currentMessage(), QString("Export failed."));
  }

  void cancelledOrFailedExportWritesNothing() {
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    QTemporaryDir folder;
    form.openScript(fixture::writeScript(folder.filePath("s.ssa"), {fixture::eventLine()}));
    Export1(form)->trigger();  // no answer queued: cancelled
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"s.ssa"});

    // The folder "missing" does not exist, so the file cannot be created.
    window.dialogs->filteredSaveAnswers.push_back(
        {folder.filePath("missing/out.ass"), "ASS (*.ass)"});
    Export1(form)->trigger();
    // The count covers both attempts, so it also shows that the cancelled one reported no error.
    QCOMPARE(window.dialogs->errorCount(), 1);
    QVERIFY(window.dialogs->messages.back().text.contains("missing/out.ass"));
    QCOMPARE(form.statusBar()->currentMessage(), QString("Export failed."));
  }

  // The script by another name, or a file that a rename would destroy, is
  // never written; the script stays as it was.
  void refusesTheScriptByAnyNameAndNonRegularFiles_data() {
    // Only the end of each message is compared, since what comes before it can vary with the path.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    const QString itself = "The export cannot replace the script itself.";
    QTest::newRow("link to the script") << "link" << itself;
    QTest::newRow("hard link to the script") << "hard link" << itself;
    QTest::newRow("FIFO") << "fifo"
                          << "it is a FIFO, not a regular file.";
  }

  void refusesTheScriptByAnyNameAndNonRegularFiles() {
    QFETCH(QString, kind);
    QFETCH(QString, message);
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    QTemporaryDir folder;
    const QString script = fixture::writeScript(folder.filePath("s.ssa"), {fixture::eventLine()});
    const QString output = folder.filePath("s.ass");
    // The target is relative and is resolved from the folder of the link, so s.ass leads to the
    // script beside it.
    if (kind == "link") QVERIFY(QFile::link("s.ssa", output));
    // A hard link is a second name for the same file and has no target to follow. Comparing
    // resolved paths cannot detect it; the identity of the file has to be compared.
    if (kind == "hard link") QCOMPARE(::link(script.toLocal8Bit(), output.toLocal8Bit()), 0);
    // A FIFO is neither the script nor a link to it, so it needs a check of its own. Opening one
    // for writing can block until a reader appears, and a rename over it would replace it with an
    // ordinary file.
    if (kind == "fifo") QCOMPARE(::mkfifo(output.toLocal8Bit(), 0600), 0);
    form.openScript(script);
    const std::string before = fixture::bytesOf(script);

    window.dialogs->filteredSaveAnswers.push_back({output, "ASS (*.ass)"});
    Export1(form)->trigger();
    QCOMPARE(window.dialogs->messages.size(), std::size_t{1});
    QVERIFY2(window.dialogs->messages.front().text.endsWith(message),
             qPrintable(window.dialogs->messages.front().text));
    QCOMPARE(window.dialogs->messages.front().caption, QString("Error!"));
    QVERIFY(fixture::bytesOf(script) == before);
    // The FIFO must still exist as a FIFO, which means that it was not replaced by an exported
    // file.
    if (kind == "fifo") QVERIFY(QFileInfo(output).isFile() == false && QFileInfo(output).exists());
  }

  void missingFileOnTheCommandLineIsNamedWithItsReason() {
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    QTemporaryDir folder;
    const QString missing = folder.filePath("gone.ssa");
    openFromCommandLine(form, missing);
    QCOMPARE(window.dialogs->messages.size(), std::size_t{1});
    const ShownMessage& shown = window.dialogs->messages.front();
    QCOMPARE(shown.text, QString("Cannot open \"%1\": the file does not exist.")
                             .arg(QDir::toNativeSeparators(missing)));
    QCOMPARE(shown.caption, QString("File load error!"));
    // The failed open leaves the window locked, as it is without a script; a successful open sets
    // the flag to 0.
    QCOMPARE(form.lockFlag(), 1);

    openFromCommandLine(form, folder.path());
    QVERIFY(window.dialogs->messages.back().text.endsWith(": it is a folder."));

    const QString script = fixture::writeScript(folder.filePath("s.ssa"), {fixture::eventLine()});
    openFromCommandLine(form, script);
    // Still the two messages from the missing file and the folder: the valid script opens without
    // adding one, and the earlier failures do not prevent it.
    QCOMPARE(window.dialogs->messages.size(), std::size_t{2});
    QCOMPARE(form.document().eventCount(), 1);
  }
};

QTEST_MAIN(ExportCommandTest)
#include "tst_export.moc"
