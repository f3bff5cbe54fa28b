// The player's sound on sinks as desktops have them: at another rate than
// the file's, in mono, asleep when idle, and gone for a while. ctest runs
// each case against a PulseAudio server of its own (tests/sound/
// pulse-server.sh, the kind named in CORVILEN_PULSE_KIND), records the
// sink's monitor and finds the 1 kHz tone of the file in it.
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QStatusBar>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "FormParts.h"
#include "MonitorRecording.h"
#include "PreviewLink.h"
#include "ScriptFixture.h"
#include "TestVideo.h"

using corvilen::PreviewLink;
using corvilen::preview::Player;
using corvilen::preview::PreviewPanel;
using Clock = std::chrono::steady_clock;
using testsound::millisecondsOf;
using testsound::MonitorRecording;

namespace {

QString pulseDir() { return qEnvironmentVariable("CORVILEN_PULSE_DIR"); }
QString pulseKind() { return qEnvironmentVariable("CORVILEN_PULSE_KIND"); }

// The test server's script, to stop and start it again.
bool pulseServer(const QString& action) {
  QStringList arguments{CORVILEN_SOURCE_DIR "/tests/sound/pulse-server.sh", action, pulseDir()};
  if (action == "start") arguments << pulseKind();
  return QProcess::execute("sh", arguments) == 0;
}

QString sinkState() {
  QProcess pactl;
  pactl.start("pactl", {"list", "short", "sinks"});
  pactl.waitForFinished(5000);
  return QString::fromUtf8(pactl.readAllStandardOutput()).trimmed();
}

// The player's streams on the server (the server's stream of silence is not one).
int playerStreams() {
  QProcess pactl;
  pactl.start("pactl", {"list", "sink-inputs"});
  pactl.waitForFinished(5000);
  return static_cast<int>(
      QString::fromUtf8(pactl.readAllStandardOutput()).count("application.name = \"QtPulseAudio"));
}

// A sound file of 6 s with a 1 kHz tone from 5.00 s to 5.50 s, made once in
// the build folder (written aside and renamed, for the runs in parallel).
QString toneFile(int rate, const QString& layout) {
  QDir folder(QDir::current().filePath("player-media"));
  folder.mkpath(".");
  const QString path = folder.filePath(QString("tone-%1-%2.flac").arg(rate).arg(layout));
  if (QFile::exists(path)) return path;
  const QString partial = path + QString(".%1.flac").arg(QCoreApplication::applicationPid());
  const QString problem = testvideo::ffmpeg(
      {"-f", "lavfi", "-i",
       QString("sine=frequency=1000:sample_rate=%1:duration=0.5,adelay=5000:all=1,"
               "apad=whole_dur=6,aformat=channel_layouts=%2")
           .arg(rate)
           .arg(layout),
       "-c:a", "flac", partial});
  if (!problem.isEmpty()) qWarning("%s", qPrintable(problem));
  QFile::rename(partial, path);
  return path;
}

std::unique_ptr<TestWindow> windowWith(const QString& file, const QString& scriptFolder) {
  auto window = std::make_unique<TestWindow>();
  const QString path = QDir(scriptFolder).filePath("demo.ssa");
  QFile::remove(path);
  QFile::copy(CORVILEN_EXAMPLES "/demo.ssa", path);
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
  window->form.openScript(path);
  if (!Preview1(window->form)->isChecked()) Preview1(window->form)->trigger();
  window->dialogs->openAnswers.push_back(file);
  OpenVideo1(window->form)->trigger();
  QElapsedTimer waited;
  waited.start();
  PreviewPanel& panel = *window->form.preview().panel();
  while (panel.isOpeningVideo() && waited.elapsed() < 20000) QTest::qWait(5);
  return window;
}

}  // namespace

class PlayerSinksTest : public QObject {
  Q_OBJECT

  QTemporaryDir folder_;
  // A recording of the monitor that runs through the cases of the table:
  // a null sink woken by a recording renders its first two seconds in one
  // block, late for a stream that joins it then (a device has no such
  // block). The sink's sleep has a case of its own.
  std::unique_ptr<MonitorRecording> keepAwake_;

  void sinkAwake() {
    if (keepAwake_) return;
    keepAwake_ = std::make_unique<MonitorRecording>();
    keepAwake_->start();
    QTest::qWait(2500);
  }

 private slots:
  void cleanupTestCase() {
    if (keepAwake_) keepAwake_->stop();
    keepAwake_.reset();
  }

  void init() {
    SettingsTestMode settingsInTheTestFolder;
    PreviewLink::settings()->clear();
  }

  // Files at four rates in mono, stereo and 5.1: the tone of 5.00 s is heard
  // within 40 ms of where the player says it is, and as long as it lasts in
  // the file.
  void toneAtAnyRateAndLayout_data() {
    QTest::addColumn<int>("rate");
    QTest::addColumn<QString>("layout");
    // ctest runs the rates in two entries per sink (CORVILEN_TONE_RATES),
    // each with a server of its own, so that they run side by side.
    const QStringList chosen =
        qEnvironmentVariable("CORVILEN_TONE_RATES").split(',', Qt::SkipEmptyParts);
    for (int rate : {22050, 44100, 48000, 96000})
      for (const char* layout : {"mono", "stereo", "5.1"})
        if (chosen.isEmpty() || chosen.contains(QString::number(rate)))
          QTest::addRow("%d Hz %s on %s", rate, layout, qPrintable(pulseKind()))
              << rate << QString(layout);
  }

  void toneAtAnyRateAndLayout() {
    QFETCH(int, rate);
    QFETCH(QString, layout);
    const QString file = toneFile(rate, layout);
    sinkAwake();
    Player player;
    QString error;
    QVERIFY2(player.open(file, &error), qPrintable(error));
    QTest::qWait(300);  // the sound thread opens the device
    QVERIFY2(player.audioNote().isEmpty(), qPrintable(player.audioNote()));

    MonitorRecording recording;
    QVERIFY(recording.start());
    QTest::qWait(200);
    std::vector<double> offsets;  // wall clock minus position, ms
    QObject::connect(&player, &Player::positionChanged, &player, [&](long long position) {
      if (player.isPlaying() && position > 4850 && position < 5600)
        offsets.push_back(millisecondsOf(Clock::now().time_since_epoch()) - position);
    });
    player.playRange(4800, 5650);
    QTRY_VERIFY_WITH_TIMEOUT(!player.isPlaying(), 5000);
    QTest::qWait(300);  // what is still on its way to the recording
    recording.stop();

    QVERIFY2(player.audioNote().isEmpty(), qPrintable(player.audioNote()));
    QVERIFY(offsets.size() > 20);
    std::sort(offsets.begin(), offsets.end());
    const double said = 5000 + offsets[offsets.size() / 2];
    const auto heard = recording.tone(1000);
    QVERIFY2(heard.has_value(), "the tone reached the sink's monitor");
    const double difference = millisecondsOf(heard->first.time_since_epoch()) - said;
    qInfo("heard %.1f ms after the player said, for %.1f ms", difference, heard->second);
    QVERIFY2(std::abs(difference) < 40,
             qPrintable(QString("heard %1 ms after the player said 5.00 s").arg(difference)));
    QVERIFY2(std::abs(heard->second - 500) < 40,
             qPrintable(QString("heard %1 ms of the 500 ms tone").arg(heard->second)));
  }

  // Twenty keys of play, range, seek and step, 100 ms apart, then Play
  // event: its tone is heard whole, nothing says the device stopped, and
  // the player holds one stream at most.
  void burstOfKeysLeavesTheNextPlayHeard_data() {
    QTest::addColumn<quint32>("seed");
    for (quint32 seed : {27u, 28u, 29u}) QTest::addRow("keys of seed %u", seed) << seed;
  }

  void burstOfKeysLeavesTheNextPlayHeard() {
    QFETCH(quint32, seed);
    auto window = windowWith(toneFile(48000, "stereo"), folder_.path());
    corvilen::MainWindow& form = window->form;
    PreviewPanel& panel = *form.preview().panel();
    QTest::qWait(300);
    ListBox3(form)->setCurrentIndex(ListBox3(form)->items().index(1));  // 0:00:05.00-0:00:09.00
    const QList<QAction*> keys{
        PlayPause1(form),      PlayBeforeStart1(form), PlayStartOfEvent1(form),
        PlayEndOfEvent1(form), PlayAfterEnd1(form),    SeekForward1(form),
        SeekBack1(form),       FrameForward1(form),    FrameBack1(form)};
    QRandomGenerator random(seed);
    for (int press = 0; press < 20; ++press) {
      keys[static_cast<int>(random.bounded(keys.size()))]->trigger();
      QTest::qWait(100);
    }
    if (panel.isPlaying()) PlayPause1(form)->trigger();
    QTest::qWait(300);
    QVERIFY2(playerStreams() <= 1, qPrintable(QString("%1 streams open").arg(playerStreams())));

    MonitorRecording recording;
    QVERIFY(recording.start());
    QTest::qWait(200);
    const auto pressed = Clock::now();
    PlayEvent1(form)->trigger();
    QVERIFY(panel.isPlaying());
    QTRY_VERIFY_WITH_TIMEOUT(!panel.isPlaying(), 5000);
    QTest::qWait(300);
    recording.stop();
    const auto heard = recording.tone(1000);
    QVERIFY2(heard.has_value(), "the event's tone reached the sink's monitor");
    // How soon after the key it is heard is PlayerPlayKeyAfterBurst's
    // figure (bench/PlayerBench.cpp).
    qInfo("the event's tone was heard %.1f ms after the key, for %.1f ms",
          millisecondsOf(heard->first - pressed), heard->second);
    QVERIFY2(std::abs(heard->second - 500) < 40,
             qPrintable(QString("heard %1 ms of the 500 ms tone").arg(heard->second)));
    QVERIFY2(panel.player().audioNote().isEmpty(), qPrintable(panel.player().audioNote()));
    QVERIFY2(!form.statusBar()->currentMessage().contains("stopped working"),
             qPrintable(form.statusBar()->currentMessage()));
    QVERIFY2(playerStreams() <= 1, qPrintable(QString("%1 streams open").arg(playerStreams())));
  }

  // The server is killed while playing and started again: a note while it
  // is gone, and the next play is heard, the note gone with it.
  void serverGoneAndBack() {
    auto window = windowWith(toneFile(48000, "stereo"), folder_.path());
    corvilen::MainWindow& form = window->form;
    Player& player = form.preview().panel()->player();
    QTest::qWait(300);
    QVERIFY2(player.audioNote().isEmpty(), qPrintable(player.audioNote()));
    player.playRange(0, 4000);
    QTRY_VERIFY_WITH_TIMEOUT(player.position() > 300, 5000);
    QVERIFY(pulseServer("stop"));
    QTRY_VERIFY_WITH_TIMEOUT(!player.audioNote().isEmpty(), 5000);
    QVERIFY2(form.statusBar()->currentMessage().contains("without sound"),
             qPrintable(form.statusBar()->currentMessage()));
    const long long at = player.position();
    QTRY_VERIFY_WITH_TIMEOUT(player.position() > at + 300, 5000);  // the picture plays on
    player.pause();
    QVERIFY(pulseServer("start"));

    // The sound library finds the server again within a few seconds.
    std::optional<std::pair<Clock::time_point, double>> heard;
    for (int attempt = 0; attempt < 10 && !heard; ++attempt) {
      MonitorRecording recording;
      QVERIFY(recording.start());
      QTest::qWait(200);
      player.playRange(4800, 5700);
      QTRY_VERIFY_WITH_TIMEOUT(!player.isPlaying(), 5000);
      QTest::qWait(300);
      recording.stop();
      heard = recording.tone(1000);
      if (!heard) QTest::qWait(500);
    }
    QVERIFY2(heard.has_value(), "a play after the server came back was heard");
    QVERIFY2(std::abs(heard->second - 500) < 40,
             qPrintable(QString("heard %1 ms of the 500 ms tone").arg(heard->second)));
    QTRY_VERIFY_WITH_TIMEOUT(player.audioNote().isEmpty(), 2000);
    QVERIFY2(!form.statusBar()->currentMessage().contains("without sound"),
             qPrintable(form.statusBar()->currentMessage()));
  }

  // The sink has slept for 3 s: the first play wakes it, and the tone 100 ms
  // into the range is heard whole.
  void firstPlayAfterTheSinkSlept() {
    if (pulseKind() != "sleepy44") QSKIP("this sink does not sleep");
    if (keepAwake_) keepAwake_->stop();
    keepAwake_.reset();
    Player player;
    QString error;
    QVERIFY2(player.open(toneFile(48000, "stereo"), &error), qPrintable(error));
    QTRY_VERIFY_WITH_TIMEOUT(sinkState().contains("SUSPENDED"), 5000);
    QTest::qWait(3000);
    QVERIFY2(sinkState().contains("SUSPENDED"), qPrintable(sinkState()));
    const auto pressed = Clock::now();
    player.playRange(4900, 5600);
    MonitorRecording recording;  // started after the key, so that it wakes nothing
    QVERIFY(recording.start());
    QTRY_VERIFY_WITH_TIMEOUT(!player.isPlaying(), 5000);
    QTest::qWait(300);
    recording.stop();
    const auto heard = recording.tone(1000);
    QVERIFY2(heard.has_value(), "the tone reached the sink's monitor");
    // How soon after the key is the figure of
    // PlayerPlayKeyToSound/sink:44100Hz_asleep (bench/PlayerBench.cpp); here
    // the tone is heard whole.
    qInfo("the tone was heard %.1f ms after the key, for %.1f ms",
          millisecondsOf(heard->first - pressed) - 100, heard->second);
    QVERIFY2(std::abs(heard->second - 500) < 40,
             qPrintable(QString("heard %1 ms of the 500 ms tone").arg(heard->second)));
    QVERIFY2(player.audioNote().isEmpty(), qPrintable(player.audioNote()));
  }
};

QTEST_MAIN(PlayerSinksTest)
#include "tst_player_sinks.moc"
