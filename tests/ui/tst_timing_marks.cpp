// Shot changes and speech in the real window: found for the video opened,
// drawn on the waveform and the slider, snapped to with the mouse, the list
// edited from the Video menu and kept for the next time, reaching the checks
// panel's crosses-cut finding, and the two settings asked for through the
// dialogs.
#include <QAbstractItemView>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include "AudioLink.h"
#include "ChecksLink.h"
#include "Frames.h"
#include "PreviewLink.h"
#include "ScriptFixture.h"
#include "TimingMarkSettings.h"
#include "TimingMedia.h"

using corvilen::AudioLink;
using corvilen::preview::AudioPanel;
using corvilen::preview::Waveform;
namespace columns = corvilen::columns;

namespace {

std::string timed(const char* start, const char* end) {
  return fixture::withField(
      fixture::withField(fixture::eventLine("words"), columns::kStartTime, start),
      columns::kEndTime, end);
}

// The start time of an event in milliseconds.
double startMs(const corvilen::MainWindow& form, int event) {
  const std::string code = corvilen::readField(fixture::line(form, event), columns::kStartTime);
  const auto d = [&](std::size_t i) { return code.at(i) - '0'; };
  return ((d(0) * 60.0 + d(2) * 10 + d(3)) * 60 + d(5) * 10 + d(6)) * 1000 +
         (d(8) * 10 + d(9)) * 10;
}

QPoint pointAt(Waveform* waveform, double ms) {
  return {static_cast<int>(std::lround(waveform->xAt(ms))), waveform->height() / 2};
}

// The cuts' first centiseconds at 25 fps.
std::vector<double> cutTimes(const std::vector<long long>& frames) {
  std::vector<double> times;
  for (long long frame : frames)
    times.push_back(static_cast<double>(corvilen::firstCentisecondOfFrame(frame, {25, 1})));
  return times;
}

}  // namespace

class TimingMarksTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir folder_;
  QString media_;

  // A script of one event with the video opened and the panel shown, once
  // its shot changes and speech are known.
  std::unique_ptr<TestWindow> openWithMedia(const std::vector<std::string>& events = {
                                                timed("0:00:01.00", "0:00:02.00")}) {
    auto window = std::make_unique<TestWindow>();
    corvilen::MainWindow& form = window->form;
    form.openScript(fixture::writeScript(folder_.filePath("marks.ssa"), events));
    if (!Audio1(form)->isChecked()) QTest::keyClick(&form, Qt::Key_F4);
    form.resize(std::max(form.width(), 900), form.height());
    AudioPanel* panel = form.audio().panel();
    panel->setCacheFolder(folder_.filePath("cache"));
    window->dialogs->openAnswers.push_back(media_);
    OpenVideo1(form)->trigger();
    [&] {
      QTRY_VERIFY_WITH_TIMEOUT(
          panel->shotChanges().has_value() && panel->peakBuilder() &&
              panel->peakBuilder()->state() == corvilen::audio::PeakBuilder::State::Done,
          20000);
      QTRY_VERIFY_WITH_TIMEOUT(form.preview().panel()->player().isOpen(), 10000);
    }();
    QApplication::processEvents();
    return window;
  }

 private slots:
  void initTestCase() {
    const QString video = folder_.filePath("shots.mp4");
    const QString sound = folder_.filePath("spoken.wav");
    media_ = folder_.filePath("film.mp4");
    QCOMPARE(timingmedia::writeShotVideo(video, "25"), QString());
    const auto track = timingmedia::writeSpokenTrack(
        sound, {"The quick brown fox jumps over the lazy dog.", "She sells sea shells."},
        {1000, 1500});
    QCOMPARE(track.problem, QString());
    QCOMPARE(timingmedia::run(
                 "ffmpeg", {"-nostdin", "-loglevel", "error", "-y", "-i", video, "-i", sound,
                            "-map", "0:v", "-map", "1:a", "-c:v", "copy", "-c:a", "aac", media_}),
             QString());
  }

  void drawnOnTheWaveformAndTheSlider() {
    auto window = openWithMedia();
    AudioPanel* panel = window->form.audio().panel();
    const std::vector<double> cuts = cutTimes(timingmedia::kShotVideoCuts);
    QCOMPARE(panel->waveform()->shotChanges(), cuts);
    const auto& slider = window->form.preview().panel()->keyFrameBar()->shotChanges();
    QCOMPARE(std::vector<double>(slider.begin(), slider.end()), cuts);
    // Two sentences: a start and an end each.
    QCOMPARE(panel->waveform()->speechEdges().size(), std::size_t{4});
    QVERIFY(panel->notesLabel()->text().contains("4 shot changes"));
  }

  // With Shift a click near a cut takes the cut's time, as with key frames.
  void shiftClickSnapsToACut() {
    auto window = openWithMedia();
    Waveform* waveform = window->form.audio().panel()->waveform();
    waveform->setVisibleStart(3000);
    const double cut = waveform->shotChanges().at(1);  // 3.60
    window->form.audio().setSpeechSnapMs(0);
    QPoint near = pointAt(waveform, cut);
    near.rx() += 4;
    QTest::mouseClick(waveform, Qt::LeftButton, Qt::ShiftModifier, near);
    QCOMPARE(startMs(window->form, 0), cut);
    QTest::mouseClick(waveform, Qt::LeftButton, Qt::NoModifier, near);
    QVERIFY(startMs(window->form, 0) > cut);
  }

  // A boundary chosen near a speech start moves onto it while the setting
  // is on, and stays where it was chosen at 0.
  void clickNearSpeechSnapsWhileTheSettingIsOn() {
    auto window = openWithMedia();
    corvilen::MainWindow& form = window->form;
    Waveform* waveform = form.audio().panel()->waveform();
    const double speechStart = waveform->speechEdges().at(0);
    waveform->setVisibleStart(std::max(0.0, speechStart - 1000));
    window->dialogs->numberAnswers.push_back(150);
    SnapToSpeech1(form)->trigger();
    QCOMPARE(corvilen::speechSnapSetting(), 150);
    const double msPerPixel = waveform->msPerPixel();
    const QPoint before = pointAt(waveform, speechStart - 100);
    QTest::mouseClick(waveform, Qt::LeftButton, Qt::NoModifier, before);
    QCOMPARE(startMs(form, 0), speechStart);
    window->dialogs->numberAnswers.push_back(0);
    SnapToSpeech1(form)->trigger();
    QTest::mouseClick(waveform, Qt::LeftButton, Qt::NoModifier, before);
    QVERIFY(std::abs(startMs(form, 0) - (speechStart - 100)) <= msPerPixel + 10);
  }

  // F11 adds a cut at the frame shown, Shift+F11 removes the one nearest it;
  // the list is kept for the next time the media is shown.
  void theListIsEditedAndKept() {
    auto window = openWithMedia();
    corvilen::MainWindow& form = window->form;
    AudioPanel* panel = form.audio().panel();
    auto& player = form.preview().panel()->player();
    player.seek(8000);  // frame 200
    QTRY_COMPARE(player.position(), 8000LL);
    QTest::keyClick(ListBox3(form), Qt::Key_F11);
    QCOMPARE(form.statusBar()->currentMessage(), QString("Shot change added at frame 200."));
    QCOMPARE(panel->shotChanges()->cuts(), (std::vector<long long>{40, 90, 160, 200, 240}));
    QCOMPARE(form.preview().panel()->keyFrameBar()->shotChanges().size(), std::size_t{5});
    QTest::keyClick(ListBox3(form), Qt::Key_F11);
    QCOMPARE(form.statusBar()->currentMessage(),
             QString("There is a shot change at frame 200 already."));
    player.seek(3680);  // frame 92: the cut at 90 is the nearest
    QTRY_COMPARE(player.position(), 3680LL);
    QTest::keyClick(ListBox3(form), Qt::Key_F11, Qt::ShiftModifier);
    QCOMPARE(form.statusBar()->currentMessage(), QString("Shot change at frame 90 removed."));
    player.seek(5000);
    QTRY_COMPARE(player.position(), 5000LL);
    QTest::keyClick(ListBox3(form), Qt::Key_F11, Qt::ShiftModifier);
    QCOMPARE(form.statusBar()->currentMessage(),
             QString("There is no shot change within 5 frames of frame 125."));

    panel->setMedia(QString());
    QVERIFY(!panel->shotChanges());
    panel->setMedia(media_);
    QTRY_VERIFY_WITH_TIMEOUT(panel->shotChanges().has_value(), 10000);
    QCOMPARE(panel->shotChanges()->cuts(), (std::vector<long long>{40, 160, 200, 240}));
  }

  // The cuts the panel found, and those the user adds and removes, are the
  // ones the checks panel's crosses-cut finding looks at.
  void cutsReachTheChecksPanel() {
    // Event 1 ends three frames into the shot at frame 40 (1.60); event 2
    // would end two frames into one at frame 200 (8.00), which is no cut
    // until the user adds it.
    auto window =
        openWithMedia({timed("0:00:00.72", "0:00:01.72"), timed("0:00:07.00", "0:00:08.08")});
    corvilen::MainWindow& form = window->form;
    form.checks().setOpen(true);
    auto* list = form.findChild<QAbstractItemView*>("ChecksList");
    QVERIFY(list);
    const auto findings = [&] {
      form.checks().flush();
      QStringList shown;
      for (int row = 0; row < list->model()->rowCount(); ++row)
        shown << list->model()->index(row, 0).data().toString();
      return shown;
    };
    const QString first =
        "event 1: crosses-cut: shows 22 frames before the shot change at 0:00:01.60 and 3 after "
        "it, under 6 on one side";
    const QString second =
        "event 2: crosses-cut: shows 25 frames before the shot change at 0:00:08.00 and 2 after "
        "it, under 6 on one side";
    QCOMPARE(findings(), QStringList{first});

    auto& player = form.preview().panel()->player();
    player.seek(8000);  // frame 200
    QTRY_COMPARE(player.position(), 8000LL);
    QTest::keyClick(ListBox3(form), Qt::Key_F11);
    QCOMPARE(findings(), (QStringList{first, second}));

    player.seek(1600);  // frame 40
    QTRY_COMPARE(player.position(), 1600LL);
    QTest::keyClick(ListBox3(form), Qt::Key_F11, Qt::ShiftModifier);
    QCOMPARE(form.statusBar()->currentMessage(), QString("Shot change at frame 40 removed."));
    QCOMPARE(findings(), QStringList{second});
  }

  void sensitivityIsAskedAndKept() {
    auto window = openWithMedia();
    window->dialogs->numberAnswers.push_back(20);
    ShotSensitivity1(window->form)->trigger();
    QCOMPARE(corvilen::shotSensitivitySetting(), 20);
    AudioPanel* panel = window->form.audio().panel();
    QCOMPARE(panel->shotSensitivity(), 20);
    // Found again at the new sensitivity: these cuts are stark enough.
    QTRY_VERIFY_WITH_TIMEOUT(panel->shotChanges() && panel->shotChanges()->sensitivity == 20,
                             10000);
    QCOMPARE(panel->shotChanges()->cuts().size(), std::size_t{4});
    window->dialogs->numberAnswers.push_back(corvilen::audio::kDefaultShotSensitivity);
    ShotSensitivity1(window->form)->trigger();
  }
};

QTEST_MAIN(TimingMarksTest)
#include "tst_timing_marks.moc"
