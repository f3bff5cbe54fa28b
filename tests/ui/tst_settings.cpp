// A settings file that was damaged, or replaced by something that is no
// file: the window starts with its defaults, says once why nothing is kept,
// and leaves what stands there as it was.
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>

#include "AppSettings.h"
#include "FormParts.h"
#include "RecentFiles.h"
#include "ScriptFixture.h"

using namespace corvilen;

namespace {

namespace fs = std::filesystem;

// Puts something unusable where the settings file belongs, builds the main window on it and checks
// the status bar message, the recent files it offers and what is left on disk. Each row starts
// from a cleared path, fills it, and only then creates the TestWindow, because the message is
// expected as soon as the window exists. Inner blocks end the window before the disk is compared,
// so whatever it writes while closing counts too. Two tests go the other way: one checks that
// values stored through openSettings count as good, the other that an overlong recent list is cut.
fs::path settingsFile() { return QFile::encodeName(settingsFilePath()).toStdString(); }

// Takes away whatever an earlier test left at the settings file's place.
void clearSettingsFile() {
  std::error_code ignored;
  // The folder row leaves a directory, which remove_all takes too; a link is removed itself, never
  // its target.
  fs::remove_all(settingsFile(), ignored);
  // QCOMPARE returns from a failing row before that test's own clean-up, so its copies go here; a
  // ".damaged-2" left over would occupy the name the next row expects.
  for (const char* aside : {".damaged", ".damaged-2"})
    fs::remove(settingsFile().string() + aside, ignored);
  // mkfifo, mknod and create_symlink do not create missing parent folders.
  fs::create_directories(settingsFile().parent_path(), ignored);
}

}  // namespace

class SettingsTest : public QObject {
  Q_OBJECT

 private:
  // Shared by all tests and rows: a FIFO or device made here for one link row may still exist, so
  // it is created only when missing.
  QTemporaryDir folder_;

 private slots:
  void init() {
    SettingsTestMode settingsInTheTestFolder;
    clearSettingsFile();
  }
  void cleanupTestCase() { clearSettingsFile(); }

  void settingsThatAreNoFileAreLeftAloneAndNamed_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("FIFO") << "fifo"
                          << "it is a FIFO, not a regular file";
    QTest::newRow("folder") << "folder"
                            << "it is a folder";
    QTest::newRow("device") << "device"
                            << "it is a device, not a regular file";
    // A link is never written through, whatever it names.
    QTest::newRow("link to a file") << "link to file"
                                    << "it is a symbolic link";
    QTest::newRow("link to a FIFO") << "link to fifo"
                                    << "it is a symbolic link";
    QTest::newRow("link to a device") << "link to device"
                                      << "it is a symbolic link";
  }

  void settingsThatAreNoFileAreLeftAloneAndNamed() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    const fs::path file = settingsFile();
    const fs::path fifo = folder_.filePath("settings-pipe").toStdString();
    // A device of our own where we may make one; /dev/null otherwise, which a
    // wrong write could not replace without that right either.
    fs::path device = folder_.filePath("settings-device").toStdString();
    if (kind == "device" && ::mknod(file.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
      QSKIP("making a device node needs the right to");
    // A link needs only some device to point at, so this row falls back to /dev/null where the
    // device row above is skipped.
    if (kind == "link to device" && !fs::exists(device) &&
        ::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
      device = "/dev/null";
    const fs::path target = folder_.filePath("settings-target.ini").toStdString();
    if (kind == "link to file") {
      fixture::writeBytes(QString::fromStdString(target.string()), "[General]\nkept=1\n");
      fs::create_symlink(target, file);
    }
    if (kind == "link to fifo" && !fs::exists(fifo)) QCOMPARE(::mkfifo(fifo.c_str(), 0600), 0);
    // Nothing holds the other end, so a program that opened this FIFO for plain reading would
    // block here instead of failing a check.
    if (kind == "fifo") QCOMPARE(::mkfifo(file.c_str(), 0600), 0);
    if (kind == "folder") fs::create_directory(file);
    if (kind == "link to fifo") fs::create_symlink(fifo, file);
    if (kind == "link to device") fs::create_symlink(device, file);
    // status follows links, so for a link row this is the type of its target; the link itself is
    // checked separately below.
    const fs::file_type before = fs::status(file).type();

    {
      TestWindow window;
      corvilen::MainWindow& form = window.form;
      QCOMPARE(form.statusBar()->currentMessage(),
               QString("Settings cannot be kept in \"%1\": %2.")
                   .arg(QDir::toNativeSeparators(settingsFilePath()), reason));
      // What the program remembers stays with this run, and nothing is
      // written where the settings file stands.
      form.openScript(fixture::writeScript(folder_.filePath("s.ssa"), {fixture::eventLine()}));
      emit Openrecent1(form)->aboutToShow();
      QVERIFY(form.findChild<QAction*>("Recentfile1"));
    }
    QCOMPARE(fs::status(file).type(), before);
    // Replacing the link by a regular file would leave the type seen for "link to file" unchanged,
    // so only this check would notice.
    if (kind.startsWith("link")) QVERIFY(fs::is_symlink(file));
    if (kind == "link to file")
      QCOMPARE(fixture::bytesOf(QString::fromStdString(target.string())),
               std::string("[General]\nkept=1\n"));
  }

  void damagedSettingsAreKeptAsideAndTheDefaultsUsed_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    QByteArray noise(4096, '\0');
    // A fixed seed gives the same bytes in each run, and so the same expected reason.
    QRandomGenerator generator(21);
    for (char& byte : noise) byte = char(generator.bounded(256));
    QTest::newRow("random bytes") << noise
                                  << "it holds control characters that no settings file holds";
    QTest::newRow("cut off") << QByteArray("[General]\nrecentFiles=/home/a.ssa, /ho")
                             << "it ends in the middle of a line";
    QTest::newRow("not UTF-8") << QByteArray("[General]\nrecentFiles=/home/\xe9t\xe9.ssa\n")
                               << "it is not UTF-8 text";
    QTest::newRow("not a settings file") << QByteArray("<?xml version=\"1.0\"?>\n<settings/>\n")
                                         << "line 2 is neither a group nor a setting";
    // 16 << 20 is 16777216, so this file is one byte over the limit.
    QTest::newRow("too large") << QByteArray((16 << 20) + 1, '\n')
                               << "it is larger than the 16777216 bytes it may have";
  }

  void damagedSettingsAreKeptAsideAndTheDefaultsUsed() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    const QString path = settingsFilePath();
    // An earlier damaged file is kept as well.
    fixture::writeBytes(path + ".damaged", "older");
    // The view takes its length from size(), because the random bytes can contain zeros.
    fixture::writeBytes(path, std::string_view(bytes.constData(), bytes.size()));
    {
      TestWindow window;
      QCOMPARE(window.form.statusBar()->currentMessage(),
               QString("Settings could not be read from \"%1\" (%2); Corvilen starts with its "
                       "defaults and kept the damaged file as \"%1.damaged-2\".")
                   .arg(QDir::toNativeSeparators(path), reason));
      emit Openrecent1(window.form)->aboutToShow();
      // The "cut off" and "not UTF-8" rows hold a recentFiles line; none of its paths may reach
      // the menu.
      QVERIFY(!window.form.findChild<QAction*>("Recentfile1"));
      // What the program remembers from now on is kept in a new file.
      window.form.openScript(
          fixture::writeScript(folder_.filePath("s.ssa"), {fixture::eventLine()}));
    }
    QCOMPARE(QByteArray::fromStdString(fixture::bytesOf(path + ".damaged-2")), bytes);
    QCOMPARE(fixture::bytesOf(path + ".damaged"), std::string("older"));
    QCOMPARE(recentFiles(*openSettings()).size(), 1);
    // Said once: the next window finds good settings.
    TestWindow next;
    QVERIFY(next.form.statusBar()->currentMessage().isEmpty());
    QFile::remove(path + ".damaged");
    QFile::remove(path + ".damaged-2");
  }

  // Whatever Qt writes is never taken for damage.
  void settingsQtWroteAreNeverTakenForDamage() {
    {
      // The block lets go of the settings before the bytes are read, because QSettings may hold
      // changes back until then.
      const auto settings = openSettings();
      QByteArray everyByte;
      for (int i = 0; i < 256; ++i) everyByte.append(char(i));
      settings->setValue("window/geometry", everyByte);
      settings->setValue("recentFiles", QStringList{QString::fromUtf8("/tmp/\xc3\xa4 b/x\ny.ssa"),
                                                    "tab\there", QString(QChar(1)) + QChar(0x7f)});
      settings->setValue("PreviewVideos/%2Ftmp%2Fa b=c;d.ssa",
                         QString::fromUtf8("/v/\xe6\x97\xa5.mkv"));
      settings->setValue("SpellIgnored/x", QStringList{});
      settings->setValue("Checks/profile", 3);
    }
    const std::string written = fixture::bytesOf(settingsFilePath());
    // An empty text could pass the checks below without proving anything.
    QVERIFY(!written.empty());
    QCOMPARE(settingsTextProblem(written), std::nullopt);
    QVERIFY(settingsProblem().isEmpty());
    QCOMPARE(fixture::bytesOf(settingsFilePath()), written);
  }

  // Another program or an older version may have stored any number of paths.
  void tenThousandRecentPathsAreCutToTenWhenRead() {
    TestWindow window;
    QStringList stored;
    // Twelve files that exist are more than the ten allowed, so the cut cannot come from leaving
    // out missing ones.
    for (int i = 0; i < 12; ++i)
      stored << fixture::writeScript(folder_.filePath(QString("recent%1.ssa").arg(i)),
                                     {fixture::eventLine()});
    for (int i = stored.size(); i < 10000; ++i)
      stored << folder_.filePath(QString("gone%1.ssa").arg(i));
    openSettings()->setValue("recentFiles", stored);

    // The window was built before the list was stored, so the menu has to read the settings anew
    // when it is about to show.
    emit Openrecent1(window.form)->aboutToShow();
    QVERIFY(window.form.findChild<QAction*>("Recentfile10"));
    QVERIFY(!window.form.findChild<QAction*>("Recentfile11"));
    QCOMPARE(openSettings()->value("recentFiles").toStringList(), stored.mid(0, 10));
  }
};

QTEST_MAIN(SettingsTest)
#include "tst_settings.moc"
