// The start and end time digit spinners: carry, labels, the digits written
// into the current event line and its display entry.
#include <QTemporaryDir>
#include <QTest>

#include "EventLine.h"
#include "FakeDialogs.h"
#include "FormParts.h"
#include "Script.h"
#include "ScriptFixture.h"

using namespace corvilen;
using fixture::clickArrow;
using fixture::selectEvent;

namespace {

// The fixture's events: each start and end time is a case of the carry.
enum FixtureEvent {
  // The values are the zero-based event indices handed to selectEvent and line, so their order
  // must follow the events in time_editors.ssa. The last one is 11 and is shown as #12.
  kSecondOnesNine,      // 0:00:09.00
  kRippleToMinuteTens,  // 0:09:59.00
  kRippleToHours,       // 0:59:59.00
  kTopOfRange,          // 9:59:59.50
  kSecondTensFive,      // 0:00:50.00
  kMinuteTensFive,      // 0:50:00.00
  kOneMinute,           // 0:01:00.00
  kHundredthsNine,      // 0:00:00.99
  kNineFiftyNine,       // 9:59:00.00
  kNineFifty,           // 9:50:00.00
  kZero,                // 0:00:00.00
  kTwelfth,             // 0:00:19.00, number 12
};

// Each value is an index into the spinners, the labels and the string from digitsOf alike. For
// 0:59:59.00 that string is 0595900, and kSecondOnes, 4, picks the second 9.
enum Digit { kHours, kMinuteTens, kMinuteOnes, kSecondTens, kSecondOnes, kTenths, kHundredths };

void openCopy(TestWindow& window, const QTemporaryDir& folder) {
  fixture::openCopy(window, folder, "time_editors.ssa", 12);
}

QString timeOf(std::string_view line, Field field) {
  return QString::fromStdString(readField(line, field));
}

// The seven digits of a time code as the labels show them.
QString shownDigits(const std::array<QLabel*, 7>& labels) {
  QString digits;
  for (const QLabel* label : labels) digits += label->text();
  return digits;
}

// Works on a copy because remove changes the string it is called on.
QString digitsOf(const QString& time) { return QString(time).remove(':').remove('.'); }

}  // namespace

class TimeEditorsTest : public QObject {
  Q_OBJECT

 private slots:
  void stepCarriesAndWritesTheTime_data() {
    QTest::addColumn<int>("event");
    QTest::addColumn<bool>("startTime");
    QTest::addColumn<int>("digit");
    QTest::addColumn<bool>("up");
    QTest::addColumn<QString>("expected");

    // The casts are needed because the columns are declared as int, and the test data must have
    // exactly that type.
    QTest::newRow("second ones carry")
        << int(kSecondOnesNine) << true << int(kSecondOnes) << true << "0:00:10.00";
    // Seconds 59 become 00, the minute ones go from 9 to 0 and the minute tens from 0 to 1.
    QTest::newRow("ripple through three digits")
        << int(kRippleToMinuteTens) << true << int(kSecondOnes) << true << "0:10:00.00";
    QTest::newRow("ripple up to the hours")
        << int(kRippleToHours) << true << int(kSecondOnes) << true << "1:00:00.00";
    QTest::newRow("second tens carry")
        << int(kSecondTensFive) << true << int(kSecondTens) << true << "0:01:00.00";
    QTest::newRow("minute tens carry")
        << int(kMinuteTensFive) << true << int(kMinuteTens) << true << "1:00:00.00";
    QTest::newRow("hours up") << int(kZero) << true << int(kHours) << true << "1:00:00.00";
    // Tenths and hundredths do not carry: at 9 a step up changes nothing, so .99 never reaches the
    // next second.
    QTest::newRow("tenths stop at 9")
        << int(kHundredthsNine) << true << int(kTenths) << true << "0:00:00.99";
    // Stepping down does not borrow. The second ones are 0, so 0:01:00.00 stays and does not
    // become 0:00:59.00.
    QTest::newRow("no borrow at zero")
        << int(kOneMinute) << true << int(kSecondOnes) << false << "0:01:00.00";
    QTest::newRow("hundredths never carry")
        << int(kHundredthsNine) << true << int(kHundredths) << true << "0:00:00.99";
    // The carry would have to pass the hours, which are already 9. The step is then refused as a
    // whole, and no digit is left at 0. The next three rows refuse the same carry from higher
    // digits.
    QTest::newRow("refused: second ones at 9:59:59")
        << int(kTopOfRange) << true << int(kSecondOnes) << true << "9:59:59.50";
    QTest::newRow("refused: second tens at 9:59:5x")
        << int(kTopOfRange) << true << int(kSecondTens) << true << "9:59:59.50";
    QTest::newRow("refused: minute ones at 9:59")
        << int(kNineFiftyNine) << true << int(kMinuteOnes) << true << "9:59:00.00";
    QTest::newRow("refused: minute tens at 9:5x")
        << int(kNineFifty) << true << int(kMinuteTens) << true << "9:50:00.00";
    QTest::newRow("hours stop at 9")
        << int(kTopOfRange) << true << int(kHours) << true << "9:59:59.50";
    QTest::newRow("end time ripple")
        << int(kRippleToHours) << false << int(kSecondOnes) << true << "1:00:00.00";
    QTest::newRow("end time refused at the top")
        << int(kTopOfRange) << false << int(kSecondOnes) << true << "9:59:59.50";
    // The start stays at 0:01:00.00 while the end drops to 0:00:00.00. The two times are not
    // checked against each other.
    QTest::newRow("end time before start accepted")
        << int(kOneMinute) << false << int(kMinuteOnes) << false << "0:00:00.00";
    QTest::newRow("event number 12 keeps its prefix")
        << int(kTwelfth) << true << int(kSecondOnes) << true << "0:00:20.00";
  }

  void stepCarriesAndWritesTheTime() {
    QFETCH(int, event);
    QFETCH(bool, startTime);
    QFETCH(int, digit);
    QFETCH(bool, up);
    QFETCH(QString, expected);
    QTemporaryDir folder;
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    openCopy(window, folder);
    selectEvent(form, event);
    // An own copy, because the click below rewrites the line and a view of the old text could not
    // be relied on.
    const std::string before(form.document().line(event));
    const Field edited = startTime ? columns::kStartTime : columns::kEndTime;
    const Field other = startTime ? columns::kEndTime : columns::kStartTime;

    clickArrow((startTime ? startSpinners(form) : endSpinners(form))[digit], up);

    const std::string_view line = form.document().line(event);
    QCOMPARE(timeOf(line, edited), expected);
    QCOMPARE(timeOf(line, other), timeOf(before, other));
    // The new time takes up exactly the room of the old one. Together with the comparison from the
    // text column on, this shows that the rest of the line has not shifted. The column counts from
    // one and substr from zero, hence the - 1.
    QCOMPARE(line.size(), before.size());
    QCOMPARE(line.substr(columns::kTextColumn - 1), before.substr(columns::kTextColumn - 1));
    QCOMPARE(shownDigits(startTime ? startDigits(form) : endDigits(form)), digitsOf(expected));
    for (int i = 0; i < kTimeDigitCount; ++i)
      QCOMPARE((startTime ? startSpinners(form) : endSpinners(form))[i]->Position(),
               digitsOf(expected)[i].digitValue());
    const QString entry = QString::fromStdString(ListBox3(form)->items().at(event));
    // The entry's number is one higher than the index, while the fixture's own text names the
    // index: index 11 reads "#12" and "event 11".
    QCOMPARE(entry, QString("[T]#%1   %2-%3 > event %4 // second line")
                        .arg(event + 1)
                        .arg(timeOf(line, columns::kStartTime), timeOf(line, columns::kEndTime))
                        .arg(event));
    QVERIFY(window.dialogs->messages.empty());
  }

  // After a refused step the spinners stand on the line's digits again, so
  // the next step starts from the time the line holds.
  void refusedStepLeavesTheSpinnersOnTheLine() {
    QTemporaryDir folder;
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    openCopy(window, folder);
    selectEvent(form, kTopOfRange);
    const std::string before(form.document().line(kTopOfRange));
    const std::string entryBefore = ListBox3(form)->items().at(kTopOfRange);

    clickArrow(UpDown5(form), true);
    QCOMPARE(form.document().line(kTopOfRange), before);
    QCOMPARE(ListBox3(form)->items().at(kTopOfRange), entryBefore);
    QCOMPARE(UpDown5(form)->Position(), 9);
    QCOMPARE(UpDown4(form)->Position(), 5);

    // This step gives 58 only if the spinner is back on 9. Had it been left at 0, stepping down
    // would have had nothing to take away.
    clickArrow(UpDown5(form), false);
    QCOMPARE(timeOf(form.document().line(kTopOfRange), columns::kStartTime), QString("9:59:58.50"));
  }

  void noCurrentEventFailsSilently() {
    QTemporaryDir folder;
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    openCopy(window, folder);
    selectEvent(form, kSecondOnesNine);
    const auto lines = form.document().events();
    const auto entries = ListBox3(form)->items().entries();
    // Cleared after the event was loaded, so the spinners still show its 0:00:09.00.
    form.document().setEventSelection(-1);

    clickArrow(UpDown5(form), true);

    // The label has already turned from 9 to 0, although neither the line nor its entry was
    // written and no message appeared.
    QCOMPARE(StartSekundenB(form)->text(), QString("0"));
    QCOMPARE(form.document().events(), lines);
    QCOMPARE(ListBox3(form)->items().entries(), entries);
    QVERIFY(window.dialogs->messages.empty());
  }

  // A digit step, a typed time and a time chosen on the waveform take one
  // path: one "Start time" step, the line and its entry written, and the
  // digits showing what the line holds.
  void everyWayOfSettingATimeShowsTheLine_data() {
    // The number picks the branch in the test: 0 clicks the spinner, 1 types into the time field,
    // 2 sets the time as the waveform does.
    QTest::addColumn<int>("way");
    QTest::addColumn<QString>("expected");
    QTest::newRow("digit step") << 0 << "0:00:10.00";
    QTest::newRow("typed") << 1 << "1:02:03.45";
    QTest::newRow("waveform") << 2 << "0:01:05.43";
  }

  void everyWayOfSettingATimeShowsTheLine() {
    QFETCH(int, way);
    QFETCH(QString, expected);
    QTemporaryDir folder;
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    openCopy(window, folder);
    selectEvent(form, kSecondOnesNine);
    const int steps = form.document().undoStack().count();

    if (way == 0) {
      clickArrow(UpDown5(form), true);
    } else if (way == 1) {
      form.typeStartTime();
      // The field has to exist before it can be filled, so typeStartTime must come first. QVERIFY
      // ends the test here instead of using a null pointer.
      QVERIFY(form.typedTimeField());
      form.typedTimeField()->setText(expected);
      QVERIFY(form.commitTypedTime());
    } else {
      // The time is in hundredths of a second: 6543 is 65.43 seconds, or 0:01:05.43. The flag true
      // selects the start time.
      form.setTimeFromAudio(true, 6543);
    }

    const std::string_view line = form.document().line(kSecondOnesNine);
    QCOMPARE(timeOf(line, columns::kStartTime), expected);
    QCOMPARE(shownDigits(startDigits(form)), digitsOf(expected));
    for (int i = 0; i < kTimeDigitCount; ++i)
      QCOMPARE(startSpinners(form)[i]->Position(), digitsOf(expected)[i].digitValue());
    // The hyphen ties the match to the start time, since in an entry it stands between the start
    // and the end.
    QVERIFY(QString::fromStdString(ListBox3(form)->items().at(kSecondOnesNine))
                .contains(expected + "-"));
    // Exactly one undo step is added, even where several digits change: 0:00:09.00 to 0:00:10.00
    // touches two.
    QCOMPARE(form.document().undoStack().count(), steps + 1);
    QCOMPARE(form.document().undoText(), QString("Start time"));
    QVERIFY(window.dialogs->messages.empty());
  }

  void applyWritesTheStep() {
    QTemporaryDir folder;
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    openCopy(window, folder);
    selectEvent(form, kRippleToHours);
    clickArrow(UpDown5(form), true);
    QTest::mouseClick(Button1(form), Qt::LeftButton);

    // Reads the file back from disk, so a step that only changed the document in memory would not
    // pass. Events follow the header lines, hence the offset, and at throws if the file is too
    // short.
    const Lines written = readLines(folder.filePath("time_editors.ssa").toStdString());
    QCOMPARE(timeOf(written.at(kHeaderLineCount + kRippleToHours), columns::kStartTime),
             QString("1:00:00.00"));
    QVERIFY(window.dialogs->messages.empty());
  }
};

QTEST_MAIN(TimeEditorsTest)
#include "tst_time_editors.moc"
