// The text editor: transfer into the event line and tag highlighting.
#include <QApplication>
#include <QClipboard>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>

#include "FakeDialogs.h"
#include "FormParts.h"
#include "ScriptFixture.h"

using namespace corvilen;
using fixture::entry;
using fixture::eventLine;
using fixture::line;
using fixture::writeScript;

namespace {

// Has to differ from blue, silver and black, or coloursOf could not tell the four apart.
const QColor kWindowText(10, 100, 10);

// Opens a script of the given events in a fresh window whose window-text
// colour differs from black, so that "unchanged" and "window text" differ.
struct EditorWindow {
  // The order of these members matters. They are destroyed from last to first, so the window is
  // gone before its folder is deleted, and the reference form can only be bound once window
  // exists.
  QTemporaryDir dir;
  TestWindow window;
  corvilen::MainWindow& form = window.form;

  explicit EditorWindow(const Lines& events) {
    QPalette palette = RichEdit1(form)->palette();
    palette.setColor(QPalette::Text, kWindowText);
    RichEdit1(form)->setPalette(palette);
    // The answer has to be queued before the click, which opens the file dialog and takes the path
    // from it.
    window.dialogs->openAnswers.push_back(writeScript(dir.filePath("a.ssa"), events));
    QTest::mouseClick(SpeedButton1(form), Qt::LeftButton);
  }
  void select(int index) { fixture::selectEvent(form, index); }
  // A key that changes nothing; its release runs the transfer.
  void releaseKey() { QTest::keyClick(RichEdit1(form), Qt::Key_Shift); }
};

// One letter per character: 'k' black, 'b' blue, 's' silver, 'w' window text.
QString coloursOf(const QTextEdit& editor) {
  // Gives one letter per character and a dot for a line break, so an index in the result is also
  // an index in the editor's text. A colour outside the known four shows as '?' and fails the
  // comparison.
  QString colours;
  const QString text = editor.toPlainText();
  QTextCursor cursor(editor.document());
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == u'\n') {
      colours += '.';
      continue;
    }
    // charFormat describes the character before the cursor, so character i is read from position i
    // + 1. Where no foreground is set the brush is black, which is why untouched text counts as
    // 'k'.
    cursor.setPosition(static_cast<int>(i) + 1);
    const QColor colour = cursor.charFormat().foreground().color();
    colours += colour == QColor(0, 0, 255)       ? 'b'
               : colour == QColor(192, 192, 192) ? 's'
               : colour == kWindowText           ? 'w'
               : colour == QColor(Qt::black)     ? 'k'
                                                 : '?';
  }
  return colours;
}

// Sends each character as the text of a key event, since a character such as the arrow has no key
// code to press. Each click includes the release, which runs the transfer.
void typeText(QWidget* widget, const QString& text) {
  for (QChar character : text)
    QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(character), Qt::NoModifier);
}

}  // namespace

class TextEditorTest : public QObject {
  Q_OBJECT

 private slots:
  void transferJoinsEditorLines_data();
  void transferJoinsEditorLines();
  void typingFollowsEveryKeystroke();
  void entryKeepsItsOwnPrefix_data();
  void entryKeepsItsOwnPrefix();
  void transferWritesTheCurrentEvent();
  void transferWithoutEventReportsIndexError();
  void charactersOutsideTheCodePage_data();
  void charactersOutsideTheCodePage();
  void highlighting_data();
  void highlighting();
  void refreshKeepsTextAndCaretWithoutTags();
};

void TextEditorTest::transferJoinsEditorLines_data() {
  QTest::addColumn<QString>("editorText");
  QTest::addColumn<QByteArray>("textField");
  QTest::addColumn<QByteArray>("shownText");
  QTest::newRow("two lines") << "one\ntwo" << QByteArray("one\\Ntwo") << QByteArray("one // two");
  QTest::newRow("empty editor") << "" << QByteArray() << QByteArray();
  // A break at the very end is dropped, while the rows below keep one at the start and an empty
  // line in the middle.
  QTest::newRow("ends with a line break") << "one\n" << QByteArray("one") << QByteArray("one");
  QTest::newRow("empty line between")
      << "a\n\nb" << QByteArray("a\\N\\Nb") << QByteArray("a //  // b");
  QTest::newRow("starts with a line break") << "\na" << QByteArray("\\Na") << QByteArray(" // a");
  // The accented letter, the euro sign and the no-break space each become a single byte: E9, 80
  // and A0.
  QTest::newRow("code page") << QString::fromUtf8("café € \u00A0")
                             << QByteArray("caf\xE9 \x80 \xA0") << QByteArray("caf\xE9 \x80 \xA0");
}

void TextEditorTest::transferJoinsEditorLines() {
  QFETCH(QString, editorText);
  QFETCH(QByteArray, textField);
  QFETCH(QByteArray, shownText);
  EditorWindow editor({eventLine("old\\Ntext"), eventLine("second")});
  corvilen::MainWindow& form = editor.form;
  // Setting the text does not write the event line by itself; the key release below does.
  RichEdit1(form)->setPlainText(editorText);

  editor.releaseKey();

  QVERIFY(editor.window.dialogs->messages.empty());
  QCOMPARE(form.scratchBuffer(), textField.toStdString());
  // Compares the whole line, so a transfer that disturbed a field other than the text would fail
  // here too.
  QCOMPARE(line(form, 0), eventLine(textField.toStdString()));
  QCOMPARE(entry(form, 0), "[T]#1   0:00:00.00-0:00:10.00 > " + shownText.toStdString());
  QCOMPARE(line(form, 1), eventLine("second"));
}

void TextEditorTest::typingFollowsEveryKeystroke() {
  EditorWindow editor({eventLine()});
  corvilen::MainWindow& form = editor.form;
  // An entry that no longer matches its line shows that even a key that
  // changes nothing rebuilds it.
  form.document().setDisplayEntry(0, "[T]#1   stale");
  QTest::keyClick(RichEdit1(form), Qt::Key_End, Qt::ControlModifier);
  QCOMPARE(line(form, 0), eventLine());
  QCOMPARE(entry(form, 0), "[T]#1   0:00:00.00-0:00:10.00 > new Text");

  QTest::keyClicks(RichEdit1(form), "!");
  QCOMPARE(line(form, 0), eventLine("new Text!"));
  // The line is checked only after the "x", because a break at the end is not transferred: after
  // Return alone the text would still read "new Text!".
  QTest::keyClick(RichEdit1(form), Qt::Key_Return);
  QTest::keyClicks(RichEdit1(form), "x");

  QVERIFY(editor.window.dialogs->messages.empty());
  QCOMPARE(line(form, 0), eventLine("new Text!\\Nx"));
  QCOMPARE(entry(form, 0), "[T]#1   0:00:00.00-0:00:10.00 > new Text! // x");
}

void TextEditorTest::entryKeepsItsOwnPrefix_data() {
  QTest::addColumn<int>("index");
  QTest::addColumn<QByteArray>("prefix");
  // The index counts from zero and the entry from one, so 11 stands for #12 and 1233 for #1234.
  // The prefixes differ in length, so code that assumed a fixed width would cut into the number or
  // the time.
  QTest::newRow("event 12") << 11 << QByteArray("[T]#12   ");
  QTest::newRow("event 1234") << 1233 << QByteArray("[S]#1234   ");
}

void TextEditorTest::entryKeepsItsOwnPrefix() {
  QFETCH(int, index);
  QFETCH(QByteArray, prefix);
  Lines events(1234, eventLine("text"));
  // Only the last event gets an effect, which is why its entry starts with [S] instead of [T]. The
  // value brings its own comma and space, as the column takes in the separator.
  events.back() =
      replaceField(events.back(), columns::kEffectWithSeparator, " Scroll Up;30;000;050, ");
  EditorWindow editor(events);
  corvilen::MainWindow& form = editor.form;
  editor.select(index);

  // The caret starts at the beginning of the text, so without this key the "!" would come out in
  // front of "text".
  QTest::keyClick(RichEdit1(form), Qt::Key_End, Qt::ControlModifier);
  QTest::keyClicks(RichEdit1(form), "!");

  QCOMPARE(entry(form, index), prefix.toStdString() + "0:00:00.00-0:00:10.00 > text!");
  QCOMPARE(readText(line(form, index)), "text!");
}

void TextEditorTest::transferWritesTheCurrentEvent() {
  EditorWindow editor({eventLine("zero"), eventLine("one"), eventLine("two")});
  corvilen::MainWindow& form = editor.form;
  // A right-click moves only the display list selection.
  ListBox3(form)->setItemIndex(2);

  QTest::keyClicks(RichEdit1(form), "x");

  // The list stands on index 2, but the document still says 0, and that is where the typed "x" has
  // to go. Events 1 and 3 are both compared, so a write to the wrong one shows up.
  QCOMPARE(form.document().eventSelection(), 0);
  QCOMPARE(line(form, 0), eventLine("xzero"));
  QCOMPARE(entry(form, 0), "[T]#1   0:00:00.00-0:00:10.00 > xzero");
  QCOMPARE(line(form, 2), eventLine("two"));
  QCOMPARE(entry(form, 2), "[T]#3   0:00:00.00-0:00:10.00 > two");
}

void TextEditorTest::transferWithoutEventReportsIndexError() {
  EditorWindow editor({});
  corvilen::MainWindow& form = editor.form;
  QVERIFY(RichEdit1(form)->isEnabled());

  // One key gives one transfer and so one error. With no events the selection is -1, the number
  // quoted in the message.
  QTest::keyClicks(RichEdit1(form), "a");

  QCOMPARE(editor.window.dialogs->errorCount(), 1);
  QCOMPARE(editor.window.dialogs->messages[0].text, "List index out of bounds (-1)");
  QCOMPARE(form.document().eventCount(), 0);
  QCOMPARE(ListBox3(form)->items().count(), 0);
}

void TextEditorTest::charactersOutsideTheCodePage_data() {
  QTest::addColumn<bool>("paste");
  QTest::addColumn<QString>("input");
  QTest::addColumn<QByteArray>("textField");  // empty when refused
  QTest::newRow("typed euro sign") << false << QString::fromUtf8("€") << QByteArray("\x80new Text");
  QTest::newRow("typed arrow") << false << QString::fromUtf8("→") << QByteArray();
  QTest::newRow("pasted euro sign")
      << true << QString::fromUtf8("5 €") << QByteArray("5 \x80new Text");
  // A single character outside the code page refuses the whole paste: "a" and "b" are not inserted
  // either, and the editor keeps "new Text".
  QTest::newRow("pasted text with an arrow") << true << QString::fromUtf8("a → b") << QByteArray();
}

void TextEditorTest::charactersOutsideTheCodePage() {
  QFETCH(bool, paste);
  QFETCH(QString, input);
  QFETCH(QByteArray, textField);
  EditorWindow editor({eventLine()});
  corvilen::MainWindow& form = editor.form;
  const bool refused = textField.isEmpty();

  if (paste) {
    QGuiApplication::clipboard()->setText(input);
    RichEdit1(form)->paste();
    // Pasting through the call involves no key, so a release is added to run the transfer. Typed
    // text brings its own.
    editor.releaseKey();
  } else {
    typeText(RichEdit1(form), input);
  }

  QVERIFY(editor.window.dialogs->messages.empty());
  QCOMPARE(line(form, 0), eventLine(refused ? "new Text" : textField.toStdString()));
  const QString status = form.statusBar()->currentMessage();
  // A refusal is reported in the status bar, naming the character, and not in a dialog. For
  // accepted input the arrow must not appear there.
  QCOMPARE(status.contains(QString::fromUtf8("→")), refused);
  if (refused) QCOMPARE(RichEdit1(form)->toPlainText(), "new Text");
}

// Braces and the backslash of an opener are blue, the tag's content silver, and text after a
// closer has the window-text colour. Text before the first tag stays black. The caret ends after
// the text, after an opener that lacks a closer, or where it was if there are no tags.
void TextEditorTest::highlighting_data() {
  QTest::addColumn<QByteArray>("textField");
  QTest::addColumn<QString>("colours");
  QTest::addColumn<int>("caret");
  QTest::newRow("two tags") << QByteArray(" {\\i1} your text {\\i0} ") << "kbbssbwwwwwwwwwwwbbssbw"
                            << 23;
  QTest::newRow("opener without closer") << QByteArray("a{\\b1 open") << "kbbsssssss" << 3;
  // The closer at index 1 comes first, so the opener "{\i1" behind it is expected in window text,
  // not in blue and silver. Only the two closing braces are blue, and the caret goes to the end,
  // 8.
  QTest::newRow("closer before the opener") << QByteArray("x}{\\i1}y") << "kbwwwwbw" << 8;
  QTest::newRow("more openers than closers") << QByteArray("{\\a}{\\b") << "bbsbbbs" << 6;
  QTest::newRow("tag over two lines") << QByteArray("{\\i1}a\\Nb}") << "bbssbw.wb" << 9;
  // An opener needs the backslash, so "{i1" stays black, yet the closing brace still counts and
  // turns the "x" after it to window text.
  QTest::newRow("brace without backslash") << QByteArray("{i1}x") << "kkkbw" << 5;
  QTest::newRow("no tags") << QByteArray("plain text") << "kkkkkkkkkk" << 0;
}

void TextEditorTest::highlighting() {
  QFETCH(QByteArray, textField);
  QFETCH(QString, colours);
  QFETCH(int, caret);
  // The event shown before leaves colours that selection must clear.
  EditorWindow editor(
      {eventLine("{\\i1}{\\b1}{\\u1}{\\s1}{\\k1}{\\q1}"), eventLine(textField.toStdString())});

  editor.select(1);

  QCOMPARE(coloursOf(*RichEdit1(editor.form)), colours);
  QCOMPARE(RichEdit1(editor.form)->textCursor().position(), caret);
  QVERIFY(!RichEdit1(editor.form)->textCursor().hasSelection());
}

void TextEditorTest::refreshKeepsTextAndCaretWithoutTags() {
  EditorWindow editor({eventLine("plain\\Ntext")});
  corvilen::MainWindow& form = editor.form;
  QTextCursor cursor = RichEdit1(form)->textCursor();
  cursor.setPosition(3);
  RichEdit1(form)->setTextCursor(cursor);

  Refresh1(form)->trigger();

  QCOMPARE(RichEdit1(form)->textCursor().position(), 3);
  QCOMPARE(coloursOf(*RichEdit1(form)), "kkkkk.kkkk");
  QCOMPARE(RichEdit1(form)->toPlainText(), "plain\ntext");
  QCOMPARE(line(form, 0), eventLine("plain\\Ntext"));

  // This text has a closer and an opener, so now the caret does move, to the end at 6. The event
  // line keeps its old text, since refreshing colours the editor without a transfer.
  RichEdit1(form)->setPlainText("x}{\\i1");
  Refresh1(form)->trigger();
  QCOMPARE(RichEdit1(form)->textCursor().position(), 6);
  QCOMPARE(line(form, 0), eventLine("plain\\Ntext"));
}

QTEST_MAIN(TextEditorTest)
#include "tst_text_editor.moc"
