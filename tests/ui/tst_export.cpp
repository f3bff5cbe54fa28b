// File, "Export for players...", and a script named on the command line.
#include <sys/stat.h>
#include <unistd.h>

#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include "CommandLine.h"
#include "EventLine.h"
#include "FakeDialogs.h"
#include "ScriptFixture.h"

using namespace corvilen;

class ExportCommandTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { QStandardPaths::setTestModeEnabled(true); }

  void entryFollowsTheLockButIsNotInTheLockSet() {
    TestWindow window;
    TForm1& form = window.form;
    QAction* entry = form.findChild<QAction*>("Export1");
    QVERIFY(entry);
    QCOMPARE(entry, form.Export1);
    QCOMPARE(entry->text(), QString("Export for players..."));
    // The key is bound through the command table and shown beside the entry.
    QCOMPARE(entry->property("keyHint").toString(),
             QKeySequence("Ctrl+E").toString(QKeySequence::NativeText));
    QVERIFY(form.File1->actions().contains(entry));
    QCOMPARE(form.lockControlSet().size(), std::size_t{71});
    QVERIFY(!entry->isEnabled());

    QTemporaryDir folder;
    form.openScript(fixture::writeScript(folder.filePath("s.ssa"), {fixture::eventLine()}));
    QCOMPARE(form.LockFlag, 0);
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
    QTest::newRow("SRT without extension") << "SRT (*.srt)"
                                           << "demo"
                                           << "demo.srt"
                                           << "demo.srt";
  }

  void exportsWhatTheListsHoldBesideTheScript() {
    QFETCH(QString, filter);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QFETCH(QString, golden);
    TestWindow window;
    TForm1& form = window.form;
    QTemporaryDir folder;
    const QString script = folder.filePath("demo.ssa");
    QVERIFY(QFile::copy(CORVILEN_SOURCE_DIR "/examples/demo.ssa", script));
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner);
    form.openScript(script);
    QCOMPARE(form.document().eventCount(), 6);
    const std::string before = fixture::bytesOf(script);

    window.dialogs->filteredSaveAnswers.push_back({folder.filePath(typed), filter});
    QTest::keyClick(&form, Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(window.dialogs->saveStarts, QStringList{folder.filePath("demo.ass")});
    QCOMPARE(window.dialogs->fileDialogFilters.last(), QString("ASS (*.ass);;SRT (*.srt)"));
    QCOMPARE(fixture::bytesOf(folder.filePath(written)),
             fixture::bytesOf(CORVILEN_TEST_DATA "/export/" + golden));
    QVERIFY(fixture::bytesOf(script) == before);
    QVERIFY(form.statusBar()->currentMessage().startsWith("Exported to " + written));
    QVERIFY(window.dialogs->messages.empty());
  }

  void exportsUnappliedEditsAndCountsWarnings() {
    TestWindow window;
    TForm1& form = window.form;
    QTemporaryDir folder;
    const QString script = fixture::writeScript(folder.filePath("s.ssa"), {fixture::eventLine()});
    form.openScript(script);
    const std::string before = fixture::bytesOf(script);
    // Not applied: the export takes the lists as they are.
    form.document().setLine(0, replaceText(form.document().line(0), "changed {\\k20}text"));

    window.dialogs->filteredSaveAnswers.push_back({folder.filePath("s.srt"), "SRT (*.srt)"});
    form.Export1->trigger();
    const std::string srt = fixture::bytesOf(folder.filePath("s.srt"));
    QVERIFY2(srt.find("changed text") != std::string::npos, srt.c_str());
    QVERIFY(fixture::bytesOf(script) == before);
    // The top-left position and the karaoke tag cannot stand in SRT.
    QCOMPARE(form.statusBar()->currentMessage(), QString("Exported to s.srt with 2 warnings."));
    QVERIFY(form.statusBar()->toolTip().contains("event 1: "));
  }

  void cancelledOrFailedExportWritesNothing() {
    TestWindow window;
    TForm1& form = window.form;
    QTemporaryDir folder;
    form.openScript(fixture::writeScript(folder.filePath("s.ssa"), {fixture::eventLine()}));
    form.Export1->trigger();  // no answer queued: cancelled
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"s.ssa"});

    window.dialogs->filteredSaveAnswers.push_back(
        {folder.filePath("missing/out.ass"), "ASS (*.ass)"});
    form.Export1->trigger();
    QCOMPARE(window.dialogs->errorCount(), 1);
    QVERIFY(window.dialogs->messages.back().text.contains("missing/out.ass"));
    QCOMPARE(form.statusBar()->currentMessage(), QString("Export failed."));
  }

  // The script by another name, or a file that a rename would destroy, is
  // never written; the script stays as it was.
  void refusesTheScriptByAnyNameAndNonRegularFiles_data() {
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
    TForm1& form = window.form;
    QTemporaryDir folder;
    const QString script = fixture::writeScript(folder.filePath("s.ssa"), {fixture::eventLine()});
    const QString output = folder.filePath("s.ass");
    if (kind == "link") QVERIFY(QFile::link("s.ssa", output));
    if (kind == "hard link") QCOMPARE(::link(script.toLocal8Bit(), output.toLocal8Bit()), 0);
    if (kind == "fifo") QCOMPARE(::mkfifo(output.toLocal8Bit(), 0600), 0);
    form.openScript(script);
    const std::string before = fixture::bytesOf(script);

    window.dialogs->filteredSaveAnswers.push_back({output, "ASS (*.ass)"});
    form.Export1->trigger();
    QCOMPARE(window.dialogs->messages.size(), std::size_t{1});
    QVERIFY2(window.dialogs->messages.front().text.endsWith(message),
             qPrintable(window.dialogs->messages.front().text));
    QCOMPARE(window.dialogs->messages.front().caption, QString("Error!"));
    QVERIFY(fixture::bytesOf(script) == before);
    if (kind == "fifo") QVERIFY(QFileInfo(output).isFile() == false && QFileInfo(output).exists());
  }

  void missingFileOnTheCommandLineIsNamedWithItsReason() {
    TestWindow window;
    TForm1& form = window.form;
    QTemporaryDir folder;
    const QString missing = folder.filePath("gone.ssa");
    openFromCommandLine(form, missing);
    QCOMPARE(window.dialogs->messages.size(), std::size_t{1});
    const ShownMessage& shown = window.dialogs->messages.front();
    QCOMPARE(shown.text, QString("Cannot open \"%1\": the file does not exist.")
                             .arg(QDir::toNativeSeparators(missing)));
    QCOMPARE(shown.caption, QString("File load error!"));
    QCOMPARE(form.LockFlag, 1);

    openFromCommandLine(form, folder.path());
    QVERIFY(window.dialogs->messages.back().text.endsWith(": it is a folder."));

    const QString script = fixture::writeScript(folder.filePath("s.ssa"), {fixture::eventLine()});
    openFromCommandLine(form, script);
    QCOMPARE(window.dialogs->messages.size(), std::size_t{2});
    QCOMPARE(form.document().eventCount(), 1);
  }
};

QTEST_MAIN(ExportCommandTest)
#include "tst_export.moc"
