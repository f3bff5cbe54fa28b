// The main window: the shared state of the open script, every control of the
// design under its own name, and the handlers the controls run. The member
// functions are spread over several files, one topic each:
//   Unit1.cpp            construction, the controls' bindings, the lock set
//   WindowLayout.cpp     the controls and their layout
//   CommandTable.cpp     every menu, entry, button command and key, in one table
//   Commands.cpp         menus, popup menus, keys and buttons built from the table
//   Desktop.cpp          title, unapplied-changes marker, recent scripts,
//                        dropped files, the window's size and place
//   TypedTimes.cpp       typing a start or end time into an inline field
//   PlayerCommands.cpp   playing, stepping and times taken from the video
//   LockState.cpp        start-up, lock flag, always on top, exit, about
//   ScriptCommands.cpp   Open, New script, Apply to script, unapplied changes
//   EventSelection.cpp   loading the current event into the controls
//   TimeEditors.cpp      the start and end time digits
//   Attributes.cpp       position radio buttons and the four combo boxes
//   EventType.cpp        subtitle, scroll text, banner
//   SpeedAndBox.cpp      speed, Y1 and Y2
//   TextEditor.cpp       text transfer and tag highlighting
//   TagCommands.cpp      the inline tag examples
//   EventList.cpp        new, insert, delete, duplicate, right-click, chaining
//   UndoCommands.cpp     Undo and Redo of the Edit menu
// The script itself lives in the document (document()); the handlers read
// their controls, change the document and set the controls.
#pragma once

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Codes.h"
#include "Dialogs.h"
#include "DisplayList.h"
#include "EventEditor.h"
#include "Listening.h"
#include "Retiming.h"
#include "Script.h"
#include "ScriptDocument.h"
#include "SpellChecker.h"
#include "TagExamples.h"
#include "TextSearch.h"
#include "TextWalks.h"
#include "TypedTime.h"
#include "VclControls.h"

class TForm2;
namespace corvilen {
class RecoveryKeeper;
class PreviewLink;
class ChecksLink;
class FindReplaceDialog;
class SpellCheckDialog;
class SpellHighlighter;
class AudioLink;
}  // namespace corvilen

class TForm1 : public QMainWindow {
  Q_OBJECT

 public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  // --- seam ---------------------------------------------------------------
  corvilen::Dialogs& dialogs() { return *dialogs_; }
  void setDialogs(std::unique_ptr<corvilen::Dialogs> dialogs);
  // The About window that About... shows; created on first use when the
  // program's main block has not handed one over.
  void setAboutWindow(TForm2* form);
  TForm2* aboutWindow();

  // Opens the script at path exactly as Open does once its dialog has
  // returned that path (the program's command-line argument).
  void openScript(const QString& path);

  // Runs a handler as the outermost one: an error it lets pass is shown in
  // the standard error box and the program goes on.
  void guarded(const std::function<void()>& handler);

  // Opens path as Open does once its dialog has returned it, asking first
  // when there are unapplied changes (recent scripts, dropped files).
  void openChosenScript(const QString& path);

  // Imports subtitles of another program into a new script, asking for a
  // MicroDVD file's frame rate, for consent where the code page cannot hold
  // a character, and where to save; then opens it as New script does.
  void importSubtitlesFrom(const QString& path);
  // True when path holds subtitles import reads.
  static bool isImportableSubtitles(const QString& path);
  // Shows the script in another code page; no byte changes.
  void showInCodePage(corvilen::CodePage page);

  // Shows in the title whether there are unapplied changes. The one place
  // the marker is set; a clean-state signal can drive it directly.
  void showUnappliedChanges(bool unapplied);
  // The script the window holds, as last opened or created; empty before.
  QString openScriptPath() const { return document_.path(); }

  // Scripts of at least this many bytes are read, written and checked on a
  // worker thread while the window goes on painting; once that has taken
  // progressDelay, the status bar shows how far it has come.
  std::uint64_t backgroundBytes = 1 << 20;
  std::chrono::milliseconds progressDelay{500};

  // The 71 entries whose enabled state the lock flag sets, in order.
  std::vector<QObject*> lockControlSet() const;

  // The open script: header block, event lines, display entries, the two
  // selections and the undo history.
  corvilen::ScriptDocument& document() { return document_; }
  const corvilen::ScriptDocument& document() const { return document_; }
  // The editing operations the handlers call.
  corvilen::EventEditor& editing() { return editing_; }

  // True when the script differs from what was last read from or written to
  // the script file (the undo history's clean state).
  bool hasUnappliedChanges() const;

  // --- recovery copies (Recovery.cpp) ----------------------------------------
  // Keeps the recovery copy of the open script while it has unapplied changes.
  corvilen::RecoveryKeeper& recovery() { return *recovery_; }
  // At start with no script named: the copies an earlier session left, in a
  // list to restore, save elsewhere, discard or keep for later.
  void offerRecoveredCopies();

  // --- handlers (names and behaviour of the design) -----------------------
  void FormShow();
  void SpeedButton1Click();  // Open
  void SpeedButton2Click();  // New script
  void Button1Click();       // Apply to script
  void Exit1Click();
  void About1Click();
  void CheckBox1Click();
  void ButtonSperreClick();
  void ListBox3Click();
  void ListBox3MouseDown(Qt::MouseButton button, QPoint position);
  void UpDown1Click();
  void UpDown8Click();
  void RadioButton1Click();
  void ComboBox1Click();
  void RadioButton9Click();
  void RadioButton13MouseUp(Qt::MouseButton button);
  bool Edit1KeyPress(QChar key);  // true when the key goes into the edit
  void Edit1Exit();
  void Edit3Exit();
  void Edit4Exit();
  void UpDown15Click();
  void UpDown16Click();
  void UpDown17Click();
  void RichEdit1KeyUp();
  void Button5Click();   // text transfer
  void Refresh1Click();  // tag highlighting
  void Withe1Click();
  void Black1Click();
  void Red1Click();
  void Green1Click();
  void Blue1Click();
  void Gra1Click();
  void Yellow1Click();
  void Fondsize1Click();
  void Karaoke1Click();
  void Italics1Click();
  void Bold1Click();
  void Button2Click();  // New event
  void Insertevent1Click();
  void Button4Click();
  void DeleteEevent1Click();
  void Button3Click();
  void Duplicateevent1Click();
  void Settimeasp1Click();
  void Undo1Click();
  void Redo1Click();
  void Export1Click();  // Export for players...
  // Import subtitles... and its code page (ImportCommands.cpp).
  void Import1Click();

  // --- keyboard additions --------------------------------------------------
  // Opens the inline field over the start time's digits (the end time's,
  // when the ending time has the focus).
  void typeStartTime();
  void typeEndTime();
  // Enter in the inline field: writes the typed time as the spinners would;
  // false (with a short message, nothing written) when it is refused.
  bool commitTypedTime();
  void cancelTypedTime();
  // Writes a whole time into the start or end time through the time
  // editors' path (the editing operation, display entry, undo step); a time
  // past 9:59:59.99 is refused with a status-bar message and nothing written.
  bool putTime(bool startTime, const corvilen::TypedTime& typed);
  QLineEdit* typedTimeField() const { return timeField_; }

  // --- preview (View menu, File's Open video...) ----------------------------
  void Preview1Click();
  void OpenVideo1Click();
  corvilen::PreviewLink& preview() { return *previewLink_; }
  corvilen::PreviewLink* previewLinkIfAny() { return previewLink_; }

  // Checks and batch timing: the Checks panel (View, "Checks"), the check
  // profiles (View, "Settings..."), and shifting, synchronizing and
  // re-rating many events at once, each one undo step.
  void Checks1Click();
  void Settings1Click();
  void ShiftTimes1Click();
  void SyncTwoPoints1Click();
  void ChangeFrameRate1Click();
  corvilen::ChecksLink& checks() { return *checksLink_; }
  // Selects an event in the list and loads it, as a click on it does.
  void selectEvent(int index);

  // --- Find, replace and spelling (FindReplace.cpp, SpellingCommands.cpp) ---
  void Find1Click();
  void Replace1Click();
  void FindNext1Click();
  void FindPrevious1Click();
  void CheckSpelling1Click();
  // The find and replace window, made at its first use.
  corvilen::FindReplaceDialog* findDialog();
  corvilen::SpellCheckDialog* spellDialog() const { return spellDialog_; }
  corvilen::SpellChecker* spellChecker() const { return spellChecker_.get(); }
  corvilen::SpellHighlighter* spellHighlighter() const { return spellHighlighter_; }
  // The open script's spelling language; empty when spelling is off.
  QString spellingLanguage() const;
  // Chooses the language for the open script and remembers it ("" for none).
  void chooseSpellingLanguage(const QString& language);
  // The text box's context menu at a point of its viewport, with the
  // suggestions for a misspelled word there on top.
  void showTextMenu(const QPoint& position);

  // --- player (Video menu) --------------------------------------------------
  void PlayPause1Click();
  void PlayEvent1Click();
  void FrameForward1Click();
  void FrameBack1Click();
  void SeekForward1Click();
  void SeekBack1Click();
  void SetStartFromVideo1Click();
  void SetEndFromVideo1Click();
  // Enables the set-from-video entries while a video is open and the window
  // is unlocked.
  void updatePlayerCommands();
  // False for a set-from-video entry while no video is open.
  bool playerCommandAllowed(const QAction* entry) const;

  // --- audio timing panel (View menu, timing with the mouse, NextEvent1) ----
  void Audio1Click();
  void Spectrogram1Click();
  // "Commit and go to next event": the next event, or a new one after the last.
  void NextEvent1Click();
  // Sets the current event's start or end to a time chosen on the waveform,
  // through the time editors' own path: carry, display entry, refusals and
  // the undo step "Start time" / "End time".
  void setTimeFromAudio(bool startTime, int centiseconds);
  // Listening around the current event: the half second before its start,
  // its first and last half second, the half second after its end.
  void PlayBeforeStart1Click();
  void PlayStartOfEvent1Click();
  void PlayEndOfEvent1Click();
  void PlayAfterEnd1Click();
  QAction* PlayBeforeStart1 = nullptr;
  QAction* PlayStartOfEvent1 = nullptr;
  QAction* PlayEndOfEvent1 = nullptr;
  QAction* PlayAfterEnd1 = nullptr;
  corvilen::AudioLink& audio() { return *audioLink_; }
  QAction* Audio1 = nullptr;
  QAction* Spectrogram1 = nullptr;

  // --- shared state -------------------------------------------------------
  // Header block, event list, display list and both selections are the
  // document's (document()).
  std::string Edit2 = "Puffer f\xFCr Memo1";  // scratch buffer of the text transfer

  // The current attribute codes.
  std::string PositionCode;
  std::string ColorCode;
  std::string SizeCode;
  std::string EmphasisCode;
  std::string FontCode;

  int LockFlag = 0;

  // --- controls -----------------------------------------------------------
  QToolButton* SpeedButton1 = nullptr;
  QToolButton* SpeedButton2 = nullptr;
  QCheckBox* CheckBox1 = nullptr;
  QLabel* StaticText4 = nullptr;  // path bar: shows the path Open was last given

  QGroupBox* GroupBox1 = nullptr;  // " Starting Time "
  QGroupBox* GroupBox2 = nullptr;  // " Text position "
  QGroupBox* GroupBox3 = nullptr;  // " Ending time "
  QGroupBox* GroupBox4 = nullptr;  // " General settings "
  QGroupBox* GroupBox5 = nullptr;  // " Events "
  QGroupBox* GroupBox6 = nullptr;  // " Text "
  QGroupBox* GroupBox7 = nullptr;  // " Event type "
  QGroupBox* GroupBox8 = nullptr;  // " Special settings for scroll text and banner "

  corvilen::TListBox* ListBox3 = nullptr;  // display list
  corvilen::TRichEdit* RichEdit1 = nullptr;

  QLabel* StaticText1 = nullptr;   // "Fond color"
  QLabel* StaticText2 = nullptr;   // start time ":" after the hours
  QLabel* StaticText3 = nullptr;   // start time ":" after the minutes
  QLabel* StaticText5 = nullptr;   // "Fond size"
  QLabel* StaticText6 = nullptr;   // "Fond style"
  QLabel* StaticText7 = nullptr;   // "Fond type"
  QLabel* StaticText8 = nullptr;   // "Speed"
  QLabel* StaticText9 = nullptr;   // "Box dimension Y1= begin Y2= end"
  QLabel* StaticText10 = nullptr;  // "Y1="
  QLabel* StaticText11 = nullptr;  // "Y2="
  QLabel* StaticText12 = nullptr;  // start time "." after the seconds
  QLabel* StaticText13 = nullptr;  // end time ":" after the hours
  QLabel* StaticText14 = nullptr;  // hint above the text editor
  QLabel* StaticText15 = nullptr;  // hint above the event list
  QLabel* StaticText17 = nullptr;  // end time ":" after the minutes
  QLabel* StaticText19 = nullptr;  // end time "." after the seconds

  QLabel* StartStunde = nullptr;
  QLabel* StartMinutenA = nullptr;
  QLabel* StartMinutenB = nullptr;
  QLabel* StartSekundenA = nullptr;
  QLabel* StartSekundenB = nullptr;
  QLabel* StartZehntel = nullptr;
  QLabel* StartHundertstel = nullptr;
  QLabel* EndStunde = nullptr;
  QLabel* EndMinutenA = nullptr;
  QLabel* EndMinutenB = nullptr;
  QLabel* EndSekundenA = nullptr;
  QLabel* EndSekundenB = nullptr;
  QLabel* EndZehntel = nullptr;
  QLabel* EndHundertstel = nullptr;

  corvilen::TRadioButton* RadioButton1 = nullptr;
  corvilen::TRadioButton* RadioButton2 = nullptr;
  corvilen::TRadioButton* RadioButton3 = nullptr;
  corvilen::TRadioButton* RadioButton4 = nullptr;
  corvilen::TRadioButton* RadioButton5 = nullptr;
  corvilen::TRadioButton* RadioButton6 = nullptr;
  corvilen::TRadioButton* RadioButton7 = nullptr;
  corvilen::TRadioButton* RadioButton8 = nullptr;
  corvilen::TRadioButton* RadioButton9 = nullptr;       // "Fond shadow + outline"
  corvilen::TRadioButton* RadioButton10 = nullptr;      // "Plane Font"
  corvilen::TTypeRadioButton* RadioButton11 = nullptr;  // "Scroll text"
  corvilen::TTypeRadioButton* RadioButton12 = nullptr;  // "Banner"
  corvilen::TTypeRadioButton* RadioButton13 = nullptr;  // "Subtitle"

  corvilen::TEdit* Edit1 = nullptr;  // speed
  corvilen::TEdit* Edit3 = nullptr;  // Y1
  corvilen::TEdit* Edit4 = nullptr;  // Y2

  // UpDown1..UpDown7 start digits, UpDown8..UpDown14 end digits.
  corvilen::TUpDown* UpDown1 = nullptr;
  corvilen::TUpDown* UpDown2 = nullptr;
  corvilen::TUpDown* UpDown3 = nullptr;
  corvilen::TUpDown* UpDown4 = nullptr;
  corvilen::TUpDown* UpDown5 = nullptr;
  corvilen::TUpDown* UpDown6 = nullptr;
  corvilen::TUpDown* UpDown7 = nullptr;
  corvilen::TUpDown* UpDown8 = nullptr;
  corvilen::TUpDown* UpDown9 = nullptr;
  corvilen::TUpDown* UpDown10 = nullptr;
  corvilen::TUpDown* UpDown11 = nullptr;
  corvilen::TUpDown* UpDown12 = nullptr;
  corvilen::TUpDown* UpDown13 = nullptr;
  corvilen::TUpDown* UpDown14 = nullptr;
  corvilen::TUpDown* UpDown15 = nullptr;  // speed, attached to Edit1
  corvilen::TUpDown* UpDown16 = nullptr;  // Y1, attached to Edit3
  corvilen::TUpDown* UpDown17 = nullptr;  // Y2, attached to Edit4

  QPushButton* Button1 = nullptr;  // "Apply to script"
  QPushButton* Button2 = nullptr;  // "New event"
  QPushButton* Button3 = nullptr;  // "Duplicate event"
  QPushButton* Button4 = nullptr;  // "Delete event"

  corvilen::TComboBox* ComboBox1 = nullptr;  // color
  corvilen::TComboBox* ComboBox2 = nullptr;  // size
  corvilen::TComboBox* ComboBox3 = nullptr;  // emphasis
  corvilen::TComboBox* ComboBox4 = nullptr;  // font

  // Grouped views of the controls above, in the order of the time code
  // (hours first) and of the position codes (RadioButton1 first).
  std::array<QLabel*, 7> startDigits{};
  std::array<QLabel*, 7> endDigits{};
  std::array<corvilen::TUpDown*, 7> startSpinners{};
  std::array<corvilen::TUpDown*, 7> endSpinners{};
  std::array<corvilen::TRadioButton*, 8> positionButtons{};

  // --- menus --------------------------------------------------------------
  QMenu* File1 = nullptr;
  QAction* Open1 = nullptr;
  QMenu* Openrecent1 = nullptr;
  QAction* Newscript1 = nullptr;
  QAction* Applytoscript1 = nullptr;
  QAction* Exit1 = nullptr;
  QAction* Export1 = nullptr;  // not in the lock control set; follows the lock through the table
  // Import (issue 18): File > Import subtitles... and the Code page submenu.
  QAction* Import1 = nullptr;
  QMenu* CodePage1 = nullptr;
  QMenu* Edit5 = nullptr;
  QAction* Deleteevent1 = nullptr;
  QAction* Duplicateevent2 = nullptr;
  QAction* Newevente1 = nullptr;
  QAction* Settimeaspreviousendingtime1 = nullptr;
  QAction* Undo1 = nullptr;  // "Undo <step>"
  QAction* Redo1 = nullptr;  // "Redo <step>"
  QMenu* Insert1 = nullptr;
  QMenu* Fondcolor2 = nullptr;
  QAction* White1 = nullptr;
  QAction* Black2 = nullptr;
  QAction* Red2 = nullptr;
  QAction* Green2 = nullptr;
  QAction* Blue2 = nullptr;
  QAction* Gray1 = nullptr;
  QAction* Yellow2 = nullptr;
  QAction* Fondsitze1 = nullptr;
  QAction* Karaoke2 = nullptr;
  QAction* Italics2 = nullptr;
  QAction* Bold2 = nullptr;
  QMenu* Help1 = nullptr;
  QAction* About1 = nullptr;
  QMenu* View1 = nullptr;
  QAction* Preview1 = nullptr;
  QAction* OpenVideo1 = nullptr;
  // Checks and batch timing.
  QAction* Checks1 = nullptr;
  QAction* Settings1 = nullptr;
  QAction* ShiftTimes1 = nullptr;
  QAction* SyncTwoPoints1 = nullptr;
  QAction* ChangeFrameRate1 = nullptr;
  // Find, replace and spelling.
  QAction* N3 = nullptr;  // separator
  QAction* Find1 = nullptr;
  QAction* Replace1 = nullptr;
  QAction* FindNext1 = nullptr;
  QAction* FindPrevious1 = nullptr;
  QMenu* SpellLanguage1 = nullptr;
  QAction* CheckSpelling1 = nullptr;
  // The player's commands.
  QMenu* Video1 = nullptr;
  QAction* PlayPause1 = nullptr;
  QAction* PlayEvent1 = nullptr;
  QAction* FrameForward1 = nullptr;
  QAction* FrameBack1 = nullptr;
  QAction* SeekForward1 = nullptr;
  QAction* SeekBack1 = nullptr;
  QAction* SetStartFromVideo1 = nullptr;
  QAction* SetEndFromVideo1 = nullptr;

  QMenu* PopupMenu1 = nullptr;  // context menu of ListBox3
  QAction* NewEvent1 = nullptr;
  QAction* Insertevent1 = nullptr;
  QAction* DeleteEevent1 = nullptr;
  QAction* Duplicateevent1 = nullptr;
  QAction* Settimeasp1 = nullptr;

  QMenu* PopupMenu2 = nullptr;  // context menu of RichEdit1
  QMenu* Fondcolor1 = nullptr;
  QAction* Withe1 = nullptr;
  QAction* Black1 = nullptr;
  QAction* Red1 = nullptr;
  QAction* Green1 = nullptr;
  QAction* Blue1 = nullptr;
  QAction* Gra1 = nullptr;
  QAction* Yellow1 = nullptr;
  QAction* Fondsize1 = nullptr;
  QAction* Karaoke1 = nullptr;
  QAction* Italics1 = nullptr;
  QAction* Bold1 = nullptr;
  QAction* N1 = nullptr;  // separator
  QAction* Refresh1 = nullptr;

  // Filters of the two file dialogs.
  static const QString OpenDialog1Filter;
  static const QString SaveDialog1Filter;

 signals:
  // The outermost handler has run to its end (errors included).
  void handlerFinished();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // Declared first: the list view and every handler read it.
  corvilen::ScriptDocument document_;
  corvilen::EventEditor editing_{document_};
  // Goes before the document it watches.
  std::unique_ptr<corvilen::RecoveryKeeper> recovery_;
  // Set while the list of copies restores one: its Open asks nothing more.
  bool restoreWithoutAsking_ = false;
  QString lastRecoveryProblem_;  // the status bar said it already
  void setUpRecovery();
  // After Open: the recovery copy of the script, if it has one, offered.
  void offerRecoveryCopy();

  // Shows an operation's messages; an error ends the handler as an error it
  // let pass would. True when the operation was done.
  bool report(const corvilen::Outcome& outcome);

  void createControls();
  void buildCommands();
  void bindEvents();
  void setUpDesktop();
  // Keys and entries as the lock state and their entries allow.
  void updateCommandStates();
  // True when the lock set disables the entry through itself, its menu or
  // the control its popup menu belongs to.
  bool coveredByLock(const QAction* entry) const;
  void fillRecentMenu();
  void fillCodePageMenu();
  // The current event's text into the editor, in the script's code page;
  // a text beyond kMaxEventTextBytes (made outside this window) is not
  // shown, and the editor is read-only until another event is loaded.
  void loadEditorText();
  // False while the editor does not show the current event's text, so that
  // nothing from it is written over that text.
  bool editorHoldsEventText_ = true;
  // Open once its path is known (steps after the dialog): reads, checks and
  // loads the file, or locks the editor and says why.
  void openFile(const QString& path);
  // After Open or New script has loaded a script: recent scripts, focus.
  void scriptOpened();
  void showScriptTitle();
  void restoreWindowPlace();
  void saveWindowPlace();
  // Fits the window into its screen's free area (shrinking it to that area
  // when larger), centred or kept where it is.
  void keepOnScreen(bool centre);
  // The folder the file dialogs start in: the open script's.
  QString scriptFolder() const;
  void typeTime(bool startTime);

  void createPreviewCommands();
  void createCheckCommands();
  // Shows what a batch timing command did and the current event's new times.
  void retimed(const corvilen::Outcome& outcome);

  // Find, replace and spelling.
  void createSpellingCommands();
  bool findMatch(bool forward);
  void showMatch(int event, corvilen::TextRange match);
  void replaceOne();
  void replaceAll();
  std::vector<int> searchedEvents() const;
  std::optional<corvilen::TextSearch> currentSearch();
  void searchStopped(const QString& why);
  void useSpellingLanguage(const QString& language);
  void showSpellingLanguage();
  void spellingScriptOpened();
  void ignoreWordInScript(const QString& word);
  void addWordToDictionary(const QString& word);
  void correctWord(int event, const corvilen::SpellingWord& word, const QString& replacement);
  void showNextMisspelling();
  void spellReplace();
  void spellReplaceAll();
  void spellIgnore();
  void spellIgnoreAll();
  void spellAdd();
  corvilen::FindReplaceDialog* findDialog_ = nullptr;
  corvilen::FindWalk findWalk_;
  std::vector<corvilen::Dictionary> dictionaries_;
  std::unique_ptr<corvilen::SpellChecker> spellChecker_;
  corvilen::SpellHighlighter* spellHighlighter_ = nullptr;
  corvilen::SpellCheckDialog* spellDialog_ = nullptr;
  corvilen::SpellingWalk spellingWalk_;
  // The audio timing panel.
  void createAudioCommands();
  void playAroundEvent(corvilen::audio::Listening part);
  corvilen::AudioLink* audioLink_ = nullptr;

  // Event line at the event list selection; throws ListIndexError.
  std::string_view currentLine() const { return document_.line(document_.eventSelection()); }
  // The undo step a handler's changes form.
  corvilen::ScriptDocument::StepScope step(corvilen::StepName name, std::int64_t mergeKey = 0) {
    return document_.step(name, mergeKey);
  }
  // Sets the display list's selected row, as the design's code does.
  void selectDisplayRow(int index);
  // Undo and Redo: select the event the step changed and load it.
  void showReplayedStep(int event);
  // Runs work, on a worker thread when bytes reach backgroundBytes; an
  // error it throws is thrown here. Cancellable work that is still running
  // once the progress shows gets a modal dialog whose Cancel sets the
  // progress's cancelled flag.
  void inBackground(const QString& caption, std::uint64_t bytes,
                    const std::function<void(corvilen::ByteProgress&)>& work,
                    bool cancellable = false);
  // True while inBackground waits; handlers that events start meanwhile do
  // not run.
  bool busy_ = false;
  // Keeps the Edit menu's Undo and Redo entries naming their steps.
  void updateUndoActions();
  // The combo box whose pick runs ComboBox1Click, for the step's name.
  corvilen::TComboBox* pickedBox_ = nullptr;
  // Asks before unapplied changes would be lost; false when the user cancels
  // or applying them fails.
  bool confirmUnappliedChanges();
  // Writes the header block and the event list; false (after reporting) on failure.
  bool applyToScript();
  // Before Apply writes: true when the file is still what was opened or last
  // applied, or the user chose to overwrite another program's change.
  bool mayOverwriteScript();
  // Before a file chosen in a save dialog is written: true when it is still
  // what it was when chosen (nullopt: nothing was there), or the user chose
  // to overwrite what another program made of it meanwhile.
  bool mayReplaceChosenFile(const QString& path,
                            const std::optional<corvilen::FileFingerprint>& chosen);
  // Says once in the status bar that another program changed the script.
  void noticeScriptChangedOnDisk();
  // The fingerprint for which that was said.
  std::optional<corvilen::FileFingerprint> changeNoticedFor_;

  // Loads both time codes' digits from the current event line (event selection).
  void loadTimeDigits();
  // Shows one time code's digits as the current event line holds them.
  void showTime(bool startTime);
  // The shared work of UpDown1Click and UpDown8Click.
  void timeDigitsClicked(bool startTime);
  // Every time the user sets: the window's refusals, then the editing
  // operation edit, then the digits shown from the line (or, with no event,
  // digits carried as edit was given them).
  void writeTime(bool startTime, const corvilen::TimeDigits& digits,
                 const std::function<corvilen::Outcome()>& edit);
  // Appends a tag example to the event's text (EventEditor::insertTag) and
  // shows it in the editor, highlighted.
  void insertTagExample(corvilen::TagExample example);
  // The editor's text in the script's code page; throws for a character the
  // page cannot store.
  std::string editorBytes() const;
  // Enables and fills the special-settings controls for a type with the
  // parameters stored in line (event selection and the type selector share
  // the patterns).
  void showTypeControls(corvilen::EventType type, std::string_view line);
  // Enables the position buttons a type offers and disables the others.
  void enablePositionButtons(corvilen::EventType type);
  // Checks the type's button and clears the other two; runs nothing.
  void checkTypeButton(corvilen::EventType type);
  // What a speed, Y1 or Y2 input left in the three edits, then its messages.
  void showParameters(const corvilen::ParameterEdit& edit);
  void showRefusedCharacter(QChar character);
  // A paste or typing refused because the text would pass kMaxEventTextBytes.
  void showRefusedLength(qsizetype bytes);

  // False, after saying which event lacks which field, when the current
  // event's line ends before the field's last column: a code written there
  // would land at the line's end and break its layout.
  bool currentLineHolds(corvilen::Field field, const QString& fieldName);
  // False, after saying so, when part of the controls still shows another
  // event because loading the current one stopped before it.
  bool loadedFromCurrentEvent(bool loaded, const QString& what, const QString& action);
  // What event selection has loaded from the current event so far; a step or
  // a pick from a part not loaded would write another event's values.
  struct LoadedParts {
    bool startTime = false;
    bool endTime = false;
    bool attributes = false;
    bool type = false;
  } loaded_;
  // Combo boxes whose field held a code they do not know when the event was
  // loaded: they show no item and leave the field alone until picked.
  std::array<bool, 5> unknownCode_{};

  std::unique_ptr<corvilen::Dialogs> dialogs_;
  struct KeyBinding {
    QAction* key;
    QAction* entry;  // the menu entry the keys belong to; null for a key-only command
    bool locked;
  };
  std::vector<KeyBinding> keys_;
  // Locked entries that no locked menu or control covers.
  std::vector<QAction*> lockedEntries_;
  QLineEdit* timeField_ = nullptr;
  bool timeFieldStart_ = true;
  TForm2* aboutWindow_ = nullptr;
  std::unique_ptr<TForm2> ownAboutWindow_;
  bool shownOnce_ = false;
  int handlerDepth_ = 0;
  corvilen::PreviewLink* previewLink_ = nullptr;
  corvilen::ChecksLink* checksLink_ = nullptr;
};
