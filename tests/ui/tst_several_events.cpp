// Several events selected in the list: a position button, a font box or an
// event type button changes all of them as one undo step; a change that one
// of them cannot take is refused whole and the controls show the current
// event again.
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include "Codes.h"
#include "EventLine.h"
#include "FakeDialogs.h"
#include "FormParts.h"
#include "ScriptFixture.h"

using namespace corvilen;

namespace {

QPoint entryPoint(MainWindow& form, int row) {
  ListBox3(form)->scrollTo(ListBox3(form)->items().index(row));
  return ListBox3(form)->visualRect(ListBox3(form)->items().index(row)).center();
}

void click(MainWindow& form, int row, Qt::KeyboardModifiers modifiers = {}) {
  QTest::mouseClick(ListBox3(form)->viewport(), Qt::LeftButton, modifiers, entryPoint(form, row));
}

std::vector<std::string> lines(const MainWindow& form) {
  std::vector<std::string> all;
  for (int i = 0; i < form.document().eventCount(); ++i) all.push_back(fixture::line(form, i));
  return all;
}

QString field(const MainWindow& form, int event, Vocabulary vocabulary) {
  return QString::fromStdString(readField(form.document().line(event), fieldOf(vocabulary)));
}

QString code(Vocabulary vocabulary, int choice) {
  return QString::fromLatin1(codeOfChoice(vocabulary, choice));
}

std::string with(std::string line, Vocabulary vocabulary, int choice) {
  return replaceField(line, fieldOf(vocabulary), codeOfChoice(vocabulary, choice));
}

// Seven subtitles, each of its own size (10 to 70) and text, in turn top
// left, top centre and top right.
struct SevenEvents {
  QTemporaryDir folder;
  TestWindow window;
  MainWindow& form = window.form;

  explicit SevenEvents(const std::function<void(Lines&)>& adjust = {}) {
    Lines events;
    for (int i = 0; i < 7; ++i)
      events.push_back(
          with(with(fixture::eventLine("line " + std::to_string(i)), Vocabulary::Size, i),
               Vocabulary::Position, i % 3));
    if (adjust) adjust(events);
    form.openScript(fixture::writeScript(folder.filePath("seven.ssa"), events));
  }

  // Rows first to last selected with a click and a Shift+click, as a user
  // does; the last is current.
  void selectRows(int first, int last) {
    click(form, first);
    click(form, last, Qt::ShiftModifier);
  }
};

}  // namespace

class SeveralEventsTest : public QObject {
  Q_OBJECT

 private slots:
  void positionOverFiveEventsIsOneUndoStep() {
    SevenEvents script;
    MainWindow& form = script.form;
    script.selectRows(1, 5);
    QCOMPARE(ListBox3(form)->selectedRows(), (std::vector<int>{1, 2, 3, 4, 5}));
    // Selecting loads each event and checks its position button: nothing is
    // written for that.
    QCOMPARE(form.document().undoStack().count(), 0);
    const std::vector<std::string> before = lines(form);

    QTest::mouseClick(RadioButton6(form), Qt::LeftButton);  // bottom centre

    for (int event = 0; event < 7; ++event) {
      if (event == 0 || event == 6) {
        QCOMPARE(fixture::line(form, event), before[static_cast<std::size_t>(event)]);
        continue;
      }
      QCOMPARE(field(form, event, Vocabulary::Position), QString("\\a2   "));
      // Every other field stays, its own size included.
      const std::string& was = before[static_cast<std::size_t>(event)];
      QCOMPARE(replaceField(fixture::line(form, event), columns::kPosition,
                            readField(was, columns::kPosition)),
               was);
    }
    const std::vector<std::string> after = lines(form);
    QCOMPARE(form.document().undoStack().count(), 1);
    QCOMPARE(Undo1(form)->text(), QString("Undo Position"));
    QCOMPARE(form.statusBar()->currentMessage(), QString("Position set for 5 events."));
    // The editor still shows the current event, and the selection stays.
    QCOMPARE(form.document().eventSelection(), 5);
    QVERIFY(RadioButton6(form)->isChecked());
    QCOMPARE(ListBox3(form)->selectedRows(), (std::vector<int>{1, 2, 3, 4, 5}));

    Undo1(form)->trigger();
    QCOMPARE(lines(form), before);
    Redo1(form)->trigger();
    QCOMPARE(lines(form), after);
  }

  void theCheckedPositionClickedAgainPlacesTheOthers() {
    // The current event stands bottom centre already; one event alone would
    // not change, the others selected with it take the place.
    SevenEvents script([](Lines& events) { events[4] = with(events[4], Vocabulary::Position, 5); });
    MainWindow& form = script.form;
    script.selectRows(2, 4);
    QVERIFY(RadioButton6(form)->isChecked());
    QTest::mouseClick(RadioButton6(form), Qt::LeftButton);
    for (int event : {2, 3, 4}) QCOMPARE(field(form, event, Vocabulary::Position), "\\a2   ");
    QCOMPARE(field(form, 5, Vocabulary::Position), QString("\\a7   "));
    QCOMPARE(form.document().undoStack().count(), 1);

    // One event selected: clicking its checked button does nothing.
    click(form, 6);
    const std::vector<std::string> before = lines(form);
    QTest::mouseClick(RadioButton1(form), Qt::LeftButton);
    QCOMPARE(lines(form), before);
    QCOMPARE(form.document().undoStack().count(), 1);
  }

  void aRightClickedEntryIsNotChosenBesideTheCurrent() {
    // A right-click moves the list's choice alone; the position still goes
    // to the current event only, as the design has it.
    SevenEvents script;
    MainWindow& form = script.form;
    click(form, 1);
    QTest::mouseClick(ListBox3(form)->viewport(), Qt::RightButton, {}, entryPoint(form, 4));
    PopupMenu1(form)->hide();
    QCOMPARE(ListBox3(form)->selectedRows(), (std::vector<int>{4}));
    const std::vector<std::string> before = lines(form);
    QTest::mouseClick(RadioButton6(form), Qt::LeftButton);
    QCOMPARE(field(form, 1, Vocabulary::Position), QString("\\a2   "));
    QCOMPARE(fixture::line(form, 4), before[4]);
  }

  void fontBoxPickOverSeveralEvents_data() {
    QTest::addColumn<int>("box");
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("vocabulary");
    QTest::addColumn<QString>("undoText");
    QTest::newRow("colour Red") << 0 << 2 << int(Vocabulary::Color) << "Undo Colour";
    QTest::newRow("size 90") << 1 << 8 << int(Vocabulary::Size) << "Undo Size";
    QTest::newRow("emphasis Italic") << 2 << 2 << int(Vocabulary::Emphasis) << "Undo Emphasis";
    QTest::newRow("font Courier New") << 3 << 2 << int(Vocabulary::Font) << "Undo Font";
  }

  void fontBoxPickOverSeveralEvents() {
    QFETCH(int, box);
    QFETCH(int, item);
    QFETCH(int, vocabulary);
    QFETCH(QString, undoText);
    const auto picked = static_cast<Vocabulary>(vocabulary);
    SevenEvents script;
    MainWindow& form = script.form;
    script.selectRows(0, 2);
    click(form, 5, Qt::ControlModifier);
    const std::vector<std::string> before = lines(form);
    TComboBox* const boxes[] = {ComboBox1(form), ComboBox2(form), ComboBox3(form), ComboBox4(form)};

    fixture::pick(boxes[box], item);

    for (int event = 0; event < 7; ++event) {
      const std::string& was = before[static_cast<std::size_t>(event)];
      if (event == 3 || event == 4 || event == 6) {
        QCOMPARE(fixture::line(form, event), was);
        continue;
      }
      QCOMPARE(field(form, event, picked), code(picked, item));
      // Only the picked field changes: each keeps its own size.
      const Field written = fieldOf(picked);
      QCOMPARE(replaceField(fixture::line(form, event), written, readField(was, written)), was);
    }
    QCOMPARE(form.document().undoStack().count(), 1);
    QCOMPARE(Undo1(form)->text(), undoText);
    Undo1(form)->trigger();
    QCOMPARE(lines(form), before);
  }

  void eventTypeOverSeveralEventsRetagsTheirEntries() {
    SevenEvents script;
    MainWindow& form = script.form;
    script.selectRows(3, 1);
    const std::vector<std::string> before = lines(form);

    QTest::mouseClick(RadioButton12(form), Qt::LeftButton);  // banner

    for (int event : {1, 2, 3}) {
      QCOMPARE(readField(form.document().line(event), columns::kEffect),
               std::string("            Banner;30"));
      QCOMPARE(fixture::entry(form, event).substr(0, 3), std::string("[B]"));
    }
    for (int event : {0, 4}) QCOMPARE(fixture::entry(form, event).substr(0, 3), std::string("[T]"));
    QCOMPARE(Undo1(form)->text(), QString("Undo Event type"));
    QVERIFY(Edit1(form)->isEnabled());  // the current event's speed
    Undo1(form)->trigger();
    QCOMPARE(lines(form), before);
    QCOMPARE(fixture::entry(form, 2).substr(0, 3), std::string("[T]"));
  }

  void whatOneEventCannotTakeNoneTakes_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("message");
    QTest::newRow("bottom centre for a scroll text")
        << "RadioButton6"
        << "Event 3 cannot stand there: a scroll text takes only the top row, a banner only the "
           "left column. No event was changed.";
    QTest::newRow("a type for a line cut short")
        << "RadioButton12"
        << "Event 4 cannot take an event type: its line ends before column 113. No event was "
           "changed.";
  }

  void whatOneEventCannotTakeNoneTakes() {
    QFETCH(QString, control);
    QFETCH(QString, message);
    SevenEvents script([](Lines& events) {
      events[2] = replaceField(events[2], columns::kEffectWithSeparator,
                               effectWithSeparator(EventType::Scroll));
      events[3] = events[3].substr(0, 100);
    });
    MainWindow& form = script.form;
    const bool type = control == "RadioButton12";
    // A scroll text and a subtitle, or a subtitle and the short line.
    script.selectRows(type ? 3 : 2, 1);
    const std::vector<std::string> before = lines(form);
    script.window.dialogs->messages.clear();

    QTest::mouseClick(formparts::named<QAbstractButton>(form, qPrintable(control)), Qt::LeftButton);

    QCOMPARE(lines(form), before);
    QCOMPARE(form.document().undoStack().count(), 0);
    QCOMPARE(script.window.dialogs->messages.size(), std::size_t{1});
    QCOMPARE(script.window.dialogs->messages[0].text, message);
    QCOMPARE(script.window.dialogs->messages[0].caption, QString("Caution!"));
    // The controls show the current event's line again.
    QVERIFY(RadioButton2(form)->isChecked());
    QVERIFY(RadioButton13(form)->isChecked());
    QCOMPARE(ListBox3(form)->selectedRows(),
             type ? (std::vector<int>{1, 2, 3}) : (std::vector<int>{1, 2}));
  }
};

QTEST_MAIN(SeveralEventsTest)
#include "tst_several_events.moc"
