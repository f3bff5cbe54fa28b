// The preview panel driven through the real window: what libass draws for
// the demo's events, live redraws after edits, the video under the subtitles
// and the settings it keeps.
#include <QDir>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFile>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <functional>
#include <random>

#include "AssExport.h"
#include "AssRenderer.h"
#include "EventEditor.h"
#include "FormParts.h"
#include "PreviewLink.h"
#include "ScriptFixture.h"
#include "TestVideo.h"
#include "TimeCode.h"

using corvilen::PreviewLink;
using corvilen::preview::PreviewPanel;

namespace {

// The preview's picture in play-area pixels (640 x PlayResY), whatever size
// the panel shows it at, once the picture thread has made the one asked for
// last.
QImage playArea(PreviewPanel& panel) {
  QElapsedTimer waited;
  waited.start();
  while (!panel.player().frameIsCurrent() && waited.elapsed() < 10000) QTest::qWait(2);
  return panel.frame()->frame().scaled(640, 480, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

// Opening runs off the window's thread: waits for it to end.
void openingEnds(PreviewPanel& panel) {
  QElapsedTimer waited;
  waited.start();
  while (panel.isOpeningVideo() && waited.elapsed() < 20000) QTest::qWait(5);
}

using PixelTest = std::function<bool(QRgb)>;

bool isRed(QRgb p) { return qRed(p) > 160 && qGreen(p) < 70 && qBlue(p) < 70; }
bool isGreen(QRgb p) { return qGreen(p) > 90 && qRed(p) < 60 && qBlue(p) < 60; }
bool isLit(QRgb p) { return qRed(p) + qGreen(p) + qBlue(p) > 120; }

int countIn(const QImage& image, QRect area, const PixelTest& test) {
  int count = 0;
  area &= image.rect();
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) count += test(image.pixel(x, y)) ? 1 : 0;
  return count;
}

// The box around every pixel that passes the test.
QRect boundsOf(const QImage& image, const PixelTest& test) {
  QRect bounds;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (test(image.pixel(x, y))) bounds |= QRect(x, y, 1, 1);
  return bounds;
}

QRect topThird() { return {0, 0, 640, 160}; }
QRect bottomThird() { return {0, 320, 640, 160}; }

// Selects the event as a click in the list does.
void clickEvent(corvilen::MainWindow& form, int index) {
  ListBox3(form)->setCurrentIndex(ListBox3(form)->items().index(index));
  QCOMPARE(form.document().eventSelection(), index);
}

void useBlackBackground(PreviewPanel& panel) { panel.backgroundBox()->setCurrentIndex(1); }

}  // namespace

class PreviewTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir folder_;

  // A window with a copy of the demo open and the preview shown (F5).
  std::unique_ptr<TestWindow> openDemo() {
    auto window = std::make_unique<TestWindow>();
    const QString path = folder_.filePath("demo.ssa");
    QFile::remove(path);
    QFile::copy(CORVILEN_EXAMPLES "/demo.ssa", path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    window->form.openScript(path);
    // The preview takes a new script on the event loop's next turn.
    QTest::qWait(0);
    if (!Preview1(window->form)->isChecked()) QTest::keyClick(&window->form, Qt::Key_F5);
    // Shown, it reads the times in slices from the next turn on.
    if (!QTest::qWaitFor([&] { return !window->form.preview().panel()->scene().reading(); }))
      qWarning("the preview did not read the script");
    return window;
  }

  PreviewPanel& panelOf(TestWindow& window) { return *window.form.preview().panel(); }

  // Where the text stands at the first two moments of [start, end) at which
  // it is on screen in two different places; how fast it moves is the
  // export's choice, so the moments are looked for.
  static std::pair<QRect, QRect> twoPlaces(PreviewPanel& panel, long long start, long long end) {
    QRect first;
    for (long long time = start; time < end; time += 200) {
      panel.setTime(time);
      const QRect shown = boundsOf(playArea(panel), isLit);
      if (shown.isEmpty()) continue;
      if (first.isEmpty())
        first = shown;
      else if (shown.topLeft() != first.topLeft())
        return {first, shown};
    }
    return {first, first};
  }

 private slots:
  // Every test starts with no settings: the preview closed, no videos.
  void init() {
    SettingsTestMode settingsInTheTestFolder;
    PreviewLink::settings()->clear();
  }

  void f5ShowsThePreviewAndItIsRemembered() {
    {
      TestWindow window;
      QVERIFY(!window.form.preview().dock()->isVisible());
      QTest::keyClick(&window.form, Qt::Key_F5);
      QVERIFY(Preview1(window.form)->isChecked());
      QVERIFY(window.form.preview().dock()->isVisible());
      QVERIFY(window.form.findChild<QWidget*>("Preview"));
    }
    {
      TestWindow window;
      QVERIFY(window.form.preview().dock()->isVisible());
      Preview1(window.form)->trigger();
      QVERIFY(!window.form.preview().dock()->isVisible());
      Preview1(window.form)->trigger();
      window.form.preview().dock()->close();  // the dock's own close button
      QVERIFY(!Preview1(window.form)->isChecked());
    }
    TestWindow window;
    QVERIFY(!window.form.preview().dock()->isVisible());
  }

  // A script opened with the preview remembered open, as a launch with a
  // script does, is drawn without any click or edit.
  void aScriptOpenedWithThePreviewShownIsDrawnAtOnce() {
    PreviewLink::settings()->setValue("Preview/open", true);
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    QVERIFY(form.preview().dock()->isVisible());
    const QString path = folder_.filePath("shown.ssa");
    QFile::remove(path);
    QFile::copy(CORVILEN_EXAMPLES "/demo.ssa", path);
    form.openScript(path);
    PreviewPanel& panel = *form.preview().panel();
    QTRY_VERIFY(panel.player().frameIsCurrent());
    QVERIFY(countIn(playArea(panel), bottomThird(), isLit) > 50);
  }

  void redEventAtTheTopIsDrawnThereAndFollowsEdits() {
    auto window = openDemo();
    corvilen::MainWindow& form = window->form;
    PreviewPanel& panel = panelOf(*window);
    useBlackBackground(panel);
    clickEvent(form, 0);
    fixture::pick(ComboBox1(form), 2);                      // Red
    QTest::mouseClick(RadioButton2(form), Qt::LeftButton);  // top centre
    QImage image = playArea(panel);
    QVERIFY(countIn(image, topThird(), isRed) > 50);
    QCOMPARE(countIn(image, bottomThird(), isRed), 0);

    fixture::pick(ComboBox1(form), 3);  // Green
    image = playArea(panel);
    QCOMPARE(countIn(image, image.rect(), isRed), 0);
    QVERIFY(countIn(image, topThird(), isGreen) > 50);

    QTest::mouseClick(RadioButton6(form), Qt::LeftButton);  // bottom centre
    image = playArea(panel);
    QCOMPARE(countIn(image, topThird(), isGreen), 0);
    QVERIFY(countIn(image, bottomThird(), isGreen) > 50);
  }

  void aKeystrokeRedrawsTheText() {
    auto window = openDemo();
    corvilen::MainWindow& form = window->form;
    PreviewPanel& panel = panelOf(*window);
    useBlackBackground(panel);
    clickEvent(form, 0);
    const QRect before = boundsOf(playArea(panel), isLit);
    RichEdit1(form)->setFocus();
    RichEdit1(form)->moveCursor(QTextCursor::End);
    QTest::keyClicks(RichEdit1(form), " and much more text on the last line");
    const QRect after = boundsOf(playArea(panel), isLit);
    QVERIFY2(after.width() > before.width(), "the longer line is drawn wider");
  }

  // Every event on screen at the moment is drawn: an inserted event (0-10 s,
  // top left) shown at 5 s stands above the demo's second event (5-9 s,
  // bottom centre); deleting it takes it away again.
  void insertedAndDeletedEventsAreDrawnAndTakenAway() {
    auto window = openDemo();
    corvilen::MainWindow& form = window->form;
    PreviewPanel& panel = panelOf(*window);
    useBlackBackground(panel);
    clickEvent(form, 0);
    Insertevent1(form)->trigger();
    QCOMPARE(form.document().eventSelection(), 1);
    QCOMPARE(panel.time(), 5000LL);
    QImage image = playArea(panel);
    QVERIFY(countIn(image, topThird(), isLit) > 50);
    QVERIFY(countIn(image, bottomThird(), isLit) > 50);

    DeleteEevent1(form)->trigger();
    panel.setTime(5000);
    image = playArea(panel);
    QCOMPARE(countIn(image, topThird(), isLit), 0);
    QVERIFY(countIn(image, bottomThird(), isLit) > 50);
  }

  // What the export had to change for an event on screen stands beside the
  // frame, and goes when the event is fixed.
  void exportNotesForEventsOnScreenAreShown() {
    auto window = openDemo();
    corvilen::MainWindow& form = window->form;
    PreviewPanel& panel = panelOf(*window);
    clickEvent(form, 2);  // the scroll text, box 120-300
    QVERIFY(panel.notesLabel()->isHidden());
    const auto typeAndLeave = [&](corvilen::TEdit* edit, const QString& text) {
      edit->setFocus();
      edit->selectAll();
      QTest::keyClick(edit, Qt::Key_Backspace);
      QTest::keyClicks(edit, text);
      RichEdit1(form)->setFocus();
    };
    typeAndLeave(Edit4(form), "700");  // Y2 below the 480-pixel play area
    playArea(panel);
    QVERIFY(panel.notesLabel()->isVisible());
    QVERIFY2(panel.notesLabel()->text().contains("event 3"),
             qPrintable(panel.notesLabel()->text()));
    QVERIFY(panel.notesLabel()->text().contains("700"));
    typeAndLeave(Edit4(form), "300");
    playArea(panel);
    QVERIFY(panel.notesLabel()->isHidden());
  }

  void scrollTextRisesInsideItsBox() {
    auto window = openDemo();
    corvilen::MainWindow& form = window->form;
    PreviewPanel& panel = panelOf(*window);
    useBlackBackground(panel);
    clickEvent(form, 2);  // Scroll Up;45;120;300, 0:00:10.00-0:00:20.00
    const auto [early, later] = twoPlaces(panel, 10000, 20000);
    QVERIFY2(later.top() < early.top(), "the text moved up");
    for (const QRect& shown : {early, later}) {
      QVERIFY(shown.top() >= 120 - 2);
      QVERIFY(shown.bottom() <= 300 + 2);
    }
  }

  void bannerRunsAcross() {
    auto window = openDemo();
    corvilen::MainWindow& form = window->form;
    PreviewPanel& panel = panelOf(*window);
    useBlackBackground(panel);
    clickEvent(form, 3);  // Banner;07, 0:00:21.00-0:00:29.00
    const auto [early, later] = twoPlaces(panel, 21000, 29000);
    QVERIFY(early.left() != later.left());
  }

  // Without a media file the slider spans the script, to a second past its
  // last event.
  void selectingAnEventMovesToItAndTheSliderSpansTheScript() {
    auto window = openDemo();
    PreviewPanel& panel = panelOf(*window);
    clickEvent(window->form, 1);  // 0:00:05.00-0:00:09.00
    QCOMPARE(panel.slider()->minimum(), 0);
    QCOMPARE(panel.slider()->maximum(), 41000);  // the last event ends at 0:00:40.00
    QVERIFY(panel.time() >= 5000 && panel.time() < 9000);
    panel.setTime(6250);
    QCOMPARE(panel.timeLabel()->text(), QString("0:00:06.25"));
    panel.setPlaying(true);
    QCOMPARE(panel.playButton()->isChecked(), true);
    QTRY_VERIFY(panel.time() > 6250);
    panel.setPlaying(false);
  }

  // A hidden preview follows the events but makes no picture (no libass
  // work behind the user's back); showing it makes the one at the position.
  void aHiddenPreviewMakesNoPictureUntilItShows() {
    auto window = openDemo();
    corvilen::MainWindow& form = window->form;
    PreviewPanel& panel = panelOf(*window);
    corvilen::preview::Player& player = panel.player();
    QTRY_VERIFY(player.frameIsCurrent());
    const long long shownBefore = player.frameTime();
    Preview1(form)->trigger();
    QVERIFY(!form.preview().dock()->isVisible());
    clickEvent(form, 1);  // 0:00:05.00-0:00:09.00
    QVERIFY(panel.time() >= 5000 && panel.time() < 9000);
    QTest::qWait(100);
    QVERIFY(!player.frameIsCurrent());
    QCOMPARE(player.frameTime(), shownBefore);
    Preview1(form)->trigger();
    QTRY_VERIFY(player.frameIsCurrent());
    QCOMPARE(player.frameTime(), panel.time());
  }

  // A moment with more events on screen than the preview draws: the first
  // in the script and the current one are drawn, and the notes say how many
  // are left out.
  void aCrowdedMomentDrawsTheFirstEventsAndTheCurrentOne() {
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    corvilen::Lines events;
    for (int i = 0; i < 400; ++i) {
      std::string line = fixture::eventLine("event " + std::to_string(i + 1));
      line = fixture::withField(line, corvilen::columns::kStartTime, "0:00:01.00");
      events.push_back(fixture::withField(line, corvilen::columns::kEndTime, "0:00:09.00"));
    }
    form.openScript(fixture::writeScript(folder_.filePath("crowded.ssa"), events));
    if (!Preview1(form)->isChecked()) QTest::keyClick(&form, Qt::Key_F5);
    PreviewPanel& panel = *form.preview().panel();
    useBlackBackground(panel);
    clickEvent(form, 300);
    QTest::mouseClick(RadioButton2(form), Qt::LeftButton);  // top centre
    // The others stand at the left, the first of the script from the top.
    const QImage image = playArea(panel);
    QVERIFY2(countIn(image, {200, 0, 240, 60}, isLit) > 50, "the current event is drawn");
    QVERIFY2(countIn(image, {0, 0, 120, 30}, isLit) > 50, "the first event is drawn");
    const QString notes = panel.notesLabel()->text();
    QVERIFY2(notes.startsWith("400 events are on screen at once; the preview draws 128 of them"),
             qPrintable(notes));
    QVERIFY(panel.notesLabel()->isVisible());
  }

  // libass's track keeps the events it holds and reads only those that
  // came or changed: after moments that add, drop and change events it
  // draws what a track read afresh draws.
  void theTrackKeptEventByEventDrawsAsOneReadAfresh() {
    using corvilen::preview::AssEvent;
    using corvilen::preview::TrackEvent;
    const std::string header = corvilen::preview::assHeader(corvilen::headerTemplate());
    const auto event = [](const char* text, const char* alignment) {
      return std::make_shared<const AssEvent>(
          AssEvent{std::string("Dialogue: 0,0:00:00.00,0:00:10.00,MainB,,0,0,0,,{\\") + alignment +
                       "}" + text,
                   {}});
    };
    const auto top = event("top of the screen", "an8");
    const auto middle = event("in the middle", "an5");
    const auto bottom = event("at the bottom", "an2");
    const auto changed = event("changed in the middle", "an5");
    corvilen::preview::AssRenderer kept;
    kept.setHeader(header);
    kept.setEvents(std::vector<TrackEvent>{{0, 0, top}, {1, 1, middle}, {2, 2, bottom}});
    kept.setEvents(std::vector<TrackEvent>{{1, 1, changed}, {2, 2, bottom}});
    kept.setEvents(std::vector<TrackEvent>{{0, 0, top}, {1, 1, changed}, {2, 2, bottom}});
    QCOMPARE(kept.eventCount(), 3);
    corvilen::preview::AssRenderer fresh;
    fresh.setHeader(header);
    fresh.setEvents(std::vector<TrackEvent>{{0, 0, top}, {1, 1, changed}, {2, 2, bottom}});
    QImage keptPicture(640, 480, QImage::Format_RGB32);
    keptPicture.fill(Qt::black);
    QImage freshPicture = keptPicture;
    QVERIFY(kept.renderOnto(keptPicture, 1000));
    QVERIFY(fresh.renderOnto(freshPicture, 1000));
    QCOMPARE(keptPicture, freshPicture);
  }

  // What the scene keeps for the moment shown (the events on screen, their
  // ASS form and notes, the latest end) follows every kind of change as a
  // fresh look at the lines would find it: edits of times and text, inserts
  // and deletes before and after the events shown, batch shifts, undo and
  // redo.
  void theMomentKeptFollowsEveryChange() {
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    std::mt19937 random(29);
    corvilen::Lines events;
    for (int i = 0; i < 80; ++i) {
      const int start = std::uniform_int_distribution<int>(0, 1200)(random);
      const int length = std::uniform_int_distribution<int>(-100, 900)(random);
      std::string line = fixture::eventLine(i % 5 == 0 ? "{\\cZZ}odd colour" : "plain text");
      line = fixture::withField(line, corvilen::columns::kStartTime, corvilen::timeCodeOf(start));
      events.push_back(fixture::withField(line, corvilen::columns::kEndTime,
                                          corvilen::timeCodeOf(std::max(0, start + length))));
    }
    form.openScript(fixture::writeScript(folder_.filePath("moment.ssa"), events));
    if (!Preview1(form)->isChecked()) QTest::keyClick(&form, Qt::Key_F5);
    PreviewPanel& panel = *form.preview().panel();
    corvilen::preview::PreviewScene& scene = panel.scene();
    const auto agrees = [&](const char* after) {
      const corvilen::ScriptDocument& document = form.document();
      const long long moment = panel.time();
      std::vector<int> onScreen;
      long long latestEnd = -1;
      for (int index = 0; index < document.eventCount(); ++index) {
        long long start = -1;
        long long end = -1;
        if (!corvilen::preview::eventTimes(document.line(index), start, end)) continue;
        latestEnd = std::max(latestEnd, end);
        if (start <= moment && moment < end) onScreen.push_back(index);
      }
      QVERIFY2(scene.eventsAt(moment) == onScreen, after);
      QVERIFY2(scene.latestEnd() == latestEnd, after);
      const auto subtitles = scene.subtitlesAt(moment);
      QCOMPARE(subtitles->onScreen, static_cast<int>(onScreen.size()));
      for (const corvilen::preview::TrackEvent& drawn : subtitles->events) {
        const corvilen::preview::AssEvent fresh = corvilen::preview::assEvent(
            document.header(), document.line(drawn.index), drawn.index + 1, document.codePage());
        QVERIFY2(drawn.event->dialogue == fresh.dialogue, after);
        QVERIFY2(drawn.event->notes == fresh.notes, after);
      }
    };
    for (int round = 0; round < 120 && !QTest::currentTestFailed(); ++round) {
      const int count = form.document().eventCount();
      clickEvent(form, std::uniform_int_distribution<int>(0, count - 1)(random));
      const char* operation = "";
      switch (std::uniform_int_distribution<int>(0, 8)(random)) {
        case 0:
          operation = "a later start";
          fixture::clickArrow(UpDown5(form), true);
          break;
        case 1:
          operation = "an earlier end";
          fixture::clickArrow(UpDown12(form), false);
          break;
        case 2:
          operation = "typing";
          RichEdit1(form)->setFocus();
          QTest::keyClicks(RichEdit1(form), "x");
          break;
        case 3:
          operation = "an inserted event";
          Insertevent1(form)->trigger();
          break;
        case 4:
          operation = "a deleted event";
          if (count > 1) DeleteEevent1(form)->trigger();
          break;
        case 5:
          operation = "undo";
          Undo1(form)->trigger();
          break;
        case 6:
          operation = "redo";
          Redo1(form)->trigger();
          break;
        case 7: {
          operation = "a shift of every event";
          std::vector<int> all(static_cast<std::size_t>(count));
          for (int index = 0; index < count; ++index) all[static_cast<std::size_t>(index)] = index;
          form.guarded([&] { form.editing().shiftTimes(all, 10); });
          break;
        }
        default:
          operation = "another moment";
          panel.setTime(std::uniform_int_distribution<int>(0, 12000)(random));
          break;
      }
      playArea(panel);
      agrees(operation);
    }
  }

  // A closed preview keeps no event times: it reads one from its line when
  // asked. Opened again, it reads them all on the turns after the command,
  // an edit made meanwhile included, and its slider reaches past the last
  // end.
  void aHiddenPreviewKeepsNoTimesAndCatchesUpWhenItShows() {
    auto window = openDemo();
    corvilen::MainWindow& form = window->form;
    PreviewPanel& panel = panelOf(*window);
    corvilen::preview::PreviewScene& scene = panel.scene();
    QVERIFY(scene.timesKept());
    Preview1(form)->trigger();
    QVERIFY(!scene.timesKept());
    clickEvent(form, 1);
    fixture::clickArrow(UpDown8(form), true);  // its end an hour later
    // The first event whose times differ from its line's (-1 for none), and
    // the last end of all.
    const auto differsFromTheLines = [&](long long& lastEnd) {
      lastEnd = -1;
      for (int index = 0; index < form.document().eventCount(); ++index) {
        long long start = -1;
        long long end = -1;
        if (!corvilen::preview::eventTimes(form.document().line(index), start, end))
          start = end = -1;
        const corvilen::preview::EventTimes times = scene.times(index);
        if (times.start != start || times.end != end) return index;
        lastEnd = std::max(lastEnd, end);
      }
      return -1;
    };
    long long lastEnd = -1;
    QCOMPARE(scene.eventCount(), form.document().eventCount());
    QCOMPARE(differsFromTheLines(lastEnd), -1);
    QVERIFY(lastEnd >= 3600 * 1000);
    Preview1(form)->trigger();
    QVERIFY(scene.timesKept());
    // The command reads none: the times come in slices on the turns after.
    QVERIFY(scene.reading());
    QCOMPARE(differsFromTheLines(lastEnd), -1);
    auto* slider = form.findChild<QSlider*>("PreviewSlider");
    QVERIFY(slider);
    // Read in slices from the next turn on.
    QTRY_COMPARE(static_cast<long long>(slider->maximum()), lastEnd + PreviewPanel::kMarginMs);
    QCOMPARE(differsFromTheLines(lastEnd), -1);
  }

  void videoAppearsUnderTheSubtitleAndIsRememberedPerScript() {
    const QString video = folder_.filePath("blue.avi");
    testvideo::VideoShape shape;
    shape.frames = 30;
    shape.framesPerSecond = 10;
    QCOMPARE(testvideo::write(video, shape), QString());
    QString scriptPath;
    std::string scriptBytes;
    {
      auto window = openDemo();
      scriptPath = StaticText4(window->form)->text();
      scriptBytes = fixture::bytesOf(scriptPath);
      PreviewPanel& panel = panelOf(*window);
      clickEvent(window->form, 0);
      window->dialogs->openAnswers.push_back(video);
      OpenVideo1(window->form)->trigger();
      openingEnds(panel);
      QVERIFY(window->dialogs->messages.empty());
      QCOMPARE(panel.frameRate(), 10.0);
      QTRY_VERIFY(panel.player().frameIsCurrent());
      const QImage image = playArea(panel);
      const auto isBlue = [](QRgb p) { return qBlue(p) > 180 && qRed(p) < 60 && qGreen(p) < 60; };
      QVERIFY2(countIn(image, QRect(0, 200, 640, 80), isBlue) > 20000, "video frame shown");
      QVERIFY2(countIn(image, bottomThird(), isLit) > countIn(image, bottomThird(), isBlue),
               "subtitle drawn over it");
    }
    QCOMPARE(fixture::bytesOf(scriptPath), scriptBytes);
    auto again = openDemo();
    openingEnds(panelOf(*again));
    QVERIFY(panelOf(*again).player().hasVideo());
    QCOMPARE(panelOf(*again).player().path(), video);
    // Another script has no video of its own.
    again->form.openScript(fixture::copyFixture(folder_, "event_list.ssa"));
    QVERIFY(!panelOf(*again).player().isOpen());
  }

  // Frame i of the test video has its light square at x = 4 i: seeking to
  // any time, in any order, must show the frame of that time.
  void videoSeeksToTheFrameOfTheTime() {
    const QString video = folder_.filePath("seek.mp4");
    testvideo::VideoShape shape;
    shape.codec = "libx264";
    shape.width = 640;
    shape.height = 480;
    shape.frames = 100;
    shape.keyFrameInterval = 25;
    shape.bFrames = 2;
    if (!testvideo::write(video, shape).isEmpty()) {
      shape.codec = "mpeg4";
      QCOMPARE(testvideo::write(video, shape), QString());
    }
    corvilen::preview::VideoSource source;
    QVERIFY(source.open(video));
    QCOMPARE(source.frameRate(), 25.0);
    for (long long time : {3000, 520, 1990, 2000, 2040, 2100, 3960, 10, 1230, 1240}) {
      const QImage frame = source.frameAt(time);
      QVERIFY(!frame.isNull());
      int squareX = -1;
      for (int x = 0; x < frame.width() && squareX < 0; ++x)
        if (qGray(frame.pixel(x, 20)) > 200) squareX = x;
      const int expected = static_cast<int>(time * 25 / 1000) * 4;
      QVERIFY2(std::abs(squareX - expected) <= 2,
               qPrintable(QString("at %1 ms the square is at %2, not %3")
                              .arg(time)
                              .arg(squareX)
                              .arg(expected)));
    }
    QVERIFY(source.frameAt(60000).isNull());
  }

  void unreadableVideoIsReportedAndThePreviewGoesOn_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");  // empty: a folder of that name
    QTest::newRow("not a video") << "broken.mp4" << QByteArray("this is not a video at all");
    QTest::newRow("empty file") << "empty.mkv" << QByteArray("\0", 0);
    QTest::newRow("folder") << "folder.avi" << QByteArray();
    QTest::newRow("colon in the name") << "take:2.mp4" << QByteArray("no video either");
  }

  void unreadableVideoIsReportedAndThePreviewGoesOn() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    auto window = openDemo();
    const QString broken = folder_.filePath(name);
    if (content.isNull())
      QDir(folder_.path()).mkdir(name);
    else
      fixture::writeBytes(broken, std::string_view(content.constData(), content.size()));
    window->dialogs->openAnswers.push_back(broken);
    OpenVideo1(window->form)->trigger();
    openingEnds(panelOf(*window));
    QCOMPARE(window->dialogs->messages.size(), std::size_t(1));
    QVERIFY(window->dialogs->messages[0].text.contains("cannot be read"));
    QCOMPARE(window->dialogs->messages[0].caption, QString("Caution!"));
    PreviewPanel& panel = panelOf(*window);
    QVERIFY(!panel.player().isOpen());
    clickEvent(window->form, 0);
    QVERIFY(countIn(playArea(panel), bottomThird(), isLit) > 0);
  }

  // The docked preview keeps its share of the window's width as the window
  // grows, as it does when maximized, and the picture grows with it.
  void previewTakesTheRoomOfALargerWindow() {
    auto window = openDemo();
    corvilen::MainWindow& form = window->form;
    QDockWidget* dock = form.preview().dock();
    PreviewPanel& panel = panelOf(*window);
    form.resize(1100, 700);
    QTest::qWait(50);
    playArea(panel);
    const double share = double(dock->width()) / form.width();
    const int before = panel.frame()->frameRect().width();
    QVERIFY2(share > 0.2, qPrintable(QString("the preview has %1 of the width").arg(share)));
    const QString target = qEnvironmentVariable("CORVILEN_SCREENSHOTS");
    if (!target.isEmpty()) form.grab().save(target + "/preview-window-normal.png");

    form.resize(1900, 1040);  // a maximized window on a full HD screen
    QTRY_VERIFY2(std::abs(double(dock->width()) / form.width() - share) < 0.02,
                 qPrintable(QString("%1 of %2").arg(dock->width()).arg(form.width())));
    playArea(panel);
    QVERIFY2(
        panel.frame()->frameRect().width() > before * 3 / 2,
        qPrintable(
            QString("%1 wide, %2 before").arg(panel.frame()->frameRect().width()).arg(before)));
    QCOMPARE(panel.frame()->frame().size(), panel.frame()->frameRect().size());
    if (!target.isEmpty()) form.grab().save(target + "/preview-window-large.png");

    // The separator moved by hand sets a new share, kept when it shrinks.
    form.resizeDocks({dock}, {form.width() / 3}, Qt::Horizontal);
    QTest::qWait(50);
    const double chosen = double(dock->width()) / form.width();
    form.resize(1300, 800);
    QTRY_VERIFY2(
        std::abs(double(dock->width()) / form.width() - chosen) < 0.02,
        qPrintable(
            QString("%1 of %2, %3 chosen").arg(dock->width()).arg(form.width()).arg(chosen)));
  }

  // Not a check: with CORVILEN_SCREENSHOTS naming a folder, saves pictures of
  // the window with the preview for the README and for a look by eye.
  void screenshots() {
    const QString target = qEnvironmentVariable("CORVILEN_SCREENSHOTS");
    if (target.isEmpty()) QSKIP("CORVILEN_SCREENSHOTS not set");
    const QString video = folder_.filePath("shot.mp4");
    testvideo::VideoShape shape;
    shape.width = 640;
    shape.height = 480;
    shape.frames = 1000;
    shape.colour = QColor(40, 70, 110);
    QCOMPARE(testvideo::write(video, shape), QString());
    auto window = openDemo();
    PreviewPanel& panel = panelOf(*window);
    const struct {
      int event;
      const char* name;
    } shots[] = {{0, "preview-subtitle"}, {1, "preview-tags"}, {2, "preview-scroll"},
                 {3, "preview-banner"},   {4, "preview-big"},  {5, "preview-karaoke"}};
    for (const auto& shot : shots) {
      clickEvent(window->form, shot.event);
      playArea(panel);
      window->form.grab().save(target + "/" + shot.name + ".png");
    }
    window->dialogs->openAnswers.push_back(video);
    OpenVideo1(window->form)->trigger();
    openingEnds(panel);
    clickEvent(window->form, 0);
    QTRY_VERIFY(panel.player().frameIsCurrent());
    panel.frame()->repaint();
    window->form.grab().save(target + "/preview-video.png");
  }
};

QTEST_MAIN(PreviewTest)
#include "tst_preview.moc"
