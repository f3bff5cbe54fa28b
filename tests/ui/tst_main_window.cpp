// Start-up, the lock state, always on top, the window's menus and the small
// stand-ins for controls that Qt lacks.
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>

#include "FakeDialogs.h"
#include "FormParts.h"

using namespace corvilen;

namespace {

// Takes a QObject because the lock set mixes widgets and menu actions, and QObject, their common
// base, has no isEnabled(). The second cast is used without a check, so a caller must pass a
// QWidget or a QAction.
bool enabled(QObject* control) {
  if (auto* widget = qobject_cast<QWidget*>(control)) return widget->isEnabled();
  return qobject_cast<QAction*>(control)->isEnabled();
}

// Reads the entries in menu order and writes a separator as "-", so one list comparison covers the
// wording, the order and the place of the separators. A submenu counts as one entry here, under
// its own caption.
QStringList captions(const QMenu* menu) {
  QStringList result;
  for (const QAction* entry : menu->actions())
    result << (entry->isSeparator() ? "-" : entry->text());
  return result;
}

}  // namespace

// Each test makes its own window or bare widgets on the stack, so no lock flag, text or signal
// count passes from one test to the next and the order of the tests does not matter.
class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void startsLockedWithOnlyFileCommandsUsable() {
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    const auto set = form.lockControlSet();
    // The loop below would also pass on an empty set, so the size is pinned as well. Adding a
    // control to the lock set or taking one out means changing this number.
    QCOMPARE(set.size(), std::size_t{71});
    for (QObject* control : set) QVERIFY2(!enabled(control), qPrintable(control->objectName()));
    // The list type is spelled out because buttons and actions are different pointer types, from
    // which the compiler could not deduce one. A menu is checked through its menuAction(), the
    // action that stands for it in the menu bar.
    for (QObject* usable : std::initializer_list<QObject*>{
             SpeedButton1(form), SpeedButton2(form), Open1(form), Newscript1(form), Exit1(form),
             About1(form), File1(form)->menuAction(), Help1(form)->menuAction()})
      QVERIFY2(enabled(usable), qPrintable(usable->objectName()));
    QVERIFY(RichEdit1(form)->toPlainText().isEmpty());
    QCOMPARE(form.lockFlag(), 1);
    // With no script open there is no current event, which the document reports as -1 rather than
    // 0, the index of the first event.
    QCOMPARE(form.document().eventSelection(), -1);
    QCOMPARE(StaticText4(form)->text(), QString());
  }

  // The window starts locked, so the flag goes to 0 first and the loop sees a real change; going
  // back to 1 then shows that the same call also locks. The controls are looked at only after
  // ButtonSperreClick() has run on the new flag.
  void lockFlagAppliesBothWays() {
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    form.setLockFlag(0);
    form.ButtonSperreClick();
    for (QObject* control : form.lockControlSet())
      QVERIFY2(enabled(control), qPrintable(control->objectName()));
    form.setLockFlag(1);
    form.ButtonSperreClick();
    for (QObject* control : form.lockControlSet())
      QVERIFY2(!enabled(control), qPrintable(control->objectName()));
  }

  void alwaysOnTopBothWaysAndUnlocks() {
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    // Enabled by hand because a disabled check box ignores the mouse click that follows.
    CheckBox1(form)->setEnabled(true);
    QTest::mouseClick(CheckBox1(form), Qt::LeftButton);
    QVERIFY(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Qt hides a window when its flags are changed, so it has to be shown again afterwards. This
    // check fails if that step is lost.
    QVERIFY(form.isVisible());
    QCOMPARE(form.lockFlag(), 0);
    QVERIFY(Button1(form)->isEnabled());

    // Locks again before the second click. Otherwise the controls would still be enabled from the
    // first one, and the loop at the end would prove nothing about switching the flag off.
    form.setLockFlag(1);
    form.ButtonSperreClick();
    CheckBox1(form)->setEnabled(true);
    QTest::mouseClick(CheckBox1(form), Qt::LeftButton);
    QVERIFY(!form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(form.isVisible());
    for (QObject* control : form.lockControlSet())
      QVERIFY2(enabled(control), qPrintable(control->objectName()));
  }

  void aboutShowsTheAboutWindowModally() {
    TestWindow window;
    About1(window.form)->trigger();
    QCOMPARE(window.dialogs->modalShown, 1);
  }

  void anErrorEscapingAHandlerIsReportedAndTheWindowGoesOn() {
    TestWindow window;
    window.form.guarded([&] { (void)window.form.document().line(3); });
    QCOMPARE(window.dialogs->errorCount(), 1);
    QVERIFY(window.dialogs->messages.back().text.contains("3"));
    QVERIFY(window.form.isVisible());
  }

  // QtTest calls this before the test of the same name, which then runs once for each row. The
  // first column is the menu's object name, not its caption: the row "Edit" looks for "Edit5".
  // Captions are compared letter by letter, spellings such as "New evente" included, so a changed
  // caption must be changed here too.
  void menusHoldTheirEntriesInOrder_data() {
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("File") << "File1"
                          << QStringList{"Open",
                                         "Open recent",
                                         "New script...",
                                         "Apply to script",
                                         "Export for players...",
                                         "Open video...",
                                         "Import subtitles...",
                                         "Code page",
                                         "-",
                                         "Open reference...",
                                         "Close reference",
                                         "New translation from reference...",
                                         "Exit"};
    QTest::newRow("Edit") << "Edit5"
                          << QStringList{"Delete event",
                                         "Duplicate event",
                                         "New evente",
                                         "Set time as previous ending time",
                                         "-",
                                         "Undo",
                                         "Redo",
                                         "-",
                                         "Shift times...",
                                         "Synchronize by two events...",
                                         "Change frame rate...",
                                         "-",
                                         "Find...",
                                         "Replace...",
                                         "Find next",
                                         "Find previous",
                                         "Spelling language",
                                         "Check spelling",
                                         "-",
                                         "Copy reference text",
                                         "Copy reference times",
                                         "Next untranslated event"};
    QTest::newRow("Insert") << "Insert1"
                            << QStringList{"Fond color", "Fond sitze", "Karaoke", "Italics",
                                           "Bold"};
    // A submenu is looked up by its own object name, so its entries get a row of their own.
    QTest::newRow("Insert colours")
        << "Fondcolor2" << QStringList{"White", "Black", "Red", "Green", "Blue", "Gray", "Yellow"};
    QTest::newRow("View") << "View1" << QStringList{"Preview", "Audio",       "Spectrogram",
                                                    "Checks",  "Show frames", "Settings..."};
    QTest::newRow("Video") << "Video1"
                           << QStringList{"Play / pause",
                                          "Play event",
                                          "Play before start",
                                          "Play start of event",
                                          "Play end of event",
                                          "Play after end",
                                          "Next frame",
                                          "Previous frame",
                                          "Forward one second",
                                          "Back one second",
                                          "-",
                                          "Set start to video position",
                                          "Set end to video position",
                                          "-",
                                          "Add shot change here",
                                          "Remove shot change here",
                                          "Shot change sensitivity...",
                                          "Snap to speech..."};
    QTest::newRow("Help") << "Help1" << QStringList{"About..."};
    QTest::newRow("list popup") << "PopupMenu1"
                                << QStringList{"New Event", "Insert event", "Delete event",
                                               "Duplicate event",
                                               "Set time as previous ending time"};
    // Kept apart from the Insert row because the lists differ: this one has "Fond size" where that
    // has "Fond sitze", and it ends with a separator and "Refresh".
    QTest::newRow("editor popup") << "PopupMenu2"
                                  << QStringList{"Fond color", "Fond size", "Karaoke", "Italics",
                                                 "Bold",       "-",         "Refresh"};
    // The first caption is "Withe" here and "White" in the Insert colours, so the two rows cannot
    // share one list.
    QTest::newRow("editor popup colours")
        << "Fondcolor1" << QStringList{"Withe", "Black", "Red", "Green", "Blue", "Gray", "Yellow"};
  }

  void menusHoldTheirEntriesInOrder() {
    QFETCH(QString, menu);
    QFETCH(QStringList, entries);
    TestWindow window;
    auto* found = window.form.findChild<QMenu*>(menu);
    // findChild() searches all levels below the window and gives null when no menu has that name.
    // Stopping here keeps captions() from following a null pointer.
    QVERIFY(found);
    QCOMPARE(captions(found), entries);
    // Keys are bound beside the entries, by the command table.
    for (const QAction* entry : found->actions()) QVERIFY(entry->shortcut().isEmpty());
  }

  void mainMenuBarOrder() {
    TestWindow window;
    QStringList top;
    for (const QAction* entry : window.form.menuBar()->actions()) top << entry->text();
    // The extra parentheses are needed: the preprocessor does not treat braces as grouping and
    // would split the list at its commas into several macro arguments.
    QCOMPARE(top, (QStringList{"File", "Edit", "Insert", "View", "Video", "Timing", "Help"}));
  }

  void controlsCarryTheirDesignCaptionsAndValues() {
    TestWindow window;
    corvilen::MainWindow& form = window.form;
    QCOMPARE(form.windowTitle(), QString("Corvilen"));
    // The design's client size is what the controls ask for; a first start
    // gives the window more room (tst_steady_window).
    QCOMPARE(form.centralWidget()->sizeHint(), QSize(682, 343));
    QCOMPARE(CheckBox1(form)->text(), QString("Always on top"));
    QVERIFY(!CheckBox1(form)->isChecked());
    QCOMPARE(GroupBox5(form)->title(), QString(" Events "));
    QCOMPARE(GroupBox8(form)->title(), QString(" Special settings for scroll text and banner "));
    // QString reads a narrow literal as UTF-8, so the two accents are written as escapes and do
    // not depend on how this source file is saved.
    QCOMPARE(StaticText15(form)->text(), QString("for more options \u00B4right klick\u00B4"));
    QVERIFY(RadioButton9(form)->isChecked());
    QVERIFY(!RadioButton10(form)->isChecked());
    QCOMPARE(RadioButton9(form)->text(), QString("Fond shadow + outline"));
    QCOMPARE(RadioButton10(form)->text(), QString("Plane Font"));
    QVERIFY(!RadioButton11(form)->isChecked() && !RadioButton12(form)->isChecked() &&
            !RadioButton13(form)->isChecked());
    QCOMPARE(Edit1(form)->text(), QString("10"));
    QCOMPARE(Edit3(form)->text(), QString("0"));
    QCOMPARE(Edit4(form)->text(), QString("5"));
    // Compares both bounds at once; the parentheses of make_pair also keep its comma from
    // splitting the macro's arguments.
    QCOMPARE(std::make_pair(UpDown15(form)->Min(), UpDown15(form)->Max()), std::make_pair(1, 99));
    QCOMPARE(UpDown15(form)->Position(), 10);
    QCOMPARE(std::make_pair(UpDown16(form)->Min(), UpDown16(form)->Max()), std::make_pair(0, 999));
    QCOMPARE(std::make_pair(UpDown17(form)->Min(), UpDown17(form)->Max()), std::make_pair(5, 999));
    QCOMPARE(UpDown17(form)->Position(), 5);
    // Upper limits of the seven digit spinners in order, shared by the start and the end time:
    // index 1 stops at 6 and index 2 at 10, for example.
    const std::array<int, 7> maxima{9, 6, 10, 6, 10, 9, 9};
    for (int digit = 0; digit < 7; ++digit) {
      QCOMPARE(startSpinners(form)[digit]->Max(), maxima[digit]);
      QCOMPARE(endSpinners(form)[digit]->Max(), maxima[digit]);
      QCOMPARE(startDigits(form)[digit]->text(), QString("0"));
    }
    QCOMPARE(ComboBox1(form)->currentText(), QString("Color"));
    QCOMPARE(ComboBox2(form)->currentText(), QString("Size"));
    QCOMPARE(ComboBox3(form)->currentText(), QString("Style"));
    QCOMPARE(ComboBox4(form)->currentText(), QString("Type"));
    QCOMPARE(ComboBox1(form)->count(), 12);
    // Indexes count from 0, so this is the tenth entry. One probe deep in each list notices an
    // entry added or lost before it.
    QCOMPARE(ComboBox1(form)->itemText(9), QString("Light blue"));
    QCOMPARE(ComboBox2(form)->itemText(9), QString("100"));
    QCOMPARE(ComboBox3(form)->itemText(3), QString("Bold+Italic"));
    QCOMPARE(ComboBox4(form)->itemText(5), QString("Times New Roman"));
    QCOMPARE(Button1(form)->text(), QString("Apply to script"));
    QCOMPARE(Button2(form)->text(), QString("New event"));
    QCOMPARE(Button3(form)->text(), QString("Duplicate event"));
    QCOMPARE(Button4(form)->text(), QString("Delete event"));
    QCOMPARE(RichEdit1(form)->lineWrapMode(), QTextEdit::NoWrap);
    // The buffer holds bytes, not Unicode text: \xFC is the single byte for u umlaut in Latin-1,
    // where UTF-8 would need two. The escape ends at the "r" because that is no hex digit.
    QCOMPARE(form.scratchBuffer(), std::string("Puffer f\xFCr Memo1"));
  }

  // --- stand-ins ----------------------------------------------------------

  void upDownRunsItsHandlerOnlyWhenThePositionMoves() {
    TUpDown spinner;
    spinner.setRange(0, 2);
    // The size matters to the two points below: at 24 pixels high, y = 3 falls in the upper half,
    // which steps up, and y = 21 in the lower half, which steps down.
    spinner.resize(12, 24);
    QSignalSpy clicks(&spinner, &TUpDown::clicked);
    const QPoint up(6, 3), down(6, 21);
    QTest::mouseClick(&spinner, Qt::LeftButton, {}, down);  // at Min
    QCOMPARE(clicks.count(), 0);
    QTest::mouseClick(&spinner, Qt::LeftButton, {}, up);
    QTest::mouseClick(&spinner, Qt::LeftButton, {}, up);
    QTest::mouseClick(&spinner, Qt::LeftButton, {}, up);  // at Max
    QCOMPARE(spinner.Position(), 2);
    // Four clicks were made but two count: 0 to 1 and 1 to 2. The one at Min and the one at Max
    // moved nothing and ran no handler.
    QCOMPARE(clicks.count(), 2);
    // Setting the position from code clamps it to the range, 10 to 2 and -4 to 0, and does not
    // emit clicked, so the count stays at 2.
    spinner.setPosition(10);
    QCOMPARE(spinner.Position(), 2);
    spinner.setPosition(-4);
    QCOMPARE(spinner.Position(), 0);
    QCOMPARE(clicks.count(), 2);
  }

  // The edit's text is the value that gets stepped: "007" is read as 7 and written back as "8",
  // without the zeros. After the text is set to "5", Down finds the minimum; a spinner still
  // counting from 8 would have gone to 7.
  void attachedUpDownStepsItsEdit() {
    QWidget parent;
    auto* edit = new QLineEdit("007", &parent);
    auto* spinner = new TUpDown(&parent);
    spinner->setRange(5, 999);
    spinner->setAssociate(edit);
    parent.show();
    QSignalSpy clicks(spinner, &TUpDown::clicked);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Up);
    QCOMPARE(edit->text(), QString("8"));
    edit->setText("5");
    QTest::keyClick(edit, Qt::Key_Down);  // at Min: nothing
    QCOMPARE(edit->text(), QString("5"));
    QCOMPARE(clicks.count(), 1);
  }

  void radioButtonRunsItsHandlerWhenItBecomesChecked() {
    QWidget parent;
    auto* first = new TRadioButton("a", &parent);
    auto* second = new TRadioButton("b", &parent);
    QSignalSpy firstRuns(first, &TRadioButton::becameChecked);
    QSignalSpy secondRuns(second, &TRadioButton::becameChecked);
    first->setChecked(true);
    // Checking a button that is already checked changes nothing, so its handler must not run a
    // second time.
    first->setChecked(true);
    QCOMPARE(firstRuns.count(), 1);
    second->setChecked(true);
    QCOMPARE(secondRuns.count(), 1);
    QVERIFY(!first->isChecked());
    // Buttons with the same parent exclude each other, and Qt ignores setChecked(false) on the
    // checked one of such a group. Clearing both therefore needs uncheck(), which must not count
    // as a run: the total stays at 1 + 1.
    second->uncheck();
    QVERIFY(!first->isChecked() && !second->isChecked());
    QCOMPARE(firstRuns.count() + secondRuns.count(), 2);
  }

  void typeButtonAnswersOnlyToAMouseRelease() {
    QWidget parent;
    auto* subtitle = new TTypeRadioButton("Subtitle", &parent);
    auto* banner = new TTypeRadioButton("Banner", &parent);
    banner->move(0, 30);
    parent.show();
    QSignalSpy releases(banner, &TTypeRadioButton::mouseUp);
    subtitle->setChecked(true);
    banner->setChecked(true);  // from code: nothing
    QCOMPARE(releases.count(), 0);
    // Puts the check mark back on the other button, so that the right click below could be seen to
    // move it.
    subtitle->setChecked(true);
    QTest::mouseClick(banner, Qt::RightButton);
    QCOMPARE(releases.count(), 1);
    QVERIFY(subtitle->isChecked());  // a right release does not move the check mark
    QTest::mouseClick(banner, Qt::LeftButton);
    QCOMPARE(releases.count(), 2);
    QVERIFY(banner->isChecked());
  }

  // ItemIndex() tells a list entry from free text: -1 stands for text that is no entry, such as
  // the caption "Size". Choosing an entry from code sets the index but does not emit picked.
  void comboBoxKnowsWhetherAnItemWasPicked() {
    TComboBox box("Size");
    box.addItems({"10", "20"});
    box.setItemIndex(-1);
    box.setEditText("Size");
    QSignalSpy picks(&box, &TComboBox::picked);
    QCOMPARE(box.ItemIndex(), -1);
    box.setItemIndex(1);
    QCOMPARE(box.ItemIndex(), 1);
    QCOMPARE(picks.count(), 0);
    box.show();
    // Selected so that typing replaces "20" instead of adding to it. The result "33" is not in the
    // list, so the index must fall from 1 to -1, although a plain editable QComboBox keeps its
    // current index while text is typed.
    box.lineEdit()->selectAll();
    QTest::keyClicks(box.lineEdit(), "33");
    QCOMPARE(box.ItemIndex(), -1);
    QCOMPARE(box.currentText(), QString("33"));
    QCOMPARE(picks.count(), 0);
  }
};

// Supplies main() with an application object, which the widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file and not in a header.
QTEST_MAIN(MainWindowTest)
#include "tst_main_window.moc"
