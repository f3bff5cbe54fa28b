// Find and replace through the window: Find next and previous with each
// option across events, Replace and Replace all through the undo history,
// and the refusals.
#include <QApplication>
#include <QProgressDialog>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <chrono>

#include "FakeDialogs.h"
#include "FindReplaceDialog.h"
#include "FormParts.h"
#include "ScriptFixture.h"

using namespace corvilen;
using fixture::eventLine;
using fixture::writeScript;

namespace {

// The fixture opens a script holding the given events in a real window and brings up the find
// dialog. Members are built in declaration order, so the folder exists before the window and is
// removed after it, and form is a reference into window, which must therefore come first.
struct SearchWindow {
  QTemporaryDir dir;
  TestWindow window;
  corvilen::MainWindow& form = window.form;
  FindReplaceDialog* dialog = nullptr;

  // The file name is queued before the click, because the click on the open button is what asks
  // the fake dialogs for an answer. The dialog is looked up by object name once Find1 has been
  // triggered; the first test checks that this lookup gives a pointer.
  explicit SearchWindow(const Lines& events) {
    window.dialogs->openAnswers.push_back(writeScript(dir.filePath("a.ssa"), events));
    QTest::mouseClick(SpeedButton1(form), Qt::LeftButton);
    Find1(form)->trigger();
    dialog = form.findChild<FindReplaceDialog*>("FindReplaceDialog");
  }

  // Every call sets both texts and all four option boxes, so nothing is left over from an earlier
  // call. The letters c, w and r tick their box, while t works the other way round: without it
  // SkipTags is on. The choice between all and selected events is not touched here, so tests set
  // that themselves.
  void ask(const QString& pattern, const QString& options = {}, const QString& replacement = {}) {
    dialog->FindText->setText(pattern);
    dialog->ReplaceText->setText(replacement);
    dialog->MatchCase->setChecked(options.contains('c'));
    dialog->WholeWord->setChecked(options.contains('w'));
    dialog->RegularExpression->setChecked(options.contains('r'));
    dialog->SkipTags->setChecked(!options.contains('t'));
  }

  // "event:start:selected text" of what the text box shows selected.
  QString shown() const {
    // Without a selection, selectionStart() is the caret position and the text is empty, so a
    // search that found nothing from the start reads "0:0:". A line break inside the selection
    // comes out of Qt as U+2029. The selected text is filled in last, so a percent sign in it
    // cannot be taken for a place marker.
    const QTextCursor cursor = RichEdit1(form)->textCursor();
    return QString("%1:%2:%3")
        .arg(form.document().eventSelection())
        .arg(cursor.selectionStart())
        .arg(cursor.selectedText());
  }
};

}  // namespace

// Each test builds its own SearchWindow, fills the dialog with ask(), sends F3 or clicks a dialog
// button, then compares what the text box has selected, the stored event lines, the status bar or
// the undo state. Functions ending in _data supply the rows for the test of the same name.
class FindReplaceTest : public QObject {
  Q_OBJECT

 private slots:
  void commandsOpenTheDialogWithItsControls() {
    SearchWindow search({eventLine("a")});
    QVERIFY(search.dialog != nullptr);
    QVERIFY(search.dialog->isVisible());
    QVERIFY(search.dialog->SkipTags->isChecked());
    QVERIFY(search.dialog->AllEvents->isChecked());
    for (const char* name :
         {"FindText", "ReplaceText", "MatchCase", "WholeWord", "RegularExpression", "SkipTags",
          "FindNext", "ReplaceOne", "ReplaceAll"})
      QVERIFY2(search.dialog->findChild<QWidget*>(name) != nullptr, name);
    // The keys, through the command table.
    const std::pair<QAction*, const char*> keys[] = {{Find1(search.form), "Ctrl+F"},
                                                     {Replace1(search.form), "Ctrl+H"},
                                                     {FindNext1(search.form), "F3"},
                                                     {FindPrevious1(search.form), "Shift+F3"},
                                                     {CheckSpelling1(search.form), "F7"}};
    // The expected hint goes through QKeySequence as native text, since the spelling of a shortcut
    // differs between platforms. An entry with no keyHint property gives an empty string and fails
    // here.
    for (const auto& [entry, key] : keys)
      QCOMPARE(entry->property("keyHint").toString(),
               QKeySequence(key).toString(QKeySequence::NativeText));
    // The dialog is already open from the fixture, so it is closed first; only then does its being
    // visible prove that Ctrl+H opened it again.
    search.dialog->close();
    QTest::keyClick(&search.form, Qt::Key_H, Qt::ControlModifier);
    QVERIFY(search.dialog->isVisible());
  }

  // Ctrl+F and Ctrl+H take the word being typed (or what is selected) into
  // Find and leave the caret there, ready for Enter or for typing over it.
  void findAndReplaceStartWithTheWordAtTheCaret_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("selectionEnd");  // -1: nothing selected
    QTest::addColumn<bool>("textHasFocus");
    QTest::addColumn<QString>("found");
    // "{\i1}Hel{\k9}lo wide world": "wide" stands at 16 to 20, "world" at 21 to 26.
    QTest::addRow("Ctrl+H, caret inside a word") << int(Qt::Key_H) << 23 << -1 << true << "world";
    QTest::addRow("Ctrl+F, caret inside a word") << int(Qt::Key_F) << 23 << -1 << true << "world";
    QTest::addRow("caret right after the word") << int(Qt::Key_H) << 26 << -1 << true << "world";
    // Position 6 lies between H and e. The word runs on through the tag at 8 to 13, so "Hel" and
    // "lo" are joined and the tag itself is left out.
    QTest::addRow("a word split by a tag") << int(Qt::Key_H) << 6 << -1 << true << "Hello";
    // Position 2 is inside {\i1}, where there is no word to take, so the text put into Find
    // beforehand has to survive.
    QTest::addRow("caret in a tag: Find keeps its text")
        << int(Qt::Key_H) << 2 << -1 << true << "before";
    // The selection from 16 to 26 spans two words and is taken as it stands, not narrowed to the
    // word at the caret.
    QTest::addRow("a selection wins") << int(Qt::Key_H) << 16 << 26 << true << "wide world";
    // The caret is at 23 as in the first row; only the focus differs, so this row shows that the
    // focus decides whether the word is taken.
    QTest::addRow("text box without the focus: Find keeps its text")
        << int(Qt::Key_H) << 23 << -1 << false << "before";
  }

  void findAndReplaceStartWithTheWordAtTheCaret() {
    QFETCH(int, key);
    QFETCH(int, caret);
    QFETCH(int, selectionEnd);
    QFETCH(bool, textHasFocus);
    QFETCH(QString, found);
    SearchWindow search({eventLine("{\\i1}Hel{\\k9}lo wide world")});
    // Both fields get marker texts: "before" still in Find means that the command left it alone,
    // and "after" in Replace must survive in every row.
    search.dialog->FindText->setText("before");
    search.dialog->ReplaceText->setText("after");
    search.dialog->close();
    QTextCursor cursor(RichEdit1(search.form)->document());
    cursor.setPosition(caret);
    // KeepAnchor leaves the other end at the caret position, so the range between the two becomes
    // the selection; the value -1 skips this and leaves a bare caret.
    if (selectionEnd >= 0) cursor.setPosition(selectionEnd, QTextCursor::KeepAnchor);
    RichEdit1(search.form)->setTextCursor(cursor);
    // A widget can hold the keyboard focus only in the active window, and activation may arrive
    // later through the event loop. The QTRY checks below wait for it, so the key is not sent too
    // early.
    search.form.activateWindow();
    if (textHasFocus) {
      RichEdit1(search.form)->setFocus();
      QTRY_VERIFY(RichEdit1(search.form)->hasFocus());
    } else {
      ListBox3(search.form)->setFocus();
      QTRY_VERIFY(ListBox3(search.form)->hasFocus());
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::ControlModifier);
    QVERIFY(search.dialog->isVisible());
    QCOMPARE(search.dialog->FindText->text(), found);
    // This asks the dialog for its own focus child, which does not depend on the window system
    // having made the dialog the active window.
    QCOMPARE(search.dialog->focusWidget(), search.dialog->FindText);
    QCOMPARE(search.dialog->FindText->selectedText(), found);
    QCOMPARE(search.dialog->ReplaceText->text(), QString("after"));
  }

  void findWalksTheEvents_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("options");  // c case, w whole word, r expression, t tags too
    QTest::addColumn<bool>("forward");
    QTest::addColumn<QStringList>("shown");  // after each Find next / previous
    // The cat inside "catalog" counts here, at 8. Event 1 has no match and is passed over, and the
    // fifth press comes back to the first match.
    QTest::addRow("wraps round the events")
        << "cat"
        << "" << true << QStringList{"0:4:cat", "0:8:cat", "2:0:Cat", "2:4:cat", "0:4:cat"};
    // The search starts at the beginning of event 0 with nothing before it, so the first step back
    // wraps to the last match of the last event.
    QTest::addRow("previous goes back")
        << "cat"
        << "" << false << QStringList{"2:4:cat", "2:0:Cat", "0:8:cat", "0:4:cat", "2:4:cat"};
    QTest::addRow("match case") << "cat"
                                << "c" << true
                                << QStringList{"0:4:cat", "0:8:cat", "2:4:cat", "0:4:cat"};
    QTest::addRow("whole word") << "cat"
                                << "w" << true
                                << QStringList{"0:4:cat", "2:0:Cat", "2:4:cat", "0:4:cat"};
    // "catalo" occurs only inside "catalog", where a g follows, so no whole word matches and the
    // caret stays where it was with nothing selected.
    QTest::addRow("whole word skips catalog") << "catalo"
                                              << "w" << true << QStringList{"0:0:"};
    // In "{\i1}i1dog" the tag holds i1 at 2 and the text holds it at 5. With tags skipped only the
    // second counts, and the next press wraps round to that same match.
    QTest::addRow("skips override blocks") << "i1"
                                           << "" << true << QStringList{"1:5:i1", "1:5:i1"};
    QTest::addRow("tags when asked") << "i1"
                                     << "t" << true << QStringList{"1:2:i1", "1:5:i1"};
    // The stored \N is a line break in the text box, so \n in the expression can match it. The
    // match starts at 7, after the five characters of the tag and the two of "i1".
    QTest::addRow("expression over a line break")
        << "dog\\nand"
        << "rt" << true << QStringList{"1:7:dog\u2029and"};
    QTest::addRow("expression stops at a line break") << "dog\\nand"
                                                      << "r" << true << QStringList{"0:0:"};
  }

  void findWalksTheEvents() {
    QFETCH(QString, pattern);
    QFETCH(QString, options);
    QFETCH(bool, forward);
    QFETCH(QStringList, shown);
    SearchWindow search(
        {eventLine("the cat catalog"), eventLine("{\\i1}i1dog\\Nand"), eventLine("Cat cat")});
    search.ask(pattern, options);
    QStringList seen;
    // There is one key press for each expected state. The whole path is compared after the loop,
    // so a failure does not cut the walk short.
    for (qsizetype i = 0; i < shown.size(); ++i) {
      QTest::keyClick(&search.form, Qt::Key_F3, forward ? Qt::NoModifier : Qt::ShiftModifier);
      seen << search.shown();
    }
    QCOMPARE(seen, shown);
  }

  void replaceAllIsOneUndoStep() {
    // The events hold two and three whole words, in mixed case. In the last one the stored \N
    // stands directly before "cat" and must count as a line break: read as the letter N, it would
    // join the word and hide that match.
    const Lines events{eventLine("cat {\\i1}cat"), eventLine("dog"), eventLine("Cat\\Ncat cat")};
    SearchWindow search(events);
    search.ask("cat", "w", "lion");
    QTest::mouseClick(search.dialog->ReplaceAll, Qt::LeftButton);
    QCOMPARE(search.form.document().events(), (Lines{eventLine("lion {\\i1}lion"), eventLine("dog"),
                                                     eventLine("lion\\Nlion lion")}));
    QCOMPARE(search.form.statusBar()->currentMessage(), QString("5 replacements in 2 events."));
    QCOMPARE(Undo1(search.form)->text(), QString("Undo Replace"));
    QCOMPARE(RichEdit1(search.form)->editorText(), QString("lion {\\i1}lion"));
    // Only the part of the list entry from its '>' on is compared, so whatever precedes it does
    // not matter. The list shows a stored \N as " // ".
    QCOMPARE(fixture::entry(search.form, 2).substr(fixture::entry(search.form, 2).find('>')),
             std::string("> lion // lion lion"));

    // A single undo has to bring back both changed events, and finding nothing more to undo proves
    // that the five replacements were one step.
    Undo1(search.form)->trigger();
    QCOMPARE(search.form.document().events(), events);
    QVERIFY(!search.form.document().canUndo());
  }

  void replaceAllWithGroupsInTheSelectedEventOnly() {
    SearchWindow search({eventLine("one two"), eventLine("three four")});
    fixture::selectEvent(search.form, 1);
    // The two groups are swapped, so "three four" becomes "four three". Event 0 would match the
    // expression as well and stays as it is only because it is not selected.
    search.ask("(\\w+) (\\w+)", "r", "\\2 \\1");
    search.dialog->SelectedEvents->setChecked(true);
    QTest::mouseClick(search.dialog->ReplaceAll, Qt::LeftButton);
    QCOMPARE(search.form.document().events(),
             (Lines{eventLine("one two"), eventLine("four three")}));
  }

  void replaceOneReplacesTheShownMatchThenFindsTheNext() {
    SearchWindow search({eventLine("a cat"), eventLine("cat")});
    search.ask("cat", "", "dog");
    QTest::mouseClick(search.dialog->ReplaceOne, Qt::LeftButton);  // finds the first
    QCOMPARE(search.shown(), QString("0:2:cat"));
    QCOMPARE(search.form.document().line(0), eventLine("a cat"));
    // The first click only selected a match. This one replaces it and moves on to the match in
    // event 1, which the third click then replaces.
    QTest::mouseClick(search.dialog->ReplaceOne, Qt::LeftButton);
    QCOMPARE(search.form.document().line(0), eventLine("a dog"));
    QCOMPARE(search.shown(), QString("1:0:cat"));
    QTest::mouseClick(search.dialog->ReplaceOne, Qt::LeftButton);
    QCOMPARE(search.form.document().line(1), eventLine("dog"));
    QCOMPARE(Undo1(search.form)->text(), QString("Undo Replace"));
  }

  void aReplacementTheCodePageCannotHoldChangesNothing() {
    const Lines events{eventLine("cat")};
    SearchWindow search(events);
    // This character has no byte in Windows-1252. The text is refused before any event is touched,
    // so there is no undo step either.
    search.ask("cat", "", "\u732b");
    QTest::mouseClick(search.dialog->ReplaceAll, Qt::LeftButton);
    QCOMPARE(search.form.document().events(), events);
    QVERIFY(!search.form.document().canUndo());
    QCOMPARE(search.window.dialogs->messages.size(), std::size_t{1});
    QVERIFY(search.window.dialogs->messages.front().text.startsWith(
        "The replacement holds \u201C\u732b\u201D, which the script's code page, "
        "Windows-1252 (Western), cannot store."));
  }

  // A script in Windows-1251: searched and replaced as the text box shows it,
  // and a replacement that page cannot hold (though 1252 could) is refused.
  void findAndReplaceUseTheScriptsCodePage() {
    // "Привет мир" and "мир" in Windows-1251.
    const Lines events{eventLine("\xCF\xF0\xE8\xE2\xE5\xF2 \xEC\xE8\xF0"),
                       eventLine("\xEC\xE8\xF0")};
    SearchWindow search(events);
    // The code page is switched before the search, so that the stored bytes are read as Cyrillic.
    // The pattern is in capitals and still finds the small letters, because match case is off.
    search.form.findChild<QAction*>("CodePage1251")->trigger();
    search.ask(QString::fromUtf8("МИР"), "w", QString::fromUtf8("Welt ü"));
    QTest::keyClick(&search.form, Qt::Key_F3);
    QCOMPARE(search.shown(), QString::fromUtf8("0:7:мир"));
    QTest::mouseClick(search.dialog->ReplaceAll, Qt::LeftButton);
    QCOMPARE(search.form.document().events(), events);
    QCOMPARE(search.window.dialogs->messages.size(), std::size_t{1});
    QVERIFY(search.window.dialogs->messages.front().text.contains("Windows-1251 (Cyrillic)"));

    // Only the replacement changes; pattern and options stay from the ask() above. Each letter of
    // the new word is one byte in this page.
    search.dialog->ReplaceText->setText(QString::fromUtf8("свет"));
    QTest::mouseClick(search.dialog->ReplaceAll, Qt::LeftButton);
    QCOMPARE(search.form.document().events(),
             (Lines{eventLine("\xCF\xF0\xE8\xE2\xE5\xF2 \xF1\xE2\xE5\xF2"),
                    eventLine("\xF1\xE2\xE5\xF2")}));
    QCOMPARE(search.form.statusBar()->currentMessage(), QString("2 replacements in 2 events."));
    QCOMPARE(RichEdit1(search.form)->editorText(), QString::fromUtf8("Привет свет"));
  }

  // "Selected events" is the list's multi-selection (Ctrl-click), not only
  // the current event.
  void selectedEventsAreTheMultiSelection() {
    const Lines events{eventLine("cat"), eventLine("cat"), eventLine("cat"), eventLine("cat")};
    SearchWindow search(events);
    // The row is scrolled into view first, since the click lands at the centre of its rectangle in
    // the viewport, which is where an item view takes its mouse events.
    const auto click = [&](int row, Qt::KeyboardModifiers modifiers) {
      corvilen::MainWindow& form = search.form;
      ListBox3(form)->scrollTo(ListBox3(form)->items().index(row));
      QTest::mouseClick(ListBox3(form)->viewport(), Qt::LeftButton, modifiers,
                        ListBox3(form)->visualRect(ListBox3(form)->items().index(row)).center());
    };
    click(0, Qt::NoModifier);
    click(2, Qt::ControlModifier);
    click(3, Qt::ControlModifier);
    QCOMPARE(search.form.document().eventSelection(), 3);
    search.ask("cat", "", "dog");
    search.dialog->SelectedEvents->setChecked(true);
    // Find next walks the chosen events only: from event 4 round to event 1.
    QTest::keyClick(&search.form, Qt::Key_F3);
    QCOMPARE(search.shown(), QString("3:0:cat"));
    QTest::keyClick(&search.form, Qt::Key_F3);
    QCOMPARE(search.shown(), QString("0:0:cat"));
    QTest::keyClick(&search.form, Qt::Key_F3);
    QCOMPARE(search.shown(), QString("2:0:cat"));
    // The three searches moved the current event about, yet rows 0, 2 and 3 are still the chosen
    // ones, so event 1 keeps its "cat".
    QTest::mouseClick(search.dialog->ReplaceAll, Qt::LeftButton);
    QCOMPARE(search.form.document().events(),
             (Lines{eventLine("dog"), eventLine("cat"), eventLine("dog"), eventLine("dog")}));
    QCOMPARE(search.form.statusBar()->currentMessage(), QString("3 replacements in 3 events."));
  }

  void aBrokenExpressionIsShownBesideTheFieldAndNothingIsSearched() {
    // Both events contain "(b" as plain text. A broken expression that was searched for literally
    // would select something, so "0:0:" rules that out.
    SearchWindow search({eventLine("a (b"), eventLine("(b")});
    search.ask("(b", "r");
    QTest::keyClick(&search.form, Qt::Key_F3);
    QVERIFY(search.dialog->FindError->isVisibleTo(search.dialog));
    // The pattern is two characters long and the missing bracket is noticed at its end, which is
    // character 3 when counting from one.
    QVERIFY(search.dialog->FindError->text().startsWith(
        "The expression does not compile at character 3"));
    QCOMPARE(search.shown(), QString("0:0:"));
    // Editing the field is enough to hide the error; no search has to run first.
    search.dialog->FindText->setText("\\(b");
    QVERIFY(!search.dialog->FindError->isVisibleTo(search.dialog));
  }

  void aCatastrophicExpressionStopsTheSearch() {
    // Each a can be matched by either branch of (a|a?), so the ways to split sixty of them double
    // with every letter before the "!" makes each one fail. The third event, "aa", would match at
    // once, so an unmoved caret shows that the search stopped and did not skip the costly events.
    const std::string costly(60, 'a');
    SearchWindow search({eventLine(costly + "!"), eventLine(costly + "!"), eventLine("aa")});
    search.ask("^(a|a?)+$", "r", "b");
    QTest::keyClick(&search.form, Qt::Key_F3);
    QCOMPARE(search.dialog->FindError->text(),
             QString("The expression is too costly to search with; simplify it."));
    QCOMPARE(search.shown(), QString("0:0:"));
    QTest::mouseClick(search.dialog->ReplaceAll, Qt::LeftButton);
    QVERIFY(!search.form.document().canUndo());
  }

  // A long walk shows its progress with Cancel; cancelling stops it where
  // it stands, nothing replaced, and the window takes input again.
  void aLongWalkShowsItsProgressAndCanBeCancelled() {
    Lines events;
    for (int i = 0; i < 600; ++i) events.push_back(eventLine("plain"));
    SearchWindow search(events);
    // With no delay the progress window appears at once, so the test does not depend on how fast
    // the machine walks 600 events.
    search.form.setProgressDelay(std::chrono::milliseconds(0));
    search.ask("nowhere");
    // The timer must be set before the search starts, because the key press or click returns only
    // when the walk is over. It fires while the walk handles events, finds the progress window as
    // the active modal one and cancels it. The word is captured by value, as the callback runs
    // after this helper has returned.
    const auto cancelOnceShown = [&](const QString& word) {
      QTimer::singleShot(0, &search.form, [word] {
        auto* progress = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
        QVERIFY(progress != nullptr);
        QCOMPARE(progress->objectName(), QString("LongWalkProgress"));
        QVERIFY(progress->labelText().contains(word));
        progress->cancel();
      });
    };
    cancelOnceShown("nowhere");
    QTest::keyClick(&search.form, Qt::Key_F3);
    QCOMPARE(search.form.statusBar()->currentMessage(), QString("Find cancelled."));
    QVERIFY(QApplication::activeModalWidget() == nullptr);

    // Every event matches this time, so cancelling has to drop replacements already worked out,
    // not merely end a search without results.
    search.ask("plain", {}, "other");
    cancelOnceShown("plain");
    QTest::mouseClick(search.dialog->ReplaceAll, Qt::LeftButton);
    QCOMPARE(search.form.statusBar()->currentMessage(),
             QString("Replace all cancelled; nothing was replaced."));
    QVERIFY(!search.form.document().canUndo());

    // Left alone, the same walk finishes.
    QTest::mouseClick(search.dialog->ReplaceAll, Qt::LeftButton);
    QCOMPARE(search.form.statusBar()->currentMessage(), QString("600 replacements in 600 events."));
    QVERIFY(QApplication::activeModalWidget() == nullptr);
  }
};

QTEST_MAIN(FindReplaceTest)
#include "tst_find_replace.moc"
