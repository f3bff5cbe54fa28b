// The main window's controls, laid out with Qt layouts: the top row, the
// events and settings above, the text and time, position, font and buttons
// below. The event list and the text editor take any extra room; everything
// else keeps its size and its place in the arrangement.
#include <QBoxLayout>
#include <QEvent>
#include <QGridLayout>
#include <QStyle>

#include "Codes.h"
#include "DesignFonts.h"
#include "TimeCode.h"
#include "Unit1.h"

using namespace corvilen;

namespace {

// The client area opens at the size the window was designed for.
constexpr QSize kDesignClientSize(682, 343);
// Click targets are at least this large at 100 % scale.
constexpr int kTarget = 16;
// A time digit's spinner: two arrows of kTarget by kTarget and a little more.
constexpr QSize kTimeSpinner(kTarget + 2, 2 * kTarget);
// The speed and box spinners beside their edits.
constexpr QSize kEditSpinner(kTarget, 2 * kTarget);

QFont tahoma(int pixels, bool bold = false) { return designFont("Tahoma", pixels, bold); }

// Hands the same pointer back with its own type, so a control can be created, named and stored in
// one expression. The name matters beyond debugging: tests look the controls up by it.
template <typename Widget>
Widget* named(Widget* widget, const char* name) {
  widget->setObjectName(name);
  return widget;
}

QLabel* label(QWidget* parent, const char* name, const QString& text) {
  return named(new QLabel(text, parent), name);
}

QGroupBox* group(QWidget* parent, const char* name, const QString& title, bool bold) {
  auto* box = named(new QGroupBox(title, parent), name);
  // Only the caption is bold; the controls inside keep the window's font.
  if (bold)
    box->setStyleSheet("QGroupBox { font-weight: bold; } QGroupBox * { font-weight: normal; }");
  return box;
}

// Applies one margin to all four sides. Callers that need uneven margins call setContentsMargins()
// again afterwards, as the time and position grids do.
template <typename Layout>
Layout* tight(Layout* layout, int margin = 6, int spacing = 4) {
  layout->setContentsMargins(margin, margin, margin, margin);
  layout->setSpacing(spacing);
  return layout;
}

// The "right klick" hints sit on the group's caption line at its right end,
// wherever the group's edge is after a resize.
class CaptionHint : public QObject {
 public:
  // The box is the QObject parent, so the helper is destroyed with it and callers need not keep
  // the pointer.
  CaptionHint(QGroupBox* box, QLabel* hint) : QObject(box), box_(box), hint_(hint) {
    // The hint is in no layout, so nothing else gives it a size. It is measured once, here, which
    // is why callers set its font before they construct the helper; a later font change would
    // leave the old width.
    hint_->adjustSize();
    box_->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Show covers the first display and Resize every later change of width. In a box 300 pixels
    // wide, a hint of 120 lands at x = 172, which leaves 8 pixels on its right.
    if (watched == box_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
      hint_->move(box_->width() - hint_->width() - 8, 2);
      hint_->raise();
    }
    // The event is only observed; returning true would keep the box from handling its own resize
    // or show.
    return false;
  }

 private:
  QGroupBox* box_;
  QLabel* hint_;
};

// The client widget asks for the designed size, or more where the larger
// click targets need it.
class ClientArea : public QWidget {
 public:
  using QWidget::QWidget;
  // Takes the larger value for width and height separately: a minimum of 700 by 300 gives 700 by
  // 343.
  QSize sizeHint() const override { return kDesignClientSize.expandedTo(minimumSizeHint()); }
};

}  // namespace

// Works in two stages: first it creates the groups with their contents and inner layouts, then it
// arranges the groups in the client's outer layouts. document_ must be ready beforehand, because
// ListBox3 is constructed from it. The digit, spinner and position arrays are filled first, and
// the individually named members are then pointed at the same widgets.
void TForm1::createControls() {
  auto* client = named(new ClientArea(this), "ClientArea");
  setCentralWidget(client);

  SpeedButton1 = named(new QToolButton(client), "SpeedButton1");
  SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
  SpeedButton1->setToolTip("Open");
  SpeedButton1->setAutoRaise(true);
  SpeedButton1->setFixedSize(33, 24);
  SpeedButton2 = named(new QToolButton(client), "SpeedButton2");
  SpeedButton2->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
  SpeedButton2->setToolTip("New script");
  SpeedButton2->setAutoRaise(true);
  SpeedButton2->setFixedSize(33, 24);

  CheckBox1 = named(new QCheckBox("Always on top", client), "CheckBox1");

  StaticText4 = label(client, "StaticText4", QString());
  StaticText4->setAlignment(Qt::AlignCenter);
  StaticText4->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  StaticText4->setAutoFillBackground(true);
  StaticText4->setBackgroundRole(QPalette::Button);
  StaticText4->setFont(tahoma(15));
  StaticText4->setMinimumHeight(24);
  // A long path must not widen the window.
  StaticText4->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);

  // Events
  GroupBox5 = group(client, "GroupBox5", " Events ", true);
  StaticText15 = label(GroupBox5, "StaticText15", "for more options \u00B4right klick\u00B4");
  StaticText15->setFont(tahoma(9));
  new CaptionHint(GroupBox5, StaticText15);
  ListBox3 = named(new TListBox(document_, GroupBox5), "ListBox3");
  ListBox3->setFont(tahoma(11));
  ListBox3->setMinimumSize(200, 60);
  tight(new QVBoxLayout(GroupBox5), 6, 0)->addWidget(ListBox3);

  // General settings
  GroupBox4 = group(client, "GroupBox4", " General settings ", false);
  RadioButton9 = named(new TRadioButton("Fond shadow + outline", GroupBox4), "RadioButton9");
  RadioButton10 = named(new TRadioButton("Plane Font", GroupBox4), "RadioButton10");
  // Radio buttons with the same parent exclude one another, so this sets the starting choice of
  // the pair. The buttons in GroupBox7 and GroupBox2 get no check mark in this method.
  RadioButton9->setChecked(true);
  {
    auto* row = tight(new QHBoxLayout(GroupBox4), 4);
    row->addWidget(RadioButton9);
    row->addWidget(RadioButton10);
    row->addStretch();
  }

  // Event type
  GroupBox7 = group(client, "GroupBox7", " Event type ", true);
  RadioButton13 = named(new TTypeRadioButton("Subtitle", GroupBox7), "RadioButton13");
  RadioButton11 = named(new TTypeRadioButton("Scroll text", GroupBox7), "RadioButton11");
  RadioButton12 = named(new TTypeRadioButton("Banner", GroupBox7), "RadioButton12");
  {
    auto* row = tight(new QHBoxLayout(GroupBox7), 4);
    for (QWidget* button : {RadioButton13, RadioButton11, RadioButton12}) row->addWidget(button);
    row->addStretch();
  }

  // Special settings for scroll text and banner
  GroupBox8 = group(client, "GroupBox8", " Special settings for scroll text and banner ", false);
  StaticText8 = label(GroupBox8, "StaticText8", "Speed");
  Edit1 = named(new TEdit(GroupBox8), "Edit1");
  UpDown15 = named(new TUpDown(GroupBox8), "UpDown15");
  StaticText10 = label(GroupBox8, "StaticText10", "Y1=");
  Edit3 = named(new TEdit(GroupBox8), "Edit3");
  UpDown16 = named(new TUpDown(GroupBox8), "UpDown16");
  StaticText11 = label(GroupBox8, "StaticText11", "Y2=");
  Edit4 = named(new TEdit(GroupBox8), "Edit4");
  UpDown17 = named(new TUpDown(GroupBox8), "UpDown17");
  StaticText9 = label(GroupBox8, "StaticText9", "Box dimension Y1= begin Y2= end");
  {
    auto* rows = tight(new QVBoxLayout(GroupBox8), 4, 1);
    auto* fields = new QHBoxLayout;
    fields->setSpacing(0);
    // The row's own spacing is 0 so that each spinner touches its edit; the gaps after the caption
    // and after the spinner are added by hand. The edit takes the spinner's height so that the two
    // line up.
    const auto add = [fields](QLabel* caption, TEdit* edit, TUpDown* spinner, int width) {
      fields->addWidget(caption);
      fields->addSpacing(2);
      edit->setFixedSize(width, kEditSpinner.height());
      spinner->setFixedSize(kEditSpinner);
      fields->addWidget(edit);
      fields->addWidget(spinner);
      fields->addSpacing(8);
    };
    add(StaticText8, Edit1, UpDown15, 26);
    add(StaticText10, Edit3, UpDown16, 31);
    add(StaticText11, Edit4, UpDown17, 31);
    fields->addStretch();
    rows->addLayout(fields);
    rows->addWidget(StaticText9);
  }
  Edit1->setText("10");
  // The range comes before the position because setPosition() clamps to the range in force; set
  // first, a position would be held to the default 0 to 100. Neither call writes to the edit, so
  // the text set above has to match the position.
  UpDown15->setRange(1, 99);
  UpDown15->setPosition(10);
  // From here on the Up and Down keys in the edit step the value as well: 10 becomes 11 on Up,
  // while at 99 Up changes nothing.
  UpDown15->setAssociate(Edit1);
  Edit3->setText("0");
  UpDown16->setRange(0, 999);
  UpDown16->setPosition(0);
  UpDown16->setAssociate(Edit3);
  Edit4->setText("5");
  // The range limits steps, not what is typed. With 3 in Edit4, a step up first clamps to 5 and
  // then writes 6; a step down is refused and leaves the 3 standing.
  UpDown17->setRange(5, 999);
  UpDown17->setPosition(5);
  UpDown17->setAssociate(Edit4);

  // Text
  GroupBox6 = group(client, "GroupBox6", " Text ", true);
  StaticText14 = label(GroupBox6, "StaticText14", "for more options \u00B4right klick\u00B4");
  StaticText14->setFont(tahoma(9));
  new CaptionHint(GroupBox6, StaticText14);
  RichEdit1 = named(new TRichEdit(GroupBox6), "RichEdit1");
  RichEdit1->setFont(tahoma(12));
  RichEdit1->setPlainText("RichEdit1");
  RichEdit1->setMinimumSize(160, 60);
  tight(new QVBoxLayout(GroupBox6), 6, 0)->addWidget(RichEdit1);

  // Starting and ending time: seven digits each, a spinner under every digit,
  // the separators between them on the digits' line.
  GroupBox1 = group(client, "GroupBox1", " Starting Time ", false);
  GroupBox3 = group(client, "GroupBox3", " Ending time ", false);
  // The digits and spinners get no tooltip of their own here, so Qt shows the group's tooltip over
  // them too.
  GroupBox1->setToolTip(kStartTimeHint);
  GroupBox3->setToolTip(kEndTimeHint);
  static constexpr std::array<const char*, 7> kStartDigitNames{
      "StartStunde",    "StartMinutenA", "StartMinutenB",   "StartSekundenA",
      "StartSekundenB", "StartZehntel",  "StartHundertstel"};
  static constexpr std::array<const char*, 7> kEndDigitNames{
      "EndStunde",    "EndMinutenA", "EndMinutenB",   "EndSekundenA",
      "EndSekundenB", "EndZehntel",  "EndHundertstel"};
  static constexpr std::array<const char*, 14> kSpinnerNames{
      "UpDown1", "UpDown2", "UpDown3",  "UpDown4",  "UpDown5",  "UpDown6",  "UpDown7",
      "UpDown8", "UpDown9", "UpDown10", "UpDown11", "UpDown12", "UpDown13", "UpDown14"};
  // Grid columns of the digits; the separators take the columns between.
  static constexpr std::array<int, 7> kDigitColumn{0, 2, 3, 5, 6, 8, 9};
  // With the digit columns above, row 0 of the grid reads digit, mark, two digits, mark, two
  // digits, mark, two digits, over columns 0 to 9.
  static constexpr std::array<int, 3> kSeparatorColumn{1, 4, 7};
  // Kept past the loop because the separators are added to the same grids afterwards.
  std::array<QGridLayout*, 2> timeGrids{};
  for (int timeCode = 0; timeCode < 2; ++timeCode) {
    QGroupBox* box = timeCode == 0 ? GroupBox1 : GroupBox3;
    auto* grid = tight(new QGridLayout(box), 4, 0);
    grid->setContentsMargins(5, 2, 5, 3);
    timeGrids[timeCode] = grid;
    auto& digits = timeCode == 0 ? startDigits : endDigits;
    auto& spinners = timeCode == 0 ? startSpinners : endSpinners;
    const auto& names = timeCode == 0 ? kStartDigitNames : kEndDigitNames;
    for (int digit = 0; digit < kTimeDigitCount; ++digit) {
      // Indexes 5 and 6 are the digits after the point; they get a smaller, normal-weight font and
      // sit at the bottom of their cell, near the line of the large ones.
      const bool large = digit < 5;  // hours, minutes and seconds
      digits[digit] = label(box, names[digit], "0");
      digits[digit]->setFont(tahoma(large ? 15 : 11, large));
      digits[digit]->setAlignment(large ? Qt::AlignCenter : Qt::AlignHCenter | Qt::AlignBottom);
      digits[digit]->setFixedSize(kTimeSpinner.width(), 18);
      // The name table runs through the start digits and then the end digits: timeCode 1 with
      // digit 2 gives index 9, "UpDown10".
      spinners[digit] = named(new TUpDown(box), kSpinnerNames[timeCode * 7 + digit]);
      spinners[digit]->setFixedSize(kTimeSpinner);
      // The upper bound differs by digit place. No edit is associated, so a step only moves the
      // position and emits clicked(); the label's text has to be updated by whoever handles that
      // signal.
      spinners[digit]->setRange(0, kTimeDigitMax[digit]);
      grid->addWidget(digits[digit], 0, kDigitColumn[digit]);
      grid->addWidget(spinners[digit], 1, kDigitColumn[digit]);
    }
  }
  // The box selects the grid and which selects the gap: GroupBox3 with 1 puts the mark in column 4
  // of the second grid, between the minutes and the seconds.
  const auto separator = [&](QGroupBox* box, const char* name, const char* text, int which) {
    auto* mark = label(box, name, text);
    mark->setFont(tahoma(15, true));
    mark->setAlignment(Qt::AlignCenter);
    mark->setFixedSize(6, 18);
    timeGrids[box == GroupBox1 ? 0 : 1]->addWidget(mark, 0, kSeparatorColumn[which]);
    return mark;
  };
  StaticText2 = separator(GroupBox1, "StaticText2", ":", 0);
  StaticText3 = separator(GroupBox1, "StaticText3", ":", 1);
  StaticText12 = separator(GroupBox1, "StaticText12", ".", 2);
  StaticText13 = separator(GroupBox3, "StaticText13", ":", 0);
  StaticText17 = separator(GroupBox3, "StaticText17", ":", 1);
  StaticText19 = separator(GroupBox3, "StaticText19", ".", 2);
  // These members are second names for the widgets in the arrays, not new ones. The indexes must
  // follow the order of the name tables, or a member would point at a widget with a different
  // objectName.
  StartStunde = startDigits[0];
  StartMinutenA = startDigits[1];
  StartMinutenB = startDigits[2];
  StartSekundenA = startDigits[3];
  StartSekundenB = startDigits[4];
  StartZehntel = startDigits[5];
  StartHundertstel = startDigits[6];
  EndStunde = endDigits[0];
  EndMinutenA = endDigits[1];
  EndMinutenB = endDigits[2];
  EndSekundenA = endDigits[3];
  EndSekundenB = endDigits[4];
  EndZehntel = endDigits[5];
  EndHundertstel = endDigits[6];
  UpDown1 = startSpinners[0];
  UpDown2 = startSpinners[1];
  UpDown3 = startSpinners[2];
  UpDown4 = startSpinners[3];
  UpDown5 = startSpinners[4];
  UpDown6 = startSpinners[5];
  UpDown7 = startSpinners[6];
  UpDown8 = endSpinners[0];
  UpDown9 = endSpinners[1];
  UpDown10 = endSpinners[2];
  UpDown11 = endSpinners[3];
  UpDown12 = endSpinners[4];
  UpDown13 = endSpinners[5];
  UpDown14 = endSpinners[6];

  // Text position: a 3x3 grid without its centre.
  GroupBox2 = group(client, "GroupBox2", " Text position ", false);
  struct GridPlace {
    const char* name;
    int column;
    int row;
  };
  // An entry's index is also its index in positionButtons and in the Position vocabulary. The
  // order is the top row, the left middle, the bottom row and last the right middle, so
  // rearranging entries would attach tooltips to the wrong places.
  static constexpr std::array<GridPlace, 8> kGrid{{{"RadioButton1", 0, 0},
                                                   {"RadioButton2", 1, 0},
                                                   {"RadioButton3", 2, 0},
                                                   {"RadioButton4", 0, 1},
                                                   {"RadioButton5", 0, 2},
                                                   {"RadioButton6", 1, 2},
                                                   {"RadioButton7", 2, 2},
                                                   {"RadioButton8", 2, 1}}};
  {
    auto* grid = tight(new QGridLayout(GroupBox2), 4, 0);
    grid->setContentsMargins(8, 2, 8, 3);
    grid->setHorizontalSpacing(16);
    for (std::size_t i = 0; i < kGrid.size(); ++i) {
      positionButtons[i] = named(new TRadioButton(QString(), GroupBox2), kGrid[i].name);
      positionButtons[i]->setFixedSize(kTarget, kTarget);
      // The vocabulary must hold at least eight choices in the order of kGrid. The text is passed
      // with its length, so it needs no terminating NUL.
      positionButtons[i]->setToolTip(
          QString::fromUtf8(choices(Vocabulary::Position)[i].item.data(),
                            choices(Vocabulary::Position)[i].item.size()));
      // addWidget() takes the row first, while GridPlace stores the column first.
      grid->addWidget(positionButtons[i], kGrid[i].row, kGrid[i].column);
    }
  }
  RadioButton1 = positionButtons[0];
  RadioButton2 = positionButtons[1];
  RadioButton3 = positionButtons[2];
  RadioButton4 = positionButtons[3];
  RadioButton5 = positionButtons[4];
  RadioButton6 = positionButtons[5];
  RadioButton7 = positionButtons[6];
  RadioButton8 = positionButtons[7];

  // Font attributes: a caption over each box.
  auto* fontRow = new QGridLayout;
  fontRow->setHorizontalSpacing(7);
  fontRow->setVerticalSpacing(0);
  int fontColumn = 0;
  // Creates one caption and box pair and moves fontColumn on, so the order of the calls is the
  // order from left to right. The caption is a reference to the member pointer, which is how the
  // StaticText member gets set while the box is returned.
  const auto combo = [&](QLabel*& caption, const char* captionName, const QString& captionText,
                         const char* name, const QString& initialText, Vocabulary vocabulary,
                         int width) {
    caption = label(client, captionName, captionText);
    auto* box = named(new TComboBox(QString(), client), name);
    for (const Choice& choice : choices(vocabulary))
      box->addItem(
          QString::fromLatin1(choice.item.data(), static_cast<qsizetype>(choice.item.size())));
    // Qt selects the first item when items are added to an empty combo box. Clearing the index
    // undoes that and empties the edit line too, so the initial text has to be set after it.
    box->setItemIndex(-1);
    box->setEditText(initialText);
    box->setMinimumWidth(width);
    box->setFixedHeight(21);
    fontRow->addWidget(caption, 0, fontColumn);
    fontRow->addWidget(box, 1, fontColumn);
    // The width doubles as the stretch factor, so the columns grow in proportion: the four factors
    // add up to 324, and the font column's share is 113 of them.
    fontRow->setColumnStretch(fontColumn, width);
    ++fontColumn;
    return box;
  };
  ComboBox4 =
      combo(StaticText7, "StaticText7", "Fond type", "ComboBox4", "Type", Vocabulary::Font, 113);
  ComboBox1 =
      combo(StaticText1, "StaticText1", "Fond color", "ComboBox1", "Color", Vocabulary::Color, 81);
  ComboBox2 =
      combo(StaticText5, "StaticText5", "Fond size", "ComboBox2", "Size", Vocabulary::Size, 49);
  ComboBox3 = combo(StaticText6, "StaticText6", "Fond style", "ComboBox3", "Style",
                    Vocabulary::Emphasis, 81);

  // Created in the order in which they stand in the button row, because Qt's default tab order
  // follows creation.
  Button3 = named(new QPushButton("Duplicate event", client), "Button3");
  Button4 = named(new QPushButton("Delete event", client), "Button4");
  Button2 = named(new QPushButton("New event", client), "Button2");
  Button1 = named(new QPushButton("Apply to script", client), "Button1");

  // --- arrangement ---------------------------------------------------------
  auto* window = tight(new QVBoxLayout(client), 6, 5);

  auto* topRow = new QHBoxLayout;
  topRow->setSpacing(7);
  topRow->addWidget(SpeedButton1);
  topRow->addWidget(SpeedButton2);
  topRow->addSpacing(8);
  topRow->addWidget(CheckBox1);
  // The only stretch in this row, so the path label takes the width left over by the buttons and
  // the check box.
  topRow->addWidget(StaticText4, 1);
  window->addLayout(topRow);

  auto* upper = new QHBoxLayout;
  upper->setSpacing(15);
  upper->addWidget(GroupBox5, 1);
  auto* settings = new QVBoxLayout;
  settings->setSpacing(7);
  for (QGroupBox* box : {GroupBox4, GroupBox7, GroupBox8}) {
    box->setMinimumWidth(233);
    settings->addWidget(box);
  }
  // Takes up spare height below the three groups, which would otherwise be spread among them when
  // the window grows.
  settings->addStretch();
  upper->addLayout(settings);
  // The upper and lower rows have the same stretch and the top row has none, so extra height goes
  // to the event list and the text editor.
  window->addLayout(upper, 1);

  auto* lower = new QHBoxLayout;
  lower->setSpacing(7);
  lower->addWidget(GroupBox6, 1);
  auto* editing = new QVBoxLayout;
  editing->setSpacing(4);
  auto* timeRow = new QHBoxLayout;
  timeRow->setSpacing(7);
  for (QGroupBox* box : {GroupBox1, GroupBox3, GroupBox2}) timeRow->addWidget(box);
  editing->addLayout(timeRow);
  // fontRow was filled without a parent layout; adding it here puts it under the client's layout,
  // which then owns it.
  editing->addLayout(fontRow);
  // Spare height gathers here, which keeps the button row at the bottom edge, level with the end
  // of the text group.
  editing->addStretch();
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(7);
  for (QPushButton* button : {Button3, Button4, Button2, Button1}) {
    button->setMinimumHeight(25);
    buttons->addWidget(button);
  }
  editing->addLayout(buttons);
  lower->addLayout(editing);
  window->addLayout(lower, 1);
}
