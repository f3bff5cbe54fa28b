// Timing, "Post-process timing..." and "Time a transcript...", and the checks
// panel's snap of a crosses-cut finding, through the window's controls.
#include <QAbstractItemView>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "AppSettings.h"
#include "CheckProfiles.h"
#include "ChecksLink.h"
#include "EventLine.h"
#include "FakeDialogs.h"
#include "FormParts.h"
#include "ScriptDocument.h"
#include "ScriptFixture.h"
#include "SettingsDialog.h"
#include "TimeCode.h"
#include "TimingToolDialogs.h"

using namespace corvilen;

namespace {

// Start and end are given in centiseconds, so 100 becomes 0:00:01.00. Both are written over the
// fixture line's own times, and its other fields stay as the fixture made them.
std::string timedEvent(int start, int end, std::string_view text = "Hello") {
  std::string line = fixture::eventLine(text);
  line = fixture::withField(line, columns::kStartTime, timeCodeOf(start));
  return fixture::withField(line, columns::kEndTime, timeCodeOf(end));
}

// Flattens the script to start, end, start, end and so on in centiseconds, so the event at index i
// has its times at 2i and 2i + 1. Each time code must parse, because the result is dereferenced
// directly.
QList<int> timesOf(const corvilen::MainWindow& form) {
  QList<int> times;
  for (int event = 0; event < form.document().eventCount(); ++event) {
    const std::string& line = fixture::line(form, event);
    times << *centisecondsOf(readField(line, columns::kStartTime))
          << *centisecondsOf(readField(line, columns::kEndTime));
  }
  return times;
}

// Joins the cells of each top-level row with single spaces; child rows are not visited. An empty
// cell still adds its separator, so an expected string would need the extra space.
QStringList rowsOf(QTreeWidget* tree) {
  QStringList rows;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) {
    QStringList cells;
    for (int column = 0; column < tree->columnCount(); ++column)
      cells << tree->topLevelItem(i)->text(column);
    rows << cells.join(' ');
  }
  return rows;
}

}  // namespace

// A test that needs a dialog queues a handler in modalAnswers before it triggers the menu entry.
// The handler runs inside trigger(), so the locals it captures by reference are filled in by the
// time the checks read them.
class TimingToolsTest : public QObject {
  Q_OBJECT

 private slots:
  // At 25 frames a second one frame is 4 centiseconds. Closing a gap leaves two frames before the
  // next event: event 1 ends at 220 - 8 = 212 and event 2 at 312 - 8 = 304, while the 15 frames
  // after event 3 stay open.
  void postProcessListsEveryChangeAndAppliesTheTickedOnes() {
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    QTemporaryDir folder;
    // Gaps of 5, 3 and 15 frames at 25 frames a second.
    const Lines before{timedEvent(100, 200), timedEvent(220, 300), timedEvent(312, 400),
                       timedEvent(460, 600)};
    form.openScript(fixture::writeScript(folder.filePath("s.ssa"), before));
    QStringList listed;
    window.dialogs->modalAnswers.push_back([&](QDialog* dialog) {
      auto* post = qobject_cast<PostProcessDialog*>(dialog);
      // A dialog of another kind is cancelled, so the test fails at a comparison below instead of
      // through a null pointer.
      if (!post) return int(QDialog::Rejected);
      auto* changes = post->findChild<QTreeWidget*>("PostProcessChanges");
      listed = rowsOf(changes);
      // A lead-out of 40 ms is one frame; the list follows it.
      post->findChild<QSpinBox*>("PostProcessLeadOut")->setValue(40);
      // The tree is read again straight away, still inside the handler, so the new proposal has to
      // be in place by then.
      post->propose();
      listed << rowsOf(changes);
      // Event 2 is left as it is.
      changes->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
      return int(QDialog::Accepted);
    });
    PostProcess1(form)->trigger();
    // Two rows come from the first proposal and four from the one with the lead-out. Event 1 goes
    // from 200 to 204 and then on to 212, so it carries both reasons. Event 2 reaches 304 by the
    // lead-out alone, which is already two frames before 312, so no gap closing is named for it.
    QCOMPARE(listed, (QStringList{
                         "1 0:00:01.00 0:00:02.00 0:00:01.00 0:00:02.12 gap closed",
                         "2 0:00:02.20 0:00:03.00 0:00:02.20 0:00:03.04 gap closed",
                         "1 0:00:01.00 0:00:02.00 0:00:01.00 0:00:02.12 lead-out, gap closed",
                         "2 0:00:02.20 0:00:03.00 0:00:02.20 0:00:03.04 lead-out",
                         "3 0:00:03.12 0:00:04.00 0:00:03.12 0:00:04.04 lead-out",
                         "4 0:00:04.60 0:00:06.00 0:00:04.60 0:00:06.04 lead-out",
                     }));
    // Event 2 keeps its end at 300 because its row was unticked; the other three ends are the
    // listed ones.
    QCOMPARE(timesOf(form), (QList<int>{100, 212, 220, 300, 312, 404, 460, 604}));
    QCOMPARE(Undo1(form)->text(), "Undo Post-process timing");
    Undo1(form)->trigger();
    QCOMPARE(form.document().events(), before);
  }

  // Event 1 is outside the selection and keeps its end at 200, although its gap would be closed in
  // a run over the whole script. Event 2 closes up to 304. Event 3 has no event after it, so its
  // end stays at 400.
  void postProcessOfTheSelectedEventsOnly() {
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    QTemporaryDir folder;
    const Lines before{timedEvent(100, 200), timedEvent(220, 300), timedEvent(312, 400)};
    form.openScript(fixture::writeScript(folder.filePath("s.ssa"), before));
    auto& view = *ListBox3(form);
    // ClearAndSelect drops whatever was selected after opening; the plain Select then adds to it,
    // leaving exactly events 2 and 3.
    view.selectionModel()->select(view.items().index(1), QItemSelectionModel::ClearAndSelect);
    view.selectionModel()->select(view.items().index(2), QItemSelectionModel::Select);
    bool offered = false;
    window.dialogs->modalAnswers.push_back([&](QDialog* dialog) {
      auto* post = qobject_cast<PostProcessDialog*>(dialog);
      if (!post) return int(QDialog::Rejected);
      offered = post->selectedEvents->isEnabled() && post->selectedEvents->isChecked();
      return int(QDialog::Accepted);
    });
    PostProcess1(form)->trigger();
    QVERIFY(offered);
    QCOMPARE(timesOf(form), (QList<int>{100, 200, 220, 304, 312, 400}));
  }

  void transcriptBecomesEventsInOneStep() {
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    QTemporaryDir folder;
    const Lines before{timedEvent(100, 200, "Kept"), timedEvent(1000, 1200, "Kept too")};
    form.openScript(fixture::writeScript(folder.filePath("s.ssa"), before));
    // Starts as true so that the check below also fails if the handler never reaches the dialog.
    bool replaceOffered = true;
    window.dialogs->modalAnswers.push_back([&](QDialog* dialog) {
      auto* transcript = qobject_cast<TranscriptDialog*>(dialog);
      if (!transcript) return int(QDialog::Rejected);
      // The whole script by default, where nothing may be replaced.
      replaceOffered = transcript->replaceInside->isEnabled();
      transcript->text->setPlainText("One two three\nFour five six\n");
      transcript->from->setText("0:00:03.00");
      transcript->to->setText("0:00:06.00");
      return int(QDialog::Accepted);
    });
    TimeTranscript1(form)->trigger();
    QVERIFY(!replaceOffered);
    QCOMPARE(form.document().eventCount(), 4);
    QCOMPARE(readText(fixture::line(form, 1)), "One two three");
    QCOMPARE(readText(fixture::line(form, 2)), "Four five six");
    // Both lines have 13 characters and get equal shares: 300 centiseconds less a gap of 8 leaves
    // 146 each, so 300 to 446 and 454 to 600. mid(2, 4) skips the two times of the event before
    // them.
    QCOMPARE(timesOf(form).mid(2, 4), (QList<int>{300, 446, 454, 600}));
    // The first of the new events becomes the current one.
    QCOMPARE(form.document().eventSelection(), 1);
    QCOMPARE(Undo1(form)->text(), "Undo Time a transcript");
    // Both are listed for review, and marked in the event list.
    form.checks().setOpen(true);
    form.checks().flush();
    auto* findings = form.findChild<QAbstractItemView*>("ChecksList");
    // Retries while the event loop runs, so rows that arrive a little later still count.
    QTRY_COMPARE(findings->model()->rowCount(), 2);
    QCOMPARE(findings->model()->index(0, 0).data().toString(),
             "event 2: review: timed from a transcript; check its times");
    QCOMPARE(ListBox3(form)->items().index(2).data(Qt::ToolTipRole).toString(),
             "event 3: review: timed from a transcript; check its times");

    // A stretch the user chose may replace the events inside it.
    window.dialogs->modalAnswers.push_back([&](QDialog* dialog) {
      auto* transcript = qobject_cast<TranscriptDialog*>(dialog);
      if (!transcript) return int(QDialog::Rejected);
      transcript->text->setPlainText("Instead");
      // 9.00 to 13.00 encloses "Kept too" at 10.00 to 12.00. That event goes and one comes in, so
      // the count stays at 4.
      transcript->from->setText("0:00:09.00");
      transcript->to->setText("0:00:13.00");
      replaceOffered = transcript->replaceInside->isEnabled();
      transcript->replaceInside->setChecked(true);
      return int(QDialog::Accepted);
    });
    TimeTranscript1(form)->trigger();
    QVERIFY(replaceOffered);
    QCOMPARE(form.document().eventCount(), 4);
    QCOMPARE(readText(fixture::line(form, 3)), "Instead");
    // Each transcript is one step, replacement included, so two undos lead back to the opened
    // script.
    Undo1(form)->trigger();
    Undo1(form)->trigger();
    QCOMPARE(form.document().events(), before);
  }

  void transcriptWithoutTextChangesNothing() {
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    QTemporaryDir folder;
    form.openScript(fixture::writeScript(folder.filePath("s.ssa"), {timedEvent(100, 200)}));
    // Accepts the dialog untouched, with its text still empty.
    window.dialogs->modalAnswers.push_back([](QDialog*) { return int(QDialog::Accepted); });
    TimeTranscript1(form)->trigger();
    QCOMPARE(window.dialogs->messages.size(), std::size_t(1));
    QCOMPARE(window.dialogs->messages.front().text,
             "The transcript has no text to time.\n\nNothing was added.");
    QVERIFY(!form.document().canUndo());
  }

  void crossesCutIsSnappedFromTheChecksPanel() {
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    QTemporaryDir folder;
    // 1.00 to 4.12: three frames into the shot that starts at frame 100 (4.00).
    form.openScript(fixture::writeScript(folder.filePath("s.ssa"), {timedEvent(100, 412)}));
    form.checks().setOpen(true);
    // Cuts are given as frame numbers: frame 100 at 25 frames a second is 4.00 seconds. The end at
    // 4.12 is frame 103.
    form.checks().setTimingMarks(TimingMarks{FrameRate{25, 1}, {100}, {}});
    form.checks().flush();
    auto* list = form.findChild<QAbstractItemView*>("ChecksList");
    auto* snap = form.findChild<QPushButton*>("ChecksSnap");
    QTRY_COMPARE(list->model()->rowCount(), 1);
    QVERIFY(list->model()->index(0, 0).data().toString().startsWith("event 1: crosses-cut: "));
    // The button depends on a current finding, so the row has to be chosen before the click.
    QVERIFY(!snap->isEnabled());
    list->setCurrentIndex(list->model()->index(0, 0));
    QVERIFY(snap->isEnabled());
    QTest::mouseClick(snap, Qt::LeftButton);
    // The end lands two frames before the cut, 400 - 8 = 392, and the start is not moved.
    QCOMPARE(timesOf(form), (QList<int>{100, 392}));
    QCOMPARE(Undo1(form)->text(), "Undo Snap to cut");
    form.checks().flush();
    QCOMPARE(list->model()->rowCount(), 0);
    Undo1(form)->trigger();
    QCOMPARE(timesOf(form), (QList<int>{100, 412}));
  }

  // The post-processor's numbers are part of each profile: edited in the
  // Settings dialog, kept in the settings, and taken from the built-in
  // profile when settings written before them lack them.
  void profilesKeepThePostProcessorsNumbers() {
    TestWindow window;
    SettingsDialog dialog(&window.form, builtInProfiles());
    QTableWidget* table = dialog.table;
    // The column is looked up by its heading, so the test holds when columns are added or
    // reordered.
    int snapColumn = -1;
    for (int column = 0; column < table->columnCount(); ++column)
      if (table->horizontalHeaderItem(column)->text() == "Snap (frames)") snapColumn = column;
    QVERIFY(snapColumn >= 0);
    QCOMPARE(table->item(1, snapColumn)->text(), "12");
    table->item(1, snapColumn)->setText("8");
    QString why;
    // The result is empty when a cell is refused, and why then carries the reason into the failure
    // message.
    const auto edited = dialog.profiles(&why);
    QVERIFY2(edited, qPrintable(why));
    QCOMPARE((*edited)[1].snapFrames, 8);
    QCOMPARE((*edited)[1].closeGapFrames, 12);

    const auto settings = openSettings();
    saveCheckProfiles(*settings, *edited);
    QCOMPARE(loadCheckProfiles(*settings)[1], (*edited)[1]);
    // Written before the numbers existed: Broadcast's own are taken.
    for (const char* key : {"leadInMs", "leadOutMs", "closeGapFrames", "snapFrames"})
      settings->remove(QString("CheckProfiles/2/") + key);
    // The saved value was 8 and the built-in one is 12, so a match shows that the fallback was
    // used. Row 1 is stored under 2 because the settings count profiles from 1.
    QCOMPARE(loadCheckProfiles(*settings)[1].snapFrames, builtInProfiles()[1].snapFrames);
  }
};

QTEST_MAIN(TimingToolsTest)
#include "tst_timing_tools.moc"
