// Ties the preview to the main window: the document as the preview's script,
// the document's change notices for which events to read again, the end of
// each handler for the redraw, the dock it sits in, and the settings it keeps
// (whether it was open, and the video chosen for each script).
#pragma once

#include <QDockWidget>
#include <QMainWindow>
#include <QObject>
#include <QSettings>
#include <functional>
#include <memory>

#include "PreviewPanel.h"
#include "ScriptSource.h"

namespace corvilen {

class Dialogs;
class ScriptDocument;

class PreviewLink : public QObject, public preview::ScriptSource {
  Q_OBJECT
 public:
  // What the preview needs of the main window.
  struct Host {
    QMainWindow& window;  // holds the dock; its size and status bar
    const ScriptDocument& document;
    QAction* entry;  // View, "Preview": checked while the preview shows
    std::function<Dialogs&()> dialogs;
    std::function<void()> videoChanged;  // a video opened, closed or failed
  };
  explicit PreviewLink(Host host);

  QDockWidget* dock() const { return dock_; }
  preview::PreviewPanel* panel() const { return panel_; }

  // ScriptSource
  const Lines& headerLines() const override;
  int eventCount() const override;
  std::string_view eventLine(int index) const override;
  int currentEvent() const override;
  CodePage codePage() const override;

  // Runs after every handler: brings the event times up to date and redraws.
  void windowHandled();
  // Shows or hides the panel and remembers the choice.
  void setOpen(bool open);
  // Opens a video for the open script and remembers it; false with the
  // reason in errorText when it cannot be read.
  bool openVideo(const QString& path, QString* errorText);
  // Opens a video the user chose, off the window's thread: once open it is
  // remembered for the script and the preview shows; one that cannot be
  // read is said in a "Caution!" box, and what was open stays.
  void openChosenVideo(const QString& path);
  // Whether the preview was open when the program last ran.
  static bool wasOpen();
  // The video remembered for a script, empty when none.
  static QString rememberedVideo(const QString& scriptPath);

  // The program's settings file (a test-mode location in tests).
  static std::unique_ptr<QSettings> settings();

  // The share of the window's width the docked preview takes when nothing
  // else set it (the window was maximized before the preview opened).
  static constexpr double kDefaultShare = 0.45;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 signals:
  // The media under the script changed (empty: none); the audio panel reads
  // its sound.
  void mediaChanged(const QString& path);

 private:
  void markChanged(int first, int last);
  // Reads a slice of the times of the new script (or header) the notices
  // announced, or of the script shown when the panel shows again, and
  // schedules the next until all are read.
  void scheduleReading();
  void readOn();
  void scriptSwitched(const QString& path);
  void videoOpened(const QString& path, const QString& errorText);
  void remember(const QString& video);
  void keepShare();

  Host host_;
  QMainWindow& form_;
  QDockWidget* dock_ = nullptr;
  preview::PreviewPanel* panel_ = nullptr;
  bool resetPending_ = true;
  bool readingScheduled_ = false;
  // The scene is reading the new script's times, a slice per turn.
  bool reading_ = false;
  int changedFirst_ = -1;
  int changedLast_ = -1;
  QString scriptPath_;
  // The opening under way was chosen by the user (else remembered).
  bool openingChosen_ = false;
  // The docked preview's share of the window's width, kept as it resizes.
  double share_ = 0;
  QSize lastFormSize_;
  bool sharePending_ = false;
  bool adjusting_ = false;
};

}  // namespace corvilen
