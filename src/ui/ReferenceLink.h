// Ties a reference (the original a script is translated from) to the main
// window: the file remembered for each script in the settings, read again
// when another program changed it, the pane above the text box that shows
// the cues overlapping the current event, and the event list's mark of
// untranslated events.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "RememberedReferences.h"

class QBoxLayout;
class QLabel;
class QMainWindow;
class QPlainTextEdit;
class QWidget;

namespace corvilen {

struct ByteProgress;
class DisplayListModel;
class Reference;
class ScriptDocument;

class ReferenceLink : public QObject {
  Q_OBJECT
 public:
  struct Host {
    QMainWindow& window;  // its status bar
    const ScriptDocument& document;
    QBoxLayout& place;  // the pane goes first into it
    DisplayListModel& rows;
    std::function<double()> framesPerSecond;  // the video's, 25 without one
    // Runs work as the window runs long work (on a worker for a large file).
    std::function<void(const QString& caption, std::uint64_t bytes,
                       const std::function<void(ByteProgress&)>& work)>
        inBackground;
    std::function<bool()> busy;     // long work runs: nothing else reads now
    std::function<void()> changed;  // a reference was read, refused or closed
  };
  explicit ReferenceLink(Host host);
  ~ReferenceLink() override;

  // Reads the file as the script's reference; the reference before is
  // replaced only once it is read. The import's reason when it cannot be.
  std::optional<QString> open(const RememberedReference& source);
  // Reads and remembers it for the script.
  std::optional<QString> openChosen(const RememberedReference& source);
  void close();  // and forgets it for the script

  const Reference* reference() const { return reference_.get(); }
  const std::optional<RememberedReference>& source() const { return source_; }
  // The cue the current event's times match; nullopt without one.
  std::optional<std::size_t> currentMatch() const;
  // Whether the event at row waits for its translation (false without a
  // reference).
  bool untranslated(int row) const;

  // After every handler: a new script finds its reference, and the pane
  // follows the current event.
  void windowHandled();
  // The window was activated: a reference another program changed is read
  // again.
  void windowActivated();

  QWidget* pane() const { return pane_; }

 private:
  std::optional<QString> read(const RememberedReference& source, bool remember);
  void readAgain();
  void showPane();
  void setPaneShown(bool shown);
  void marksChanged();

  Host host_;
  QWidget* pane_ = nullptr;
  QLabel* notes_ = nullptr;
  QPlainTextEdit* text_ = nullptr;
  std::unique_ptr<Reference> reference_;
  std::optional<RememberedReference> source_;
  // What the file was when it was last read (size, time, inode), and the
  // reason it could not be.
  struct Stamp {
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t modifiedNs = 0;
    bool exists = false;
    bool operator==(const Stamp&) const = default;
  };
  static Stamp stampOf(const QString& file);
  Stamp stamp_;
  QString refusal_;
  QString scriptPath_;
  bool scriptSeen_ = false;
  QString shownText_, shownNotes_;
  bool rereading_ = false;
  // How much showing the pane grew the window, and the height it grew to.
  int grownBy_ = 0;
  int grownTo_ = 0;
};

}  // namespace corvilen
