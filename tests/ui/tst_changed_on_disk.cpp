// A script that another program changed between Open (or the last Apply)
// and Apply: Apply asks before writing over it, Cancel keeps both the file
// and the window's edits, Overwrite writes; an unchanged file is written
// without a question. Activating the window says once that it changed.
#include <fcntl.h>
#include <sys/stat.h>

#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>

#include "FakeDialogs.h"
#include "FormParts.h"
#include "ScriptFixture.h"

using namespace corvilen;
using fixture::bytesOf;
using fixture::eventLine;
using fixture::writeBytes;
using fixture::writeScript;

namespace {

namespace fs = std::filesystem;

const QString kQuestion =
    "The script was changed by another program since it was opened. Overwrite it with your "
    "version? [Overwrite]";

fs::path pathOf(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Changes the file at path as another program would; returns what a later
// look at the path should still find (empty when nothing is there).
std::string changeOnDisk(const QString& kind, const QString& path, const QTemporaryDir& folder) {
  const std::string before = bytesOf(path);
  std::string changed = before;
  changed.replace(changed.find("first"), 5, "FIRST");
  const fs::path file = pathOf(path);
  if (kind == "sed -i") {
    // A new file of the same size, renamed over the script.
    const QString temporary = folder.filePath("sedXYZ");
    writeBytes(temporary, changed);
    fs::rename(pathOf(temporary), file);
    return changed;
  }
  if (kind == "same size and time") {
    struct stat status {};
    ::stat(file.c_str(), &status);
    writeBytes(path, changed);
    const struct timespec exact[2] = {status.st_atim, status.st_mtim};
    ::utimensat(AT_FDCWD, file.c_str(), exact, 0);
    return changed;
  }
  if (kind == "append") {
    writeBytes(path, before + eventLine("appended") + "\r\n");
    return bytesOf(path);
  }
  if (kind == "truncation") {
    fs::resize_file(file, before.size() / 2);
    return before.substr(0, before.size() / 2);
  }
  if (kind == "delete") {
    fs::remove(file);
    return {};
  }
  if (kind == "rename") {
    fs::rename(file, pathOf(folder.filePath("renamed.ssa")));
    return {};
  }
  if (kind == "mv replacement") {
    const QString other = writeScript(folder.filePath("other.ssa"), {eventLine("other")});
    fs::rename(pathOf(other), file);
    return bytesOf(path);
  }
  if (kind == "symbolic link") {
    // A link to a file with the very same bytes: only the link is new.
    const QString target = folder.filePath("target.ssa");
    writeBytes(target, before);
    fs::remove(file);
    fs::create_symlink(pathOf(target), file);
    return before;
  }
  return before;
}

// What stands at path now: its bytes, or empty when nothing is there.
std::string onDisk(const QString& path) {
  return fs::exists(pathOf(path)) ? bytesOf(path) : std::string();
}

struct Opened {
  TestWindow window;
  QString path;
  Opened(const QTemporaryDir& folder) {
    path = writeScript(folder.filePath("a.ssa"), {eventLine("first"), eventLine("second")});
    window.dialogs->openAnswers.push_back(path);
    QTest::mouseClick(SpeedButton1(window.form), Qt::LeftButton);
    // An edit not yet applied.
    QTest::keyClick(RichEdit1(window.form), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(RichEdit1(window.form), "!");
  }
};

}  // namespace

class ChangedOnDiskTest : public QObject {
  Q_OBJECT

 private slots:
  void applyAsksBeforeOverwritingAnotherProgramsChange_data() {
    QTest::addColumn<QString>("kind");
    for (const char* kind : {"sed -i", "same size and time", "append", "truncation", "delete",
                             "rename", "mv replacement", "symbolic link"})
      QTest::newRow(kind) << kind;
  }

  void applyAsksBeforeOverwritingAnotherProgramsChange() {
    QFETCH(QString, kind);
    QTemporaryDir folder;
    Opened opened(folder);
    corvilen::MainWindow& form = opened.window.form;
    FakeDialogs& dialogs = *opened.window.dialogs;
    const Lines edited = form.document().events().toLines();
    const std::string theirs = changeOnDisk(kind, opened.path, folder);

    dialogs.confirmAnswers.push_back(false);
    QTest::mouseClick(Button1(form), Qt::LeftButton);
    QCOMPARE(dialogs.questions, QStringList{kQuestion});
    QCOMPARE(onDisk(opened.path), theirs);
    QCOMPARE(form.document().events().toLines(), edited);
    QVERIFY(form.hasUnappliedChanges());
    QVERIFY(dialogs.messages.empty());

    dialogs.confirmAnswers.push_back(true);
    QTest::mouseClick(Button1(form), Qt::LeftButton);
    QCOMPARE(dialogs.questions.size(), 2);
    QVERIFY(dialogs.messages.empty());
    QVERIFY(!form.hasUnappliedChanges());
    QCOMPARE(bytesOf(opened.path), serializeLines(mergeScript(headerTemplate(), edited)));
    if (kind == "symbolic link") {
      // The link is replaced, never written through.
      QVERIFY(!fs::is_symlink(pathOf(opened.path)));
      QCOMPARE(bytesOf(folder.filePath("target.ssa")), theirs);
    }

    // What Apply wrote is what the next Apply compares with.
    QTest::keyClicks(RichEdit1(form), "?");
    QTest::mouseClick(Button1(form), Qt::LeftButton);
    QCOMPARE(dialogs.questions.size(), 2);
  }

  void anUnchangedFileIsWrittenWithoutAQuestion() {
    QTemporaryDir folder;
    Opened opened(folder);
    corvilen::MainWindow& form = opened.window.form;
    // Reading it, as a viewer would, changes nothing.
    (void)bytesOf(opened.path);
    QTest::mouseClick(Button1(form), Qt::LeftButton);
    QVERIFY(opened.window.dialogs->questions.isEmpty());
    QVERIFY(!form.hasUnappliedChanges());
    QVERIFY(bytesOf(opened.path).find("first!") != std::string::npos);
  }

  // Closing with unapplied changes and choosing Apply asks the same; Cancel
  // keeps the window open with the edits, and the other program's file.
  void closingWithApplyAsksToo() {
    QTemporaryDir folder;
    Opened opened(folder);
    corvilen::MainWindow& form = opened.window.form;
    form.show();
    const std::string theirs = changeOnDisk("append", opened.path, folder);
    opened.window.dialogs->applyAnswers.push_back(UnappliedChoice::Apply);
    opened.window.dialogs->confirmAnswers.push_back(false);
    QVERIFY(!form.close());
    QCOMPARE(opened.window.dialogs->questions, QStringList{kQuestion});
    QVERIFY(form.isVisible());
    QVERIFY(form.hasUnappliedChanges());
    QCOMPARE(bytesOf(opened.path), theirs);
  }

  void activatingTheWindowSaysOnceThatTheScriptChanged() {
    QTemporaryDir folder;
    Opened opened(folder);
    corvilen::MainWindow& form = opened.window.form;
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.statusBar()->clearMessage();
    changeOnDisk("append", opened.path, folder);

    QEvent activated(QEvent::ActivationChange);
    QApplication::sendEvent(&form, &activated);
    QCOMPARE(form.statusBar()->currentMessage(),
             QString("The script was changed by another program since it was opened."));
    form.statusBar()->clearMessage();
    QApplication::sendEvent(&form, &activated);
    QVERIFY(form.statusBar()->currentMessage().isEmpty());
  }
};

QTEST_MAIN(ChangedOnDiskTest)
#include "tst_changed_on_disk.moc"
