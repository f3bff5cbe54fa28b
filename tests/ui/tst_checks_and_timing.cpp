// The checks in the window (marks, tooltips, the Checks panel) and the batch
// timing commands on a multi-selection, through the window's controls.
#include <QDockWidget>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include "ChecksLink.h"
#include "DocumentChecks.h"
#include "EventLine.h"
#include "FakeDialogs.h"
#include "FindReplaceDialog.h"
#include "FormParts.h"
#include "ScriptDocument.h"
#include "ScriptFixture.h"
#include "TimeCode.h"
#include "TimingDialogs.h"

using namespace corvilen;

namespace {

// Times are in centiseconds, so 350 is written as 0:00:03.50. The end is not compared with the
// start, which lets a test build an event that ends before it begins, such as 400 to 200.
std::string timedEvent(int start, int end, std::string_view text = "Hello") {
  std::string line = fixture::eventLine(text);
  line = fixture::withField(line, columns::kStartTime, timeCodeOf(start));
  return fixture::withField(line, columns::kEndTime, timeCodeOf(end));
}

// Returns start and end in centiseconds. Both parsed times are dereferenced without a test, so the
// event must exist and hold readable times.
std::pair<int, int> timesOf(const corvilen::MainWindow& form, int event) {
  const std::string& line = fixture::line(form, event);
  return {*centisecondsOf(readField(line, columns::kStartTime)),
          *centisecondsOf(readField(line, columns::kEndTime))};
}

// Scrolls before asking for the rectangle: visualRect answers in viewport coordinates, and for a
// row scrolled out of view its center would lie where a click cannot hit it.
QPoint entryPoint(corvilen::MainWindow& form, int row) {
  ListBox3(form)->scrollTo(ListBox3(form)->items().index(row));
  return ListBox3(form)->visualRect(ListBox3(form)->items().index(row)).center();
}

// The click goes to the viewport because that is the widget an item view takes mouse events
// through, and the one entryPoint's coordinates belong to.
void click(corvilen::MainWindow& form, int row, Qt::KeyboardModifiers modifiers = {}) {
  QTest::mouseClick(ListBox3(form)->viewport(), Qt::LeftButton, modifiers, entryPoint(form, row));
}

// Reads the findings from the view's model rather than from what is painted, so scrolling does not
// matter. The view is looked up by object name and must exist.
QStringList panelLines(corvilen::MainWindow& form) {
  auto* list = form.findChild<QAbstractItemView*>("ChecksList");
  QStringList lines;
  for (int row = 0; row < list->model()->rowCount(); ++row)
    lines << list->model()->index(row, 0).data().toString();
  return lines;
}

}  // namespace

// Drives the checks and the batch timing commands and compares the document, the event list and
// the panel afterwards. Most tests open a freshly written script in a window of their own; the
// background check is tested on a bare ScriptDocument with DocumentChecks. Modal dialogs are
// answered by functions queued in modalAnswers before the command is triggered, and flush() or a
// waiting macro must come before findings are compared after an edit.
class ChecksAndTimingTest : public QObject {
  Q_OBJECT

 private slots:
  void findingsFollowEditsUndoAndRedo() {
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    QTemporaryDir folder;
    form.openScript(fixture::writeScript(folder.filePath("s.ssa"),
                                         {timedEvent(100, 300), timedEvent(400, 600)}));
    Checks1(form)->trigger();
    auto* panel = form.findChild<QDockWidget*>("Checks");
    QVERIFY(panel && panel->isVisible());
    QCOMPARE(panelLines(form), QStringList());
    QVERIFY(ListBox3(form)->items().index(1).data(Qt::ToolTipRole).isNull());

    // The second event's end typed below its start.
    fixture::selectEvent(form, 1);
    // The field exists only after typeEndTime() has opened it, and the text reaches the document
    // only through commitTypedTime(), so the three calls must keep this order.
    form.typeEndTime();
    form.typedTimeField()->setText("0:00:03.50");
    QVERIFY(form.commitTypedTime());
    // Brings pending checks up to date now, so that the comparisons below do not depend on a turn
    // of the event loop.
    form.checks().flush();
    // Rows count from 0 but messages from 1, so row 1 is "event 2". Its start stays at 400
    // (0:00:04.00) while the end is now 350.
    const QString inverted =
        "event 2: ends-before-start: ends at 0:00:03.50, not after its start at 0:00:04.00";
    QCOMPARE(panelLines(form), QStringList{inverted});
    QCOMPARE(ListBox3(form)->items().index(1).data(Qt::ToolTipRole).toString(), inverted);
    // QIcon has no equality operator; equal cache keys show that both are copies of one icon. This
    // needs markOf to hand out the same icon for a severity each time.
    QCOMPARE(ListBox3(form)->items().index(1).data(Qt::DecorationRole).value<QIcon>().cacheKey(),
             ChecksLink::markOf(Severity::Error).cacheKey());

    // The typed time is one undo step: a single Undo puts the end back to 0:00:06.00 and the
    // finding goes with it.
    Undo1(form)->trigger();
    form.checks().flush();
    QCOMPARE(panelLines(form), QStringList());
    Redo1(form)->trigger();
    form.checks().flush();
    QCOMPARE(panelLines(form), QStringList{inverted});

    // Double-clicking the finding selects its event.
    fixture::selectEvent(form, 0);
    auto* list = form.findChild<QAbstractItemView*>("ChecksList");
    const QModelIndex finding = list->model()->index(0, 0);
    const QPoint place = list->visualRect(finding).center();
    // A single click on the finding must leave event 0 selected; only the double click below may
    // move the selection to event 1.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, place);
    QCOMPARE(form.document().eventSelection(), 0);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, place);
    QCOMPARE(form.document().eventSelection(), 1);
    QCOMPARE(ListBox3(form)->ItemIndex(), 1);
  }

  // Opening shows the script at once and checks it on the next turn of the
  // event loop; an edit made before that turn is part of the check.
  void aNewScriptIsCheckedAfterItShows() {
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    QTemporaryDir folder;
    // The panel is open before the script is loaded, so its summary label can be read while the
    // check is still waiting.
    form.checks().setOpen(true);
    form.openScript(fixture::writeScript(folder.filePath("s.ssa"),
                                         {timedEvent(100, 300), timedEvent(400, 200)}));
    auto* summary = form.findChild<QLabel*>("ChecksSummary");
    // Must be read before anything turns the event loop. The second event ends at 200, before its
    // start at 400, yet it has no tooltip while the check is pending.
    QCOMPARE(summary->text(), "Checking...");
    QVERIFY(ListBox3(form)->items().index(1).data(Qt::ToolTipRole).isNull());

    fixture::selectEvent(form, 1);
    form.typeEndTime();
    form.typedTimeField()->setText("0:00:05.00");
    QVERIFY(form.commitTypedTime());
    // Waiting here runs the event loop and with it the delayed check. The end is now 500 against a
    // start of 400, so nothing is found.
    QTRY_COMPARE(summary->text(), "No findings");
    QCOMPARE(panelLines(form), QStringList());

    // Undo brings back the loaded end of 200. That finding was not there before the edit, so it
    // has to come from checking the line again.
    Undo1(form)->trigger();
    form.checks().flush();
    QCOMPARE(panelLines(form),
             QStringList{"event 2: ends-before-start: ends at 0:00:02.00, not after its start "
                         "at 0:00:04.00"});
  }

  // The whole check of a new script runs on a worker thread; what changes
  // while it runs is in the findings it leaves: changed lines are checked
  // again after it, an insertion or removal starts it again.
  void aWholeCheckInTheBackgroundTakesInTheChangesMadeMeanwhile_data() {
    // The number selects the branch taken in the test; 3 falls to the final else.
    QTest::addColumn<int>("change");
    QTest::newRow("line changed") << 0;
    QTest::newRow("event inserted") << 1;
    QTest::newRow("event removed") << 2;
    QTest::newRow("another script") << 3;
  }
  void aWholeCheckInTheBackgroundTakesInTheChangesMadeMeanwhile() {
    QFETCH(int, change);
    Lines lines = headerTemplate();
    // Every tenth event too short.
    for (int i = 0; i < 3000; ++i)
      lines.push_back(timedEvent(i * 300, i * 300 + (i % 10 == 0 ? 20 : 200)));
    // No window is involved: DocumentChecks follows the document directly, so the changes below
    // reach it without the form's own handling.
    ScriptDocument document;
    DocumentChecks checks(document);
    // Set before load(), so that loading leaves the whole check due instead of done and the test
    // can start it in the background itself.
    checks.setWholeCheckDeferred(true);
    document.load(lines);
    QVERIFY(checks.wholeCheckDue());
    checks.checkWholeInBackgroundIfDue();
    QVERIFY(checks.checkingInBackground());
    if (change == 0) {
      // Event 10 was loaded as 3000 to 3020, too short; now it ends before it starts. A result
      // kept from the old line would have the wrong kinds.
      document.setLine(10, timedEvent(3000, 2000));
    } else if (change == 1) {
      // An insertion moves the later events up by one: the short event at index 10 is now at 11,
      // so findings stored by index from the running check would sit on the wrong events.
      document.insertEvent(5, timedEvent(1000, 1001), "#0   x");
    } else if (change == 2) {
      document.removeEvent(7);
    } else {
      // The new script has 100 events instead of 3000, and its last one runs from 100 to 50.
      // Results for the old script would reach past its end.
      lines.resize(kHeaderLineCount + 100);
      lines.back() = timedEvent(100, 50);
      document.load(lines);
    }
    // The change must not count as checked yet. The next line then turns the event loop until the
    // whole check is finished.
    QVERIFY(checks.wholeCheckDue());
    QTRY_VERIFY(!checks.wholeCheckDue());
    QVERIFY(!checks.checkingInBackground());
    checks.flush();
    // The reference: a new checker goes over the final document in one pass with the same context,
    // so a difference can only come from how the changes were taken in.
    ScriptChecker fresh;
    fresh.reset(document.header(), document.events(), checks.checker().context());
    QCOMPARE(checks.checker().eventCount(), document.eventCount());
    QCOMPARE(checks.checker().findingCount(), fresh.findingCount());
    for (int event = 0; event < fresh.eventCount(); ++event)
      QCOMPARE(checks.checker().kindsOf(event), fresh.kindsOf(event));
    // Without a finding the comparisons above would hold for a checker that does nothing.
    QVERIFY(fresh.findingCount() > 0);
  }

  void multiSelectionLeavesTheCurrentEventToTheLastClick() {
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    QTemporaryDir folder;
    Lines events;
    for (int i = 0; i < 6; ++i) events.push_back(timedEvent(i * 500, i * 500 + 300));
    form.openScript(fixture::writeScript(folder.filePath("s.ssa"), events));
    click(form, 1);
    click(form, 3, Qt::ControlModifier);
    QCOMPARE(ListBox3(form)->selectedRows(), (std::vector<int>{1, 3}));
    QCOMPARE(form.document().eventSelection(), 3);
    // Shift extends from the row last clicked, 3, through 5, and row 1 stays selected from before.
    click(form, 5, Qt::ShiftModifier);
    QCOMPARE(ListBox3(form)->selectedRows(), (std::vector<int>{1, 3, 4, 5}));
    QCOMPARE(form.document().eventSelection(), 5);
    QCOMPARE(StartSekundenA(form)->text(), "2");  // 0:00:25.00 loaded
    QTest::keyClick(ListBox3(form), Qt::Key_Up, Qt::ShiftModifier);
    QCOMPARE(form.document().eventSelection(), 4);
    // A plain click selects one again.
    click(form, 2);
    QCOMPARE(ListBox3(form)->selectedRows(), (std::vector<int>{2}));
    QCOMPARE(form.document().eventSelection(), 2);
  }

  void shiftTimesMovesTheChosenEventsAsOneStep_data() {
    QTest::addColumn<QString>("scope");
    QTest::addColumn<QString>("times");
    QTest::addColumn<bool>("back");
    QTest::addColumn<QList<int>>("expected");  // start, end of events 1-4
    // The shift is 1.50 s, or 150. Events 2 and 4 move, 300-400 to 450-550 and 700-800 to 850-950;
    // events 1 and 3 keep their times.
    QTest::newRow("selected, both, forward")
        << "ShiftSelectedEvents"
        << "ShiftStartAndEnd" << false << QList<int>{100, 200, 450, 550, 500, 600, 850, 950};
    // This row is refused, so the expected list is not compared: 100 - 150 would put the first
    // start at -50.
    QTest::newRow("all, start only, back")
        << "ShiftAllEvents"
        << "ShiftStartOnly" << true << QList<int>{100, 200, 300, 400, 500, 600, 700, 800};
    // The current event is the fourth, the last one clicked, so only its end moves, from 800 to
    // 950.
    QTest::newRow("from current, end only")
        << "ShiftFromCurrent"
        << "ShiftEndOnly" << false << QList<int>{100, 200, 300, 400, 500, 600, 700, 950};
  }

  void shiftTimesMovesTheChosenEventsAsOneStep() {
    QFETCH(QString, scope);
    QFETCH(QString, times);
    QFETCH(bool, back);
    QFETCH(QList<int>, expected);
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    QTemporaryDir folder;
    const Lines before{timedEvent(100, 200), timedEvent(300, 400), timedEvent(500, 600),
                       timedEvent(700, 800)};
    form.openScript(fixture::writeScript(folder.filePath("s.ssa"), before));
    click(form, 1);
    click(form, 3, Qt::ControlModifier);
    // Selected: events 2 and 4; current: event 4.
    window.dialogs->modalAnswers.push_back([&](QDialog* dialog) {
      // Any other dialog is rejected, which leaves the document as it was and makes the checks
      // after the command fail.
      auto* shift = qobject_cast<ShiftTimesDialog*>(dialog);
      if (!shift || shift->objectName() != "ShiftTimesDialog") return int(QDialog::Rejected);
      shift->time->setText("0:00:01.50");
      shift->findChild<QRadioButton*>(scope)->setChecked(true);
      shift->findChild<QRadioButton*>(times)->setChecked(true);
      (back ? shift->back : shift->forward)->setChecked(true);
      return int(QDialog::Accepted);
    });
    if (back) {
      // Back by 1.50 s would take event 1's start below zero: refused whole.
      ShiftTimes1(form)->trigger();
      QCOMPARE(window.dialogs->messages.size(), std::size_t(1));
      QVERIFY(window.dialogs->messages.front().text.startsWith("Event 1 would move before"));
      QCOMPARE(form.document().events(), before);
      // A refused shift may not leave an empty undo step behind.
      QVERIFY(!form.document().canUndo());
      return;
    }
    ShiftTimes1(form)->trigger();
    QVERIFY(window.dialogs->messages.empty());
    QList<int> after;
    for (int i = 0; i < 4; ++i) after << timesOf(form, i).first << timesOf(form, i).second;
    QCOMPARE(after, expected);
    QCOMPARE(Undo1(form)->text(), "Undo Shift times");
    // One Undo must bring back both selected events, not only the last one moved.
    Undo1(form)->trigger();
    QCOMPARE(form.document().events(), before);
  }

  void syncAndFrameRateMapEveryTime() {
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    QTemporaryDir folder;
    const Lines before{timedEvent(100, 300), timedEvent(1000, 1200)};
    form.openScript(fixture::writeScript(folder.filePath("s.ssa"), before));
    window.dialogs->modalAnswers.push_back([](QDialog* dialog) {
      auto* sync = qobject_cast<SyncTwoPointsDialog*>(dialog);
      if (!sync) return int(QDialog::Rejected);
      // The times start as the events' own.
      if (sync->firstTime->text() != "0:00:01.00" || sync->secondTime->text() != "0:00:10.00")
        return int(QDialog::Rejected);
      sync->firstTime->setText("0:00:02.00");
      sync->secondTime->setText("0:00:20.00");
      return int(QDialog::Accepted);
    });
    SyncTwoPoints1(form)->trigger();
    // Moving 100 to 200 and 1000 to 2000 gives a factor of (2000 - 200) / (1000 - 100) = 2 and no
    // offset, so the ends 300 and 1200 become 600 and 2400.
    QCOMPARE(timesOf(form, 0), std::make_pair(200, 600));
    QCOMPARE(timesOf(form, 1), std::make_pair(2000, 2400));
    QCOMPARE(Undo1(form)->text(), "Undo Synchronize by two events");

    window.dialogs->modalAnswers.push_back([](QDialog* dialog) {
      auto* rate = qobject_cast<ChangeFrameRateDialog*>(dialog);
      if (!rate) return int(QDialog::Rejected);
      rate->from->setCurrentText("25");
      rate->to->setCurrentText("23.976");
      return int(QDialog::Accepted);
    });
    ChangeFrameRate1(form)->trigger();
    // The factor is 25 / 23.976, about 1.0427: 200 becomes 208.5 and 600 becomes 625.6, rounded to
    // 209 and 626.
    QCOMPARE(timesOf(form, 0), std::make_pair(209, 626));
    // The two commands are separate steps, so it takes two undos to return to the loaded times.
    Undo1(form)->trigger();
    Undo1(form)->trigger();
    QCOMPARE(form.document().events(), before);
  }

  // Not a check: with CORVILEN_SCREENSHOTS naming a folder, saves a picture of
  // the window with the Checks panel and the find dialog over it, for a look
  // by eye.
  void screenshots() {
    const QString target = qEnvironmentVariable("CORVILEN_SCREENSHOTS");
    if (target.isEmpty()) QSKIP("CORVILEN_SCREENSHOTS not set");
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    QTemporaryDir folder;
    form.openScript(fixture::writeScript(
        folder.filePath("harbour.ssa"),
        {timedEvent(100, 350, "The harbour lights are on."),
         timedEvent(300, 500, "{\\i1}Overlapping{\\i0} the first one"),
         timedEvent(700, 720, "Too short"), timedEvent(900, 850, "Ends before it starts"),
         timedEvent(1000, 1300,
                    "A line far too long for anyone to read in the time it is on the screen"),
         timedEvent(1400, 1800, "The harbour is quiet tonight.")}));
    form.resize(1100, 760);
    form.show();
    Checks1(form)->trigger();
    form.checks().flush();
    Find1(form)->trigger();
    auto* dialog = form.findChild<FindReplaceDialog*>("FindReplaceDialog");
    dialog->FindText->setText("harbour");
    dialog->ReplaceText->setText("port");
    QTest::keyClick(&form, Qt::Key_F3);
    QCoreApplication::processEvents();
    // The dialog is a window of its own; it is drawn where it stands over
    // the main window.
    QPixmap picture = form.grab();
    {
      // The painter lives in its own block so that it has finished with the pixmap before the
      // picture is saved.
      QPainter painter(&picture);
      const QPoint at = dialog->frameGeometry().topLeft() - form.frameGeometry().topLeft();
      painter.drawPixmap(at, dialog->grab());
      painter.setPen(Qt::darkGray);
      // drawRect with a thin pen covers one pixel more than the given width and height; taking one
      // off keeps the right and bottom lines on the dialog's edge.
      painter.drawRect(QRect(at, dialog->size()).adjusted(0, 0, -1, -1));
    }
    QVERIFY(picture.save(target + "/checks-and-find.png"));
  }
};

QTEST_MAIN(ChecksAndTimingTest)
#include "tst_checks_and_timing.moc"
