// Event selection: loading the current event line into every editing control.
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>

#include "FakeDialogs.h"
#include "FormParts.h"
#include "ScriptFixture.h"

using namespace corvilen;
using fixture::eventLine;
using fixture::line;
using fixture::withField;
using fixture::writeScript;

namespace {

// Both effects are written to the field that includes its separator, so each carries the trailing
// ", ". Both are 23 characters long, 21 of effect and two of separator; another length would shift
// the columns after them.
const std::string kScrollEffect = " Scroll Up;45;120;300, ";
const std::string kBannerEffect = "            Banner;07, ";

// Starts from the plain subtitle event and swaps the effect field alone, so a scroll line differs
// from eventLine(text) in its type and parameters only.
std::string scrollLine(std::string_view text = "scroll") {
  return withField(eventLine(text), columns::kEffectWithSeparator, kScrollEffect);
}
std::string bannerLine(std::string_view text = "banner") {
  return withField(eventLine(text), columns::kEffectWithSeparator, kBannerEffect);
}

// A line with every attribute set to a known code other than the template's.
std::string colourfulLine() {
  // Every code is padded with spaces to the width of its field: "\a7" to 6 characters, "\fs30" to
  // 7, "\fnImpact\" to 20. A replacement keeps that width, since the fields are found by column.
  std::string line = scrollLine("colourful");
  line = withField(line, columns::kStartTime, "1:23:45.67");
  line = withField(line, columns::kEndTime, "2:34:56.78");
  line = withField(line, columns::kColor, "\\c&H00FFFF;");
  line = withField(line, columns::kSize, "\\fs30  ");
  line = withField(line, columns::kEmphasis, "\\b1    \\i0    ");
  line = withField(line, columns::kFont, "\\fnImpact\\          ");
  line = withField(line, columns::kPosition, "\\a7   ");
  return line;
}

// The answer has to be queued before the click, because the click itself asks for a file name and
// takes the answer from the queue. Opening also selects the first event and loads it, which the
// tests below rely on.
void openScript(TestWindow& window, const QString& path) {
  window.dialogs->openAnswers.push_back(path);
  QTest::mouseClick(SpeedButton1(window.form), Qt::LeftButton);
}

// An item view receives its mouse events on the viewport, and visualRect() is in viewport
// coordinates, so the click goes there and not to the list box itself. The row must be in view, or
// the point would fall outside the viewport.
void clickRow(corvilen::MainWindow& form, int row) {
  const QRect rect = ListBox3(form)->visualRect(ListBox3(form)->model()->index(row, 0));
  QTest::mouseClick(ListBox3(form)->viewport(), Qt::LeftButton, {},
                    QPoint(rect.left() + 5, rect.center().y()));
}

// Joins the seven captions without separators, so 1:23:45.67 reads "1234567". An empty caption
// adds nothing, which makes the result shorter than seven characters; the test of a truncated line
// depends on that.
QString digitsOf(const std::array<QLabel*, 7>& labels) {
  QString digits;
  for (const QLabel* label : labels) digits += label->text();
  return digits;
}
// The captions and the spinners hold the same digits separately. Comparing this string with the
// one from digitsOf shows that both were loaded.
QString positionsOf(const std::array<TUpDown*, 7>& spinners) {
  QString digits;
  for (const TUpDown* spinner : spinners) digits += QString::number(spinner->Position());
  return digits;
}
// '1' for each position button that is checked (or enabled), '0' otherwise.
QString pattern(const corvilen::MainWindow& form, bool (QAbstractButton::*state)() const) {
  // The state is passed as a pointer to a member function, so one loop serves both the checked and
  // the enabled pattern. The first character belongs to the first button that positionButtons
  // returns.
  QString result;
  for (const TRadioButton* button : positionButtons(form)) result += (button->*state)() ? '1' : '0';
  return result;
}
QString checkedPositions(const corvilen::MainWindow& form) {
  return pattern(form, &QAbstractButton::isChecked);
}
QString enabledPositions(const corvilen::MainWindow& form) {
  // isEnabled belongs to QWidget, but a pointer to a base class member converts to one of the
  // derived class, so it fits the QAbstractButton parameter of pattern.
  return pattern(form, &QWidget::isEnabled);
}

}  // namespace

// QtTest runs each private slot as a test. A slot ending in _data fills a table, and the slot of
// the same name without the suffix runs once for each row, reading its columns with QFETCH. Each
// test builds its own window and temporary folder, so the event shown before the tested step is
// always set up inside the test.
class EventSelectionTest : public QObject {
  Q_OBJECT

 private slots:
  void templateLineLoadsEveryControl();
  void eventTypeControls_data();
  void eventTypeControls();
  void unknownCodesShowNoItem();
  void badTimeDigitStopsAtThatDigit_data();
  void badTimeDigitStopsAtThatDigit();
  void editorTextFromTextField_data();
  void editorTextFromTextField();
  void generalFontSetting_data();
  void generalFontSetting();
  void noSelectionReportsIndexError();
};

// The colourful line comes first and is loaded by opening the script, so the controls already hold
// other values when the template line is clicked. A control that the click failed to load would
// still show the first line's value and fail its comparison.
void EventSelectionTest::templateLineLoadsEveryControl() {
  QTemporaryDir dir;
  const std::string templateEvent = templateLine(TemplateEnd::TenSeconds);
  const QString path = writeScript(dir.filePath("a.ssa"), {colourfulLine(), templateEvent});
  TestWindow window;
  corvilen::MainWindow& form = window.form;
  openScript(window, path);

  clickRow(form, 1);

  QVERIFY(window.dialogs->messages.empty());
  QCOMPARE(form.document().eventSelection(), 1);
  QCOMPARE(RichEdit1(form)->toPlainText(), "new Text");
  QTextCursor cursor(RichEdit1(form)->document());
  // charFormat() describes the character before the cursor, so position 1 gives the format of the
  // first letter. This cursor is separate from the editor's own, which is expected at position 0
  // below.
  cursor.setPosition(1);
  QCOMPARE(cursor.charFormat().foreground().color(), QColor(Qt::black));
  QCOMPARE(cursor.charFormat().fontFamilies().toStringList(), QStringList{"Tahoma"});
  QCOMPARE(RichEdit1(form)->textCursor().position(), 0);
  QCOMPARE(digitsOf(startDigits(form)), "0000000");
  QCOMPARE(positionsOf(startSpinners(form)), "0000000");
  // The template ends after ten seconds, 0:00:10.00. Without the separators that is 0, 00, 10, 00,
  // so the fourth of the seven digits is 1.
  QCOMPARE(digitsOf(endDigits(form)), "0001000");
  QCOMPARE(positionsOf(endSpinners(form)), "0001000");
  QCOMPARE(checkedPositions(form), "10000000");
  QCOMPARE(form.attributeCodes().PositionCode, "\\a5   ");
  QCOMPARE(ComboBox1(form)->ItemIndex(), 0);
  QCOMPARE(ComboBox1(form)->currentText(), "White");
  QCOMPARE(ComboBox2(form)->currentText(), "20");
  QCOMPARE(ComboBox4(form)->currentText(), "Arial");
  QCOMPARE(ComboBox3(form)->currentText(), "Normal");
  QVERIFY(RadioButton13(form)->isChecked());
  QVERIFY(!RadioButton11(form)->isChecked() && !RadioButton12(form)->isChecked());
  // A subtitle has no speed and no Y1 or Y2, so the three fields are emptied as well as disabled.
  // The colourful line had filled them with 45, 120 and 300.
  for (const TEdit* edit : {Edit1(form), Edit3(form), Edit4(form)}) {
    QCOMPARE(edit->text(), QString());
    QVERIFY(!edit->isEnabled());
  }
  QCOMPARE(enabledPositions(form), "11111111");
  // Loading only reads: the stored line must still equal the template byte for byte after all
  // controls were set from it.
  QCOMPARE(line(form, 1), templateEvent);
  // Loading never changes the current codes of the combo boxes.
  QCOMPARE(form.attributeCodes().ColorCode, std::string());
  QVERIFY(!form.hasUnappliedChanges());
}

void EventSelectionTest::eventTypeControls_data() {
  QTest::addColumn<int>("row");
  QTest::addColumn<QString>("checkedType");
  QTest::addColumn<QStringList>("edits");
  QTest::addColumn<QString>("enabled");  // Speed, Y1, Y2 controls
  QTest::addColumn<QString>("positions");
  QTest::newRow("scroll text") << 0 << "RadioButton11" << QStringList{"45", "120", "300"} << "111"
                               << "11100000";
  // The banner has one parameter, so Y1 and Y2 are empty and disabled. The speed keeps its leading
  // zero, "07", because the edit shows the characters of the field and not a number.
  QTest::newRow("banner") << 1 << "RadioButton12" << QStringList{"07", "", ""} << "100"
                          << "10011000";
  QTest::newRow("subtitle") << 2 << "RadioButton13" << QStringList{"", "", ""} << "000"
                            << "11111111";
}

void EventSelectionTest::eventTypeControls() {
  QFETCH(int, row);
  QFETCH(QString, checkedType);
  QFETCH(QStringList, edits);
  QFETCH(QString, enabled);
  QFETCH(QString, positions);
  QTemporaryDir dir;
  const Lines events{scrollLine(), bannerLine(), eventLine()};
  const QString path = writeScript(dir.filePath("a.ssa"), events);
  TestWindow window;
  corvilen::MainWindow& form = window.form;
  openScript(window, path);
  // Opening has already selected row 0, so another row is clicked first to make the tested click a
  // real change of event. Rows 0, 1 and 2 are reached from 1, 2 and 0, which also means that the
  // controls start out in the state of a different type.
  clickRow(form, (row + 1) % 3);

  clickRow(form, row);

  QVERIFY(window.dialogs->messages.empty());
  // Comparing each button with the expected name checks both sides: the named one is checked and
  // the other two are not.
  for (const TTypeRadioButton* button :
       {RadioButton11(form), RadioButton12(form), RadioButton13(form)})
    QCOMPARE(button->isChecked(), button->objectName() == checkedType);
  // The extra parentheses keep the commas inside the braces from being read by the preprocessor as
  // further macro arguments.
  QCOMPARE((QStringList{Edit1(form)->text(), Edit3(form)->text(), Edit4(form)->text()}), edits);
  // Character 0 stands for the label, edit and spinner of the speed. Character 1 stands for all
  // controls of Y1 and Y2, which are switched together.
  const auto on = [&](int i) { return enabled[i] == '1'; };
  for (QWidget* control :
       std::initializer_list<QWidget*>{StaticText8(form), Edit1(form), UpDown15(form)})
    QCOMPARE(control->isEnabled(), on(0));
  for (QWidget* control : std::initializer_list<QWidget*>{
           StaticText9(form), StaticText10(form), Edit3(form), UpDown16(form), StaticText11(form),
           Edit4(form), UpDown17(form)})
    QCOMPARE(control->isEnabled(), on(1));
  QCOMPARE(enabledPositions(form), positions);
  // Two clicks have loaded two events by now, and neither may have written anything back to any of
  // the three lines.
  QCOMPARE(form.document().events(), events);
}

// Each attribute of the second line gets a code that is well formed and has the right width but
// has no entry among the choices. The line must load without an error and without being altered,
// and the controls must not go on showing the first line's choice.
void EventSelectionTest::unknownCodesShowNoItem() {
  QTemporaryDir dir;
  std::string unknown = eventLine("unknown codes");
  unknown = withField(unknown, columns::kColor, "\\c&H123456;");
  unknown = withField(unknown, columns::kSize, "\\fs25  ");
  unknown = withField(unknown, columns::kEmphasis, "\\b2    \\i0    ");
  unknown = withField(unknown, columns::kFont, "\\fnWingdings\\       ");
  unknown = withField(unknown, columns::kPosition, "\\a10  ");
  // Only the letter case differs from kScrollEffect, and that is enough for the field to name no
  // type. The scroll button therefore stays checked from the line before, and so do the three
  // positions that scroll text allows.
  unknown = withField(unknown, columns::kEffectWithSeparator, " scroll up;45;120;300, ");
  const QString path = writeScript(dir.filePath("a.ssa"), {colourfulLine(), unknown});
  TestWindow window;
  corvilen::MainWindow& form = window.form;
  openScript(window, path);
  // Confirms the starting state: "\a7" of the first line has checked the third button. Without
  // this, the row of zeros expected after the click would not show that a check mark was removed.
  QCOMPARE(checkedPositions(form), "00100000");

  clickRow(form, 1);

  QVERIFY(window.dialogs->messages.empty());
  QCOMPARE(RichEdit1(form)->toPlainText(), "unknown codes");
  // Unknown codes show no item, so that no pick writes another event's choice.
  for (const TComboBox* box :
       {ComboBox1(form), ComboBox2(form), ComboBox3(form), ComboBox4(form)}) {
    QCOMPARE(box->ItemIndex(), -1);
    QCOMPARE(box->currentText(), QString());
  }
  QCOMPARE(checkedPositions(form), "00000000");
  // The position buttons are cleared, but the current position code is not: with no button for
  // "\a10", the code of the event before remains.
  QCOMPARE(form.attributeCodes().PositionCode, "\\a7   ");
  QVERIFY(RadioButton11(form)->isChecked());
  QCOMPARE(Edit1(form)->text(), "45");
  QCOMPARE(Edit4(form)->text(), "300");
  QCOMPARE(enabledPositions(form), "11100000");
  QCOMPARE(line(form, 1), unknown);
  // A line whose effect field names no type shows the tag of the line before.
  QCOMPARE(fixture::entry(form, 1).substr(0, 5), "[S]#2");
}

void EventSelectionTest::badTimeDigitStopsAtThatDigit_data() {
  QTest::addColumn<QByteArray>("badLine");
  QTest::addColumn<QString>("startDigits");
  QTest::addColumn<QString>("endDigits");
  QTest::addColumn<QString>("error");
  // The start time fills columns 20-29, so column 23 is its third digit: "0:0x:00.00". The
  // captions become 0, 0 and then the bad character itself, while the last four stay 4567 from
  // 1:23:45.67. The end time is not reached and keeps 2345678.
  QTest::newRow("letter at column 23")
      << QByteArray::fromStdString(replaceColumn(eventLine("bad"), 23, 'x')) << "00x4567"
      << "2345678"
      << "'x' is not a valid integer value\n\nEvent 2 has no valid start time: columns 20-29 "
         "hold \"0:0x:00.00\".";
  // The first 35 columns leave "0:00:" of the end time, which gives three zeros. The fourth digit
  // would be in column 36, so its caption is set to an empty string, and 678 remains from the
  // earlier 2:34:56.78. The start time lies wholly before the cut and loads as zeros.
  QTest::newRow("line ends at column 35")
      << QByteArray::fromStdString(eventLine().substr(0, 35)) << "0000000"
      << "000" /* an empty caption, then the digits before */ "678"
      << "'' is not a valid integer value\n\nEvent 2 has no valid end time: columns 31-40 hold "
         "\"0:00:\".";
}

void EventSelectionTest::badTimeDigitStopsAtThatDigit() {
  QFETCH(QByteArray, badLine);
  // This local and the next one hide the helper functions of the same name, which is why the
  // comparisons below call those with a leading "::".
  QFETCH(QString, startDigits);
  QFETCH(QString, endDigits);
  QFETCH(QString, error);
  QTemporaryDir dir;
  const QString path = writeScript(dir.filePath("a.ssa"), {colourfulLine(), badLine.toStdString()});
  TestWindow window;
  corvilen::MainWindow& form = window.form;
  openScript(window, path);

  clickRow(form, 1);

  QCOMPARE(window.dialogs->messages.size(), std::size_t{1});
  QVERIFY(window.dialogs->messages[0].isError);
  QCOMPARE(window.dialogs->messages[0].text, error);
  QCOMPARE(form.document().eventSelection(), 1);
  // The selection and the text are loaded before the times, so both belong to the bad line
  // although loading stops with an error.
  QCOMPARE(RichEdit1(form)->toPlainText(), QString::fromStdString(readText(badLine.toStdString())));
  // Digits before the bad one are new, the rest are those of the event before.
  QCOMPARE(digitsOf(::startDigits(form)), startDigits);
  QCOMPARE(digitsOf(::endDigits(form)), endDigits);
  // Position, colour and event type come after the times. The error keeps them from being loaded,
  // so they still show the colourful first line: "\a7", yellow and scroll text.
  QCOMPARE(checkedPositions(form), "00100000");
  QCOMPARE(ComboBox1(form)->currentText(), "Yellow");
  QVERIFY(RadioButton11(form)->isChecked());
  QCOMPARE(line(form, 1), badLine.toStdString());
}

void EventSelectionTest::editorTextFromTextField_data() {
  // The text is held as raw bytes, since a script line is not UTF-8 and the last row contains
  // bytes that would not survive as such.
  QTest::addColumn<QByteArray>("textField");
  QTest::addColumn<QString>("editorText");
  QTest::newRow("one line") << QByteArray("one line") << "one line";
  QTest::newRow("break in the middle") << QByteArray("one\\Ntwo") << "one\ntwo";
  QTest::newRow("break at the start") << QByteArray("\\Na") << "\na";
  // A break at the very end must yield a last empty line in the editor. Each "\N" becomes exactly
  // one newline, also at the start and when two follow each other.
  QTest::newRow("break at the end") << QByteArray("one\\Ntwo\\N") << "one\ntwo\n";
  QTest::newRow("two breaks in a row") << QByteArray("a\\N\\Nb") << "a\n\nb";
  QTest::newRow("lower case and tags kept")
      << QByteArray("a\\n{\\i1}b{\\i0}") << "a\\n{\\i1}b{\\i0}";
  QTest::newRow("empty text field") << QByteArray() << "";
  // Byte 0xE9 shows as é and 0x80 as €, as in Windows-1252. Latin-1 would give a control character
  // for 0x80, and as UTF-8 neither byte would be valid here.
  QTest::newRow("code page") << QByteArray("caf\xE9 \x80") << QString::fromUtf8("café €");
}

void EventSelectionTest::editorTextFromTextField() {
  QFETCH(QByteArray, textField);
  QFETCH(QString, editorText);
  QTemporaryDir dir;
  const std::string event = eventLine(textField.toStdString());
  const QString path = writeScript(dir.filePath("a.ssa"), {event});
  TestWindow window;
  corvilen::MainWindow& form = window.form;

  // No row is clicked, because opening the script loads its first event. The end time and position
  // are compared as well, to show that loading went on past the text, even for an empty one.
  openScript(window, path);

  QVERIFY(window.dialogs->messages.empty());
  QCOMPARE(RichEdit1(form)->toPlainText(), editorText);
  QCOMPARE(digitsOf(endDigits(form)), "0001000");
  QVERIFY(RadioButton1(form)->isChecked());
  QCOMPARE(line(form, 0), event);
}

void EventSelectionTest::generalFontSetting_data() {
  QTest::addColumn<QByteArray>("lineBefore");  // line 12 of the script opened first
  QTest::addColumn<QByteArray>("line12");
  QTest::addColumn<bool>("commented");
  QTest::addColumn<QByteArray>("line12After");
  const QByteArray commented(generalFontLine(GeneralFont::Commented).data());
  const QByteArray active(generalFontLine(GeneralFont::Active).data());
  QTest::newRow("comment while Plane Font is on")
      << active << QByteArray(";anything") << true << commented;
  QTest::newRow("comment while shadow is on")
      << commented << QByteArray(";anything") << true << QByteArray(";anything");
  QTest::newRow("active while shadow is on")
      << commented << QByteArray("Style: x") << false << active;
  QTest::newRow("empty line while shadow is on") << commented << QByteArray() << false << active;
  QTest::newRow("active while Plane Font is on")
      << active << QByteArray("Style: x") << false << QByteArray("Style: x");
}

void EventSelectionTest::generalFontSetting() {
  QFETCH(QByteArray, lineBefore);
  QFETCH(QByteArray, line12);
  QFETCH(bool, commented);
  QFETCH(QByteArray, line12After);
  QTemporaryDir dir;
  Lines headerBefore = headerTemplate();
  headerBefore[kGeneralFontLine] = lineBefore.toStdString();
  Lines header = headerTemplate();
  header[kGeneralFontLine] = line12.toStdString();
  const QString first = writeScript(dir.filePath("first.ssa"), {eventLine()}, headerBefore);
  const QString second = writeScript(dir.filePath("second.ssa"), {eventLine()}, header);
  TestWindow window;
  corvilen::MainWindow& form = window.form;
  openScript(window, first);

  openScript(window, second);

  QVERIFY(window.dialogs->messages.empty());
  QCOMPARE(RadioButton9(form)->isChecked(), commented);
  QCOMPARE(RadioButton10(form)->isChecked(), !commented);
  QCOMPARE(form.document().headerLine(kGeneralFontLine), line12After.toStdString());
  QCOMPARE(form.hasUnappliedChanges(), line12 != line12After);
}

void EventSelectionTest::noSelectionReportsIndexError() {
  QTemporaryDir dir;
  const QString path = writeScript(dir.filePath("a.ssa"), {colourfulLine(), eventLine("other")});
  TestWindow window;
  corvilen::MainWindow& form = window.form;
  openScript(window, path);
  const QString editorText = RichEdit1(form)->toPlainText();
  // Clears the selection in the list only. The document still has the first event selected and the
  // controls still show it.
  ListBox3(form)->setItemIndex(-1);

  // Calls the click handler directly, since a mouse click on a row would select that row. guarded
  // turns the error it raises into a message, where the test can read it.
  form.guarded([&] { form.ListBox3Click(); });

  QCOMPARE(window.dialogs->errorCount(), 1);
  QCOMPARE(window.dialogs->messages[0].text, "List index out of bounds (-1)");
  // The selection of -1 is taken over before the line is fetched, so the document ends with no
  // event selected while the editor, the digits and the colour keep the values of the first event.
  QCOMPARE(form.document().eventSelection(), -1);
  QCOMPARE(RichEdit1(form)->toPlainText(), editorText);
  QCOMPARE(digitsOf(startDigits(form)), "1234567");
  QCOMPARE(ComboBox1(form)->currentText(), "Yellow");
}

QTEST_MAIN(EventSelectionTest)
#include "tst_event_selection.moc"
