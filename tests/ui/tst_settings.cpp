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
#include "RecentFiles.h"
#include "ScriptFixture.h"

using namespace corvilen;

namespace {

namespace fs = std::filesystem;

fs::path settingsFile() { return QFile::encodeName(settingsFilePath()).toStdString(); }

// Takes away whatever an earlier test left at the settings file's place.
void clearSettingsFile() {
  std::error_code ignored;
  fs::remove_all(settingsFile(), ignored);
  fs::create_directories(settingsFile().parent_path(), ignored);
}

}  // namespace

class SettingsTest : public QObject {
  Q_OBJECT

 private:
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
    QTest::newRow("link to a FIFO") << "link to fifo"
                                    << "it is a FIFO, not a regular file";
    QTest::newRow("link to a device") << "link to device"
                                      << "it is a character device, not a regular file";
  }

  void settingsThatAreNoFileAreLeftAloneAndNamed() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    const fs::path file = settingsFile();
    const fs::path fifo = folder_.filePath("settings-pipe").toStdString();
    // A device of our own where we may make one; /dev/null otherwise, which a
    // wrong write could not replace without that right either.
    fs::path device = folder_.filePath("settings-device").toStdString();
    if (kind == "link to device" && !fs::exists(device) &&
        ::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
      device = "/dev/null";
    if (kind == "link to fifo" && !fs::exists(fifo)) QCOMPARE(::mkfifo(fifo.c_str(), 0600), 0);
    if (kind == "fifo") QCOMPARE(::mkfifo(file.c_str(), 0600), 0);
    if (kind == "folder") fs::create_directory(file);
    if (kind == "link to fifo") fs::create_symlink(fifo, file);
    if (kind == "link to device") fs::create_symlink(device, file);
    const fs::file_type before = fs::status(file).type();

    {
      TestWindow window;
      TForm1& form = window.form;
      QCOMPARE(form.statusBar()->currentMessage(),
               QString("Settings cannot be kept in \"%1\": %2.")
                   .arg(QDir::toNativeSeparators(settingsFilePath()), reason));
      // What the program remembers stays with this run, and nothing is
      // written where the settings file stands.
      form.openScript(fixture::writeScript(folder_.filePath("s.ssa"), {fixture::eventLine()}));
      emit form.Openrecent1->aboutToShow();
      QVERIFY(form.findChild<QAction*>("Recentfile1"));
    }
    QCOMPARE(fs::status(file).type(), before);
    if (kind.startsWith("link")) QVERIFY(fs::is_symlink(file));
  }

  void randomBytesGiveTheDefaults() {
    QByteArray noise(4096, '\0');
    QRandomGenerator generator(21);
    for (char& byte : noise) byte = char(generator.bounded(256));
    fixture::writeBytes(settingsFilePath(), std::string_view(noise.constData(), noise.size()));
    TestWindow window;
    QVERIFY(window.form.statusBar()->currentMessage().isEmpty());
    emit window.form.Openrecent1->aboutToShow();
    QVERIFY(!window.form.findChild<QAction*>("Recentfile1"));
  }

  // Another program or an older version may have stored any number of paths.
  void tenThousandRecentPathsAreCutToTenWhenRead() {
    TestWindow window;
    QStringList stored;
    for (int i = 0; i < 12; ++i)
      stored << fixture::writeScript(folder_.filePath(QString("recent%1.ssa").arg(i)),
                                     {fixture::eventLine()});
    for (int i = stored.size(); i < 10000; ++i)
      stored << folder_.filePath(QString("gone%1.ssa").arg(i));
    openSettings()->setValue("recentFiles", stored);

    emit window.form.Openrecent1->aboutToShow();
    QVERIFY(window.form.findChild<QAction*>("Recentfile10"));
    QVERIFY(!window.form.findChild<QAction*>("Recentfile11"));
    QCOMPARE(openSettings()->value("recentFiles").toStringList(), stored.mid(0, 10));
  }
};

QTEST_MAIN(SettingsTest)
#include "tst_settings.moc"
