// The audio timing panel driven through the real window: the tone drawn
// where it sounds, times set with the mouse through the time editors' path,
// snapping, scrolling to the selected event, "Commit and go to next event",
// and the sentence for a file without audio.
#include <QApplication>
#include <QDockWidget>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>

#include "AudioLink.h"
#include "FormParts.h"
#include "FrequencyTiles.h"
#include "PreviewLink.h"
#include "ScriptFixture.h"
#include "TestAudio.h"

using corvilen::AudioLink;
using corvilen::preview::AudioPanel;
using corvilen::preview::Waveform;
namespace columns = corvilen::columns;

namespace {

// Drives the audio panel in a real main window and reads the outcome from the drawn image, the
// event line, the undo text or the focus. Most tests begin with openWithTone(), which loads three
// events and the tone, selects event 1 and waits until the peaks are built. They then set zoom and
// scroll position, and only after that turn milliseconds into pixels, because xAt() depends on
// both. The tests share one folder, and the panel's open or closed state carries over from one
// window to the next.
std::string timed(const char* start, const char* end, const char* text = "words") {
  return fixture::withField(
      fixture::withField(fixture::eventLine(text), columns::kStartTime, start), columns::kEndTime,
      end);
}

std::string startOf(const corvilen::MainWindow& form, int event) {
  return corvilen::readField(fixture::line(form, event), columns::kStartTime);
}
std::string endOf(const corvilen::MainWindow& form, int event) {
  return corvilen::readField(fixture::line(form, event), columns::kEndTime);
}

// The time code H:MM:SS.cc in milliseconds.
double msOf(const std::string& timeCode) {
  // Digits sit at fixed places, so the hour has one digit; at() throws if the code is too short.
  // For 0:00:07.80 the seconds give 7000 and the hundredths 80 * 10, together 7800.
  const auto digit = [&](std::size_t i) { return timeCode.at(i) - '0'; };
  return ((digit(0) * 60.0 + digit(2) * 10 + digit(3)) * 60 + digit(5) * 10 + digit(6)) * 1000 +
         (digit(8) * 10 + digit(9)) * 10;
}

// Green must stand out from red as well as be bright, which rules out white and grey: at 200 for
// each channel, 200 is not above 240.
bool isWave(QRgb p) { return qGreen(p) > 150 && qGreen(p) > qRed(p) + 40; }

// Wave pixels in the column at x, below the ruler.
int waveHeightAt(const QImage& image, int x) {
  int count = 0;
  for (int y = Waveform::kRulerHeight; y < image.height(); ++y)
    count += isWave(image.pixel(x, y)) ? 1 : 0;
  return count;
}

// Selects the event as a click in the list does, as the outermost handler.
void select(corvilen::MainWindow& form, int index) {
  form.guarded([&] { fixture::selectEvent(form, index); });
}

// Rounding to a whole pixel can move the time by half a pixel, which is 40 ms at 80 ms per pixel.
// The point holds only for the current zoom and scroll position.
QPoint pointAt(Waveform* waveform, double ms) {
  return {static_cast<int>(std::lround(waveform->xAt(ms))), waveform->height() / 2};
}

}  // namespace

class AudioPanelTest : public QObject {
  Q_OBJECT

 private:
  // Lives as long as the test object, so the tone is written once and each window is given the
  // same cache folder.
  QTemporaryDir folder_;
  QString tone_;

  // A script of three events (1.00-2.00, 4.00-7.00, 7.20-7.80) with the
  // tone file's waveform shown (F4) under the editor, at least 800 px wide.
  std::unique_ptr<TestWindow> openWithTone() {
    // Kept on the heap so that the window's address stays the same when it is handed to the test.
    auto window = std::make_unique<TestWindow>();
    const QString script =
        fixture::writeScript(folder_.filePath("timing.ssa"),
                             {timed("0:00:01.00", "0:00:02.00"), timed("0:00:04.00", "0:00:07.00"),
                              timed("0:00:07.20", "0:00:07.80")});
    window->form.openScript(script);
    // F4 toggles the panel and its state is remembered from earlier windows, so pressing it
    // unconditionally could close the panel.
    if (!Audio1(window->form)->isChecked()) QTest::keyClick(&window->form, Qt::Key_F4);
    AudioLink& audio = window->form.audio();
    // Has to come before setMedia(), which starts the work on the peaks; otherwise that work would
    // begin with the panel's default cache folder.
    audio.panel()->setCacheFolder(folder_.filePath("cache"));
    // The width matters to the tests: at 2.5 ms per pixel, 800 pixels show the 2 s that the
    // scrolling test counts on.
    window->form.resize(std::max(window->form.width(), 820), window->form.height());
    audio.setMedia(tone_);
    select(window->form, 1);
    // On failure the QTRY macro executes a plain return, which would not compile in a function
    // that returns a pointer. Inside the lambda it only ends the wait: the failure is recorded and
    // the window is still returned.
    [&] {
      // The builder can still be null while the media loads, so it is tested before its state is
      // asked for.
      QTRY_VERIFY_WITH_TIMEOUT(
          audio.panel()->waveform()->message().isEmpty() && audio.panel()->peakBuilder() &&
              audio.panel()->peakBuilder()->state() == corvilen::audio::PeakBuilder::State::Done,
          10000);
    }();
    QApplication::processEvents();
    return window;
  }

 private slots:
  void initTestCase() {
    // Runs once before all other tests. write() returns its complaint, so an empty string means
    // that the tone exists.
    tone_ = folder_.filePath("tone.wav");
    QCOMPARE(testaudio::write(tone_, {.channels = 1}), QString());
  }

  void viewMenuOpensThePanelAndRemembersIt() {
    {
      TestWindow window;
      QVERIFY(View1(window.form)->actions().contains(Audio1(window.form)));
      QVERIFY(View1(window.form)->actions().contains(Spectrogram1(window.form)));
      QCOMPARE(Audio1(window.form)->text(), QString("Audio"));
      QVERIFY(Audio1(window.form)->isCheckable());
      // Brings the panel to the closed state whatever was remembered, so the next F4 is certain to
      // open it.
      if (Audio1(window.form)->isChecked()) QTest::keyClick(&window.form, Qt::Key_F4);
      QTest::keyClick(&window.form, Qt::Key_F4);
      QVERIFY(Audio1(window.form)->isChecked());
      QVERIFY(window.form.audio().dock()->isVisible());
      QVERIFY(window.form.findChild<Waveform*>("Waveform"));
    }
    // The first window is destroyed at the end of the block above, so this one can know of the
    // open panel only from what was saved.
    TestWindow again;
    QVERIFY(Audio1(again.form)->isChecked());
    QVERIFY(again.form.audio().dock()->isVisible());
    // Closes the panel again, which is one reason why later tests look at the menu item before
    // they press F4.
    Audio1(again.form)->trigger();
    QVERIFY(!again.form.audio().dock()->isVisible());
  }

  void toneIsDrawnTallAndSilenceFlat() {
    auto window = openWithTone();
    Waveform* waveform = window->form.audio().panel()->waveform();
    waveform->setZoomStep(6);  // 20 ms per pixel: 0 to 8 s fit in 400 px
    waveform->setVisibleStart(0);
    // The playhead (where selecting the event moved the player) is a line of
    // its own: out of the columns looked at.
    window->form.preview().panel()->player().seek(0);
    // The player reports its new position later, so the picture is taken only once the playhead
    // has left the columns to be measured.
    QTRY_COMPARE(waveform->playheadMs(), 0.0);
    const QImage image = waveform->grab().toImage();
    const int waveArea = image.height() - Waveform::kRulerHeight;
    // The tone runs from about 5 s to 6 s. Samples keep 100 ms from its ends, five pixels at this
    // zoom, so rounding to a column cannot put one on the wrong side.
    for (double ms : {5100.0, 5500.0, 5900.0})
      QVERIFY2(waveHeightAt(image, static_cast<int>(waveform->xAt(ms))) > waveArea * 6 / 10,
               qPrintable(QString("tone at %1 ms").arg(ms)));
    for (double ms : {500.0, 3000.0, 4900.0, 6100.0, 7500.0})
      QVERIFY2(waveHeightAt(image, static_cast<int>(waveform->xAt(ms))) <= 3,
               qPrintable(QString("silence at %1 ms").arg(ms)));
  }

  void clickSetsTheTimeUnderThePointer_data() {
    QTest::addColumn<int>("zoomStep");
    QTest::addColumn<bool>("start");
    QTest::addColumn<double>("ms");
    QTest::addColumn<QString>("undoText");
    QTest::newRow("left click, finest zoom") << 0 << true << 4500.0 << "Undo Start time";
    QTest::newRow("left click, 10 ms per px") << 4 << true << 4500.0 << "Undo Start time";
    QTest::newRow("left click, 80 ms per px") << 10 << true << 4500.0 << "Undo Start time";
    QTest::newRow("right click, 10 ms per px") << 4 << false << 6730.0 << "Undo End time";
    // 7490 lies beyond the next event's start at 7.20: a plain click may make events overlap.
    QTest::newRow("right click, 40 ms per px") << 8 << false << 7490.0 << "Undo End time";
  }

  void clickSetsTheTimeUnderThePointer() {
    QFETCH(int, zoomStep);
    QFETCH(bool, start);
    QFETCH(double, ms);
    QFETCH(QString, undoText);
    auto window = openWithTone();
    corvilen::MainWindow& form = window->form;
    Waveform* waveform = form.audio().panel()->waveform();
    waveform->setZoomStep(zoomStep);
    // An empty range just brings that instant into view. It follows the zoom change, since the
    // zoom decides how much time fits the width.
    waveform->showRange(ms, ms);
    QTest::mouseClick(waveform, start ? Qt::LeftButton : Qt::RightButton, {},
                      pointAt(waveform, ms));
    const std::string written = start ? startOf(form, 1) : endOf(form, 1);
    // Allows one pixel for the rounded click and 5 ms for the rounding to hundredths: 15 ms at 10
    // ms per pixel, 85 ms at 80.
    QVERIFY2(std::abs(msOf(written) - ms) <= waveform->msPerPixel() + 5, written.c_str());
    QCOMPARE(Undo1(form)->text(), undoText);
    // Through the time editors: the digits and the display entry show it too.
    const auto& labels = start ? StartSekundenB(form) : EndSekundenB(form);
    // Index 6 is the last digit of the seconds: the 4 in 0:00:04.50.
    QCOMPARE(labels->text(), QString(written[6]));
    QVERIFY(fixture::entry(form, 1).find(written) != std::string::npos);
    // The markers follow the line.
    QCOMPARE(waveform->property(start ? "visibleStartMs" : "visibleEndMs").isValid(), true);
  }

  void startPastTheEndIsAllowed() {
    auto window = openWithTone();
    corvilen::MainWindow& form = window->form;
    Waveform* waveform = form.audio().panel()->waveform();
    waveform->setZoomStep(6);
    waveform->setVisibleStart(0);
    QTest::mouseClick(waveform, Qt::LeftButton, {}, pointAt(waveform, 7500));
    // 7500 ms is exactly 375 pixels from the start of the view at 20 ms per pixel, so the time can
    // be compared exactly. The end stays at 7.00 and is not pushed along.
    QCOMPARE(startOf(form, 1), std::string("0:00:07.50"));
    QCOMPARE(endOf(form, 1), std::string("0:00:07.00"));
  }

  void shiftDragSnaps_data() {
    QTest::addColumn<bool>("shift");
    QTest::addColumn<double>("keyFrameMs");
    QTest::addColumn<double>("pointerPixels");  // right of the key frame
    QTest::addColumn<QString>("expected");
    // The key frame at 5236 ms is cut to hundredths, not rounded up, which gives 5.23.
    QTest::newRow("shift, key frame 5 px away") << true << 5236.0 << 5.0 << "0:00:05.23";
    QTest::newRow("shift, key frame 8 px away") << true << 5236.0 << 8.0 << "0:00:05.23";
    // The key frame lies 223.6 pixels from the view's start at 3000 ms. Twelve more make 235.6,
    // rounded to 236, so the pointer stands at 3000 + 2360 = 5360 ms. The distance of 12.4 pixels
    // is out of reach, while the 8.4 of the row before still snaps.
    QTest::newRow("shift, too far: the pointer") << true << 5236.0 << 12.0 << "0:00:05.36";
    QTest::newRow("no shift: the pointer") << false << 5236.0 << 5.0 << "0:00:05.29";
  }

  void shiftDragSnaps() {
    QFETCH(bool, shift);
    QFETCH(double, keyFrameMs);
    QFETCH(double, pointerPixels);
    QFETCH(QString, expected);
    auto window = openWithTone();
    corvilen::MainWindow& form = window->form;
    Waveform* waveform = form.audio().panel()->waveform();
    waveform->setZoomStep(4);  // 10 ms per pixel
    waveform->setVisibleStart(3000);
    waveform->setKeyFrames({keyFrameMs});
    const Qt::KeyboardModifiers modifiers = shift ? Qt::ShiftModifier : Qt::NoModifier;
    // Event 1 starts at 4.00, so the press lands on its start marker and the drag takes hold of
    // it.
    const QPoint from = pointAt(waveform, 4000);  // the start marker
    const QPoint to(static_cast<int>(std::lround(waveform->xAt(keyFrameMs) + pointerPixels)),
                    from.y());
    QTest::mousePress(waveform, Qt::LeftButton, modifiers, from);
    // mouseMove() takes no modifier keys, so Shift reaches the waveform with the press and the
    // release.
    QTest::mouseMove(waveform, to);
    QTest::mouseRelease(waveform, Qt::LeftButton, modifiers, to);
    QCOMPARE(QString::fromStdString(startOf(form, 1)), expected);
    // A drag is one step.
    Undo1(form)->trigger();
    // A single undo returns to the time before the press, although press, move and release all
    // reached the waveform.
    QCOMPARE(startOf(form, 1), std::string("0:00:04.00"));
  }

  void shiftSnapsToNeighbourBoundary() {
    auto window = openWithTone();
    corvilen::MainWindow& form = window->form;
    Waveform* waveform = form.audio().panel()->waveform();
    waveform->setZoomStep(4);
    waveform->setVisibleStart(3000);
    // The next event starts at 7.20; the end marker is dragged near it.
    const QPoint from = pointAt(waveform, 7000);
    // 60 ms past the neighbour's start is 6 pixels at this zoom, within snapping reach; without
    // the snap the end would become 7.26.
    const QPoint to = pointAt(waveform, 7260);
    QTest::mousePress(waveform, Qt::RightButton, Qt::ShiftModifier, from);
    QTest::mouseRelease(waveform, Qt::RightButton, Qt::ShiftModifier, to);
    QCOMPARE(endOf(form, 1), std::string("0:00:07.20"));
  }

  void selectingAnotherEventScrollsToIt() {
    auto window = openWithTone();
    corvilen::MainWindow& form = window->form;
    Waveform* waveform = form.audio().panel()->waveform();
    waveform->setZoomStep(0);  // 2.5 ms per pixel: 2 s in view
    select(form, 0);
    // Events 0 and 2 together span 1.00 to 7.80, far more than the 2 s in view, so at least one of
    // the two selections has to scroll.
    QVERIFY(waveform->visibleStartMs() <= 1000 && waveform->visibleEndMs() >= 2000);
    select(form, 2);
    QVERIFY(waveform->visibleStartMs() <= 7200 && waveform->visibleEndMs() >= 7800);
    QCOMPARE(waveform->property("visibleStartMs").toDouble(), waveform->visibleStartMs());
  }

  void nextEventCommitsAndMakesANewOneAtTheEnd() {
    auto window = openWithTone();
    corvilen::MainWindow& form = window->form;
    form.activateWindow();
    // Shortcuts and the focus checks below need an active window.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    const auto commit = [&] {
      QTest::keyClick(&form, Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier);
    };
    commit();
    // Event 2 already exists, so this commit only moves on to it; the next one starts from the
    // last event and has to create another.
    QCOMPARE(form.document().eventSelection(), 2);
    // The last event placed bottom centre in yellow: the new one follows it.
    QTest::mouseClick(RadioButton6(form), Qt::LeftButton);
    fixture::pick(ComboBox1(form), 6);
    const std::string last = fixture::line(form, 2);
    commit();
    QCOMPARE(form.document().eventCount(), 4);
    QCOMPARE(form.document().eventSelection(), 3);
    // The new event begins where the last one ends, at 7.80, and lasts 2 s, which gives 9.80.
    QCOMPARE(startOf(form, 3), std::string("0:00:07.80"));
    QCOMPARE(endOf(form, 3), std::string("0:00:09.80"));
    const std::string made = fixture::line(form, 3);
    // The attribute columns from 63 up to 146 are copied from the last event, which is why its
    // position and colour were changed first. The line ends at 146, so none of the old text came
    // along.
    QCOMPARE(made.substr(63, 146 - 63), last.substr(63, 146 - 63));
    QCOMPARE(made.size(), std::size_t{146});
    QCOMPARE(Undo1(form)->text(), QString("Undo New event"));
    // The caret is in the empty text box: typing fills the new event.
    QCOMPARE(QApplication::focusWidget(), RichEdit1(form));
    QTest::keyClicks(QApplication::focusWidget(), "Hello");
    QCOMPARE(corvilen::readText(fixture::line(form, 3)), std::string("Hello"));
    // Two undo steps are enough: the five typed letters count as one, and the second removes the
    // event itself.
    Undo1(form)->trigger();
    Undo1(form)->trigger();
    QCOMPARE(form.document().eventCount(), 3);
  }

  // Timing is click, type, click: neither the waveform nor the preview's
  // controls take the keys from the text box.
  void aClickElsewhereLeavesTheKeysWithTheText_data() {
    QTest::addColumn<QString>("target");
    QTest::newRow("waveform click") << "Waveform";
    // Not a widget's name like the other targets: it selects the drag branch of the test.
    QTest::newRow("waveform drag") << "WaveformDrag";
    QTest::newRow("waveform scroll bar") << "WaveformScroll";
    QTest::newRow("preview slider") << "PreviewSlider";
    QTest::newRow("preview picture") << "Preview";
  }

  void aClickElsewhereLeavesTheKeysWithTheText() {
    QFETCH(QString, target);
    auto window = openWithTone();
    corvilen::MainWindow& form = window->form;
    // The slider and picture rows need the preview on screen; as F5 toggles it, the menu item is
    // checked first.
    if (!Preview1(form)->isChecked()) QTest::keyClick(&form, Qt::Key_F5);
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // A click in the top left corner puts the caret before the first letter, which is why the x
    // typed at the end must give "xwords".
    QTest::mouseClick(RichEdit1(form)->viewport(), Qt::LeftButton, {}, QPoint(2, 2));
    QTRY_COMPARE(QApplication::focusWidget(), RichEdit1(form));
    Waveform* waveform = form.audio().panel()->waveform();
    if (target == "WaveformDrag") {
      waveform->showRange(4000, 7000);
      const QPoint from = pointAt(waveform, 4000);
      QTest::mousePress(waveform, Qt::LeftButton, {}, from);
      // Built by hand because a drag needs a move that reports the left button as held, which
      // QTest::mouseMove() has no argument for. The button that caused the event is NoButton, as
      // for any move.
      QMouseEvent move(QEvent::MouseMove, pointAt(waveform, 4600),
                       waveform->mapToGlobal(pointAt(waveform, 4600)), Qt::NoButton, Qt::LeftButton,
                       {});
      QApplication::sendEvent(waveform, &move);
      QTest::mouseRelease(waveform, Qt::LeftButton, {}, pointAt(waveform, 4600));
    } else {
      auto* widget = form.findChild<QWidget*>(target);
      QVERIFY(widget && widget->isVisible());
      QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }
    // Lets focus changes still waiting in the queue happen before the focus is checked.
    QApplication::processEvents();
    QCOMPARE(QApplication::focusWidget(), RichEdit1(form));
    QTest::keyClicks(QApplication::focusWidget(), "x");
    QCOMPARE(corvilen::readText(fixture::line(form, 1)), std::string("xwords"));
  }

  void spectrogramShowsTheToneAtItsFrequency() {
    auto window = openWithTone();
    corvilen::MainWindow& form = window->form;
    Waveform* waveform = form.audio().panel()->waveform();
    waveform->setZoomStep(6);
    waveform->setVisibleStart(0);
    Spectrogram1(form)->trigger();
    QVERIFY(Spectrogram1(form)->isChecked());
    QVERIFY(form.audio().panel()->scaleBox()->isVisible());
    corvilen::audio::Spectrogram* spectrogram = form.audio().panel()->spectrogram();
    QVERIFY(spectrogram);
    waveform->grab();  // the view asks for its tiles
    // Tiles are computed after the first grab has asked for them, so only a second grab, taken
    // once that work is done, can show them.
    spectrogram->waitIdle();
    const QImage image = waveform->grab().toImage();
    const int height = image.height() - Waveform::kRulerHeight;
    // Frequency rises linearly from the bottom edge to topHz() below the ruler. With a top of 8000
    // Hz, for example, 1 kHz would lie seven eighths of the way down.
    const int toneRow =
        Waveform::kRulerHeight + static_cast<int>((1 - 1000 / spectrogram->topHz()) * height);
    // Takes the strongest red value of five rows around the tone, so a row or two of rounding does
    // not matter; min() keeps the lowest rows inside the image.
    const auto brightest = [&](double ms) {
      int level = 0;
      const int x = static_cast<int>(waveform->xAt(ms));
      for (int y = toneRow - 2; y <= toneRow + 2; ++y)
        level = std::max(level, qRed(image.pixel(x, std::min(y, image.height() - 1))));
      return level;
    };
    QVERIFY2(brightest(5500) > 150, "the tone at 1 kHz");  // under the shaded range
    QVERIFY2(brightest(3000) < 60, "silence");
    // Back to the waveform, remembered either way.
    Spectrogram1(form)->trigger();
    QVERIFY(!waveform->spectrogramShown());
  }

  // The player drives the panel: its position is the playhead, and the key
  // frames it reads from the video opened are the ones the panel snaps to.
  void playheadAndKeyFramesComeFromThePlayer() {
    const QString video = folder_.filePath("frames.mp4");
    QCOMPARE(testaudio::write(video, {.seconds = 3, .videoOnly = true}), QString());
    auto window = openWithTone();
    // The answer must be queued before the action is triggered, because the action asks for the
    // file at once.
    window->dialogs->openAnswers.push_back(video);
    OpenVideo1(window->form)->trigger();
    QVERIFY(window->dialogs->messages.empty());
    auto& player = window->form.preview().panel()->player();
    Waveform* waveform = window->form.audio().panel()->waveform();
    // Key frames arrive some time after the video is opened. Waiting for at least two keeps the
    // comparison below from passing on empty lists.
    QTRY_VERIFY_WITH_TIMEOUT(player.keyFrames().size() >= 2, 10000);
    // The panel receives them after the player does; equal sizes also make the indexing in the
    // loop valid.
    QTRY_COMPARE(waveform->keyFrames().size(), player.keyFrames().size());
    for (std::size_t index = 0; index < player.keyFrames().size(); ++index)
      QCOMPARE(waveform->keyFrames()[index], static_cast<double>(player.keyFrames()[index]));
    player.seek(1500);
    QTRY_COMPARE(waveform->playheadMs(), 1500.0);
  }

  // Sets up its own window, because openWithTone() loads the tone and waits for finished peaks,
  // whereas here a message has to appear in place of a waveform.
  void fileWithoutAudioSaysSo() {
    auto window = std::make_unique<TestWindow>();
    const QString picture = folder_.filePath("picture.mp4");
    QCOMPARE(testaudio::write(picture, {.seconds = 1, .videoOnly = true}), QString());
    if (!Audio1(window->form)->isChecked()) QTest::keyClick(&window->form, Qt::Key_F4);
    AudioPanel* panel = window->form.audio().panel();
    panel->setCacheFolder(folder_.filePath("cache"));
    window->form.audio().setMedia(picture);
    // The missing track is noticed only after loading, hence the wait. The message names the file
    // without its folder.
    QTRY_COMPARE(panel->waveform()->message(), QString("No audio in picture.mp4."));
  }
};

QTEST_MAIN(AudioPanelTest)
#include "tst_audio_panel.moc"
