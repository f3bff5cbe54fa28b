// The inline tag examples appended from the Insert menu and the editor's
// context menu.
#include <QTest>
#include <QTextCursor>

#include "CodePage.h"
#include "EventLine.h"
#include "FakeDialogs.h"
#include "FormParts.h"
#include "Script.h"

using namespace corvilen;

namespace {

// One event with the given size and colour fields and text, current and loaded.
void loadEvent(corvilen::MainWindow& form, const std::string& size, const std::string& colour,
               const std::string& text) {
  std::string line = templateLine(TemplateEnd::TenSeconds);
  line = replaceField(line, columns::kSize, size);
  line = replaceField(line, columns::kColor, colour);
  line = replaceText(line, text);
  // The list entry is built from the same line through displayEntry, so event and list agree
  // before a command runs. The number 1 counts events from one; the index 0 in the calls below
  // means the same event.
  form.document().adopt(headerTemplate(), {line}, {displayEntry(line, 1, kSubtitleTag)});
  // The list and the document each hold a selection of their own, so both are set. The document's
  // decides whether a transfer has an event to write to, which withoutCurrentEvent uses.
  ListBox3(form)->setItemIndex(0);
  form.document().setEventSelection(0);
  form.setLockFlag(0);
  form.ButtonSperreClick();
  form.ListBox3Click();
}

// Follows the text from the editor to the event line and on to the list entry. The line stores a
// break as the two characters \N, so the editor's breaks are turned into that first. A QCOMPARE
// that fails here returns only from this helper: the failure is recorded, but the calling test
// runs on.
void verifyEditorTextReachedTheEvent(const corvilen::MainWindow& form) {
  const std::string line(form.document().events().at(0));
  QString joined = RichEdit1(form)->toPlainText();
  joined.replace('\n', "\\N");
  QCOMPARE(toDisplay(readText(line)), joined);
  QCOMPARE(ListBox3(form)->items().at(0), displayEntry(line, 1, kSubtitleTag));
}

}  // namespace

class TagCommandsTest : public QObject {
  Q_OBJECT

 private slots:
  void appendsTheExampleAtTheEnd_data() {
    QTest::addColumn<QString>("entry");  // objectName of the menu entry
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<QString>("appended");
    // Padded to seven characters, as long as the "\fs100 " used below. The font size rows expect
    // the closing tag to hold the first six of them: "{\fs20 }" keeps one space, "{\fs100}" none.
    const QString size = "\\fs20  ";
    const QString white = "\\c&HFFFFFF;";
    QTest::newRow("italics, popup") << "Italics1" << size << white << " {\\i1} your text {\\i0} ";
    QTest::newRow("italics, insert menu")
        << "Italics2" << size << white << " {\\i1} your text {\\i0} ";
    QTest::newRow("bold") << "Bold2" << size << white << " {\\b1} your text {\\b0} ";
    // The karaoke example has neither a closing tag nor a space at its end.
    QTest::newRow("karaoke") << "Karaoke1" << size << white << " {\\K100} your text";
    QTest::newRow("font size, size 20, popup")
        << "Fondsize1" << size << white << " {\\fs100} your text {\\fs20 } ";
    QTest::newRow("font size, size 100, insert menu")
        << "Fondsitze1"
        << "\\fs100 " << white << " {\\fs100} your text {\\fs100} ";
    QTest::newRow("red on white") << "Red1" << size << white
                                  << " {\\c&H0000FF;} your red text {\\c&HFFFFFF;} ";
    // The closing tag must bring back the event's own colour, here red, and not a fixed white. The
    // digits run blue, green, red, so 0000FF is red and FF0000 is blue.
    QTest::newRow("white on red") << "White1" << size << "\\c&H0000FF;"
                                  << " {\\c&HFFFFFF;} your white text {\\c&H0000FF;} ";
    // The entry is looked up by objectName, so its spelling has to stay the same as in the form.
    QTest::newRow("withe on blue") << "Withe1" << size << "\\c&HFF0000;"
                                   << " {\\c&HFFFFFF;} your white text {\\c&HFF0000;} ";
    QTest::newRow("black") << "Black2" << size << white
                           << " {\\c&H000000;} your black text {\\c&HFFFFFF;} ";
    QTest::newRow("green") << "Green2" << size << white
                           << " {\\c&H008000;} your green text {\\c&HFFFFFF;} ";
    QTest::newRow("blue") << "Blue1" << size << white
                          << " {\\c&HFF0000;} your blue text {\\c&HFFFFFF;} ";
    QTest::newRow("gray, popup") << "Gra1" << size << white
                                 << " {\\c&H808080;} your gray text {\\c&HFFFFFF;} ";
    QTest::newRow("gray, insert menu")
        << "Gray1" << size << white << " {\\c&H808080;} your gray text {\\c&HFFFFFF;} ";
    QTest::newRow("yellow") << "Yellow2" << size << white
                            << " {\\c&H00FFFF;} your yellow text {\\c&HFFFFFF;} ";
  }
  void appendsTheExampleAtTheEnd() {
    QFETCH(QString, entry);
    QFETCH(QString, size);
    QFETCH(QString, colour);
    QFETCH(QString, appended);
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    loadEvent(form, size.toStdString(), colour.toStdString(), "new Text");
    // With the caret at the start, text inserted at the caret would land before "new Text", so the
    // comparison below tells appending from inserting.
    QCOMPARE(RichEdit1(form)->textCursor().position(), 0);

    QAction* command = form.findChild<QAction*>(entry);
    QVERIFY(command);
    command->trigger();

    QCOMPARE(RichEdit1(form)->toPlainText(), "new Text" + appended);
    QCOMPARE(RichEdit1(form)->textCursor().position(), RichEdit1(form)->toPlainText().size());
    verifyEditorTextReachedTheEvent(form);
    QVERIFY(window.dialogs->messages.empty());
  }

  void selectedTextStaysWhereItIs() {
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    loadEvent(form, "\\fs20  ", "\\c&HFFFFFF;", "first\\Nsecond line");
    QTextCursor selection = RichEdit1(form)->textCursor();
    // Positions 2 to 9 cover "rst", the line break and "sec". A command that replaced the
    // selection or wrapped it in tags would change the text compared below.
    selection.setPosition(2);
    selection.setPosition(9, QTextCursor::KeepAnchor);
    RichEdit1(form)->setTextCursor(selection);

    Bold1(form)->trigger();

    QCOMPARE(RichEdit1(form)->toPlainText(),
             QString("first\nsecond line {\\b1} your text {\\b0} "));
    QVERIFY(!RichEdit1(form)->textCursor().hasSelection());
    QCOMPARE(ListBox3(form)->items().at(0),
             std::string(
                 "[T]#1   0:00:00.00-0:00:10.00 > first // second line {\\b1} your text {\\b0} "));
    verifyEditorTextReachedTheEvent(form);
  }

  void karaokeTwiceAppendsDirectlyAfterItself() {
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    loadEvent(form, "\\fs20  ", "\\c&HFFFFFF;", "");
    Karaoke2(form)->trigger();
    Karaoke1(form)->trigger();
    // The second example supplies the single space between the two, because each begins with a
    // space and ends without one.
    QCOMPARE(RichEdit1(form)->toPlainText(), QString(" {\\K100} your text {\\K100} your text"));
    verifyEditorTextReachedTheEvent(form);
  }

  void anOpenTagKeepsTheCaretAfterIt() {
    // The highlighting leaves the caret after the opener that has no closer
    // left to pair with: here the example's own second opener.
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    loadEvent(form, "\\fs20  ", "\\c&HFFFFFF;", "a {\\i1 b");
    Italics1(form)->trigger();
    QCOMPARE(RichEdit1(form)->toPlainText(), QString("a {\\i1 b {\\i1} your text {\\i0} "));
    // An opener is the two characters "{\", hence the 2. The text has three openers but two
    // closers, so the third opener, at index 25, is left over and the caret stands at 27.
    QCOMPARE(RichEdit1(form)->textCursor().position(),
             RichEdit1(form)->toPlainText().indexOf("{\\i0}") + 2);
    verifyEditorTextReachedTheEvent(form);
  }

  void withoutCurrentEvent_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("shown");  // the editor's text afterwards
    // The size and colour examples close with a value from the event, and without an event they
    // leave the editor alone. Italics needs no such value, so its text is already appended when
    // the transfer fails.
    QTest::newRow("font size stops before the editor") << "Fondsize1"
                                                       << "kept";
    QTest::newRow("colour stops before the editor") << "Red2"
                                                    << "kept";
    QTest::newRow("italics stops at the transfer") << "Italics2"
                                                   << "kept {\\i1} your text {\\i0} ";
  }
  void withoutCurrentEvent() {
    QFETCH(QString, entry);
    QFETCH(QString, shown);
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    loadEvent(form, "\\fs20  ", "\\c&HFFFFFF;", "kept");
    // Cleared only after loading, so the editor still shows "kept" while the document has no
    // current event.
    form.document().setEventSelection(-1);
    const auto lines = form.document().events();
    const auto entries = ListBox3(form)->items().entries();

    form.findChild<QAction*>(entry)->trigger();

    QCOMPARE(RichEdit1(form)->toPlainText(), shown);
    QCOMPARE(window.dialogs->errorCount(), 1);
    QCOMPARE(form.document().events(), lines);
    QCOMPARE(ListBox3(form)->items().entries(), entries);
  }
};

QTEST_MAIN(TagCommandsTest)
#include "tst_tag_commands.moc"
