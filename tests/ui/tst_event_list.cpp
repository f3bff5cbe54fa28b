// New, insert, delete and duplicate events, the right-click selection, and
// chaining an event to the end of the one before it.
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <filesystem>

#include "CodePage.h"
#include "Codes.h"
#include "EventLine.h"
#include "FakeDialogs.h"
#include "FormParts.h"
#include "Script.h"
#include "ScriptFixture.h"

using namespace corvilen;
using fixture::bytesOf;
using fixture::pick;

namespace {

// The text of event n of a loaded script ("event 1" is the first).
std::string eventText(int n) { return "event " + std::to_string(n); }

// Starts from the ten-second template, so the fields other than start, end and text keep the
// template's values. Tests can then compare whole lines and notice a command that touches a field
// it should leave alone.
std::string eventLine(const std::string& start, const std::string& end, const std::string& text) {
  std::string line = templateLine(TemplateEnd::TenSeconds);
  line = replaceField(line, columns::kStartTime, start);
  line = replaceField(line, columns::kEndTime, end);
  return replaceText(line, text);
}

// Event n runs from second 10n to second 10n + 5.
std::string numberedLine(int n) {
  // The hour is fixed at 0 and the minutes wrap at 60. Event 12 runs from 0:02:00.00 to
  // 0:02:05.00, while event 360 would start at 0:00:00.00 again, so in very long lists the times
  // repeat and only the text identifies an event.
  const auto time = [](int seconds) {
    char code[16];
    std::snprintf(code, sizeof code, "0:%02d:%02d.00", seconds / 60 % 60, seconds % 60);
    return std::string(code);
  };
  return eventLine(time(10 * n), time(10 * n + 5), eventText(n));
}

// Puts lines into the window as an opened script, numbered by position, with
// event `current` current in both lists, and unlocks the editor.
void loadScript(corvilen::MainWindow& form, const Lines& lines, int current) {
  // Numbers count from 1 while rows count from 0, so row 0 shows "#1". A freshly loaded script is
  // the one state in which number, row and text all agree.
  std::vector<std::string> entries;
  for (std::size_t i = 0; i < lines.size(); ++i)
    entries.push_back(displayEntry(lines[i], static_cast<long long>(i + 1),
                                   detectTypeTag(lines[i], kSubtitleTag)));
  // The rows have to be in place before one can be made current. The current event is then set
  // twice because the list's ItemIndex and the document's eventSelection are separate values, and
  // several tests depend on them differing.
  form.document().adopt(headerTemplate(), lines, entries);
  ListBox3(form)->setItemIndex(current);
  form.document().setEventSelection(current);
  form.setLockFlag(0);
  form.ButtonSperreClick();
  // The click handler fills the controls from the current event. With -1 there is no event to
  // load, so it is skipped.
  if (current >= 0) form.ListBox3Click();
}

// With a count of 0, current must be -1. Otherwise it is a row from 0 to count - 1, and row r
// holds "event r+1".
void loadEvents(corvilen::MainWindow& form, int count, int current) {
  Lines lines;
  for (int n = 1; n <= count; ++n) lines.push_back(numberedLine(n));
  loadScript(form, lines, current);
}

// Reads the number printed in each entry, not its position. stoi stops at the first character that
// is not a digit, so "[T]#12   0:01:55.00-..." gives 12. Every entry must contain a '#'.
QList<int> entryNumbers(const corvilen::MainWindow& form) {
  QList<int> numbers;
  for (const std::string& entry : ListBox3(form)->items().entries()) {
    const std::size_t hash = entry.find('#');
    numbers << std::stoi(entry.substr(hash + 1));
  }
  return numbers;
}

// Reads from the document's lines and not from the list, so together with entryNumbers it checks
// both sides of the window.
QStringList lineTexts(const corvilen::MainWindow& form) {
  QStringList texts;
  for (const std::string_view line : form.document().events())
    texts << QString::fromStdString(readText(line));
  return texts;
}

QStringList texts(std::initializer_list<const char*> items) {
  QStringList result;
  for (const char* item : items) result << item;
  return result;
}

// Entry i shows line i: the two lists are in step.
void verifyListsInStep(const corvilen::MainWindow& form) {
  // The size check comes first because the loop indexes both lists with the same i. Each entry is
  // rebuilt from itself and its line, so a number that differs from the row is accepted here;
  // entryNumbers covers the numbers. A failing QCOMPARE leaves this helper but not the calling
  // test, which runs on and is still reported as failed.
  const auto& entries = ListBox3(form)->items().entries();
  QCOMPARE(entries.size(), form.document().events().size());
  for (std::size_t i = 0; i < entries.size(); ++i)
    QCOMPARE(QString::fromStdString(entries[i]),
             QString::fromStdString(rebuildEntry(entries[i], form.document().events()[i])));
}

// Joins the digit labels without separators, so 0:00:35.00 reads "0003500": one hour digit, then
// two each for minutes, seconds and hundredths.
QString shownStart(const corvilen::MainWindow& form) {
  QString digits;
  for (QLabel* digit : startDigits(form)) digits += digit->text();
  return digits;
}

QString shownEnd(const corvilen::MainWindow& form) {
  QString digits;
  for (QLabel* digit : endDigits(form)) digits += digit->text();
  return digits;
}

// A point inside the entry at row, inside the list's visible area (entries
// are wider than the list).
QPoint entryPoint(const corvilen::MainWindow& form, int row) {
  // visualRect is in viewport coordinates and moves with scrolling, so the row must be in view
  // before the point is taken. The x stays near the left edge because the centre of a wide entry
  // can lie outside the viewport.
  const QRect entry = ListBox3(form)->visualRect(ListBox3(form)->items().index(row));
  return {entry.left() + 20, entry.center().y()};
}

// Right-clicks entry row as the user does, then closes the popup menu.
void rightClickEntry(corvilen::MainWindow& form, int row) {
  // Scrolling comes before entryPoint, since a point computed earlier would refer to the old
  // scroll position.
  ListBox3(form)->scrollTo(ListBox3(form)->items().index(row));
  const QPoint point = entryPoint(form, row);
  // The press alone opens the menu. It also moves the list's ItemIndex to this row but leaves the
  // document's eventSelection where it was, so a command triggered next shows which of the two it
  // follows.
  QTest::mousePress(ListBox3(form)->viewport(), Qt::RightButton, {}, point);
  QVERIFY(PopupMenu1(form)->isVisible());
  PopupMenu1(form)->hide();
  QTest::mouseRelease(ListBox3(form)->viewport(), Qt::RightButton, {}, point);
}

// The three ways a user can reach the same command. The data rows vary them so that each route is
// exercised without repeating the test.
enum class Trigger { Button, EditMenu, Popup };

// The caller passes all three controls of a command and the trigger picks one; the other two are
// not touched.
void run(Trigger trigger, QPushButton* button, QAction* editEntry, QAction* popupEntry) {
  switch (trigger) {
    case Trigger::Button:
      QTest::mouseClick(button, Qt::LeftButton);
      break;
    case Trigger::EditMenu:
      editEntry->trigger();
      break;
    case Trigger::Popup:
      popupEntry->trigger();
      break;
  }
}

void clickUp(TUpDown* spinner, int times = 1) {
  for (int i = 0; i < times; ++i) fixture::clickArrow(spinner, true);
}

// The first typed key replaces the selected text and the rest follow as separate edits, as in real
// use. An empty text would send no key and leave the old text in place.
void retype(corvilen::MainWindow& form, const QString& text) {
  RichEdit1(form)->selectAll();
  QTest::keyClicks(RichEdit1(form), text);
}

void clickEntry(corvilen::MainWindow& form, int row) {
  ListBox3(form)->scrollTo(ListBox3(form)->items().index(row));
  QTest::mouseClick(ListBox3(form)->viewport(), Qt::LeftButton, {}, entryPoint(form, row));
}

}  // namespace

// Lets Trigger travel through the QVariant-based test table used by addColumn and QFETCH. The
// macro has to stand at global scope, so it follows the closed anonymous namespace.
Q_DECLARE_METATYPE(Trigger)

class EventListTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls the slot with the _data suffix first and then runs the slot of the same name
  // once for each row added here.
  void newEventAppendsTheTemplateAndLoadsIt_data() {
    QTest::addColumn<int>("events");
    QTest::addColumn<Trigger>("trigger");
    QTest::newRow("nine events, button") << 9 << Trigger::Button;
    QTest::newRow("one event, edit menu") << 1 << Trigger::EditMenu;
    QTest::newRow("no events, popup menu") << 0 << Trigger::Popup;
  }
  void newEventAppendsTheTemplateAndLoadsIt() {
    QFETCH(int, events);
    QFETCH(Trigger, trigger);
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    // An empty script has no row to make current, hence -1.
    loadEvents(form, events, events > 0 ? 0 : -1);

    run(trigger, Button2(form), Newevente1(form), NewEvent1(form));

    QCOMPARE(form.document().eventCount(), events + 1);
    QCOMPARE(form.document().events().back(), templateLine(TemplateEnd::TenSeconds));
    // The entry is checked against the program's own helper and then against literal text, so a
    // change in the helper alone is noticed too. With nine events the new entry begins "[T]#10".
    QCOMPARE(ListBox3(form)->items().entries().back(), newEventDisplayEntry(events + 1));
    QCOMPARE(ListBox3(form)->items().entries().back(),
             "[T]#" + std::to_string(events + 1) + "   0:00:00.00-0:00:10.00 > new Text");
    // The old count is also the row of the appended event: after nine events, rows 0 to 8, the new
    // one is row 9.
    QCOMPARE(form.document().eventSelection(), events);
    QCOMPARE(ListBox3(form)->ItemIndex(), events);
    QCOMPARE(RichEdit1(form)->toPlainText(), QString("new Text"));
    QCOMPARE(shownEnd(form), QString("0001000"));
    QVERIFY(window.dialogs->messages.empty());
  }

  void insertEventPutsTheTemplateAfterTheChosenEntry_data() {
    QTest::addColumn<int>("events");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("rightClicked");  // -1: no right-click
    QTest::addColumn<QList<int>>("numbers");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("selected");
    // Inserting does not renumber. The new entry carries the event count from before the insertion
    // and the later entries keep their numbers, so 1, 2, 3 becomes 1, 3, 2, 3 with the new event
    // second.
    QTest::newRow("after the first of three")
        << 3 << 0 << -1 << QList<int>{1, 3, 2, 3}
        << texts({"event 1", "new Text", "event 2", "event 3"}) << 1;
    QTest::newRow("after the last of five")
        << 5 << 4 << -1 << QList<int>{1, 2, 3, 4, 5, 5}
        << texts({"event 1", "event 2", "event 3", "event 4", "event 5", "new Text"}) << 5;
    // The same counting rule gives number 0 here, because no event existed before the insertion.
    QTest::newRow("empty script") << 0 << -1 << -1 << QList<int>{0} << texts({"new Text"}) << 0;
    // The right-clicked row 3 wins over the current row 1, so the new event lands in row 4.
    QTest::newRow("right-click on the fourth, second current")
        << 5 << 1 << 3 << QList<int>{1, 2, 3, 4, 5, 5}
        << texts({"event 1", "event 2", "event 3", "event 4", "new Text", "event 5"}) << 4;
  }
  void insertEventPutsTheTemplateAfterTheChosenEntry() {
    QFETCH(int, events);
    QFETCH(int, current);
    QFETCH(int, rightClicked);
    QFETCH(QList<int>, numbers);
    // From here on this local hides the helper function of the same name; the helper can be called
    // in the _data slot but not in this body.
    QFETCH(QStringList, texts);
    QFETCH(int, selected);
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    loadEvents(form, events, current);
    // Comes after loading, because loading sets the list's row and would undo the right-click.
    if (rightClicked >= 0) rightClickEntry(form, rightClicked);

    Insertevent1(form)->trigger();

    QCOMPARE(entryNumbers(form), numbers);
    QCOMPARE(lineTexts(form), texts);
    verifyListsInStep(form);
    QCOMPARE(form.document().events()[static_cast<std::size_t>(selected)],
             templateLine(TemplateEnd::TenSeconds));
    QCOMPARE(ListBox3(form)->ItemIndex(), selected);
    QCOMPARE(form.document().eventSelection(), selected);
    // The controls show the new event, the one their next edit changes.
    QCOMPARE(RichEdit1(form)->toPlainText(), QString("new Text"));
    QCOMPARE(shownStart(form), QString("0000000"));
    QCOMPARE(shownEnd(form), QString("0001000"));
    QVERIFY(window.dialogs->messages.empty());
  }

  void editingAfterInsertChangesOnlyTheNewEvent() {
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    loadEvents(form, 3, 0);
    Insertevent1(form)->trigger();
    // The point lies in the upper arrow. One step takes the inserted event's end from 0:00:10.00
    // to 0:00:11.00.
    QTest::mouseClick(UpDown12(form), Qt::LeftButton, {}, QPoint(6, 3));  // end seconds up

    // Event 1 was current before the insertion. If the controls were still tied to it, the step
    // would have changed its line instead.
    QCOMPARE(form.document().events()[0], numberedLine(1));
    QCOMPARE(readField(form.document().events()[1], columns::kStartTime),
             std::string("0:00:00.00"));
    QCOMPARE(readField(form.document().events()[1], columns::kEndTime), std::string("0:00:11.00"));
  }

  void deleteEventRemovesTheChosenEntry_data() {
    QTest::addColumn<int>("events");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("rightClicked");
    QTest::addColumn<Trigger>("trigger");
    QTest::addColumn<QList<int>>("numbers");
    QTest::addColumn<int>("selected");
    // After a deletion the row above becomes current: deleting row 1 selects row 0. The remaining
    // numbers keep their gap, so 1, 2, 3 becomes 1, 3.
    QTest::newRow("second of three, button")
        << 3 << 1 << -1 << Trigger::Button << QList<int>{1, 3} << 0;
    QTest::newRow("last of three, edit menu")
        << 3 << 2 << -1 << Trigger::EditMenu << QList<int>{1, 2} << 1;
    QTest::newRow("right-click on the fourth, second current")
        << 5 << 1 << 3 << Trigger::Popup << QList<int>{1, 2, 3, 5} << 2;
  }
  void deleteEventRemovesTheChosenEntry() {
    QFETCH(int, events);
    QFETCH(int, current);
    QFETCH(int, rightClicked);
    QFETCH(Trigger, trigger);
    QFETCH(QList<int>, numbers);
    QFETCH(int, selected);
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    loadEvents(form, events, current);
    if (rightClicked >= 0) rightClickEntry(form, rightClicked);

    run(trigger, Button4(form), Deleteevent1(form), DeleteEevent1(form));

    QCOMPARE(entryNumbers(form), numbers);
    QStringList expectedTexts;
    // Loaded events carry the same n in number and text, so the expected texts follow from the
    // expected numbers: 1, 3 means "event 1", "event 3".
    for (int number : numbers) expectedTexts << QString::fromStdString(eventText(number));
    QCOMPARE(lineTexts(form), expectedTexts);
    verifyListsInStep(form);
    QCOMPARE(ListBox3(form)->ItemIndex(), selected);
    QCOMPARE(form.document().eventSelection(), selected);
    QCOMPARE(RichEdit1(form)->toPlainText(), QString::fromStdString(eventText(numbers[selected])));
    QVERIFY(window.dialogs->messages.empty());
  }

  void deleteEventRefusesTheFirstEvent_data() {
    QTest::addColumn<int>("events");
    QTest::addColumn<int>("rightClicked");
    QTest::newRow("first of three") << 3 << -1;
    QTest::newRow("only event") << 1 << -1;
    // The document's current event could be deleted, but the right-clicked one is the first, so
    // the refusal must follow the list's row.
    QTest::newRow("right-click on the first, third current") << 3 << 0;
  }
  void deleteEventRefusesTheFirstEvent() {
    QFETCH(int, events);
    QFETCH(int, rightClicked);
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    // With a right-click on row 0 the last event is made current, which keeps the document's
    // selection (2 of three events) apart from the list's row.
    const int current = rightClicked >= 0 ? events - 1 : 0;
    loadEvents(form, events, current);
    if (rightClicked >= 0) rightClickEntry(form, rightClicked);
    // The state is taken after the right-click and before the command, so the comparisons below
    // show that the refusal itself changed nothing.
    const auto lines = form.document().events();
    const auto entries = ListBox3(form)->items().entries();
    const int shown = ListBox3(form)->ItemIndex();

    form.Button4Click();

    // The count is checked before messages[0] is read, because a missing message would otherwise
    // be an access past the end.
    QCOMPARE(window.dialogs->messages.size(), std::size_t{1});
    QCOMPARE(window.dialogs->messages[0].text, QString("You can not delete the first event!"));
    QCOMPARE(window.dialogs->messages[0].caption, QString("Caution!"));
    QCOMPARE(form.document().events(), lines);
    QCOMPARE(ListBox3(form)->items().entries(), entries);
    // The two selections are compared with different values on purpose. In the right-click case
    // the list stays on row 0 and the document on row 2; the refusal does not bring them together.
    QCOMPARE(ListBox3(form)->ItemIndex(), shown);
    QCOMPARE(form.document().eventSelection(), current);
  }

  void duplicateEventAppendsACopyOfTheChosenEntry_data() {
    QTest::addColumn<int>("events");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("rightClicked");
    QTest::addColumn<Trigger>("trigger");
    QTest::addColumn<QList<int>>("numbers");
    // The copy goes to the end of the list, not below its source, and keeps the source's number:
    // copying the first of three gives 1, 2, 3, 1.
    QTest::newRow("first of three, button")
        << 3 << 0 << -1 << Trigger::Button << QList<int>{1, 2, 3, 1};
    QTest::newRow("second of three, edit menu")
        << 3 << 1 << -1 << Trigger::EditMenu << QList<int>{1, 2, 3, 2};
    QTest::newRow("right-click on the fourth, second current")
        << 5 << 1 << 3 << Trigger::Popup << QList<int>{1, 2, 3, 4, 5, 4};
  }
  void duplicateEventAppendsACopyOfTheChosenEntry() {
    QFETCH(int, events);
    QFETCH(int, current);
    QFETCH(int, rightClicked);
    QFETCH(Trigger, trigger);
    QFETCH(QList<int>, numbers);
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    loadEvents(form, events, current);
    if (rightClicked >= 0) rightClickEntry(form, rightClicked);
    // A row counted from 0, hence copied + 1 below wherever the event's own number is needed. The
    // right-clicked row takes precedence over the current one.
    const int copied = rightClicked >= 0 ? rightClicked : current;

    run(trigger, Button3(form), Duplicateevent2(form), Duplicateevent1(form));

    QCOMPARE(entryNumbers(form), numbers);
    QCOMPARE(form.document().events().back(), numberedLine(copied + 1));
    QCOMPARE(ListBox3(form)->items().entries().back(),
             ListBox3(form)->items().entries()[static_cast<std::size_t>(copied)]);
    verifyListsInStep(form);
    // The old count is the row of the appended copy, and both selections move there from the
    // source.
    QCOMPARE(ListBox3(form)->ItemIndex(), events);
    QCOMPARE(form.document().eventSelection(), events);
    // The controls show the copy, which their next edit changes.
    QCOMPARE(RichEdit1(form)->toPlainText(), QString::fromStdString(eventText(copied + 1)));
    QVERIFY(window.dialogs->messages.empty());
  }

  void deleteAndDuplicateWithoutSelectionChangeNothing_data() {
    QTest::addColumn<bool>("duplicate");
    QTest::newRow("delete") << false;
    QTest::newRow("duplicate") << true;
  }
  void deleteAndDuplicateWithoutSelectionChangeNothing() {
    QFETCH(bool, duplicate);
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    loadEvents(form, 0, -1);

    QTest::mouseClick(duplicate ? Button3(form) : Button4(form), Qt::LeftButton);

    // With nothing selected exactly one error is reported, and both selections stay at -1.
    QCOMPARE(window.dialogs->errorCount(), 1);
    QCOMPARE(form.document().eventCount(), 0);
    QCOMPARE(ListBox3(form)->items().count(), 0);
    QCOMPARE(form.document().eventSelection(), -1);
    QCOMPARE(ListBox3(form)->ItemIndex(), -1);
  }

  void rightClickSelectsTheEntryUnderThePointerOnly_data() {
    QTest::addColumn<int>("events");
    QTest::addColumn<int>("row");
    QTest::newRow("top of the list") << 5 << 3;
    // Row 250 can be reached only by scrolling, so this row fails if the handler takes the
    // pointer's height for a position from the top of the whole list.
    QTest::newRow("scrolled list") << 300 << 250;
  }
  void rightClickSelectsTheEntryUnderThePointerOnly() {
    QFETCH(int, events);
    QFETCH(int, row);
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    loadEvents(form, events, 1);
    ListBox3(form)->scrollTo(ListBox3(form)->items().index(row), QAbstractItemView::PositionAtTop);
    const QPoint point = entryPoint(form, row);
    // Checks the test's own setup: a point outside the viewport would make the press meaningless.
    QVERIFY(ListBox3(form)->viewport()->rect().contains(point));

    QTest::mousePress(ListBox3(form)->viewport(), Qt::RightButton, {}, point);

    // The central rule of the right-click: the list's row moves to the pointer, while the
    // document's event and the text in the editor stay with event 2 until a command acts.
    QCOMPARE(ListBox3(form)->ItemIndex(), row);
    QCOMPARE(form.document().eventSelection(), 1);
    QCOMPARE(RichEdit1(form)->toPlainText(), QString("event 2"));
    QVERIFY(PopupMenu1(form)->isVisible());
    // On an entry the menu opens at the pointer, shifted right by the list's x and down by 10
    // pixels.
    const QPoint expected =
        ListBox3(form)->viewport()->mapToGlobal(point) + QPoint(ListBox3(form)->x(), 10);
    QCOMPARE(PopupMenu1(form)->pos(), expected);
    PopupMenu1(form)->hide();
  }

  void rightClickBelowTheLastEntryOpensTheMenuAndSelectsNothing() {
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    loadEvents(form, 2, 1);
    const QPoint point(20, ListBox3(form)->viewport()->height() - 5);
    // Makes sure that two entries really leave free space at the bottom of the viewport; otherwise
    // the press would hit an entry.
    QVERIFY(!ListBox3(form)->indexAt(point).isValid());

    QTest::mousePress(ListBox3(form)->viewport(), Qt::RightButton, {}, point);

    QCOMPARE(ListBox3(form)->ItemIndex(), 1);
    QCOMPARE(form.document().eventSelection(), 1);
    QVERIFY(PopupMenu1(form)->isVisible());
    // Below the entries the menu opens exactly at the pointer, without the shift used on an entry.
    QCOMPARE(PopupMenu1(form)->pos(), ListBox3(form)->viewport()->mapToGlobal(point));
    PopupMenu1(form)->hide();
  }

  void otherButtonsLeaveTheSelectionToTheList_data() {
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::newRow("left") << Qt::LeftButton;
    QTest::newRow("middle") << Qt::MiddleButton;
  }
  void otherButtonsLeaveTheSelectionToTheList() {
    QFETCH(Qt::MouseButton, button);
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    loadEvents(form, 5, 1);
    const QPoint point = entryPoint(form, 3);

    // The handler is called directly because a real left press would let the list itself select
    // row 3, hiding whether the handler changed anything.
    form.ListBox3MouseDown(button, point);

    QCOMPARE(ListBox3(form)->ItemIndex(), 1);
    QVERIFY(!PopupMenu1(form)->isVisible());
  }

  void chainingTakesThePreviousEndTime_data() {
    QTest::addColumn<QString>("previousEnd");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("editMenu");
    // The two rows place the previous end before the event's start and after its end, so the
    // result must not depend on which time is later.
    QTest::newRow("earlier end, popup") << "0:00:12.34"
                                        << "0:00:20.00"
                                        << "0:00:25.00" << false;
    QTest::newRow("later end, edit menu") << "1:23:45.67"
                                          << "0:00:20.00"
                                          << "0:00:25.00" << true;
  }
  void chainingTakesThePreviousEndTime() {
    QFETCH(QString, previousEnd);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(bool, editMenu);
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    // Colour and effect differ from the template to show that chaining leaves them alone. The
    // effect also turns the list tag into [B], and the \N in the text is listed as " // ".
    std::string current = eventLine(start.toStdString(), end.toStdString(), "second\\Nline");
    current = replaceField(current, columns::kColor, "\\c&H0000FF;");
    current = replaceField(current, columns::kEffectWithSeparator,
                           effectWithSeparator(EventType::Banner));
    loadScript(form, {eventLine("0:00:01.00", previousEnd.toStdString(), "first"), current}, 1);

    (editMenu ? Settimeaspreviousendingtime1(form) : Settimeasp1(form))->trigger();

    const std::string time = previousEnd.toStdString();
    // Start and end both take the previous end, so the length is not kept: 0:00:20.00-0:00:25.00
    // after an end of 0:00:12.34 becomes 0:00:12.34-0:00:12.34.
    QCOMPARE(
        form.document().events()[1],
        replaceField(replaceField(current, columns::kStartTime, time), columns::kEndTime, time));
    QCOMPARE(ListBox3(form)->items().at(1), "[B]#2   " + time + "-" + time + " > second // line");
    QCOMPARE(form.document().events()[0], eventLine("0:00:01.00", time, "first"));
    QString digits = previousEnd;
    digits.remove(':').remove('.');
    QCOMPARE(shownStart(form), digits);
    QCOMPARE(shownEnd(form), digits);
    QCOMPARE(form.document().eventSelection(), 1);
    QCOMPARE(ListBox3(form)->ItemIndex(), 1);
    QVERIFY(window.dialogs->messages.empty());
  }

  void chainingTwiceChangesNothingTheSecondTime() {
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    loadEvents(form, 12, 11);
    Settimeasp1(form)->trigger();
    const auto lines = form.document().events();
    const auto entries = ListBox3(form)->items().entries();
    // Event 11 ends at second 10 * 11 + 5 = 115, which is 0:01:55.00. Checking this first proves
    // that the first run had an effect, so an unchanged second run means something.
    QCOMPARE(entries[11], std::string("[T]#12   0:01:55.00-0:01:55.00 > event 12"));

    Settimeasp1(form)->trigger();

    QCOMPARE(form.document().events(), lines);
    QCOMPARE(ListBox3(form)->items().entries(), entries);
    QVERIFY(window.dialogs->messages.empty());
  }

  void chainingActsOnTheRightClickedEntry() {
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    loadEvents(form, 5, 1);
    rightClickEntry(form, 3);

    Settimeasp1(form)->trigger();

    // Event 2 was the document's current event when the command ran; its line must be untouched.
    QCOMPARE(form.document().events()[1], numberedLine(2));
    // The time comes from the row above the right-clicked one: event 3 ends at 10 * 3 + 5 = 35
    // seconds.
    QCOMPARE(readField(form.document().events()[3], columns::kStartTime),
             std::string("0:00:35.00"));
    QCOMPARE(readField(form.document().events()[3], columns::kEndTime), std::string("0:00:35.00"));
    verifyListsInStep(form);
    // Unlike the right-click alone, the command brings the document's selection to the clicked
    // row, and the controls now show event 4.
    QCOMPARE(form.document().eventSelection(), 3);
    QCOMPARE(ListBox3(form)->ItemIndex(), 3);
    QCOMPARE(RichEdit1(form)->toPlainText(), QString("event 4"));
    QCOMPARE(shownStart(form), QString("0003500"));
  }

  void chainingWithoutPreviousEventIsRefused_data() {
    QTest::addColumn<int>("events");
    QTest::addColumn<int>("current");
    QTest::newRow("first event") << 3 << 0;
    QTest::newRow("empty script") << 0 << -1;
  }
  void chainingWithoutPreviousEventIsRefused() {
    QFETCH(int, events);
    QFETCH(int, current);
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    loadEvents(form, events, current);
    const auto lines = form.document().events();
    const auto entries = ListBox3(form)->items().entries();

    Settimeasp1(form)->trigger();

    QCOMPARE(window.dialogs->messages.size(), std::size_t{1});
    QCOMPARE(window.dialogs->messages[0].text, QString("Fuck, there is no previous event!"));
    QCOMPARE(window.dialogs->messages[0].caption, QString("Error!"));
    // Despite its caption this is an ordinary message, not one marked as an error.
    QVERIFY(!window.dialogs->messages[0].isError);
    QCOMPARE(form.document().events(), lines);
    QCOMPARE(ListBox3(form)->items().entries(), entries);
    QCOMPARE(form.document().eventSelection(), current);
    QCOMPARE(ListBox3(form)->ItemIndex(), current);
  }
  void scriptBuiltThroughTheWindowReadsBackByteExact() {
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    QTemporaryDir folder;
    // The answer is queued before the click that asks for it. It has no extension, and the path
    // shown afterwards ends in ".ssa".
    window.dialogs->saveAnswers.push_back(folder.filePath("built"));
    QTest::mouseClick(SpeedButton2(form), Qt::LeftButton);
    const QString path = folder.filePath("built.ssa");
    QCOMPARE(StaticText4(form)->text(), path);
    // header and events are the expected script, updated by hand next to each step in the window.
    // A new script starts with one event from the five-second template.
    Lines header = headerTemplate();
    Lines events{templateLine(TemplateEnd::FiveSeconds)};

    // The first event: its text, an italics example and a later start.
    retype(form, "Hello, world");
    // Adds its example after the typed text, including the space before {\i1}, as the expected
    // text below spells out.
    Italics2(form)->trigger();
    clickUp(UpDown5(form), 2);
    events[0] = replaceText(replaceField(events[0], columns::kStartTime, "0:00:02.00"),
                            "Hello, world {\\i1} your text {\\i0} ");

    // A banner placed left, red and of another size, chained to the first
    // event and ten seconds long.
    QTest::mouseClick(Button2(form), Qt::LeftButton);
    QTest::mouseClick(RadioButton12(form), Qt::LeftButton);
    // The indexes picked here, 2 and 1, are the ones given to codeOfChoice for colour and size
    // below; choices count from 0, so the position set by the fourth button is choice 3.
    pick(ComboBox1(form), 2);
    pick(ComboBox2(form), 1);
    QTest::mouseClick(RadioButton4(form), Qt::LeftButton);
    // The first event ends at 0:00:05.00, so the banner first becomes 5.00-5.00. The single step
    // on UpDown11 then adds ten seconds to its end, giving 0:00:15.00.
    Settimeaspreviousendingtime1(form)->trigger();
    clickUp(UpDown11(form));
    std::string banner = templateLine(TemplateEnd::TenSeconds);
    banner =
        replaceField(banner, columns::kEffectWithSeparator, effectWithSeparator(EventType::Banner));
    banner = replaceField(banner, fieldOf(Vocabulary::Color), codeOfChoice(Vocabulary::Color, 2));
    banner = replaceField(banner, fieldOf(Vocabulary::Size), codeOfChoice(Vocabulary::Size, 1));
    banner =
        replaceField(banner, fieldOf(Vocabulary::Position), codeOfChoice(Vocabulary::Position, 3));
    banner = replaceField(banner, columns::kStartTime, "0:00:05.00");
    banner = replaceField(banner, columns::kEndTime, "0:00:15.00");
    events.push_back(banner);

    // An event inserted after the first one, duplicated, and the copy deleted.
    QTest::mouseClick(ListBox3(form)->viewport(), Qt::LeftButton, {}, entryPoint(form, 0));
    Insertevent1(form)->trigger();
    retype(form, QString::fromUtf8("Stra\u00DFe"));
    // The copy is appended and becomes current, so the delete that follows removes the copy and
    // not the inserted event.
    QTest::mouseClick(Button3(form), Qt::LeftButton);
    QTest::mouseClick(Button4(form), Qt::LeftButton);
    // The sharp s typed as one Unicode character is kept as the single byte DF. The literal is
    // split because a hex escape would otherwise take the following "e" as another digit.
    events.insert(events.begin() + 1, replaceText(templateLine(TemplateEnd::TenSeconds),
                                                  "Stra\xDF"
                                                  "e"));

    QTest::mouseClick(RadioButton10(form), Qt::LeftButton);
    // The font choice changes one header line and none of the events.
    header[kGeneralFontLine] = std::string(generalFontLine(GeneralFont::Active));

    QTest::mouseClick(Button1(form), Qt::LeftButton);

    QVERIFY(window.dialogs->messages.empty());
    QCOMPARE(bytesOf(path), serializeLines(mergeScript(header, events)));
    QCOMPARE(form.document().events(), events);
    // Saving renumbers by position. Before it the entries read 1, 2, 2, because the inserted event
    // took the count of two as its number.
    QCOMPARE(entryNumbers(form), (QList<int>{1, 2, 3}));
    QCOMPARE(ListBox3(form)->items().at(2).substr(0, kTypeTagLength), std::string(kBannerTag));
  }
  void chainingInAnOpenedScriptKeepsTheWholePrefix() {
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    QTemporaryDir folder;
    form.openScript(fixture::copyFixture(folder, "event_list.ssa"));
    // An owned copy of the line, taken before chaining changes it, so the comparison below covers
    // every field of a line that did not come from the template.
    const std::string before(form.document().events()[10]);
    clickEntry(form, 10);

    Settimeasp1(form)->trigger();

    QCOMPARE(ListBox3(form)->items().at(10),
             std::string("[S]#11   0:01:45.10-0:01:45.10 > event 11 // second line"));
    QCOMPARE(form.document().events()[10],
             replaceField(replaceField(before, columns::kStartTime, "0:01:45.10"),
                          columns::kEndTime, "0:01:45.10"));
    QCOMPARE(shownStart(form), QString("0014510"));
  }

  void listOperationsThenApplyNumberByPosition() {
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    QTemporaryDir folder;
    const QString path = fixture::copyFixture(folder, "event_list.ssa");
    form.openScript(path);
    const Lines original = readLines(std::filesystem::path(path.toStdString()));
    // The file is the header's fixed number of lines followed by the events; the two parts are
    // kept separately so that events can follow the list operations step by step.
    const Lines header(original.begin(), original.begin() + kHeaderLineCount);
    Lines events(original.begin() + kHeaderLineCount, original.end());

    clickEntry(form, 1);
    Insertevent1(form)->trigger();
    // Each command is mirrored on the expected lines with the row it must act on: insertion after
    // row 1 goes to index 2, the copy of row 4 to the end, and the deletion hits row 5.
    events.insert(events.begin() + 2, templateLine(TemplateEnd::TenSeconds));
    rightClickEntry(form, 4);
    Duplicateevent1(form)->trigger();
    events.push_back(events[4]);
    rightClickEntry(form, 5);
    DeleteEevent1(form)->trigger();
    events.erase(events.begin() + 5);
    // The inserted entry shows 11, the count before insertion; 5 is missing because it was
    // deleted; the final 4 is the copy of row 4, whose number is 4 since the insertion moved it
    // down by one.
    QCOMPARE(entryNumbers(form), (QList<int>{1, 2, 11, 3, 4, 6, 7, 8, 9, 10, 11, 4}));

    QTest::mouseClick(Button1(form), Qt::LeftButton);

    QVERIFY(window.dialogs->messages.empty());
    QCOMPARE(bytesOf(path), serializeLines(mergeScript(header, events)));
    QCOMPARE(entryNumbers(form), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    // Character 1 of an entry is the letter inside its brackets. Rows 4 and 11 both give B because
    // the last row is the copy, and row 2 gives T for the inserted template.
    QString tags;
    for (const std::string& entry : ListBox3(form)->items().entries())
      tags += QString::fromStdString(entry.substr(1, 1));
    QCOMPARE(tags, QString("TTTSBTTSTBSB"));
    // Deleting row 5 made row 4 current, and saving and renumbering leave it there.
    QCOMPARE(ListBox3(form)->ItemIndex(), 4);
    QCOMPARE(form.document().eventSelection(), 4);
  }

  // A long list places its rows by their number: the keys reach both ends,
  // the row under the pointer is the row drawn there, a Shift-click selects
  // across rows scrolled out of view, and the list stays whole as rows go.
  void aLongListScrollsSelectsAndShrinksWhole() {
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    form.resize(900, 700);
    form.show();
    constexpr int kCount = 3000;
    loadEvents(form, kCount, 0);
    TListBox& list = *ListBox3(form);
    const QRect view = list.viewport()->rect();
    // visualRect and the viewport rectangle share coordinates, and QRect's bottom is the last
    // pixel inside, so both edges may be equal.
    const auto wholeInView = [&](int row) {
      const QRect entry = list.visualRect(list.items().index(row));
      return entry.top() >= view.top() && entry.bottom() <= view.bottom();
    };

    list.setFocus();
    QTest::keyClick(list.viewport(), Qt::Key_End);
    QCOMPARE(list.ItemIndex(), kCount - 1);
    QCOMPARE(form.document().eventSelection(), kCount - 1);
    QVERIFY(wholeInView(kCount - 1));
    QTest::keyClick(list.viewport(), Qt::Key_PageUp);
    // How many rows a page holds depends on the row height, so the test asks only that the row
    // moved up and is fully visible.
    QVERIFY(list.ItemIndex() < kCount - 1);
    QVERIFY(wholeInView(list.ItemIndex()));
    QTest::keyClick(list.viewport(), Qt::Key_Home);
    QCOMPARE(list.ItemIndex(), 0);
    QVERIFY(wholeInView(0));

    for (int row : {0, 1234, kCount - 1}) {
      list.scrollTo(list.items().index(row), QAbstractItemView::PositionAtCenter);
      // A round trip from row to point and back to row, at the start, the middle and the end,
      // where a rounding error in row positions would add up.
      QCOMPARE(list.indexAt(entryPoint(form, row)).row(), row);
    }

    clickEntry(form, 5);
    // Scrolling by code leaves row 5 as the starting point of the range, so the Shift-click takes
    // rows 5 to 2500, which is 2500 - 5 + 1 = 2496 rows.
    list.scrollTo(list.items().index(2500));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ShiftModifier, entryPoint(form, 2500));
    const std::vector<int> selected = list.selectedRows();
    QCOMPARE(static_cast<int>(selected.size()), 2496);
    QCOMPARE(selected.front(), 5);
    QCOMPARE(selected.back(), 2500);
    QCOMPARE(list.ItemIndex(), 2500);

    // The plain click replaces the long range with the last row. Each deletion then selects the
    // row above, so three in a row remove the last three events, leaving row 2996, or kCount - 4,
    // as the last.
    clickEntry(form, kCount - 1);
    for (int i = 0; i < 3; ++i) DeleteEevent1(form)->trigger();
    QCOMPARE(list.items().count(), kCount - 3);
    QTest::keyClick(list.viewport(), Qt::Key_End);
    QCOMPARE(list.ItemIndex(), kCount - 4);
    QVERIFY(wholeInView(kCount - 4));
    QCOMPARE(list.verticalScrollBar()->value(), list.verticalScrollBar()->maximum());
  }

  // The scroll bars keep their last picture between repaints: a page step
  // in the bar still scrolls the rows, the bar is drawn at its new place, and
  // a row removed keeps the rows in step with the bar.
  void theScrollBarsScrollTheRowsAndShowTheirPlace() {
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    form.resize(900, 700);
    form.show();
    // Sizes and page step are reliable once the window is really on screen; events pending after
    // loading are processed below before the first picture is taken.
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    loadEvents(form, 500, 0);
    TListBox& list = *ListBox3(form);
    QScrollBar& bar = *list.verticalScrollBar();
    QCoreApplication::processEvents();
    const QImage before = bar.grab().toImage();
    bar.triggerAction(QAbstractSlider::SliderPageStepAdd);
    // The bar counts in rows, not pixels, so one page step from 0 puts the row numbered pageStep
    // at the top. The hit test just below the top edge has to agree with it.
    QCOMPARE(list.topRow(), bar.pageStep());
    QCOMPARE(list.indexAt(QPoint(5, 1)).row(), bar.pageStep());
    // Drawn as Qt's own bar draws the same place.
    QScrollBar plain(Qt::Vertical);
    plain.setPalette(bar.palette());
    plain.resize(bar.size());
    // The range is set before the value because setValue clamps to the current range, and a new
    // bar's default maximum of 99 could cut the value short.
    plain.setRange(bar.minimum(), bar.maximum());
    plain.setPageStep(bar.pageStep());
    plain.setValue(bar.value());
    // Both pictures are brought to one format, since images with different pixel formats would not
    // compare equal even when they look the same.
    QCOMPARE(bar.grab().toImage().convertToFormat(QImage::Format_RGB32),
             plain.grab().toImage().convertToFormat(QImage::Format_RGB32));
    // Rules out a stale picture left from before the step. Stepping back must then reproduce the
    // first picture exactly.
    QVERIFY(bar.grab().toImage() != before);
    bar.triggerAction(QAbstractSlider::SliderPageStepSub);
    QCOMPARE(bar.grab().toImage(), before);

    clickEntry(form, 2);
    DeleteEevent1(form)->trigger();
    QCOMPARE(list.items().count(), 499);
    // The maximum is the number of rows that do not fit on one page, so removing one of 500 rows
    // has to lower it by one.
    QCOMPARE(bar.maximum(), 499 - bar.pageStep());
  }
};

// Provides main() with the application object that the widgets need. The .moc include belongs with
// it because a Q_OBJECT class defined in a source file needs its generated code in the same file.
QTEST_MAIN(EventListTest)
#include "tst_event_list.moc"
