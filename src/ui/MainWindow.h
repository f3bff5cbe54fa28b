// The main window as the main block, the tests and the benchmarks reach it:
// what it owns beside its controls (the open script and its editor, recovery,
// the dialogs seam, the links to the preview, the checks and the audio) and
// the calls made on it from outside. Its class, TForm1 (Unit1.h), stays
// inside src/ui/; makeMainWindow makes one.
#pragma once

#include <QMainWindow>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Dialogs.h"
#include "EventEditor.h"
#include "ScriptDocument.h"
#include "TypedTime.h"
#include "WindowState.h"

class QLineEdit;
class TForm2;

namespace corvilen {

class RecoveryKeeper;
class PreviewLink;
class ChecksLink;
class AudioLink;
class ReferenceLink;
class FindReplaceDialog;
class SpellChecker;

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  ~MainWindow() override;

  Dialogs& dialogs() { return *dialogs_; }
  void setDialogs(std::unique_ptr<Dialogs> dialogs) { dialogs_ = std::move(dialogs); }
  ScriptDocument& document() { return document_; }
  const ScriptDocument& document() const { return document_; }
  EventEditor& editing() { return editing_; }
  RecoveryKeeper& recovery() { return *recovery_; }
  PreviewLink& preview() { return *previewLink_; }
  ChecksLink& checks() { return *checksLink_; }
  AudioLink& audio() { return *audioLink_; }
  ReferenceLink& reference() { return *referenceLink_; }
  QString openScriptPath() const { return document_.path(); }

  static const QString OpenDialog1Filter;
  static const QString SaveDialog1Filter;

  virtual void openScript(const QString& path) = 0;
  // Runs a handler as the outermost one: an error it lets pass is shown in
  // the standard error box and the program goes on.
  virtual void guarded(const std::function<void()>& handler) = 0;
  virtual bool hasUnappliedChanges() const = 0;
  virtual void showUnappliedChanges(bool unapplied) = 0;
  virtual void offerRecoveredCopies() = 0;
  virtual TForm2* aboutWindow() = 0;
  virtual void setBackgroundBytes(std::uint64_t bytes) = 0;
  virtual void setProgressDelay(std::chrono::milliseconds delay) = 0;

  // The design's shared state (a click of ButtonSperre applies the lock flag).
  virtual int lockFlag() const = 0;
  virtual void setLockFlag(int flag) = 0;
  virtual const std::string& scratchBuffer() const = 0;
  virtual const AttributeCodes& attributeCodes() const = 0;
  // The 71 entries whose enabled state the lock flag sets, in order.
  virtual std::vector<QObject*> lockControlSet() const = 0;

  // The design's handlers and the window's commands that are run directly.
  virtual void SpeedButton1Click() = 0;  // Open
  virtual void SpeedButton2Click() = 0;  // New script
  virtual void Button1Click() = 0;       // Apply to script
  virtual void ButtonSperreClick() = 0;
  virtual void ListBox3Click() = 0;
  virtual void ListBox3MouseDown(Qt::MouseButton button, QPoint position) = 0;
  virtual void RichEdit1KeyUp() = 0;
  virtual void Withe1Click() = 0;
  virtual void Button2Click() = 0;  // New event
  virtual void Insertevent1Click() = 0;
  virtual void Button4Click() = 0;
  virtual void DeleteEevent1Click() = 0;
  virtual void Undo1Click() = 0;
  virtual void Redo1Click() = 0;
  virtual void typeStartTime() = 0;
  virtual void typeEndTime() = 0;
  virtual bool commitTypedTime() = 0;
  virtual bool putTime(bool startTime, const TypedTime& typed) = 0;
  virtual QLineEdit* typedTimeField() const = 0;
  virtual void setTimeFromAudio(bool startTime, int centiseconds) = 0;
  virtual void FindNext1Click() = 0;
  virtual FindReplaceDialog* findDialog() = 0;  // made at its first use
  virtual SpellChecker* spellChecker() const = 0;
  virtual QString spellingLanguage() const = 0;  // empty when spelling is off
  virtual void chooseSpellingLanguage(const QString& language) = 0;
  virtual void showTextMenu(const QPoint& position) = 0;

 signals:
  // The outermost handler has run to its end (errors included).
  void handlerFinished();

 protected:
  explicit MainWindow(QWidget* parent);

  // Made first: the list view and every handler read it.
  ScriptDocument document_;
  EventEditor editing_{document_};
  std::unique_ptr<RecoveryKeeper> recovery_;  // before the document it watches
  std::unique_ptr<Dialogs> dialogs_;
  PreviewLink* previewLink_ = nullptr;
  ChecksLink* checksLink_ = nullptr;
  AudioLink* audioLink_ = nullptr;
  ReferenceLink* referenceLink_ = nullptr;
};

// A new main window with the real dialogs, not yet shown.
std::unique_ptr<MainWindow> makeMainWindow(QWidget* parent = nullptr);

}  // namespace corvilen
