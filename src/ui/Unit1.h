// The main window: the design's handlers and the window's own commands. The
// controls (WindowControls.h), the menus (WindowMenus.h) and the state beside
// the document (WindowState.h) are private parts of it. Its files, by topic:
//   Unit1.cpp: the seam, guarded handlers, messages, the lock set;
//   WindowSetUp.cpp: construction, bindings; WindowLayout.cpp: the controls;
//   Commands.cpp: menus and keys from CommandTable.cpp; LockState.cpp: start,
//   lock, on top, exit, about; Desktop.cpp: title, recent scripts, drops, place;
//   ScriptCommands.cpp: Open, New script, Apply; ChangedOnDisk.cpp; LongWork.cpp;
//   Recovery.cpp; ImportCommands.cpp; ExportCommand.cpp; EventSelection.cpp;
//   TimeEditors.cpp, TypedTimes.cpp: the times; Attributes.cpp, EventType.cpp,
//   SpeedAndBox.cpp: the attributes; TextEditor.cpp, TagCommands.cpp: the text;
//   EventList.cpp; UndoCommands.cpp; PreviewCommands.cpp, PlayerCommands.cpp,
//   AudioCommands.cpp: the media; TimingCommands.cpp: checks, batch timing;
//   FindReplace.cpp, SpellingCommands.cpp.
#pragma once

#include <QMainWindow>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Codes.h"
#include "Dialogs.h"
#include "EventEditor.h"
#include "Listening.h"
#include "ScriptDocument.h"
#include "SpellChecker.h"
#include "TagExamples.h"
#include "TextSearch.h"
#include "TextWalks.h"
#include "TypedTime.h"
#include "WindowControls.h"
#include "WindowMenus.h"
#include "WindowState.h"

namespace corvilen {
class RecoveryKeeper;
class PreviewLink;
class ChecksLink;
class FindReplaceDialog;
class SpellCheckDialog;
class SpellHighlighter;
class AudioLink;
}  // namespace corvilen

class TForm1 : public QMainWindow,
               private corvilen::WindowControls,
               private corvilen::WindowMenus,
               private corvilen::WindowState {
  Q_OBJECT

 public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  corvilen::Dialogs& dialogs() { return *dialogs_; }
  void setDialogs(std::unique_ptr<corvilen::Dialogs> dialogs);
  void setAboutWindow(TForm2* form);
  TForm2* aboutWindow();

  void openScript(const QString& path);
  // Runs a handler as the outermost one: an error it lets pass is shown in
  // the standard error box and the program goes on.
  void guarded(const std::function<void()>& handler);
  void openChosenScript(const QString& path);
  void importSubtitlesFrom(const QString& path);
  static bool isImportableSubtitles(const QString& path);
  void showInCodePage(corvilen::CodePage page);
  void showUnappliedChanges(bool unapplied);
  QString openScriptPath() const { return document_.path(); }

  void setBackgroundBytes(std::uint64_t bytes) { backgroundBytes = bytes; }
  void setProgressDelay(std::chrono::milliseconds delay) { progressDelay = delay; }

  // The design's shared state (a click of ButtonSperre applies the lock flag).
  int lockFlag() const { return LockFlag; }
  void setLockFlag(int flag) { LockFlag = flag; }
  const std::string& scratchBuffer() const { return Edit2; }
  const corvilen::AttributeCodes& attributeCodes() const { return *this; }

  // The 71 entries whose enabled state the lock flag sets, in order.
  std::vector<QObject*> lockControlSet() const;
  corvilen::ScriptDocument& document() { return document_; }
  const corvilen::ScriptDocument& document() const { return document_; }
  corvilen::EventEditor& editing() { return editing_; }
  bool hasUnappliedChanges() const;
  corvilen::RecoveryKeeper& recovery() { return *recovery_; }
  void offerRecoveredCopies();

  // The design's handlers.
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

  // The window's own commands.
  void Undo1Click();
  void Redo1Click();
  void Export1Click();
  void Import1Click();
  void typeStartTime();
  void typeEndTime();
  bool commitTypedTime();
  void cancelTypedTime();
  bool putTime(bool startTime, const corvilen::TypedTime& typed);
  QLineEdit* typedTimeField() const { return timeField_; }
  void Preview1Click();
  void OpenVideo1Click();
  corvilen::PreviewLink& preview() { return *previewLink_; }
  void Checks1Click();
  void Settings1Click();
  void ShiftTimes1Click();
  void SyncTwoPoints1Click();
  void ChangeFrameRate1Click();
  // Timing to the picture and the speech (Timing menu, TimingToolCommands.cpp).
  void PostProcess1Click();
  void TimeTranscript1Click();
  // The checks panel's "Snap" for a crosses-cut finding of the event.
  void snapEventToCut(int event);
  corvilen::ChecksLink& checks() { return *checksLink_; }
  void selectEvent(int index);
  void Find1Click();
  void Replace1Click();
  void FindNext1Click();
  void FindPrevious1Click();
  void CheckSpelling1Click();
  corvilen::FindReplaceDialog* findDialog();  // made at its first use
  corvilen::SpellCheckDialog* spellDialog() const { return spellDialog_; }
  corvilen::SpellChecker* spellChecker() const { return spellChecker_.get(); }
  corvilen::SpellHighlighter* spellHighlighter() const { return spellHighlighter_; }
  QString spellingLanguage() const;  // empty when spelling is off
  void chooseSpellingLanguage(const QString& language);
  void showTextMenu(const QPoint& position);
  void PlayPause1Click();
  void PlayEvent1Click();
  void FrameForward1Click();
  void FrameBack1Click();
  void SeekForward1Click();
  void SeekBack1Click();
  void SetStartFromVideo1Click();
  void SetEndFromVideo1Click();
  void updatePlayerCommands();
  bool playerCommandAllowed(const QAction* entry) const;
  void Audio1Click();
  void Spectrogram1Click();
  void NextEvent1Click();
  void setTimeFromAudio(bool startTime, int centiseconds);
  void PlayBeforeStart1Click();
  void PlayStartOfEvent1Click();
  void PlayEndOfEvent1Click();
  void PlayAfterEnd1Click();
  // Shot changes (the audio panel's list): add one at the frame shown, remove
  // the one at or nearest it; how readily a change counts; how near a speech
  // edge a chosen boundary moves onto it.
  void AddShotChange1Click();
  void RemoveShotChange1Click();
  void ShotSensitivity1Click();
  void SnapToSpeech1Click();
  corvilen::AudioLink& audio() { return *audioLink_; }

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
  std::unique_ptr<corvilen::RecoveryKeeper> recovery_;  // before the document it watches
  std::unique_ptr<corvilen::Dialogs> dialogs_;
  std::unique_ptr<TForm2> ownAboutWindow_;
  corvilen::PreviewLink* previewLink_ = nullptr;
  corvilen::ChecksLink* checksLink_ = nullptr;
  corvilen::AudioLink* audioLink_ = nullptr;

  void createControls();
  void buildCommands();
  void bindEvents();
  void setUpDesktop();
  void setUpRecovery();
  void createPreviewCommands();
  void createCheckCommands();
  void createSpellingCommands();
  void createAudioCommands();
  // Shows an operation's messages; an error ends the handler as an error it
  // let pass would. True when the operation was done.
  bool report(const corvilen::Outcome& outcome);
  void updateCommandStates();
  bool coveredByLock(const QAction* entry) const;
  void updateUndoActions();
  void fillRecentMenu();
  void fillCodePageMenu();
  void openFile(const QString& path);  // Open's steps after the dialog
  // Open's and import's last step: checked lines become the open script.
  void showOpenedScript(const QString& path, corvilen::EventLines lines,
                        const corvilen::FileFingerprint& fingerprint);
  void scriptOpened();  // after Open or New script: recent, focus
  void offerRecoveryCopy();
  void showScriptTitle();
  QString scriptFolder() const;  // where the file dialogs start
  // On a worker thread from backgroundBytes on; what work throws is thrown here.
  void inBackground(const QString& caption, std::uint64_t bytes,
                    const std::function<void(corvilen::ByteProgress&)>& work,
                    bool cancellable = false);
  bool confirmUnappliedChanges();  // false when cancelled or applying failed
  bool applyToScript();
  bool mayOverwriteScript();
  bool mayReplaceChosenFile(const QString& path,
                            const std::optional<corvilen::FileFingerprint>& chosen);
  void noticeScriptChangedOnDisk();
  void retimed(const corvilen::Outcome& outcome);

  std::string_view currentLine() const { return document_.line(document_.eventSelection()); }
  corvilen::ScriptDocument::StepScope step(corvilen::StepName name, std::int64_t mergeKey = 0) {
    return document_.step(name, mergeKey);
  }
  void selectDisplayRow(int index);
  void showReplayedStep(int event);
  void loadEditorText();
  void loadTimeDigits();
  void showTime(bool startTime);
  void timeDigitsClicked(bool startTime);
  // Every time the user sets: the window's refusals, then the editing
  // operation edit, then the digits shown from the line.
  void writeTime(bool startTime, const corvilen::TimeDigits& digits,
                 const std::function<corvilen::Outcome()>& edit);
  void typeTime(bool startTime);
  void insertTagExample(corvilen::TagExample example);
  std::string editorBytes() const;  // throws for what the code page cannot hold
  void showTypeControls(corvilen::EventType type, std::string_view line);
  void enablePositionButtons(corvilen::EventType type);
  void checkTypeButton(corvilen::EventType type);
  void showParameters(const corvilen::ParameterEdit& edit);
  void showRefusedCharacter(QChar character);
  void showRefusedLength(qsizetype bytes);
  bool currentLineHolds(corvilen::Field field, const QString& fieldName);
  bool loadedFromCurrentEvent(bool loaded, const QString& what, const QString& action);
  void playAroundEvent(corvilen::audio::Listening part);

  // Find, replace and spelling.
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
};
