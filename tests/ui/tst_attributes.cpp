// The position radio buttons and the colour, size, emphasis and font combo
// boxes: each writes its code into its columns of the current event line.
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "Codes.h"
#include "EventLine.h"
#include "FakeDialogs.h"
#include "FormParts.h"
#include "ScriptFixture.h"

using namespace corvilen;
using fixture::pick;
using fixture::selectEvent;

namespace {

// Selects events of a fixture script, picks or types in the attribute controls and reads the
// result back from the event line's columns. The form holds two states that the tests keep apart:
// the item a box shows, which follows the selected line, and the code last picked in it, kept in
// attributeCodes(), which selecting a line leaves alone. The values here are event indexes, so
// their order must be that of attributes.ssa. A line has to be selected before any pick, because a
// pick writes to the current event.
enum FixtureEvent {
  kTemplate,       // the 0:00:10.00 template line
  kUnknownColour,  // colour \c&H123456;, size 40
  kMiddleCentre,   // position \a10
};

// Callers declare the folder before the window, so the window is destroyed first and the copied
// script outlives it.
void openCopy(TestWindow& window, const QTemporaryDir& folder) {
  fixture::openCopy(window, folder, "attributes.ssa", 3);
}

// The padding is returned too, so expected values carry trailing spaces, such as "\fs50" with two.
QString field(std::string_view line, Vocabulary vocabulary) {
  return QString::fromStdString(readField(line, fieldOf(vocabulary)));
}

// The line with one field's columns blanked, to compare everything else.
std::string without(std::string_view line, Vocabulary vocabulary) {
  const Field columns = fieldOf(vocabulary);
  // The filler is as wide as the field, so columns behind it stay in place and a shifted one shows
  // up in the comparison.
  return replaceField(line, columns, std::string(static_cast<std::size_t>(columns.width), '_'));
}

}  // namespace

class AttributesTest : public QObject {
  Q_OBJECT

 private slots:
  // The box number counts from 1 like the ComboBox names, the item from 0; the vocabulary travels
  // as an int and is cast back in the test.
  void pickWritesOnlyItsField_data() {
    QTest::addColumn<int>("box");
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("vocabulary");
    QTest::addColumn<QString>("code");
    // Colour codes put blue first: FF8080 is light blue, and 0000FF further down is red.
    QTest::newRow("colour Light blue") << 1 << 9 << int(Vocabulary::Color) << "\\c&HFF8080;";
    QTest::newRow("size 100") << 2 << 9 << int(Vocabulary::Size) << "\\fs100 ";
    QTest::newRow("emphasis Bold+Italic")
        << 3 << 3 << int(Vocabulary::Emphasis) << "\\b1    \\i1    ";
    QTest::newRow("font Times New Roman")
        << 4 << 5 << int(Vocabulary::Font) << "\\fnTimes New Roman\\ ";
  }

  void pickWritesOnlyItsField() {
    QFETCH(int, box);
    QFETCH(int, item);
    QFETCH(int, vocabulary);
    QFETCH(QString, code);
    QTemporaryDir folder;
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    openCopy(window, folder);
    selectEvent(form, kTemplate);
    // An own copy, because the pick rewrites the line and a view of it would not keep the old
    // text.
    const std::string before(form.document().line(kTemplate));
    const auto written = static_cast<Vocabulary>(vocabulary);
    TComboBox* const boxes[] = {ComboBox1(form), ComboBox2(form), ComboBox3(form), ComboBox4(form)};

    pick(boxes[box - 1], item);

    const std::string_view line = form.document().line(kTemplate);
    // Codes are replaced in place, so the length must not change: \fs100 has six characters and
    // one space fills its seventh column.
    QCOMPARE(line.size(), std::size_t{154});
    QCOMPARE(field(line, written), code);
    QCOMPARE(without(line, written), without(before, written));
    // Same order as boxes above, since box - 1 indexes both arrays.
    const std::string* const codes[] = {
        &form.attributeCodes().ColorCode, &form.attributeCodes().SizeCode,
        &form.attributeCodes().EmphasisCode, &form.attributeCodes().FontCode};
    QCOMPARE(QString::fromStdString(*codes[box - 1]), code);
    QVERIFY(window.dialogs->messages.empty());
  }

  void positionButtonWritesItsCode() {
    QTemporaryDir folder;
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    openCopy(window, folder);
    selectEvent(form, kTemplate);
    const std::string before(form.document().line(kTemplate));

    QTest::mouseClick(RadioButton8(form), Qt::LeftButton);
    QCOMPARE(field(form.document().line(kTemplate), Vocabulary::Position), QString("\\a11  "));
    QCOMPARE(QString::fromStdString(form.attributeCodes().PositionCode), QString("\\a11  "));
    QCOMPARE(without(form.document().line(kTemplate), Vocabulary::Position),
             without(before, Vocabulary::Position));

    // The checked button again: nothing runs.
    form.document().setLine(kTemplate, before);
    // With the old text back in the line, a second run of the handler would show by putting \a11
    // into the position columns again.
    QTest::mouseClick(RadioButton8(form), Qt::LeftButton);
    QCOMPARE(form.document().line(kTemplate), before);
  }

  // A field that holds no known code shows no item in its box, and a pick in
  // another box leaves that field as it is; a pick in its own box writes it.
  void unknownCodeShowsNoItemAndKeepsItsField() {
    QTemporaryDir folder;
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    openCopy(window, folder);
    selectEvent(form, kTemplate);
    selectEvent(form, kUnknownColour);
    // No item and no text: nothing may stay behind from the line selected before.
    QCOMPARE(ComboBox1(form)->ItemIndex(), -1);
    QCOMPARE(ComboBox1(form)->currentText(), QString());

    // Item 4 is size 50. The colour box has no item and nothing was picked in it, so the colour
    // columns have to survive this write.
    pick(ComboBox2(form), 4);
    const std::string_view line = form.document().line(kUnknownColour);
    QCOMPARE(field(line, Vocabulary::Color), QString("\\c&H123456;"));
    QCOMPARE(field(line, Vocabulary::Size), QString("\\fs50  "));

    pick(ComboBox1(form), 0);
    QCOMPARE(field(form.document().line(kUnknownColour), Vocabulary::Color),
             QString("\\c&HFFFFFF;"));
    QVERIFY(window.dialogs->messages.empty());
  }

  // The stored code wins over the typed text. Picking item 9 on the template stores \fs100;
  // selecting the line of size 40 moves the box to item 3 but keeps that code; typing 33 leaves
  // the box without an item. After the colour pick the size columns hold \fs100, neither 33 nor
  // 40.
  void typedTextWritesTheLastPickedCode() {
    QTemporaryDir folder;
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    openCopy(window, folder);
    selectEvent(form, kTemplate);
    pick(ComboBox2(form), 9);
    selectEvent(form, kUnknownColour);
    QCOMPARE(ComboBox2(form)->ItemIndex(), 3);

    // Selecting everything first makes the keys replace the item's text; "33" matches no item, so
    // the index drops to -1.
    ComboBox2(form)->lineEdit()->selectAll();
    QTest::keyClicks(ComboBox2(form)->lineEdit(), "33");
    QCOMPARE(ComboBox2(form)->ItemIndex(), -1);

    pick(ComboBox1(form), 2);
    const std::string_view line = form.document().line(kUnknownColour);
    QCOMPARE(field(line, Vocabulary::Size), QString("\\fs100 "));
    QCOMPARE(field(line, Vocabulary::Color), QString("\\c&H0000FF;"));
  }

  // A box without an item whose code was never chosen since start-up leaves
  // its field as it is: an empty code never takes its columns.
  void neverChosenCodeLeavesItsField() {
    QTemporaryDir folder;
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    openCopy(window, folder);
    selectEvent(form, kTemplate);
    const std::string before(form.document().line(kTemplate));
    ComboBox3(form)->lineEdit()->selectAll();
    QTest::keyClicks(ComboBox3(form)->lineEdit(), "heavy");
    QCOMPARE(ComboBox3(form)->ItemIndex(), -1);

    pick(ComboBox1(form), 1);
    const std::string_view line = form.document().line(kTemplate);
    // Writing an empty code over its columns could shorten the line and move everything behind it,
    // hence the length check before the fields.
    QCOMPARE(line.size(), before.size());
    QCOMPARE(field(line, Vocabulary::Emphasis), field(before, Vocabulary::Emphasis));
    QCOMPARE(field(line, Vocabulary::Color), QString("\\c&H000000;"));
    // Still empty after the line was selected: showing a line's emphasis in the box does not count
    // as choosing it.
    QVERIFY(form.attributeCodes().EmphasisCode.empty());
    QVERIFY(window.dialogs->messages.empty());
  }
};

QTEST_MAIN(AttributesTest)
#include "tst_attributes.moc"
