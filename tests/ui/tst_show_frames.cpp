// View, "Show frames": the frame a time falls in beside the time, in the
// preview's time label and the time editors' tooltips, at the video's rate
// (25 without one), remembered between runs.
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include "AppSettings.h"
#include "FakeDialogs.h"
#include "FormParts.h"
#include "PreviewLink.h"
#include "PreviewPanel.h"
#include "ScriptFixture.h"
#include "TestVideo.h"

using namespace corvilen;

namespace {

QAction* showFrames(const QObject& form) { return form.findChild<QAction*>("ShowFrames1"); }

QLabel* timeLabel(const QObject& form) { return form.findChild<QLabel*>("PreviewTime"); }

// Moves the preview's slider as a drag would.
void slideTo(const QObject& form, int milliseconds) {
  auto* slider = form.findChild<QSlider*>("PreviewSlider");
  slider->setSliderDown(true);
  slider->setValue(milliseconds);
  slider->setSliderDown(false);
}

// The first line of a time group's tooltip.
QString frameLine(QGroupBox* group) { return group->toolTip().section('\n', 0, 0); }

}  // namespace

class ShowFramesTest : public QObject {
  Q_OBJECT

  QTemporaryDir folder_;

  QString script() {
    return fixture::writeScript(
        folder_.filePath("frames.ssa"),
        {fixture::withField(
            fixture::withField(fixture::eventLine("One"), columns::kStartTime, "0:00:02.75"),
            columns::kEndTime, "0:00:04.50")});
  }

 private slots:
  void init() {
    const auto settings = openSettings();
    settings->remove("View/showFrames");
    settings->setValue("Preview/open", true);
    settings->remove("PreviewVideos");
  }

  void offUntilChosenThenRemembered() {
    {
      TestWindow window;
      QAction* entry = showFrames(window.form);
      QVERIFY(entry);
      QVERIFY(View1(window.form)->actions().contains(entry));
      QVERIFY(entry->isCheckable());
      QVERIFY(!entry->isChecked());
      window.form.openScript(script());
      slideTo(window.form, 4000);
      QCOMPARE(timeLabel(window.form)->text(), QString("0:00:04.00"));
      QCOMPARE(GroupBox1(window.form)->toolTip(),
               QString("Double-click the digits or press F2 to type the time"));

      entry->trigger();
      QCOMPARE(timeLabel(window.form)->text(), QString("0:00:04.00  frame 100"));
      QCOMPARE(frameLine(GroupBox1(window.form)),
               QString("0:00:02.75 falls in frame 68 at 25 frames a second"));
      QCOMPARE(frameLine(GroupBox3(window.form)),
               QString("0:00:04.50 falls in frame 112 at 25 frames a second"));
      // The hint about typing stays under it.
      QVERIFY(GroupBox3(window.form)->toolTip().endsWith("press Shift+F2 to type the time"));
      // The label has room for the longer text.
      QVERIFY(
          timeLabel(window.form)->fontMetrics().horizontalAdvance(timeLabel(window.form)->text()) <=
          timeLabel(window.form)->width());
    }
    TestWindow again;
    QVERIFY(showFrames(again.form)->isChecked());
    again.form.openScript(script());
    slideTo(again.form, 1000);
    QCOMPARE(timeLabel(again.form)->text(), QString("0:00:01.00  frame 25"));

    // Off again: the times alone.
    showFrames(again.form)->trigger();
    QCOMPARE(timeLabel(again.form)->text(), QString("0:00:01.00"));
    QVERIFY(!GroupBox1(again.form)->toolTip().contains("frame"));
    QCOMPARE(openSettings()->value("View/showFrames").toBool(), false);
  }

  void framesFollowTheEventAndTheVideosRate() {
    openSettings()->setValue("View/showFrames", true);
    TestWindow window;
    window.form.openScript(script());
    // A time stepped in the editor: the tooltip shows the new time's frame.
    fixture::clickArrow(UpDown4(window.form), true);  // tens of seconds
    QCOMPARE(frameLine(GroupBox1(window.form)),
             QString("0:00:12.75 falls in frame 318 at 25 frames a second"));

    const QString video = folder_.filePath("thirty.avi");
    testvideo::VideoShape shape;
    shape.frames = 150;
    shape.framesPerSecond = 30;
    QCOMPARE(testvideo::write(video, shape), QString());
    window.dialogs->openAnswers.push_back(video);
    OpenVideo1(window.form)->trigger();
    preview::PreviewPanel& panel = *window.form.preview().panel();
    QTRY_VERIFY_WITH_TIMEOUT(!panel.isOpeningVideo() && panel.player().hasVideo(), 20000);
    QCOMPARE(panel.frameRate(), 30.0);
    QCOMPARE(frameLine(GroupBox1(window.form)),
             QString("0:00:12.75 falls in frame 382 at 30 frames a second"));
    slideTo(window.form, 2000);
    QTRY_COMPARE(timeLabel(window.form)->text(), QString("0:00:02.00  frame 60"));
  }
};

QTEST_MAIN(ShowFramesTest)
#include "tst_show_frames.moc"
