// The event type buttons: effect field, type tag, special-settings controls
// and position, applied on a mouse release only.
#include <QTemporaryDir>
#include <QTest>

#include "Codes.h"
#include "EventLine.h"
#include "FakeDialogs.h"
#include "ScriptFixture.h"

using namespace corvilen;
using fixture::selectEvent;

namespace {

enum FixtureEvent {
  kTopLeft,       // subtitle at \a5
  kBottomCentre,  // subtitle at \a2
  kScroll,        // scroll text 45;100;200 at \a6
  kBanner,        // banner with speed 15 at \a5
};

void openCopy(TestWindow& window, const QTemporaryDir& folder) {
  fixture::openCopy(window, folder, "event_type.ssa", 4);
}

QString effect(std::string_view line) {
  return QString::fromStdString(readField(line, columns::kEffect));
}
QString position(std::string_view line) {
  return QString::fromStdString(readField(line, fieldOf(Vocabulary::Position)));
}

// Everything a type may not change: the line without its effect and position fields.
std::string untouchedPart(std::string_view line) {
  const std::string noEffect = replaceField(line, columns::kEffect, std::string(21, '_'));
  return replaceField(noEffect, fieldOf(Vocabulary::Position), std::string(6, '_'));
}

// "1" for each enabled position button, RadioButton1 first.
QString enabledPositions(const TForm1& form) {
  QString pattern;
  for (const TRadioButton* button : form.positionButtons)
    pattern += button->isEnabled() ? '1' : '0';
  return pattern;
}

QString specialSettings(const TForm1& form) {
  QStringList shown;
  for (const TEdit* edit : {form.Edit1, form.Edit3, form.Edit4})
    shown << (edit->isEnabled() ? edit->text() : "off:" + edit->text());
  return shown.join(' ');
}

}  // namespace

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

    QTest::newRow("scroll text on a subtitle") << int(kTopLeft) << "RadioButton11"
                                               << " Scroll Up;30;000;050"
                                               << "[S]"
                                               << "30 000 050"
                                               << "11100000"
                                               << "\\a6   ";
    QTest::newRow("banner on a scroll text drops its speed") << int(kScroll) << "RadioButton12"
                                                             << "            Banner;30"
                                                             << "[B]"
                                                             << "30 off: off:"
                                                             << "10011000"
                                                             << "\\a5   ";
    QTest::newRow("checked scroll text again resets its parameters")
        << int(kScroll) << "RadioButton11"
        << " Scroll Up;30;000;050"
        << "[S]"
        << "30 000 050"
        << "11100000"
        << "\\a6   ";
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
    TForm1& form = window.form;
    openCopy(window, folder);
    selectEvent(form, event);
    const std::string before(form.document().line(event));
    const std::string entryBefore = form.ListBox3->items().at(event);

    QTest::mouseClick(form.findChild<QRadioButton*>(button), Qt::LeftButton);

    const std::string_view line = form.document().line(event);
    QCOMPARE(::effect(line), effect);
    QCOMPARE(line.substr(84, 3), std::string(", {"));
    QCOMPARE(::position(line), position);
    QCOMPARE(QString::fromStdString(form.PositionCode), position);
    QCOMPARE(untouchedPart(line), untouchedPart(before));
    const std::string& entry = form.ListBox3->items().at(event);
    QCOMPARE(QString::fromStdString(entry.substr(0, 3)), tag);
    QCOMPARE(entry.substr(3), entryBefore.substr(3));
    QCOMPARE(specialSettings(form), settings);
    QCOMPARE(enabledPositions(form), positions);
    QCOMPARE(form.UpDown15->isEnabled(), form.Edit1->isEnabled());
    QCOMPARE(form.StaticText8->isEnabled(), form.Edit1->isEnabled());
    for (QWidget* boxControl : std::initializer_list<QWidget*>{
             form.UpDown16, form.UpDown17, form.StaticText9, form.StaticText10, form.StaticText11})
      QCOMPARE(boxControl->isEnabled(), form.Edit3->isEnabled());
    QVERIFY(window.dialogs->messages.empty());
  }

  // A right release over another type re-applies the checked one.
  void rightReleaseReappliesTheCheckedType() {
    QTemporaryDir folder;
    TestWindow window;
    TForm1& form = window.form;
    openCopy(window, folder);
    selectEvent(form, kBottomCentre);

    QTest::mouseClick(form.RadioButton12, Qt::RightButton);

    QVERIFY(form.RadioButton13->isChecked());
    QVERIFY(!form.RadioButton12->isChecked());
    const std::string_view line = form.document().line(kBottomCentre);
    QCOMPARE(effect(line), QString("              !Effect"));
    QCOMPARE(position(line), QString("\\a5   "));
    QVERIFY(form.RadioButton1->isChecked());
  }

  void keyboardMovesTheCheckMarkOnly() {
    QTemporaryDir folder;
    TestWindow window;
    TForm1& form = window.form;
    openCopy(window, folder);
    selectEvent(form, kTopLeft);
    const std::string before(form.document().line(kTopLeft));
    const std::string entryBefore = form.ListBox3->items().at(kTopLeft);

    form.activateWindow();
    form.RadioButton13->setFocus();
    QTest::keyClick(form.RadioButton13, Qt::Key_Right);
    QVERIFY(!form.RadioButton13->isChecked());

    QCOMPARE(form.document().line(kTopLeft), before);
    QCOMPARE(form.ListBox3->items().at(kTopLeft), entryBefore);
    QCOMPARE(specialSettings(form), QString("off: off: off:"));
  }

  void noCheckedTypeChangesNothing() {
    QTemporaryDir folder;
    TestWindow window;
    TForm1& form = window.form;
    openCopy(window, folder);
    selectEvent(form, kBottomCentre);
    form.RadioButton13->uncheck();
    const auto lines = form.document().events();
    const auto entries = form.ListBox3->items().entries();

    for (QRadioButton* button : {static_cast<QRadioButton*>(form.RadioButton11),
                                 static_cast<QRadioButton*>(form.RadioButton12),
                                 static_cast<QRadioButton*>(form.RadioButton13)})
      QTest::mouseClick(button, Qt::RightButton);

    QCOMPARE(form.document().events(), lines);
    QCOMPARE(form.ListBox3->items().entries(), entries);
    QVERIFY(window.dialogs->messages.empty());
  }
};

QTEST_MAIN(EventTypeTest)
#include "tst_event_type.moc"
