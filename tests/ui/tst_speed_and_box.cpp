// Speed, Y1 and Y2: the key filter, clamping, padding, the box rule and the
// writes into the effect field of the current event.
#include <QClipboard>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

#include "EventLine.h"
#include "FakeDialogs.h"
#include "FormParts.h"
#include "ScriptFixture.h"

using namespace corvilen;
using fixture::clickArrow;

namespace {

// Drives the speed edit (Edit1) and the box edits for Y1 (Edit3) and Y2 (Edit4) with keys, arrow
// clicks and a paste, then compares the edits' texts, the event's effect field and the messages
// shown. The enumerators serve as event indexes in the fixture script, so their order must follow
// its lines. Each test opens its own copy, selects an event with all edits enabled, acts and reads
// the result back. Typed or pasted text is judged when the edit loses the focus, which is why the
// helpers move it to RichEdit1; spinner steps take effect at once.
enum FixtureEvent {
  kBanner,     // speed 15
  kScroll,     // 30;050;100
  kNarrowBox,  // 30;045;050
  kLowBox,     // 30;010;050
  kSubtitle,
  kDefaultBox,  // 30;000;050
};

// shownMessages compares this letter for letter with the window's message, so the two texts have
// to change together.
const QString kWarning = "Value Y2 hast to be at least 5 Pixel higher then Y1";

void openCopy(TestWindow& window, const QTemporaryDir& folder) {
  fixture::openCopy(window, folder, "speed_and_box.ssa", 6);
}

// Selects the event and enables every editing control, as the lock does, so
// that the edits of every type can be reached.
void selectWithAllEnabled(corvilen::MainWindow& form, int index) {
  fixture::selectEvent(form, index);
  // Setting the flag first makes the click start from the same state whatever happened before.
  form.setLockFlag(0);
  form.ButtonSperreClick();
  // Focus changes reach the edits only in an active window; without this the leave handlers might
  // not run.
  form.activateWindow();
  // A failure here returns from this helper only; the calling test is marked as failed but carries
  // on.
  QVERIFY(QTest::qWaitForWindowActive(&form));
}

void leaveEdits(corvilen::MainWindow& form) { RichEdit1(form)->setFocus(); }

// The window must not be destroyed while an edit has the focus, also when a
// check failed: hiding it would run the edit's leave handler on a
// half-destroyed window.
struct Window : TestWindow {
  // A derived destructor runs before that of its base, so the form is still whole when the focus
  // moves.
  ~Window() { leaveEdits(form); }
};

void typeAndLeave(corvilen::MainWindow& form, TEdit* edit, const QString& text) {
  edit->setFocus();
  edit->selectAll();
  // Typing over the selection would be enough for most rows, but an empty text sends no keys and
  // still has to clear the edit.
  QTest::keyClick(edit, Qt::Key_Backspace);
  QTest::keyClicks(edit, text);
  leaveEdits(form);
}

// Speed, Y1 and Y2 with one space between them. An empty edit leaves its space behind: "07  " is
// speed 07 with no box, and "15  5" is speed 15, Y1 empty and Y2 5.
QString edits(const corvilen::MainWindow& form) {
  return QStringList{Edit1(form)->text(), Edit3(form)->text(), Edit4(form)->text()}.join(' ');
}

QString effect(std::string_view line) {
  return QString::fromStdString(readField(line, columns::kEffect));
}

// "" for no message, otherwise "warning" or "error".
QString shownMessages(const FakeDialogs& dialogs) {
  QStringList kinds;
  for (const ShownMessage& message : dialogs.messages) {
    if (message.isError) {
      kinds << "error";
    } else {
      // Only the one known warning counts as such; another text is returned itself, so that the
      // failed comparison shows it. Errors are counted whatever they say.
      if (message.text != kWarning || message.caption != "Caution!")
        return "unexpected: " + message.text;
      kinds << "warning";
    }
  }
  return kinds.join(' ');
}

}  // namespace

class SpeedAndBoxTest : public QObject {
  Q_OBJECT

 private slots:
  // "shown" is the text of all three edits after leaving one, "effect" the field stored in the
  // event's line. They are separate columns because an edit can be padded or refused without
  // anything being written.
  void leavingAnEdit_data() {
    QTest::addColumn<int>("event");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("effect");
    QTest::addColumn<QString>("messages");

    QTest::newRow("banner speed padded") << int(kBanner) << "Edit1"
                                         << "7"
                                         << "07  "
                                         << "            Banner;07"
                                         << "";
    QTest::newRow("speed above 99") << int(kScroll) << "Edit1"
                                    << "150"
                                    << "99 050 100"
                                    << " Scroll Up;99;050;100"
                                    << "";
    QTest::newRow("speed below 1") << int(kScroll) << "Edit1"
                                   << "0"
                                   << "01 050 100"
                                   << " Scroll Up;01;050;100"
                                   << "";
    QTest::newRow("speed with a leading zero") << int(kScroll) << "Edit1"
                                               << "05"
                                               << "05 050 100"
                                               << " Scroll Up;05;050;100"
                                               << "";
    // The letters and the minus sign are dropped key by key, which leaves 2 and 5.
    QTest::newRow("key filter drops letters and signs") << int(kBanner) << "Edit1"
                                                        << "a-2x5"
                                                        << "25  "
                                                        << "            Banner;25"
                                                        << "";
    // A subtitle's effect field has no place for a speed, so only the edit changes.
    QTest::newRow("subtitle speed padded, not written") << int(kSubtitle) << "Edit1"
                                                        << "7"
                                                        << "07  "
                                                        << "              !Effect"
                                                        << "";
    QTest::newRow("empty speed") << int(kBanner) << "Edit1"
                                 << ""
                                 << "  "
                                 << "            Banner;15"
                                 << "error";
    // The comma passes the key filter, but "1,5" is no whole number: the text stays as typed and
    // the line keeps 15.
    QTest::newRow("speed with a comma") << int(kBanner) << "Edit1"
                                        << "1,5"
                                        << "1,5  "
                                        << "            Banner;15"
                                        << "error";

    QTest::newRow("Y1 unchanged") << int(kScroll) << "Edit3"
                                  << "050"
                                  << "30 050 100"
                                  << " Scroll Up;30;050;100"
                                  << "";
    QTest::newRow("Y1 padded") << int(kScroll) << "Edit3"
                               << "7"
                               << "30 007 100"
                               << " Scroll Up;30;007;100"
                               << "";
    // Y2 is 50, and 50 - 46 = 4 is less than 5, so Y1 is set back to 50 - 5 = 45.
    QTest::newRow("Y1 breaks the box") << int(kNarrowBox) << "Edit3"
                                       << "46"
                                       << "30 045 050"
                                       << " Scroll Up;30;045;050"
                                       << "warning";
    // The box rule limits Y1 here, not its three digits: 100 - 5 = 95.
    QTest::newRow("Y1 far above the box") << int(kScroll) << "Edit3"
                                          << "1500"
                                          << "30 095 100"
                                          << " Scroll Up;30;095;100"
                                          << "warning";
    // Without Y2 the box rule cannot be checked; the error comes before padding, so the edit keeps
    // "7".
    QTest::newRow("Y1 of a banner, Y2 empty") << int(kBanner) << "Edit3"
                                              << "7"
                                              << "15 7 "
                                              << "            Banner;15"
                                              << "error";

    // With Y1 at 0 the raised Y2 leaves a gap of exactly 5, which is allowed, so no warning
    // appears.
    QTest::newRow("Y2 raised to 5") << int(kDefaultBox) << "Edit4"
                                    << "3"
                                    << "30 000 005"
                                    << " Scroll Up;30;000;005"
                                    << "";
    // Y2 goes from 3 to 5 first; Y1 at 10 then breaks the rule and becomes 5 - 5 = 0. The edit
    // shows that number unpadded, while the line gets three digits.
    QTest::newRow("Y2 raised to 5 lowers Y1") << int(kLowBox) << "Edit4"
                                              << "3"
                                              << "30 0 005"
                                              << " Scroll Up;30;000;005"
                                              << "warning";
    QTest::newRow("Y2 above 999") << int(kLowBox) << "Edit4"
                                  << "1500"
                                  << "30 010 999"
                                  << " Scroll Up;30;010;999"
                                  << "";
    // Y2 keeps the typed 20 and Y1 gives way: 20 - 5 = 15.
    QTest::newRow("Y2 below the box lowers Y1") << int(kScroll) << "Edit4"
                                                << "20"
                                                << "30 15 020"
                                                << " Scroll Up;30;015;020"
                                                << "warning";
    QTest::newRow("Y2 empty") << int(kScroll) << "Edit4"
                              << ""
                              << "30 050 "
                              << " Scroll Up;30;050;100"
                              << "error";
    // Y2 is raised to 5 before the empty Y1 is found, so the edit keeps the 5, unpadded, although
    // an error follows.
    QTest::newRow("Y2 of a banner, Y1 empty keeps the raise") << int(kBanner) << "Edit4"
                                                              << "3"
                                                              << "15  5"
                                                              << "            Banner;15"
                                                              << "error";
  }

  void leavingAnEdit() {
    QFETCH(int, event);
    QFETCH(QString, edit);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, effect);
    QFETCH(QString, messages);
    QTemporaryDir folder;
    Window window;
    corvilen::MainWindow& form = window.form;
    openCopy(window, folder);
    selectWithAllEnabled(form, event);
    // A copy of its own, because the event's line may be replaced by the edit.
    const std::string before(form.document().line(event));

    typeAndLeave(form, form.findChild<TEdit*>(edit), typed);

    QCOMPARE(edits(form), shown);
    const std::string_view line = form.document().line(event);
    // The fetched QString named effect hides the helper, hence the leading colons.
    QCOMPARE(::effect(line), effect);
    QCOMPARE(line.size(), before.size());
    // The effect field is 21 characters wide; masking it in both lines shows that nothing outside
    // it changed.
    QCOMPARE(replaceField(line, columns::kEffect, std::string(21, '_')),
             replaceField(before, columns::kEffect, std::string(21, '_')));
    QCOMPARE(shownMessages(*window.dialogs), messages);
  }

  // Box values typed into the edits of a banner are padded but never
  // written: its effect field has no place for them.
  void boxOfABannerIsNotWritten() {
    QTemporaryDir folder;
    Window window;
    corvilen::MainWindow& form = window.form;
    openCopy(window, folder);
    selectWithAllEnabled(form, kBanner);
    const std::string before(form.document().line(kBanner));

    // Y1 is still empty here, which causes the single error expected below. The next two steps
    // find both values and pass the rule: 60 - 7 = 53, then 70 - 7 = 63.
    typeAndLeave(form, Edit4(form), "60");
    typeAndLeave(form, Edit3(form), "7");
    typeAndLeave(form, Edit4(form), "70");

    QCOMPARE(edits(form), QString("15 007 070"));
    QCOMPARE(form.document().line(kBanner), before);
    QCOMPARE(shownMessages(*window.dialogs), QString("error"));
  }

  void steppingASpinner_data() {
    QTest::addColumn<int>("event");
    QTest::addColumn<QString>("spinner");
    QTest::addColumn<bool>("up");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("effect");
    QTest::addColumn<QString>("messages");

    QTest::newRow("banner speed up") << int(kBanner) << "UpDown15" << true << "16  "
                                     << "            Banner;16"
                                     << "";
    QTest::newRow("scroll speed down") << int(kScroll) << "UpDown15" << false << "29 050 100"
                                       << " Scroll Up;29;050;100"
                                       << "";
    QTest::newRow("Y1 up") << int(kScroll) << "UpDown16" << true << "30 051 100"
                           << " Scroll Up;30;051;100"
                           << "";
    // Y1 is already 0, so the step down is stopped there and no message appears.
    QTest::newRow("Y1 down to 0") << int(kDefaultBox) << "UpDown16" << false << "30 000 050"
                                  << " Scroll Up;30;000;050"
                                  << "";
    // 45 + 1 = 46 would leave a gap of 4 to Y2, so Y1 returns to 45, shown without padding.
    QTest::newRow("Y1 up into the box rule") << int(kNarrowBox) << "UpDown16" << true << "30 45 050"
                                             << " Scroll Up;30;045;050"
                                             << "warning";
    QTest::newRow("Y2 up") << int(kScroll) << "UpDown17" << true << "30 050 101"
                           << " Scroll Up;30;050;101"
                           << "";
    // 49 - 45 = 4 breaks the rule, so Y1 drops to 44. Both new numbers stand in the edits only;
    // the line keeps 045 and 050.
    QTest::newRow("Y2 down into the box rule lowers Y1 only")
        << int(kNarrowBox) << "UpDown17" << false << "30 44 49"
        << " Scroll Up;30;045;050"
        << "warning";
  }

  void steppingASpinner() {
    QFETCH(int, event);
    QFETCH(QString, spinner);
    QFETCH(bool, up);
    QFETCH(QString, shown);
    QFETCH(QString, effect);
    QFETCH(QString, messages);
    QTemporaryDir folder;
    Window window;
    corvilen::MainWindow& form = window.form;
    openCopy(window, folder);
    selectWithAllEnabled(form, event);

    // The edit is not left before the checks, so a change in the line comes from the step itself.
    clickArrow(form.findChild<TUpDown*>(spinner), up);

    QCOMPARE(edits(form), shown);
    QCOMPARE(::effect(form.document().line(event)), effect);
    QCOMPARE(shownMessages(*window.dialogs), messages);
  }

  // The spinners start from the number the edit shows and answer the arrow
  // keys while their edit has the focus.
  void arrowKeysStepFromTheEditsNumber() {
    QTemporaryDir folder;
    Window window;
    corvilen::MainWindow& form = window.form;
    openCopy(window, folder);
    selectWithAllEnabled(form, kScroll);

    Edit1(form)->setFocus();
    // Differs from the stored speed 30, so the 08 expected next proves that the step starts from
    // the edit's text.
    Edit1(form)->setText("07");
    QTest::keyClick(Edit1(form), Qt::Key_Up);
    QCOMPARE(Edit1(form)->text(), QString("08"));
    QCOMPARE(effect(form.document().line(kScroll)), QString(" Scroll Up;08;050;100"));

    Edit4(form)->setFocus();
    QTest::keyClick(Edit4(form), Qt::Key_Down);
    QCOMPARE(Edit4(form)->text(), QString("099"));
    QCOMPARE(effect(form.document().line(kScroll)), QString(" Scroll Up;08;050;099"));

    Edit1(form)->setFocus();
    // 99 is the upper limit, so the step changes nothing and writes nothing: the line keeps the 08
    // from the first step.
    Edit1(form)->setText("99");
    QTest::keyClick(Edit1(form), Qt::Key_Up);
    QCOMPARE(Edit1(form)->text(), QString("99"));
    QCOMPARE(effect(form.document().line(kScroll)), QString(" Scroll Up;08;050;099"));
  }

  // A minus sign cannot be typed but can be pasted; Y1 still stays inside
  // its three digits.
  void pastedNegativeY1() {
    QTemporaryDir folder;
    Window window;
    corvilen::MainWindow& form = window.form;
    openCopy(window, folder);
    selectWithAllEnabled(form, kScroll);
    QGuiApplication::clipboard()->setText("-5");

    Edit3(form)->setFocus();
    Edit3(form)->selectAll();
    Edit3(form)->paste();  // as the edit's own context menu pastes
    // Makes sure that the paste got past the key filter; otherwise the 000 below would not show
    // the lower limit at work.
    QCOMPARE(Edit3(form)->text(), QString("-5"));
    leaveEdits(form);

    QCOMPARE(Edit3(form)->text(), QString("000"));
    QCOMPARE(effect(form.document().line(kScroll)), QString(" Scroll Up;30;000;100"));
  }

  void noCurrentEventReportsAndKeepsThePaddedText() {
    QTemporaryDir folder;
    Window window;
    corvilen::MainWindow& form = window.form;
    openCopy(window, folder);
    selectWithAllEnabled(form, kBanner);
    // Copies every event, so that a write into any of them would be noticed, not just one into the
    // banner.
    const auto lines = form.document().events();
    form.document().setEventSelection(-1);

    typeAndLeave(form, Edit1(form), "7");

    // Padding comes before the attempt to write, so it stays although there is no event to take
    // the speed.
    QCOMPARE(Edit1(form)->text(), QString("07"));
    QCOMPARE(shownMessages(*window.dialogs), QString("error"));
    QCOMPARE(form.document().events(), lines);
  }
};

QTEST_MAIN(SpeedAndBoxTest)
#include "tst_speed_and_box.moc"
