#include "Unit1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLayout>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>

#include "Codes.h"
#include "DesignFonts.h"
#include "EventLine.h"
#include "TimeCode.h"
#include "Unit2.h"

// The program's resources live in this static library; a static library's
// resources have to be registered by hand.
static void registerResources() { Q_INIT_RESOURCE(resources); }

using namespace corvilen;

const QString TForm1::OpenDialog1Filter = "SSA (*.ssa);;All (*.*)";
const QString TForm1::SaveDialog1Filter = "SSA-Script (*.ssa)";

namespace {

constexpr int kClientWidth = 682;
constexpr int kClientHeight = 343;

QFont tahoma(int pixels, bool bold = false) { return designFont("Tahoma", pixels, bold); }

template <typename Widget>
Widget* place(Widget* widget, const char* name, int x, int y, int width, int height) {
  widget->setObjectName(name);
  widget->setGeometry(x, y, width, height);
  return widget;
}

QLabel* label(QWidget* parent, const char* name, const QString& text, int x, int y, int width,
              int height) {
  return place(new QLabel(text, parent), name, x, y, width, height);
}

QGroupBox* group(QWidget* parent, const char* name, const QString& title, int x, int y, int width,
                 int height, bool bold) {
  auto* box = place(new QGroupBox(title, parent), name, x, y, width, height);
  // Only the caption is bold; the controls inside keep the window's font.
  if (bold)
    box->setStyleSheet("QGroupBox { font-weight: bold; } QGroupBox * { font-weight: normal; }");
  return box;
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QMainWindow(parent), dialogs_(std::make_unique<QtDialogs>()) {
  registerResources();
  loadDesignFonts();
  setObjectName("Form1");
  setWindowTitle("Corvilen");
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setFont(tahoma(11));
  setWindowIcon(QIcon(":/corvilen.svg"));
  createControls();
  createMenus();
  bindEvents();
  createExportCommand();
  createPreviewCommands();
  statusBar()->setSizeGripEnabled(false);
  layout()->setSizeConstraint(QLayout::SetFixedSize);
}

TForm1::~TForm1() {
  // The state the handlers work on goes before the child widgets do; an edit
  // that loses the focus while it is destroyed must not reach it.
  for (TEdit* edit : {Edit1, Edit3, Edit4}) disconnect(edit, nullptr, this, nullptr);
}

void TForm1::setDialogs(std::unique_ptr<Dialogs> dialogs) { dialogs_ = std::move(dialogs); }

void TForm1::setAboutWindow(TForm2* form) {
  aboutWindow_ = form;
  if (aboutWindow_) aboutWindow_->setDialogs(dialogs_.get());
}

TForm2* TForm1::aboutWindow() {
  if (!aboutWindow_) {
    ownAboutWindow_ = std::make_unique<TForm2>(this);
    aboutWindow_ = ownAboutWindow_.get();
  }
  // The seam may have been exchanged since the window was handed over.
  aboutWindow_->setDialogs(dialogs_.get());
  return aboutWindow_;
}

void TForm1::guarded(const std::function<void()>& handler) {
  // A large Open or Apply is running; the script is not to be touched.
  if (busy_) return;
  ++handlerDepth_;
  try {
    handler();
  } catch (const std::exception& error) {
    dialogs().error(this, QString::fromLocal8Bit(error.what()));
  } catch (...) {
    dialogs().error(this, "An unexpected error occurred.");
  }
  if (--handlerDepth_ == 0) emit handlerFinished();
}

void TForm1::createControls() {
  auto* client = new QWidget(this);
  client->setObjectName("ClientArea");
  client->setFixedSize(kClientWidth, kClientHeight);
  setCentralWidget(client);

  SpeedButton1 = place(new QToolButton(client), "SpeedButton1", 8, 8, 33, 24);
  SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
  SpeedButton1->setToolTip("Open");
  SpeedButton1->setAutoRaise(true);
  SpeedButton2 = place(new QToolButton(client), "SpeedButton2", 48, 8, 33, 24);
  SpeedButton2->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
  SpeedButton2->setToolTip("New script");
  SpeedButton2->setAutoRaise(true);

  CheckBox1 = place(new QCheckBox("Always on top", client), "CheckBox1", 96, 8, 95, 17);

  StaticText4 = label(client, "StaticText4", QString(), 200, 8, 473, 21);
  StaticText4->setAlignment(Qt::AlignCenter);
  StaticText4->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  StaticText4->setAutoFillBackground(true);
  StaticText4->setBackgroundRole(QPalette::Button);
  StaticText4->setFont(tahoma(15));

  // Events
  GroupBox5 = group(client, "GroupBox5", " Events ", 8, 40, 417, 153, true);
  StaticText15 =
      label(GroupBox5, "StaticText15", "for more options \u00B4right klick\u00B4", 256, 2, 150, 12);
  StaticText15->setFont(tahoma(9));
  StaticText15->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  ListBox3 = place(new TListBox(document_, GroupBox5), "ListBox3", 8, 16, 401, 129);
  ListBox3->setFont(tahoma(11));

  // General settings
  GroupBox4 = group(client, "GroupBox4", " General settings ", 440, 40, 233, 41, false);
  RadioButton9 =
      place(new TRadioButton("Fond shadow + outline", GroupBox4), "RadioButton9", 8, 17, 135, 17);
  RadioButton10 =
      place(new TRadioButton("Plane Font", GroupBox4), "RadioButton10", 148, 17, 80, 17);
  RadioButton9->setChecked(true);

  // Event type
  GroupBox7 = group(client, "GroupBox7", " Event type ", 440, 88, 233, 41, true);
  RadioButton13 =
      place(new TTypeRadioButton("Subtitle", GroupBox7), "RadioButton13", 8, 17, 64, 17);
  RadioButton11 =
      place(new TTypeRadioButton("Scroll text", GroupBox7), "RadioButton11", 76, 17, 78, 17);
  RadioButton12 =
      place(new TTypeRadioButton("Banner", GroupBox7), "RadioButton12", 160, 17, 66, 17);

  // Special settings for scroll text and banner
  GroupBox8 = group(client, "GroupBox8", " Special settings for scroll text and banner ", 440, 136,
                    233, 57, false);
  StaticText8 = label(GroupBox8, "StaticText8", "Speed", 8, 17, 32, 17);
  Edit1 = place(new TEdit(GroupBox8), "Edit1", 40, 16, 26, 19);
  UpDown15 = place(new TUpDown(GroupBox8), "UpDown15", 66, 16, 13, 19);
  StaticText10 = label(GroupBox8, "StaticText10", "Y1=", 88, 17, 20, 17);
  Edit3 = place(new TEdit(GroupBox8), "Edit3", 108, 16, 31, 19);
  UpDown16 = place(new TUpDown(GroupBox8), "UpDown16", 139, 16, 13, 19);
  StaticText11 = label(GroupBox8, "StaticText11", "Y2=", 160, 17, 20, 17);
  Edit4 = place(new TEdit(GroupBox8), "Edit4", 180, 16, 31, 19);
  UpDown17 = place(new TUpDown(GroupBox8), "UpDown17", 211, 16, 13, 19);
  StaticText9 = label(GroupBox8, "StaticText9", "Box dimension Y1= begin Y2= end", 8, 37, 217, 16);
  Edit1->setText("10");
  UpDown15->setRange(1, 99);
  UpDown15->setPosition(10);
  UpDown15->setAssociate(Edit1);
  Edit3->setText("0");
  UpDown16->setRange(0, 999);
  UpDown16->setPosition(0);
  UpDown16->setAssociate(Edit3);
  Edit4->setText("5");
  UpDown17->setRange(5, 999);
  UpDown17->setPosition(5);
  UpDown17->setAssociate(Edit4);

  // Text
  GroupBox6 = group(client, "GroupBox6", " Text ", 8, 200, 313, 137, true);
  StaticText14 =
      label(GroupBox6, "StaticText14", "for more options \u00B4right klick\u00B4", 152, 2, 150, 12);
  StaticText14->setFont(tahoma(9));
  StaticText14->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  RichEdit1 = place(new TRichEdit(GroupBox6), "RichEdit1", 8, 16, 297, 113);
  RichEdit1->setFont(tahoma(12));
  RichEdit1->setPlainText("RichEdit1");

  // Starting and ending time: seven digits each, a spinner under every digit.
  GroupBox1 = group(client, "GroupBox1", " Starting Time ", 336, 200, 113, 65, false);
  GroupBox3 = group(client, "GroupBox3", " Ending time ", 456, 200, 113, 65, false);
  static constexpr std::array<int, 7> kDigitX{6, 23, 35, 54, 66, 85, 97};
  static constexpr std::array<const char*, 7> kStartDigitNames{
      "StartStunde",    "StartMinutenA", "StartMinutenB",   "StartSekundenA",
      "StartSekundenB", "StartZehntel",  "StartHundertstel"};
  static constexpr std::array<const char*, 7> kEndDigitNames{
      "EndStunde",    "EndMinutenA", "EndMinutenB",   "EndSekundenA",
      "EndSekundenB", "EndZehntel",  "EndHundertstel"};
  static constexpr std::array<const char*, 14> kSpinnerNames{
      "UpDown1", "UpDown2", "UpDown3",  "UpDown4",  "UpDown5",  "UpDown6",  "UpDown7",
      "UpDown8", "UpDown9", "UpDown10", "UpDown11", "UpDown12", "UpDown13", "UpDown14"};
  for (int timeCode = 0; timeCode < 2; ++timeCode) {
    QGroupBox* box = timeCode == 0 ? GroupBox1 : GroupBox3;
    auto& digits = timeCode == 0 ? startDigits : endDigits;
    auto& spinners = timeCode == 0 ? startSpinners : endSpinners;
    const auto& names = timeCode == 0 ? kStartDigitNames : kEndDigitNames;
    for (int digit = 0; digit < kTimeDigitCount; ++digit) {
      const bool large = digit < 5;  // hours, minutes and seconds
      digits[digit] =
          label(box, names[digit], "0", kDigitX[digit], large ? 15 : 19, 12, large ? 18 : 14);
      digits[digit]->setFont(tahoma(large ? 15 : 11, large));
      digits[digit]->setAlignment(Qt::AlignCenter);
      spinners[digit] =
          place(new TUpDown(box), kSpinnerNames[timeCode * 7 + digit], kDigitX[digit], 35, 12, 24);
      spinners[digit]->setRange(0, kTimeDigitMax[digit]);
    }
  }
  const auto separator = [](QGroupBox* box, const char* name, const char* text, int x) {
    auto* mark = label(box, name, text, x, 15, 6, 18);
    mark->setFont(tahoma(15, true));
    mark->setAlignment(Qt::AlignCenter);
    return mark;
  };
  StaticText2 = separator(GroupBox1, "StaticText2", ":", 17);
  StaticText3 = separator(GroupBox1, "StaticText3", ":", 47);
  StaticText12 = separator(GroupBox1, "StaticText12", ".", 78);
  StaticText13 = separator(GroupBox3, "StaticText13", ":", 17);
  StaticText17 = separator(GroupBox3, "StaticText17", ":", 47);
  StaticText19 = separator(GroupBox3, "StaticText19", ".", 78);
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
  GroupBox2 = group(client, "GroupBox2", " Text position ", 576, 200, 97, 65, false);
  struct GridPlace {
    const char* name;
    int column;
    int row;
  };
  static constexpr std::array<GridPlace, 8> kGrid{{{"RadioButton1", 0, 0},
                                                   {"RadioButton2", 1, 0},
                                                   {"RadioButton3", 2, 0},
                                                   {"RadioButton4", 0, 1},
                                                   {"RadioButton5", 0, 2},
                                                   {"RadioButton6", 1, 2},
                                                   {"RadioButton7", 2, 2},
                                                   {"RadioButton8", 2, 1}}};
  static constexpr std::array<int, 3> kGridX{8, 41, 75};
  static constexpr std::array<int, 3> kGridY{16, 32, 48};
  for (std::size_t i = 0; i < kGrid.size(); ++i) {
    positionButtons[i] = place(new TRadioButton(QString(), GroupBox2), kGrid[i].name,
                               kGridX[kGrid[i].column], kGridY[kGrid[i].row], 16, 16);
    positionButtons[i]->setToolTip(QString::fromUtf8(choices(Vocabulary::Position)[i].item.data(),
                                                     choices(Vocabulary::Position)[i].item.size()));
  }
  RadioButton1 = positionButtons[0];
  RadioButton2 = positionButtons[1];
  RadioButton3 = positionButtons[2];
  RadioButton4 = positionButtons[3];
  RadioButton5 = positionButtons[4];
  RadioButton6 = positionButtons[5];
  RadioButton7 = positionButtons[6];
  RadioButton8 = positionButtons[7];

  // Font attributes
  const auto combo = [client](const char* name, const QString& initialText, Vocabulary vocabulary,
                              int x, int width) {
    auto* box = place(new TComboBox(QString(), client), name, x, 285, width, 21);
    for (const Choice& choice : choices(vocabulary))
      box->addItem(
          QString::fromLatin1(choice.item.data(), static_cast<qsizetype>(choice.item.size())));
    box->setItemIndex(-1);
    box->setEditText(initialText);
    return box;
  };
  StaticText7 = label(client, "StaticText7", "Fond type", 328, 272, 113, 13);
  ComboBox4 = combo("ComboBox4", "Type", Vocabulary::Font, 328, 113);
  StaticText1 = label(client, "StaticText1", "Fond color", 448, 272, 81, 13);
  ComboBox1 = combo("ComboBox1", "Color", Vocabulary::Color, 448, 81);
  StaticText5 = label(client, "StaticText5", "Fond size", 536, 272, 49, 13);
  ComboBox2 = combo("ComboBox2", "Size", Vocabulary::Size, 536, 49);
  StaticText6 = label(client, "StaticText6", "Fond style", 592, 272, 81, 13);
  ComboBox3 = combo("ComboBox3", "Style", Vocabulary::Emphasis, 592, 81);

  Button3 = place(new QPushButton("Duplicate event", client), "Button3", 328, 312, 89, 25);
  Button4 = place(new QPushButton("Delete event", client), "Button4", 424, 312, 81, 25);
  Button2 = place(new QPushButton("New event", client), "Button2", 512, 312, 73, 25);
  Button1 = place(new QPushButton("Apply to script", client), "Button1", 592, 312, 81, 25);
}

void TForm1::createMenus() {
  const auto action = [this](QMenu* menu, const char* name, const QString& caption) {
    QAction* entry = menu->addAction(caption);
    entry->setObjectName(name);
    return entry;
  };
  const auto submenu = [](QMenu* parent, const char* name, const QString& caption) {
    QMenu* menu = parent->addMenu(caption);
    menu->setObjectName(name);
    menu->menuAction()->setObjectName(name);
    return menu;
  };
  const auto topMenu = [this](const char* name, const QString& caption) {
    QMenu* menu = menuBar()->addMenu(caption);
    menu->setObjectName(name);
    menu->menuAction()->setObjectName(name);
    return menu;
  };
  menuBar()->setObjectName("MainMenu1");

  File1 = topMenu("File1", "File");
  Open1 = action(File1, "Open1", "Open");
  Newscript1 = action(File1, "Newscript1", "New script...");
  Applytoscript1 = action(File1, "Applytoscript1", "Apply to script");
  Exit1 = action(File1, "Exit1", "Exit");

  Edit5 = topMenu("Edit5", "Edit");
  Deleteevent1 = action(Edit5, "Deleteevent1", "Delete event");
  Duplicateevent2 = action(Edit5, "Duplicateevent2", "Duplicate event");
  Newevente1 = action(Edit5, "Newevente1", "New evente");
  Settimeaspreviousendingtime1 =
      action(Edit5, "Settimeaspreviousendingtime1", "Set time as previous ending time");
  createUndoActions();

  Insert1 = topMenu("Insert1", "Insert");
  Fondcolor2 = submenu(Insert1, "Fondcolor2", "Fond color");
  White1 = action(Fondcolor2, "White1", "White");
  Black2 = action(Fondcolor2, "Black2", "Black");
  Red2 = action(Fondcolor2, "Red2", "Red");
  Green2 = action(Fondcolor2, "Green2", "Green");
  Blue2 = action(Fondcolor2, "Blue2", "Blue");
  Gray1 = action(Fondcolor2, "Gray1", "Gray");
  Yellow2 = action(Fondcolor2, "Yellow2", "Yellow");
  Fondsitze1 = action(Insert1, "Fondsitze1", "Fond sitze");
  Karaoke2 = action(Insert1, "Karaoke2", "Karaoke");
  Italics2 = action(Insert1, "Italics2", "Italics");
  Bold2 = action(Insert1, "Bold2", "Bold");

  Help1 = topMenu("Help1", "Help");
  About1 = action(Help1, "About1", "About...");

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName("PopupMenu1");
  NewEvent1 = action(PopupMenu1, "NewEvent1", "New Event");
  Insertevent1 = action(PopupMenu1, "Insertevent1", "Insert event");
  DeleteEevent1 = action(PopupMenu1, "DeleteEevent1", "Delete event");
  Duplicateevent1 = action(PopupMenu1, "Duplicateevent1", "Duplicate event");
  Settimeasp1 = action(PopupMenu1, "Settimeasp1", "Set time as previous ending time");

  PopupMenu2 = new QMenu(this);
  PopupMenu2->setObjectName("PopupMenu2");
  Fondcolor1 = submenu(PopupMenu2, "Fondcolor1", "Fond color");
  Withe1 = action(Fondcolor1, "Withe1", "Withe");
  Black1 = action(Fondcolor1, "Black1", "Black");
  Red1 = action(Fondcolor1, "Red1", "Red");
  Green1 = action(Fondcolor1, "Green1", "Green");
  Blue1 = action(Fondcolor1, "Blue1", "Blue");
  Gra1 = action(Fondcolor1, "Gra1", "Gray");
  Yellow1 = action(Fondcolor1, "Yellow1", "Yellow");
  Fondsize1 = action(PopupMenu2, "Fondsize1", "Fond size");
  Karaoke1 = action(PopupMenu2, "Karaoke1", "Karaoke");
  Italics1 = action(PopupMenu2, "Italics1", "Italics");
  Bold1 = action(PopupMenu2, "Bold1", "Bold");
  N1 = PopupMenu2->addSeparator();
  N1->setObjectName("N1");
  Refresh1 = action(PopupMenu2, "Refresh1", "Refresh");
}

void TForm1::bindEvents() {
  // Every binding runs its handler as the outermost one.
  const auto run = [this](void (TForm1::*handler)()) {
    return [this, handler] { guarded([this, handler] { (this->*handler)(); }); };
  };
  const auto onClick = [&](QAbstractButton* button, void (TForm1::*handler)()) {
    connect(button, &QAbstractButton::clicked, this, run(handler));
  };
  const auto onTrigger = [&](QAction* entry, void (TForm1::*handler)()) {
    connect(entry, &QAction::triggered, this, run(handler));
  };

  onClick(SpeedButton1, &TForm1::SpeedButton1Click);
  onTrigger(Open1, &TForm1::SpeedButton1Click);
  onClick(SpeedButton2, &TForm1::SpeedButton2Click);
  onTrigger(Newscript1, &TForm1::SpeedButton2Click);
  onClick(Button1, &TForm1::Button1Click);
  onTrigger(Applytoscript1, &TForm1::Button1Click);
  onTrigger(Exit1, &TForm1::Exit1Click);
  onTrigger(About1, &TForm1::About1Click);
  onClick(CheckBox1, &TForm1::CheckBox1Click);

  connect(ListBox3, &TListBox::userSelected, this, run(&TForm1::ListBox3Click));
  connect(ListBox3, &TListBox::mouseDown, this, [this](Qt::MouseButton button, QPoint position) {
    guarded([&] { ListBox3MouseDown(button, position); });
  });

  for (TUpDown* spinner : startSpinners)
    connect(spinner, &TUpDown::clicked, this, run(&TForm1::UpDown1Click));
  for (TUpDown* spinner : endSpinners)
    connect(spinner, &TUpDown::clicked, this, run(&TForm1::UpDown8Click));
  for (TRadioButton* button : positionButtons)
    connect(button, &TRadioButton::becameChecked, this, run(&TForm1::RadioButton1Click));
  for (TComboBox* box : {ComboBox1, ComboBox2, ComboBox3, ComboBox4}) {
    connect(box, &TComboBox::picked, this, [this, box] {
      pickedBox_ = box;
      guarded([this] { ComboBox1Click(); });
    });
  }
  connect(RadioButton9, &TRadioButton::becameChecked, this, run(&TForm1::RadioButton9Click));
  connect(RadioButton10, &TRadioButton::becameChecked, this, run(&TForm1::RadioButton9Click));
  for (TTypeRadioButton* button : {RadioButton11, RadioButton12, RadioButton13}) {
    connect(button, &TTypeRadioButton::mouseUp, this,
            [this](Qt::MouseButton released) { guarded([&] { RadioButton13MouseUp(released); }); });
  }

  for (TEdit* edit : {Edit1, Edit3, Edit4})
    edit->keyFilter = [this](QChar key) { return Edit1KeyPress(key); };
  connect(Edit1, &TEdit::exited, this, run(&TForm1::Edit1Exit));
  connect(Edit3, &TEdit::exited, this, run(&TForm1::Edit3Exit));
  connect(Edit4, &TEdit::exited, this, run(&TForm1::Edit4Exit));
  connect(UpDown15, &TUpDown::clicked, this, run(&TForm1::UpDown15Click));
  connect(UpDown16, &TUpDown::clicked, this, run(&TForm1::UpDown16Click));
  connect(UpDown17, &TUpDown::clicked, this, run(&TForm1::UpDown17Click));

  connect(RichEdit1, &TRichEdit::keyUp, this, run(&TForm1::RichEdit1KeyUp));
  connect(RichEdit1, &TRichEdit::refused, this,
          [this](QChar character) { showRefusedCharacter(character); });
  connect(RichEdit1, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
    PopupMenu2->popup(RichEdit1->viewport()->mapToGlobal(position));
  });

  onTrigger(Withe1, &TForm1::Withe1Click);
  onTrigger(White1, &TForm1::Withe1Click);
  onTrigger(Black1, &TForm1::Black1Click);
  onTrigger(Black2, &TForm1::Black1Click);
  onTrigger(Red1, &TForm1::Red1Click);
  onTrigger(Red2, &TForm1::Red1Click);
  onTrigger(Green1, &TForm1::Green1Click);
  onTrigger(Green2, &TForm1::Green1Click);
  onTrigger(Blue1, &TForm1::Blue1Click);
  onTrigger(Blue2, &TForm1::Blue1Click);
  onTrigger(Gra1, &TForm1::Gra1Click);
  onTrigger(Gray1, &TForm1::Gra1Click);
  onTrigger(Yellow1, &TForm1::Yellow1Click);
  onTrigger(Yellow2, &TForm1::Yellow1Click);
  onTrigger(Fondsize1, &TForm1::Fondsize1Click);
  onTrigger(Fondsitze1, &TForm1::Fondsize1Click);
  onTrigger(Karaoke1, &TForm1::Karaoke1Click);
  onTrigger(Karaoke2, &TForm1::Karaoke1Click);
  onTrigger(Italics1, &TForm1::Italics1Click);
  onTrigger(Italics2, &TForm1::Italics1Click);
  onTrigger(Bold1, &TForm1::Bold1Click);
  onTrigger(Bold2, &TForm1::Bold1Click);
  onTrigger(Refresh1, &TForm1::Refresh1Click);

  onClick(Button2, &TForm1::Button2Click);
  onTrigger(NewEvent1, &TForm1::Button2Click);
  onTrigger(Newevente1, &TForm1::Button2Click);
  onTrigger(Insertevent1, &TForm1::Insertevent1Click);
  onClick(Button4, &TForm1::Button4Click);
  onTrigger(Deleteevent1, &TForm1::Button4Click);
  onTrigger(DeleteEevent1, &TForm1::DeleteEevent1Click);
  onClick(Button3, &TForm1::Button3Click);
  onTrigger(Duplicateevent2, &TForm1::Button3Click);
  onTrigger(Duplicateevent1, &TForm1::Duplicateevent1Click);
  onTrigger(Settimeasp1, &TForm1::Settimeasp1Click);
  onTrigger(Settimeaspreviousendingtime1, &TForm1::Settimeasp1Click);
  onTrigger(Undo1, &TForm1::Undo1Click);
  onTrigger(Redo1, &TForm1::Redo1Click);

  // The document's display list selection follows the list view, and the
  // view follows the document when an undo step moves it.
  connect(ListBox3, &TListBox::itemIndexChanged, this,
          [this] { document_.setDisplaySelection(ListBox3->ItemIndex()); });
  connect(&document_, &ScriptDocument::displaySelectionChanged, this, [this](int index) {
    if (ListBox3->ItemIndex() != index) ListBox3->setItemIndex(index);
  });
  QUndoStack& history = document_.undoStack();
  connect(&history, &QUndoStack::indexChanged, this, [this] { updateUndoActions(); });
  connect(&history, &QUndoStack::cleanChanged, this, [this] { updateUndoActions(); });
}

std::vector<QObject*> TForm1::lockControlSet() const {
  std::vector<QObject*> set{
      CheckBox1, Edit5->menuAction(), Insert1->menuAction(), Applytoscript1, ListBox3, RichEdit1};
  for (QLabel* digit : startDigits) set.push_back(digit);
  for (QLabel* digit : endDigits) set.push_back(digit);
  for (QLabel* text : {StaticText2, StaticText3, StaticText8, StaticText9, StaticText10,
                       StaticText11, StaticText12, StaticText13, StaticText17, StaticText19})
    set.push_back(text);
  for (TRadioButton* button : positionButtons) set.push_back(button);
  set.insert(set.end(), {RadioButton9, RadioButton10, RadioButton11, RadioButton12, RadioButton13,
                         Edit1, Edit3, Edit4});
  for (TUpDown* spinner : startSpinners) set.push_back(spinner);
  for (TUpDown* spinner : endSpinners) set.push_back(spinner);
  set.insert(set.end(), {UpDown15, UpDown16, UpDown17, Button1, Button2, Button3, Button4,
                         ComboBox1, ComboBox2, ComboBox3, ComboBox4});
  return set;
}

void TForm1::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (shownOnce_) return;
  shownOnce_ = true;
  if (const QScreen* screen = this->screen()) {
    const QRect available = screen->availableGeometry();
    move(available.center() - rect().center());
  }
  guarded([this] { FormShow(); });
}

void TForm1::showRefusedCharacter(QChar character) {
  const QString code = QString::number(character.unicode(), 16).toUpper().rightJustified(4, '0');
  // A control character has no face of its own to quote.
  const QString shown = character.unicode() < 0x20
                            ? QString("The control character U+%1").arg(code)
                            : QString("\u201C%1\u201D (U+%2)").arg(character).arg(code);
  statusBar()->showMessage(shown + " cannot be stored in a script and was not inserted.", 6000);
}

bool TForm1::currentLineHolds(Field field, const QString& fieldName) {
  const std::string& line = currentLine();
  if (holdsField(line, field)) return true;
  dialogs().warning(this,
                    QString("Event %1 has no %2: its line ends at column %3, before columns "
                            "%4-%5. Nothing was changed.")
                        .arg(document_.eventSelection() + 1)
                        .arg(fieldName)
                        .arg(line.size())
                        .arg(field.firstColumn)
                        .arg(field.firstColumn + field.width - 1),
                    "Error!");
  return false;
}

bool TForm1::loadedFromCurrentEvent(bool loaded, const QString& what, const QString& action) {
  if (loaded) return true;
  dialogs().warning(this,
                    QString("The %1 of event %2 could not be loaded, so the controls still show "
                            "another event's values. The %3 was not written.")
                        .arg(what)
                        .arg(document_.eventSelection() + 1)
                        .arg(action),
                    "Error!");
  return false;
}
