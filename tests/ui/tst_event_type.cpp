// The event type buttons: effect field, type tag, special-settings controls
// and position, applied on a mouse release only.
#include <QTemporaryDir>
#include <QTest>

#include "Codes.h"
#include "EventLine.h"
#include "FakeDialogs.h"
#include "FormParts.h"
#include "ScriptFixture.h"

using namespace corvilen;
using fixture::selectEvent;

namespace {

// The values are row numbers: they are passed to selectEvent, to line() and to the list box
// entries. Their order must therefore match the order of the events in event_type.ssa.
enum FixtureEvent {
  kTopLeft,       // subtitle at \a5
  kBottomCentre,  // subtitle at \a2
  kScroll,        // scroll text 45;100;200 at \a6
  kBanner,        // banner with speed 15 at \a5
};

void openCopy(TestWindow& window, const QTemporaryDir& folder) {
  fixture::openCopy(window, folder, "event_type.ssa", 4);
}

// Reads the effect without its separator, with the padding spaces kept. The expected values are
// therefore written out with their leading spaces, each 21 characters long.
QString effect(std::string_view line) {
  return QString::fromStdString(readField(line, columns::kEffect));
}
QString position(std::string_view line) {
  return QString::fromStdString(readField(line, fieldOf(Vocabulary::Position)));
}

// Everything a type may not change: the line without its effect and position fields.
std::string untouchedPart(std::string_view line) {
  // Both fields are overwritten with fillers of their own width, 21 and 6 characters, so the
  // columns after them stay in place. Two lines that agree after this differ at most in effect and
  // position.
  const std::string noEffect = replaceField(line, columns::kEffect, std::string(21, '_'));
  return replaceField(noEffect, fieldOf(Vocabulary::Position), std::string(6, '_'));
}

// "1" for each enabled position button, RadioButton1 first.
QString enabledPositions(const corvilen::MainWindow& form) {
  QString pattern;
  for (const TRadioButton* button : positionButtons(form))
    pattern += button->isEnabled() ? '1' : '0';
  return pattern;
}

// A disabled edit is marked "off:" and its text is still added, so a leftover value would show up.
// Scroll text with its starting values gives "30 000 050", a banner "30 off: off:" and a subtitle
// "off: off: off:".
QString specialSettings(const corvilen::MainWindow& form) {
  QStringList shown;
  for (const TEdit* edit : {Edit1(form), Edit3(form), Edit4(form)})
    shown << (edit->isEnabled() ? edit->text() : "off:" + edit->text());
  return shown.join(' ');
}

}  // namespace

// Each test opens its own copy of the script, selects an event, acts on a type button and then
// compares the stored line, the list entry and the controls. Together they separate the two
// effects of a button: moving the check mark and applying the type to the event.
class EventTypeTest : public QObject {
  Q_OBJECT

 private slots:
  void leftClickAppliesTheType_data() {
    QTest::addColumn<int>("event");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("effect");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("positions");
    QTest::addColumn<QString>("position");

    // The enumerators are cast because the column was declared as int, and a test table accepts
    // only values of exactly that type.
    QTest::newRow("scroll text on a subtitle") << int(kTopLeft) << "RadioButton11"
                                               << " Scroll Up;30;000;050"
                                               << "[S]"
                                               << "30 000 050"
                                               << "11100000"
                                               << "\\a6   ";
    // The new type brings its own starting speed: the scroll text had 45, and the banner gets 30.
    // The position moves from "\a6" to "\a5", and the enabled positions change from the scroll
    // text's set to the banner's.
    QTest::newRow("banner on a scroll text drops its speed") << int(kScroll) << "RadioButton12"
                                                             << "            Banner;30"
                                                             << "[B]"
                                                             << "30 off: off:"
                                                             << "10011000"
                                                             << "\\a5   ";
    // The button is already checked, so its check mark does not change, yet the type is applied
    // again. The parameters 45;100;200 go back to 30;000;050.
    QTest::newRow("checked scroll text again resets its parameters")
        << int(kScroll) << "RadioButton11"
        << " Scroll Up;30;000;050"
        << "[S]"
        << "30 000 050"
        << "11100000"
        << "\\a6   ";
    // Effect and type stay as they are here, so the position alone shows that the click was
    // applied: it goes from "\a2" to "\a5".
    QTest::newRow("subtitle again moves to top left") << int(kBottomCentre) << "RadioButton13"
                                                      << "              !Effect"
                                                      << "[T]"
                                                      << "off: off: off:"
                                                      << "11111111"
                                                      << "\\a5   ";
    QTest::newRow("subtitle on a banner") << int(kBanner) << "RadioButton13"
                                          << "              !Effect"
                                          << "[T]"
                                          << "off: off: off:"
                                          << "11111111"
                                          << "\\a5   ";
  }

  void leftClickAppliesTheType() {
    QFETCH(int, event);
    QFETCH(QString, button);
    QFETCH(QString, effect);
    QFETCH(QString, tag);
    QFETCH(QString, settings);
    QFETCH(QString, positions);
    QFETCH(QString, position);
    QTemporaryDir folder;
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    openCopy(window, folder);
    selectEvent(form, event);
    // Both are copies taken before the click, because the click rewrites the line and the list
    // entry in place.
    const std::string before(form.document().line(event));
    const std::string entryBefore = ListBox3(form)->items().at(event);

    QTest::mouseClick(form.findChild<QRadioButton*>(button), Qt::LeftButton);

    const std::string_view line = form.document().line(event);
    // The fetched variables hide the helper functions effect and position, so these are called
    // with a leading "::".
    QCOMPARE(::effect(line), effect);
    // The separator and brace after the effect must still be at the same index. This shows that
    // the new effect has the width of the old one and has not shifted the rest of the line.
    QCOMPARE(line.substr(84, 3), std::string(", {"));
    QCOMPARE(::position(line), position);
    QCOMPARE(QString::fromStdString(form.attributeCodes().PositionCode), position);
    QCOMPARE(untouchedPart(line), untouchedPart(before));
    // Only the first three characters, the type tag, may change in the list entry; the remainder
    // is compared with the entry from before the click.
    const std::string& entry = ListBox3(form)->items().at(event);
    QCOMPARE(QString::fromStdString(entry.substr(0, 3)), tag);
    QCOMPARE(entry.substr(3), entryBefore.substr(3));
    QCOMPARE(specialSettings(form), settings);
    QCOMPARE(enabledPositions(form), positions);
    // The spinner and label of the speed follow its edit. The controls of the other two edits are
    // switched as one group, so comparing them all with Edit3 is enough.
    QCOMPARE(UpDown15(form)->isEnabled(), Edit1(form)->isEnabled());
    QCOMPARE(StaticText8(form)->isEnabled(), Edit1(form)->isEnabled());
    for (QWidget* boxControl :
         std::initializer_list<QWidget*>{UpDown16(form), UpDown17(form), StaticText9(form),
                                         StaticText10(form), StaticText11(form)})
      QCOMPARE(boxControl->isEnabled(), Edit3(form)->isEnabled());
    QVERIFY(window.dialogs->messages.empty());
  }

  // A right release over another type re-applies the checked one.
  void rightReleaseReappliesTheCheckedType() {
    QTemporaryDir folder;
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    openCopy(window, folder);
    selectEvent(form, kBottomCentre);

    // A right click does not check a radio button in Qt, but its release still reaches the
    // handler. What gets applied is the type that is checked, subtitle, and not the type under the
    // pointer.
    QTest::mouseClick(RadioButton12(form), Qt::RightButton);

    QVERIFY(RadioButton13(form)->isChecked());
    QVERIFY(!RadioButton12(form)->isChecked());
    const std::string_view line = form.document().line(kBottomCentre);
    QCOMPARE(effect(line), QString("              !Effect"));
    // The event started at "\a2", so this value proves that the subtitle type was really applied
    // and that the release was not just ignored.
    QCOMPARE(position(line), QString("\\a5   "));
    QVERIFY(RadioButton1(form)->isChecked());
  }

  void keyboardMovesTheCheckMarkOnly() {
    QTemporaryDir folder;
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    openCopy(window, folder);
    selectEvent(form, kTopLeft);
    const std::string before(form.document().line(kTopLeft));
    const std::string entryBefore = ListBox3(form)->items().at(kTopLeft);

    // The key press needs an active window and a focused button, as the arrow key moves the check
    // mark on from the button that has the focus.
    form.activateWindow();
    RadioButton13(form)->setFocus();
    QTest::keyClick(RadioButton13(form), Qt::Key_Right);
    // Makes sure that the key did move the check mark. The unchanged line, entry and edits below
    // then show that moving it applies nothing; that takes a mouse release.
    QVERIFY(!RadioButton13(form)->isChecked());

    QCOMPARE(form.document().line(kTopLeft), before);
    QCOMPARE(ListBox3(form)->items().at(kTopLeft), entryBefore);
    QCOMPARE(specialSettings(form), QString("off: off: off:"));
  }

  void noCheckedTypeChangesNothing() {
    QTemporaryDir folder;
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    openCopy(window, folder);
    selectEvent(form, kBottomCentre);
    // Leaves no type checked, a state that clicking cannot produce because one button of the group
    // always stays checked.
    RadioButton13(form)->uncheck();
    const auto lines = form.document().events();
    const auto entries = ListBox3(form)->items().entries();

    // The right button is used because a left click would check the button first. The casts give
    // the list one element type, since the three accessors return pointers to a derived class.
    for (QRadioButton* button : {static_cast<QRadioButton*>(RadioButton11(form)),
                                 static_cast<QRadioButton*>(RadioButton12(form)),
                                 static_cast<QRadioButton*>(RadioButton13(form))})
      QTest::mouseClick(button, Qt::RightButton);

    QCOMPARE(form.document().events(), lines);
    QCOMPARE(ListBox3(form)->items().entries(), entries);
    QVERIFY(window.dialogs->messages.empty());
  }
};

QTEST_MAIN(EventTypeTest)
#include "tst_event_type.moc"
