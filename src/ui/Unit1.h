// The main window: the design's handlers and the window's own commands. What
// the main block, tests and benchmarks reach is its face, MainWindow.h, which
// also owns the document and the links. The controls (WindowControls.h), the
// menus (WindowMenus.h) and the state beside the document (WindowState.h) are
// private parts of it; find and replace (FindCommands), spelling
// (SpellingCommands) and the player's commands (PlayerCommands) are parts it
// owns. The files defining its members:
//   Unit1.cpp: guarded handlers, messages, the lock set, the about window;
//   WindowSetUp.cpp: construction, bindings; WindowLayout.cpp: the controls;
//   Commands.cpp: menus and keys from CommandTable.cpp; LockState.cpp: start,
//   lock, on top, exit, about; Desktop.cpp: title, recent scripts, drops, place;
//   ScriptCommands.cpp: Open, New script, Apply; ChangedOnDisk.cpp; LongWork.cpp;
//   Recovery.cpp; ImportCommands.cpp; ExportCommand.cpp; EventSelection.cpp;
//   TimeEditors.cpp, TypedTimes.cpp: the times; Attributes.cpp, EventType.cpp,
//   SpeedAndBox.cpp: the attributes; TextEditor.cpp, TagCommands.cpp: the text;
//   EventList.cpp; UndoCommands.cpp; PreviewCommands.cpp, AudioCommands.cpp,
//   ShotChangeCommands.cpp: the media; TimingCommands.cpp: checks, batch timing;
//   TimingToolCommands.cpp: timing to the picture and the speech;
//   ReferenceCommands.cpp: translating against a reference.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Codes.h"
#include "FindCommands.h"
#include "Listening.h"
#include "MainWindow.h"
#include "PlayerCommands.h"
#include "SpellingCommands.h"
#include "TagExamples.h"
#include "WindowControls.h"
#include "WindowMenus.h"
#include "WindowState.h"

class TForm1 : public corvilen::MainWindow,
               private corvilen::WindowControls,
               private corvilen::WindowMenus,
               private corvilen::WindowState {
  Q_OBJECT

 public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  void setAboutWindow(TForm2* form);
  TForm2* aboutWindow() override;

  void openScript(const QString& path) override;
  void guarded(const std::function<void()>& handler) override;
  void openChosenScript(const QString& path);
  void importSubtitlesFrom(const QString& path);
  static bool isImportableSubtitles(const QString& path);
  void showInCodePage(corvilen::CodePage page);
  void showUnappliedChanges(bool unapplied) override;

  void setBackgroundBytes(std::uint64_t bytes) override { backgroundBytes = bytes; }
  void setProgressDelay(std::chrono::milliseconds delay) override { progressDelay = delay; }

  int lockFlag() const override { return LockFlag; }
  void setLockFlag(int flag) override { LockFlag = flag; }
  const std::string& scratchBuffer() const override { return Edit2; }
  const corvilen::AttributeCodes& attributeCodes() const override { return *this; }

  std::vector<QObject*> lockControlSet() const override;
  bool hasUnappliedChanges() const override;
  void offerRecoveredCopies() override;

  // The design's handlers.
  void FormShow();
  void SpeedButton1Click() override;  // Open
  void SpeedButton2Click() override;  // New script
  void Button1Click() override;       // Apply to script
  void Exit1Click();
  void About1Click();
  void CheckBox1Click();
  void ButtonSperreClick() override;
  void ListBox3Click() override;
  void ListBox3MouseDown(Qt::MouseButton button, QPoint position) override;
  void UpDown1Click();
  void UpDown8Click();
  void RadioButton1Click();
  void positionClickedAgain();  // the checked position button clicked once more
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
  void RichEdit1KeyUp() override;
  void Button5Click();   // text transfer
  void Refresh1Click();  // tag highlighting
  void Withe1Click() override;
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
  void Button2Click() override;  // New event
  void Insertevent1Click() override;
  void Button4Click() override;
  void DeleteEevent1Click() override;
  void Button3Click();
  void Duplicateevent1Click();
  void Settimeasp1Click();

  // The window's own commands.
  void Undo1Click() override;
  void Redo1Click() override;
  void Export1Click();
  void Import1Click();
  void typeStartTime() override;
  void typeEndTime() override;
  bool commitTypedTime() override;
  void cancelTypedTime();
  bool putTime(bool startTime, const corvilen::TypedTime& typed) override;
  QLineEdit* typedTimeField() const override { return timeField_; }
  void Preview1Click();
  void ShowFrames1Click();
  void OpenVideo1Click();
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
  void selectEvent(int index);
  corvilen::FindCommands& finding() { return *finding_; }
  void FindNext1Click() override { finding_->FindNext1Click(); }
  corvilen::SpellingCommands& spelling() { return *spelling_; }
  corvilen::FindReplaceDialog* findDialog() override { return finding_->findDialog(); }
  corvilen::SpellChecker* spellChecker() const override { return spelling_->spellChecker(); }
  QString spellingLanguage() const override { return spelling_->spellingLanguage(); }
  void chooseSpellingLanguage(const QString& language) override {
    spelling_->chooseSpellingLanguage(language);
  }
  void showTextMenu(const QPoint& position) override { spelling_->showTextMenu(position); }
  corvilen::PlayerCommands& player() { return *player_; }
  void Audio1Click();
  void Spectrogram1Click();
  void NextEvent1Click();
  void setTimeFromAudio(bool startTime, int centiseconds) override;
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
  // Translating against a reference (ReferenceCommands.cpp): the original's
  // file beside the script, its text and times taken into the current event,
  // the next event still to translate, a new script of the original's times.
  void OpenReference1Click();
  void CloseReference1Click();
  void NewTranslation1Click();
  void CopyReferenceText1Click();
  void CopyReferenceTimes1Click();
  void NextUntranslated1Click();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  std::unique_ptr<TForm2> ownAboutWindow_;

  void createControls();
  void buildCommands();
  void bindEvents();
  void setUpDesktop();
  void setUpRecovery();
  void createPreviewCommands();
  void createCheckCommands();
  void createAudioCommands();
  void createReferenceCommands();
  void referenceChanged();  // the reference commands' states follow it
  // Shows an operation's messages; an error ends the handler as an error it
  // let pass would. True when the operation was done.
  bool report(const corvilen::Outcome& outcome);
  void updateCommandStates();
  // Sets the commands' keys and the keys their entries show.
  void applyCommandKeys(const corvilen::CommandKeyMap& keys);
  bool coveredByLock(const QAction* entry) const;
  bool playerCommandAllowed(const QAction* entry) const;  // a video is open for it
  void updateUndoActions();
  void fillRecentMenu();
  void fillCodePageMenu();
  void openFile(const QString& path);  // Open's steps after the dialog
  // Open's and import's last step: checked lines become the open script.
  // The entries, when given, were numbered on the reading thread.
  void showOpenedScript(const QString& path, corvilen::EventLines lines,
                        const corvilen::FileFingerprint& fingerprint,
                        corvilen::ScriptDocument::NumberedEntries entries = {});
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
  // The current event's position, font boxes and type into their controls.
  void loadLook();
  void showTime(bool startTime);
  // The frame of the start or end time in its group's tooltip, while View,
  // "Show frames" is on.
  void showTimeFrame(bool startTime);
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
  // The events selected in the list, which a change of position, font box or
  // type applies to beside the current one; empty unless several are.
  std::vector<int> severalChosen() const;
  // A change over several events said no: the controls show the current
  // event's line again.
  void reportForSeveral(const corvilen::Outcome& outcome);
  void checkTypeButton(corvilen::EventType type);
  void showParameters(const corvilen::ParameterEdit& edit);
  void showRefusedCharacter(QChar character);
  void showRefusedLength(qsizetype bytes);
  bool currentLineHolds(corvilen::Field field, const QString& fieldName);
  bool loadedFromCurrentEvent(bool loaded, const QString& what, const QString& action);
  void playAroundEvent(corvilen::audio::Listening part);

  // Find, replace and spelling.
  std::unique_ptr<corvilen::FindCommands> finding_;
  std::unique_ptr<corvilen::SpellingCommands> spelling_;
  std::unique_ptr<corvilen::PlayerCommands> player_;
};
