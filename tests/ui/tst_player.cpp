// The player under the preview, through a real sound server: the sound is
// heard where the player says it is, the picture follows, sound files play
// over black, times are taken from the frame on screen, the picture keeps
// the video's shape, and bad files and lost devices are said in one
// sentence. ctest runs it with a PulseAudio server of its own (null sink),
// and once more without any (withoutSoundDevice).
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "FormParts.h"
#include "MonitorRecording.h"
#include "PreviewLink.h"
#include "PulseContextLock.h"
#include "ScriptFixture.h"
#include "TestVideo.h"

using corvilen::PreviewLink;
using corvilen::preview::Background;
using corvilen::preview::Player;
using corvilen::preview::PreviewPanel;
using Clock = std::chrono::steady_clock;
using testsound::millisecondsOf;
using testsound::MonitorRecording;

namespace {

bool soundExpected() { return qEnvironmentVariableIsSet("CORVILEN_EXPECT_SOUND"); }

// Selects the event as a click in the list does.
void clickEvent(corvilen::MainWindow& form, int index) {
  ListBox3(form)->setCurrentIndex(ListBox3(form)->items().index(index));
}

QString startDigits(corvilen::MainWindow& form) {
  return StartStunde(form)->text() + ":" + StartMinutenA(form)->text() +
         StartMinutenB(form)->text() + ":" + StartSekundenA(form)->text() +
         StartSekundenB(form)->text() + "." + StartZehntel(form)->text() +
         StartHundertstel(form)->text();
}

QString endDigits(corvilen::MainWindow& form) {
  return EndStunde(form)->text() + ":" + EndMinutenA(form)->text() + EndMinutenB(form)->text() +
         ":" + EndSekundenA(form)->text() + EndSekundenB(form)->text() + "." +
         EndZehntel(form)->text() + EndHundertstel(form)->text();
}

}  // namespace

class PlayerTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir folder_;

  // A file made by ffmpeg once per run; the test fails when it cannot be made.
  QString media(const QString& name, const QStringList& arguments) {
    const QString path = folder_.filePath(name);
    if (!QFile::exists(path)) {
      const QString problem = testvideo::ffmpeg(arguments + QStringList{path});
      if (!problem.isEmpty()) qWarning("%s", qPrintable(problem));
    }
    return path;
  }

  // 7 s of a small test picture with a 1 kHz tone from 5.00 s to 6.00 s.
  QString toneVideo() {
    return media("tone.mkv", {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=7", "-f",
                              "lavfi", "-i",
                              "sine=frequency=1000:sample_rate=48000:duration=1,"
                              "adelay=5000:all=1,apad=whole_dur=7",
                              "-c:v", "mpeg4", "-g", "25", "-c:a", "flac", "-shortest"});
  }

  // Frames of this rate (ffmpeg's rational form), 160 x 120, n seconds.
  QString videoAt(const QString& rate, int seconds, const QString& name) {
    return media(name, {"-f", "lavfi", "-i",
                        QString("testsrc=size=160x120:rate=%1:duration=%2").arg(rate).arg(seconds),
                        "-c:v", "mpeg4", "-g", "12"});
  }

  std::unique_ptr<TestWindow> openDemo() {
    auto window = std::make_unique<TestWindow>();
    const QString path = folder_.filePath("demo.ssa");
    QFile::remove(path);
    QFile::copy(CORVILEN_EXAMPLES "/demo.ssa", path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    window->form.openScript(path);
    if (!Preview1(window->form)->isChecked()) Preview1(window->form)->trigger();
    return window;
  }

  static PreviewPanel& panelOf(TestWindow& window) { return *window.form.preview().panel(); }

  // Opening runs off the window's thread: this waits for it to end.
  static void openingEnds(TestWindow& window) {
    QElapsedTimer waited;
    waited.start();
    while (panelOf(window).isOpeningVideo() && waited.elapsed() < 20000) QTest::qWait(5);
  }

  static bool openChosen(TestWindow& window, const QString& path) {
    window.dialogs->openAnswers.push_back(path);
    OpenVideo1(window.form)->trigger();
    openingEnds(window);
    return window.dialogs->messages.empty();
  }

  // Waits until the picture asked for last has been delivered.
  static bool frameArrives(Player& player) {
    QElapsedTimer waited;
    waited.start();
    while (!player.frameIsCurrent() && waited.elapsed() < 10000) QTest::qWait(5);
    return player.frameIsCurrent();
  }

 private slots:
  void init() {
    // ctest runs the cases that play sound in two entries, each with a
    // sound server of its own, and the others in a third, side by side
    // (CORVILEN_PLAYER_PART); a case not named here is of the others.
    static const QStringList soundCases{"toneIsHeardWhereThePlayerSaysItIs",
                                        "playEventPlaysTheEventAndStops", "soundStreamCanBeChosen",
                                        "deviceLostWhilePlaying"};
    static const QStringList listeningCases{"listeningPlaysAroundTheEvent",
                                            "soundFilesPlayOverBlack"};
    const QString part = qEnvironmentVariable("CORVILEN_PLAYER_PART");
    const QString function = QTest::currentTestFunction();
    const QString mine = soundCases.contains(function)       ? "sound"
                         : listeningCases.contains(function) ? "listening"
                                                             : "picture";
    if (!part.isEmpty() && part != mine) QSKIP("run by another part");
    SettingsTestMode settingsInTheTestFolder;
    PreviewLink::settings()->clear();
  }

  // The tone starts at 5.00 s in the file: the monitor hears it within
  // 40 ms of the moment the player's position says 5.00 s.
  void toneIsHeardWhereThePlayerSaysItIs() {
    if (!soundExpected()) QSKIP("no sound server in this run");
    const QString file = toneVideo();
    Player player;
    QString error;
    QVERIFY2(player.open(file, &error), qPrintable(error));
    QVERIFY(player.hasAudio());
    QTRY_VERIFY_WITH_TIMEOUT(!player.audioNote().isEmpty() || player.isOpen(), 5000);
    QTest::qWait(300);  // the sound thread opens the device
    QVERIFY2(player.audioNote().isEmpty(), qPrintable(player.audioNote()));

    MonitorRecording recording;
    QVERIFY(recording.start());
    QTest::qWait(200);
    std::vector<double> offsets;  // wall clock minus position, ms
    QObject::connect(&player, &Player::positionChanged, &player, [&](long long position) {
      if (player.isPlaying() && position > 4300 && position < 6000)
        offsets.push_back(millisecondsOf(Clock::now().time_since_epoch()) - position);
    });
    player.seek(4000);
    player.play();
    QTRY_VERIFY_WITH_TIMEOUT(player.position() > 6300, 10000);
    player.pause();
    QTest::qWait(300);  // what is still on its way to the recording
    recording.stop();

    QVERIFY(offsets.size() > 50);  // the position is signalled while playing
    // The clock ran at the speed of the sound: the offsets of the first and
    // the last third of the ticks agree. Medians, because a tick the
    // machine delivered late says nothing of the clock.
    const auto median = [](std::vector<double> values) {
      std::sort(values.begin(), values.end());
      return values[values.size() / 2];
    };
    const std::size_t third = offsets.size() / 3;
    const double drift = median({offsets.end() - third, offsets.end()}) -
                         median({offsets.begin(), offsets.begin() + third});
    std::sort(offsets.begin(), offsets.end());
    const double said = 5000 + offsets[offsets.size() / 2];
    const auto heard = recording.onset(1000);
    QVERIFY2(heard.has_value(), "the tone reached the sink's monitor");
    const double difference = millisecondsOf(heard->time_since_epoch()) - said;
    QVERIFY2(std::abs(difference) < 40,
             qPrintable(QString("heard %1 ms after the player said 5.00 s").arg(difference)));
    QVERIFY2(std::abs(drift) < 40, qPrintable(QString("the clock drifted by %1 ms").arg(drift)));
  }

  // Playing a range stops at its end; the picture followed on the way.
  void playEventPlaysTheEventAndStops() {
    auto window = openDemo();
    QVERIFY(openChosen(*window, toneVideo()));
    PreviewPanel& panel = panelOf(*window);
    clickEvent(window->form, 1);  // 0:00:05.00-0:00:09.00, cut to the file's 7 s below
    QSignalSpy frames(&panel.player(), &Player::frameReady);
    panel.player().playRange(5000, 5600);
    QVERIFY(panel.isPlaying());
    QTRY_VERIFY_WITH_TIMEOUT(!panel.isPlaying(), 5000);
    QCOMPARE(panel.player().position(), 5600LL);
    QCOMPARE(panel.slider()->value(), 5600);
    QCOMPARE(panel.timeLabel()->text(), QString("0:00:05.60"));
    QVERIFY2(frames.count() >= 5, "frames shown while playing");

    PlayEvent1(window->form)->trigger();
    QVERIFY(panel.isPlaying());
    QVERIFY(panel.player().position() >= 5000 && panel.player().position() < 5100);
    QTRY_VERIFY_WITH_TIMEOUT(!panel.isPlaying(), 8000);
    QCOMPARE(panel.player().position(), 7000LL);  // the file ends before the event
  }

  // The listening commands play around the current event, here 5.00 s to
  // 6.20 s over the tone of 5.00 s to 6.00 s: the sink hears the tone for as
  // long as the played stretch overlaps it, and nothing outside it.
  void listeningPlaysAroundTheEvent_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<long long>("stopsAt");
    QTest::addColumn<double>("toneMs");  // 0: silence
    QTest::newRow("before start") << "PlayBeforeStart1" << 5000LL << 0.0;
    QTest::newRow("start of event") << "PlayStartOfEvent1" << 5500LL << 500.0;
    QTest::newRow("end of event") << "PlayEndOfEvent1" << 6200LL << 300.0;
    QTest::newRow("after end") << "PlayAfterEnd1" << 6700LL << 0.0;
  }

  void listeningPlaysAroundTheEvent() {
    if (!soundExpected()) QSKIP("no sound server in this run");
    QFETCH(QString, command);
    QFETCH(long long, stopsAt);
    QFETCH(double, toneMs);
    auto window = openDemo();
    QVERIFY(openChosen(*window, toneVideo()));
    clickEvent(window->form, 1);  // 0:00:05.00-0:00:09.00
    window->form.setTimeFromAudio(false, 620);
    QCOMPARE(endDigits(window->form), QString("0:00:06.20"));
    Player& player = panelOf(*window).player();
    QTest::qWait(300);  // the sound thread opens the device
    QVERIFY2(player.audioNote().isEmpty(), qPrintable(player.audioNote()));

    MonitorRecording recording;
    QVERIFY(recording.start());
    QTest::qWait(200);
    auto* entry = window->form.findChild<QAction*>(command);
    QVERIFY(entry);
    entry->trigger();
    QVERIFY(player.isPlaying());
    QTRY_VERIFY_WITH_TIMEOUT(!player.isPlaying(), 5000);
    QCOMPARE(player.position(), stopsAt);
    QTest::qWait(300);  // what is still on its way to the recording
    recording.stop();

    const auto heard = recording.loudSpanMs(1000);
    if (toneMs == 0) {
      QVERIFY2(!heard, qPrintable(QString("a tone of %1 ms was heard").arg(heard.value_or(0))));
    } else {
      QVERIFY2(heard, "the tone reached the sink's monitor");
      QVERIFY2(std::abs(*heard - toneMs) < 40,
               qPrintable(QString("heard %1 ms of the tone, not %2").arg(*heard).arg(toneMs)));
    }
  }

  // The slider spans the whole file; the key frames are read and shown.
  void sliderSpansTheFileAndKeyFramesAreRead() {
    auto window = openDemo();
    QVERIFY(openChosen(*window, toneVideo()));
    PreviewPanel& panel = panelOf(*window);
    QCOMPARE(panel.slider()->minimum(), 0);
    QCOMPARE(panel.slider()->maximum(), 7000);
    QTRY_VERIFY(!panel.player().keyFrames().empty());
    const std::vector<long long> expected{0, 1000, 2000, 3000, 4000, 5000, 6000};
    QCOMPARE(panel.player().keyFrames(), expected);
    QCOMPARE(panel.keyFrameBar()->times(), expected);
    // Selecting an event still moves to where its text is in view.
    clickEvent(window->form, 1);
    QVERIFY(panel.time() >= 5000 && panel.time() < 9000);
  }

  // Keys of the Video menu work while the text box has the focus, and take
  // nothing from typing.
  void keysLeaveTypingAlone() {
    auto window = openDemo();
    corvilen::MainWindow& form = window->form;
    QVERIFY(openChosen(*window, videoAt("25", 4, "keys.mkv")));
    PreviewPanel& panel = panelOf(*window);
    clickEvent(form, 0);
    panel.setTime(1000);
    QVERIFY(frameArrives(panel.player()));
    RichEdit1(form)->setFocus();
    RichEdit1(form)->moveCursor(QTextCursor::End);
    const QString text = RichEdit1(form)->toPlainText();
    QTest::keyClick(RichEdit1(form), Qt::Key_Right, Qt::AltModifier);
    QCOMPARE(panel.player().position(), 1040LL);
    QVERIFY(frameArrives(panel.player()));
    QTest::keyClick(RichEdit1(form), Qt::Key_Left, Qt::AltModifier);
    QCOMPARE(panel.player().position(), 1000LL);
    QTest::keyClick(RichEdit1(form), Qt::Key_Right, Qt::AltModifier | Qt::ShiftModifier);
    QCOMPARE(panel.player().position(), 2000LL);
    QTest::keyClick(RichEdit1(form), Qt::Key_Left, Qt::AltModifier | Qt::ShiftModifier);
    QCOMPARE(panel.player().position(), 1000LL);
    QTest::keyClick(RichEdit1(form), Qt::Key_P, Qt::ControlModifier);
    QVERIFY(panel.isPlaying());
    QTest::keyClick(RichEdit1(form), Qt::Key_P, Qt::ControlModifier);
    QVERIFY(!panel.isPlaying());
    QCOMPARE(RichEdit1(form)->toPlainText(), text);
    QTest::keyClicks(RichEdit1(form), " ok");
    QCOMPARE(RichEdit1(form)->toPlainText(), text + " ok");
  }

  // A frame is on screen from its start to the next frame's start: the
  // start taken from it is the last centisecond not after its start, the
  // end the last centisecond not after the next frame's start.
  void timesFromThePicture_data() {
    QTest::addColumn<QString>("rate");
    QTest::addColumn<int>("frame");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::newRow("25 fps, frame 225 at 9.000 s") << "25" << 225 << "0:00:09.00"
                                                  << "0:00:09.04";
    QTest::newRow("25 fps, first frame") << "25" << 0 << "0:00:00.00"
                                         << "0:00:00.04";
    QTest::newRow("23.976 fps, frame 240 at 10.0100 s") << "24000/1001" << 240 << "0:00:10.01"
                                                        << "0:00:10.05";
    QTest::newRow("23.976 fps, frame 1 at 0.0417 s") << "24000/1001" << 1 << "0:00:00.04"
                                                     << "0:00:00.08";
    QTest::newRow("23.976 fps, frame 24 at 1.0010 s") << "24000/1001" << 24 << "0:00:01.00"
                                                      << "0:00:01.04";
  }

  void timesFromThePicture() {
    QFETCH(QString, rate);
    QFETCH(int, frame);
    QFETCH(QString, start);
    QFETCH(QString, end);
    auto window = openDemo();
    corvilen::MainWindow& form = window->form;
    clickEvent(form, 1);  // 0:00:05.00-0:00:09.00: every row changes both times
    QVERIFY(!SetStartFromVideo1(form)->isEnabled());  // no video yet
    const QString name = QString("rate-%1.mkv").arg(QString(rate).replace('/', '-'));
    QVERIFY(openChosen(*window, videoAt(rate, 11, name)));
    QVERIFY(SetStartFromVideo1(form)->isEnabled());
    PreviewPanel& panel = panelOf(*window);
    // The first millisecond of the frame, as stepping lands there.
    const double fps = rate == "25" ? 25.0 : 24000.0 / 1001.0;
    panel.setTime(static_cast<long long>(std::ceil(frame * 1000.0 / fps - 1e-9)));
    QVERIFY(frameArrives(panel.player()));
    const std::string before(form.document().line(1));
    QTest::keyClick(&form, Qt::Key_3, Qt::ControlModifier);
    QCOMPARE(startDigits(form), start);
    QCOMPARE(Undo1(form)->text(), QString("Undo Start time"));
    QTest::keyClick(&form, Qt::Key_4, Qt::ControlModifier);
    QCOMPARE(endDigits(form), end);
    QCOMPARE(Undo1(form)->text(), QString("Undo End time"));
    const std::string line(form.document().line(1));
    QCOMPARE(QString::fromLatin1(line.substr(19, 10).c_str()), start);
    QCOMPARE(QString::fromLatin1(line.substr(30, 10).c_str()), end);
    QVERIFY(
        QString::fromLatin1(form.document().displayEntry(1).c_str()).contains(start + "-" + end));
    Undo1(form)->trigger();
    Undo1(form)->trigger();
    QCOMPARE(form.document().line(1), before);
  }

  // The picture has the video's display shape: square pixels at 16:9, and an
  // anamorphic 4:3 storage with a 4:3 sample aspect ratio shown at 16:9.
  void pictureKeepsTheDisplayAspect_data() {
    QTest::addColumn<QStringList>("shape");
    QTest::newRow("16:9") << QStringList{"-vf", "scale=320:180,setsar=1"};
    QTest::newRow("anamorphic 4:3 storage") << QStringList{"-vf", "scale=240:180,setsar=4/3"};
  }

  void pictureKeepsTheDisplayAspect() {
    QFETCH(QStringList, shape);
    const QString file =
        media(QString("aspect-%1.mkv").arg(QTest::currentDataTag()).replace(':', '-'),
              QStringList{"-f", "lavfi", "-i", "testsrc=rate=25:duration=2"} + shape +
                  QStringList{"-c:v", "mpeg4"});
    auto window = openDemo();
    QVERIFY(openChosen(*window, file));
    PreviewPanel& panel = panelOf(*window);
    window->form.resize(1000, 700);
    QVERIFY(frameArrives(panel.player()));
    const QRect shown = panel.frame()->frameRect();
    const double aspect = double(shown.width()) / shown.height();
    QVERIFY2(std::abs(aspect - 16.0 / 9.0) < 0.03,
             qPrintable(QString("shown at %1 x %2").arg(shown.width()).arg(shown.height())));
    const QString target = qEnvironmentVariable("CORVILEN_SCREENSHOTS");
    if (!target.isEmpty()) {
      panel.frame()->repaint();
      window->form.grab().save(
          target + "/player-" +
          QString(QTest::currentDataTag()).replace(':', '-').replace(' ', '-') + ".png");
    }
  }

  // Sound files open too, and play over a black picture.
  void soundFilesPlayOverBlack_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("codec");
    QTest::newRow("WAV") << "sound.wav" << QStringList{};
    QTest::newRow("FLAC") << "sound.flac" << QStringList{};
    QTest::newRow("MP3") << "sound.mp3" << QStringList{"-c:a", "libmp3lame"};
    QTest::newRow("AAC") << "sound.m4a" << QStringList{"-c:a", "aac"};
    QTest::newRow("Opus") << "sound.opus" << QStringList{"-c:a", "libopus"};
  }

  void soundFilesPlayOverBlack() {
    QFETCH(QString, name);
    QFETCH(QStringList, codec);
    const QString file = media(
        name, QStringList{"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=3"} +
                  codec);
    auto window = openDemo();
    QVERIFY(openChosen(*window, file));
    PreviewPanel& panel = panelOf(*window);
    QVERIFY(panel.player().hasAudio());
    QVERIFY(!panel.player().hasVideo());
    QCOMPARE(panel.backgroundBox()->currentIndex(), int(Background::Black));
    QVERIFY(std::abs(panel.slider()->maximum() - 3000) <= 60);
    QVERIFY(!SetStartFromVideo1(window->form)->isEnabled());
    panel.setTime(0);
    panel.setPlaying(true);
    QTRY_VERIFY_WITH_TIMEOUT(panel.player().position() > 300, 5000);
    panel.setPlaying(false);
  }

  // A file with several sound streams offers them; the choice is played.
  void soundStreamCanBeChosen() {
    const QString file =
        media("two-streams.mkv",
              {"-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-f", "lavfi", "-i",
               "sine=frequency=880:duration=2", "-map", "0", "-map", "1", "-metadata:s:a:0",
               "language=eng", "-metadata:s:a:1", "language=deu", "-c:a", "flac"});
    auto window = openDemo();
    QVERIFY(openChosen(*window, file));
    PreviewPanel& panel = panelOf(*window);
    QComboBox* streams = panel.audioStreamBox();
    QCOMPARE(streams->count(), 2);
    QVERIFY(streams->itemText(1).contains("deu"));
    QVERIFY(!streams->isHidden());
    streams->setCurrentIndex(1);
    emit streams->activated(1);
    QCOMPARE(panel.player().audioStream(), streams->itemData(1).toInt());
    panel.setPlaying(true);
    QTRY_VERIFY_WITH_TIMEOUT(panel.player().position() > 300, 5000);
    panel.setPlaying(false);
  }

  // Asked for one moment and then another at once: only the second is shown.
  void staleFramesAreDropped() {
    auto window = openDemo();
    QVERIFY(openChosen(*window, videoAt("25", 4, "stale.mkv")));
    Player& player = panelOf(*window).player();
    QVERIFY(frameArrives(player));
    std::vector<long long> shown;
    QObject::connect(&player, &Player::frameReady, &player,
                     [&] { shown.push_back(player.frameTime()); });
    for (long long time : {3000, 500, 2500, 1200}) player.seek(time);
    QVERIFY(frameArrives(player));
    QTest::qWait(100);
    QCOMPARE(shown, std::vector<long long>{1200});
  }

  // A dragged slider shows pictures on the way (a move while a picture is
  // being made waits for it instead of dropping it) and ends on the last
  // position, its picture shown.
  void draggedSliderShowsPicturesAndEndsWhereItStopped() {
    auto window = openDemo();
    QVERIFY(openChosen(*window, videoAt("25", 4, "drag.mkv")));
    PreviewPanel& panel = panelOf(*window);
    QVERIFY(frameArrives(panel.player()));
    int pictures = 0;
    QObject::connect(&panel.player(), &Player::frameReady, &panel, [&] { ++pictures; });
    for (int value = 0; value <= 3600; value += 40) {
      panel.slider()->setValue(value);
      QTest::qWait(1);
    }
    QVERIFY(frameArrives(panel.player()));
    QCOMPARE(panel.player().position(), 3600LL);
    QCOMPARE(panel.player().frameTime(), 3600LL);
    QCOMPARE(panel.timeLabel()->text(), QString("0:00:03.60"));
    QVERIFY2(pictures >= 3, qPrintable(QString("%1 pictures on the way").arg(pictures)));
  }

  // Each bad file gets one sentence and changes nothing else.
  void badFilesAreSaidInOneSentence_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("words");
    QTest::newRow("neither pictures nor sound") << "subtitles only"
                                                << "neither pictures nor sound";
    QTest::newRow("truncated") << "truncated"
                               << "cannot be read";
    QTest::newRow("not media") << "text"
                               << "cannot be read";
  }

  void badFilesAreSaidInOneSentence() {
    QFETCH(QString, kind);
    QFETCH(QString, words);
    QString file;
    if (kind == "subtitles only") {
      const QString subtitles = folder_.filePath("only.srt");
      fixture::writeBytes(subtitles, "1\n00:00:01,000 --> 00:00:02,000\nHello\n");
      file = media("only-subtitles.mkv", {"-i", subtitles});
    } else if (kind == "truncated") {
      const QString whole =
          media("whole.mp4", {"-f", "lavfi", "-i", "testsrc=duration=2:rate=25", "-c:v", "mpeg4"});
      file = folder_.filePath("truncated.mp4");
      QFile source(whole);
      QVERIFY(source.open(QIODevice::ReadOnly));
      fixture::writeBytes(file, source.read(source.size() / 2).toStdString());
    } else {
      file = folder_.filePath("notes.mp4");
      fixture::writeBytes(file, "these are notes, not a film");
    }
    auto window = openDemo();
    QVERIFY(openChosen(*window, toneVideo()));
    window->dialogs->openAnswers.push_back(file);
    OpenVideo1(window->form)->trigger();
    openingEnds(*window);
    QCOMPARE(window->dialogs->messages.size(), std::size_t(1));
    const QString sentence = window->dialogs->messages[0].text;
    QVERIFY2(sentence.contains(words), qPrintable(sentence));
    QCOMPARE(sentence.count(". "), 0);  // one sentence
    QCOMPARE(window->dialogs->messages[0].caption, QString("Caution!"));
    // The file open before stays open.
    QVERIFY(panelOf(*window).player().path().endsWith("tone.mkv"));
  }

  // A remembered video that was moved away: a note in the status bar, the
  // script opens as ever.
  void movedVideoIsSaidInTheStatusBar() {
    const QString video = folder_.filePath("moved.mkv");
    QFile::copy(videoAt("25", 2, "to-move.mkv"), video);
    {
      auto window = openDemo();
      QVERIFY(openChosen(*window, video));
    }
    QVERIFY(QFile::remove(video));
    auto window = openDemo();
    openingEnds(*window);
    QVERIFY(window->dialogs->messages.empty());
    const QString note = window->form.statusBar()->currentMessage();
    QVERIFY2(note.contains("does not exist"), qPrintable(note));
    QVERIFY(!panelOf(*window).player().isOpen());
    QVERIFY(window->form.document().eventCount() > 0);
  }

  // A very large video (8000 x 8000, one frame) is probed and its first
  // frame decoded off the window's thread: the command returns while it
  // still opens, the window's timers keep firing meanwhile, the file open
  // before plays on, and the picture asked of it is the preview's size, not
  // the video's. How long the window waits is PlayerOpenLargeVideo's figure
  // (bench/PlayerBench.cpp).
  void largeVideoOpensWithoutHoldingUpTheWindow() {
    const QString large =
        media("large.avi", {"-f", "lavfi", "-i", "color=c=blue:s=8000x8000:r=25,format=yuvj420p",
                            "-frames:v", "1", "-c:v", "mjpeg", "-q:v", "31"});
    auto window = openDemo();
    QVERIFY(openChosen(*window, videoAt("25", 2, "before-large.mkv")));
    PreviewPanel& panel = panelOf(*window);
    QTimer ticking;
    ticking.setInterval(5);
    int ticks = 0;
    QObject::connect(&ticking, &QTimer::timeout, &ticking, [&] { ++ticks; });
    ticking.start();

    window->dialogs->openAnswers.push_back(large);
    OpenVideo1(window->form)->trigger();
    QVERIFY2(panel.isOpeningVideo(), "the file is still opening when the command returns");
    QVERIFY(panel.player().path().endsWith("before-large.mkv"));
    openingEnds(*window);
    ticking.stop();
    QVERIFY(window->dialogs->messages.empty());
    QCOMPARE(panel.player().path(), large);
    QCOMPARE(panel.player().storageSize(), QSize(8000, 8000));
    QVERIFY2(ticks >= 3, qPrintable(QString("%1 ticks while it opened").arg(ticks)));
    QVERIFY(frameArrives(panel.player()));
    QCOMPARE(panel.player().frame().size(), panel.frame()->frameRect().size());
    QVERIFY(panel.frame()->frameRect().width() < 2000);
  }

  // The sound device goes away while playing (the sink is unloaded, as
  // when a device is unplugged): a note, and the picture plays on by the
  // wall clock. Last of the tests with sound.
  // Qt's PulseAudio engine tears its context down without the main loop's
  // lock, and libpulse then aborts now and then at the program's end: the
  // program's own locking stand-ins are what every library's calls land on.
  void pulseTeardownTakesTheMainLoopsLock() { QVERIFY(corvilen::preview::pulseContextsLocked()); }

  void deviceLostWhilePlaying() {
    if (!soundExpected()) QSKIP("no sound server in this run");
    auto window = openDemo();
    QVERIFY(openChosen(*window, toneVideo()));
    PreviewPanel& panel = panelOf(*window);
    QTest::qWait(300);
    panel.setTime(0);
    panel.setPlaying(true);
    QTRY_VERIFY_WITH_TIMEOUT(panel.player().position() > 200, 5000);
    QCOMPARE(QProcess::execute("pactl", {"unload-module", "module-null-sink"}), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!panel.player().audioNote().isEmpty(), 5000);
    const QString note = window->form.statusBar()->currentMessage();
    QVERIFY2(note.contains("without sound"), qPrintable(note));
    const long long at = panel.player().position();
    QTRY_VERIFY_WITH_TIMEOUT(panel.player().position() > at + 300, 5000);
    QVERIFY(panel.isPlaying());
    panel.setPlaying(false);
    // The device comes back, kept running as the test server keeps it.
    QProcess::execute("sh", {"-c",
                             "pactl load-module module-null-sink sink_name=corvilen_test "
                             "rate=48000 channels=2 >/dev/null && (setsid pacat --playback "
                             "--raw --latency-msec=10 /dev/zero >/dev/null 2>&1 &)"});
  }

  // Run by ctest with no sound server: the picture plays silently, with a note.
  void withoutSoundDevice() {
    if (!qEnvironmentVariableIsSet("CORVILEN_EXPECT_NO_SOUND")) QSKIP("a sound server is running");
    auto window = openDemo();
    QVERIFY(openChosen(*window, toneVideo()));
    PreviewPanel& panel = panelOf(*window);
    QTRY_VERIFY_WITH_TIMEOUT(!panel.player().audioNote().isEmpty(), 10000);
    QVERIFY2(window->form.statusBar()->currentMessage().contains("without sound"),
             qPrintable(window->form.statusBar()->currentMessage()));
    panel.setTime(1000);
    panel.setPlaying(true);
    QTRY_VERIFY_WITH_TIMEOUT(panel.player().position() > 1300, 5000);
    panel.setPlaying(false);
  }
};

QTEST_MAIN(PlayerTest)
#include "tst_player.moc"
