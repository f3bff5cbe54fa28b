// The window's construction: its parts made in order, the design's controls
// bound to their handlers, and the first showing.
#include <QStatusBar>

#include "DesignFonts.h"
#include "RecoveryKeeper.h"
#include "SpellCheckDialog.h"
#include "SpellHighlighter.h"
#include "Unit1.h"
#include "Unit2.h"
#include "WindowPlace.h"

// The program's resources live in this static library; a static library's
// resources have to be registered by hand.
static void registerResources() { Q_INIT_RESOURCE(resources); }

using namespace corvilen;

TForm1::TForm1(QWidget* parent) : MainWindow(parent) {
  // The icon path below starts with ":/", which Qt looks up among the registered resources, so
  // this call has to come before setWindowIcon().
  registerResources();
  loadDesignFonts();
  setObjectName("Form1");
  setWindowTitle("Corvilen");
  setFont(designFont("Tahoma", 11));
  setWindowIcon(QIcon(":/corvilen.svg"));
  createControls();
  // Made now, not at the first message (QMainWindow makes it on first use),
  // so that its height is the window's from the start and no message moves
  // the controls or the panels up.
  statusBar()->setObjectName("StatusBar");
  // The menu pointers start out null, and this call fills them. The connection to Openrecent1
  // below dereferences that state, and so do the hosts further down with *Preview1,
  // *SpellLanguage1 and *PopupMenu2, so none of them may move above it.
  buildCommands();
  // Filled just before each opening, so the submenu need not be kept in step with the list in
  // between.
  connect(Openrecent1, &QMenu::aboutToShow, this, [this] { fillRecentMenu(); });
  fillCodePageMenu();
  bindEvents();
  createPreviewCommands();
  // The host's callbacks read the window at the moment they are called: a later change of LockFlag
  // is seen at once, and any nonzero value counts as locked. They capture this, so they must not
  // be called once the window is gone.
  player_ = std::make_unique<PlayerCommands>(PlayerCommands::Host{
      .previewEntry = *Preview1,
      .preview = [this]() -> PreviewLink& { return preview(); },
      .locked = [this] { return LockFlag != 0; },
      .putTime = [this](bool startTime,
                        const TypedTime& typed) { return putTime(startTime, typed); }});
  createCheckCommands();
  // loadCurrentEvent calls ListBox3Click() bare, unlike the click binding in bindEvents(), which
  // wraps it in guarded(); the wrapper is handed over as a callback of its own.
  finding_ = std::make_unique<FindCommands>(FindCommands::Host{
      .window = *this,
      .document = document_,
      .editing = editing_,
      .text = *RichEdit1,
      .list = *ListBox3,
      .busy = busy_,
      .progressDelay = progressDelay,
      .guarded = [this](const std::function<void()>& handler) { guarded(handler); },
      .loadCurrentEvent = [this] { ListBox3Click(); },
      .selectDisplayRow = [this](int event) { selectDisplayRow(event); },
      .report = [this](const Outcome& outcome) { return report(outcome); }});
  spelling_ = std::make_unique<SpellingCommands>(SpellingCommands::Host{
      .window = *this,
      .document = document_,
      .editing = editing_,
      .text = *RichEdit1,
      .languages = *SpellLanguage1,
      .textMenu = *PopupMenu2,
      .dialogs = [this]() -> Dialogs& { return dialogs(); },
      .guarded = [this](const std::function<void()>& handler) { guarded(handler); },
      .loadCurrentEvent = [this] { ListBox3Click(); },
      .selectDisplayRow = [this](int event) { selectDisplayRow(event); },
      .report = [this](const Outcome& outcome) { return report(outcome); }});
  createAudioCommands();
  createReferenceCommands();
  setUpDesktop();
  setUpRecovery();
  // The undo stack's signals report changes only, so the entries' first state has to be set by
  // hand.
  updateUndoActions();
  // Comes last so that the hint counts the parts made above. The first showing normally replaces
  // this size through restoreWindowPlace().
  resize(sizeHint());
}

// Needs the controls to exist already, and must run only once: a second call would connect the
// lambdas again, and each handler would then run twice per signal.
void TForm1::bindEvents() {
  // Every binding runs its handler as the outermost one.
  const auto run = [this](void (TForm1::*handler)()) {
    // The returned lambda copies this and handler, because it outlives both run and this function.
    // It takes no arguments, so whatever the signal carries is dropped.
    return [this, handler] { guarded([this, handler] { (this->*handler)(); }); };
  };
  const auto onClick = [&](QAbstractButton* button, void (TForm1::*handler)()) {
    connect(button, &QAbstractButton::clicked, this, run(handler));
  };

  onClick(CheckBox1, &TForm1::CheckBox1Click);

  connect(ListBox3, &TListBox::userSelected, this, run(&TForm1::ListBox3Click));
  connect(ListBox3, &TListBox::mouseDown, this, [this](Qt::MouseButton button, QPoint position) {
    // The inner lambda holds button and position by reference, which works only as long as
    // guarded() runs it before returning; kept for later, it would read parameters that are gone.
    guarded([&] { ListBox3MouseDown(button, position); });
  });

  // All start spinners share one handler, and the end spinners another; neither is passed the
  // spinner that was clicked.
  for (TUpDown* spinner : startSpinners)
    connect(spinner, &TUpDown::clicked, this, run(&TForm1::UpDown1Click));
  for (TUpDown* spinner : endSpinners)
    connect(spinner, &TUpDown::clicked, this, run(&TForm1::UpDown8Click));
  for (TRadioButton* button : positionButtons) {
    connect(button, &TRadioButton::becameChecked, this, run(&TForm1::RadioButton1Click));
    connect(button, &TRadioButton::clickedAgain, this, run(&TForm1::positionClickedAgain));
  }
  for (TComboBox* box : {ComboBox1, ComboBox2, ComboBox3, ComboBox4}) {
    connect(box, &TComboBox::picked, this, [this, box] {
      // Four boxes share ComboBox1Click(), which takes no argument, so the box has to be noted
      // before the handler starts.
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
  connect(RichEdit1, &TRichEdit::refusedLength, this,
          [this](qsizetype bytes) { showRefusedLength(bytes); });
  connect(RichEdit1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& position) { showTextMenu(position); });

  // The document's display list selection follows the list view, and the
  // view follows the document when an undo step moves it.
  connect(ListBox3, &TListBox::itemIndexChanged, this,
          [this] { document_.setDisplaySelection(ListBox3->ItemIndex()); });
  connect(&document_, &ScriptDocument::displaySelectionChanged, this, [this](int index) {
    // The comparison ends the loop between the two selections. When the user moves to row 4, the
    // document is set to 4 and its signal finds the view already there. When an undo step moves
    // the document from 4 to 2, the view differs and is set to 2.
    if (ListBox3->ItemIndex() != index) ListBox3->setItemIndex(index);
  });
  QUndoStack& history = document_.undoStack();
  connect(&history, &QUndoStack::indexChanged, this, [this] { updateUndoActions(); });
  // Saving can mark the stack clean without moving its index, so indexChanged alone would miss
  // that change.
  connect(&history, &QUndoStack::cleanChanged, this, [this] { updateUndoActions(); });
}

void TForm1::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (shownOnce_) return;
  // Set before FormShow() runs, so that another show event arriving during it, or after the window
  // was hidden, does not start the first showing again.
  shownOnce_ = true;
  restoreWindowPlace(*this);
  guarded([this] { FormShow(); });
}
