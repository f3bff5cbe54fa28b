// Set-up shared by the benchmarks: dialogs that never wait, windows holding
// large generated scripts, and the process's memory.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Dialogs.h"
#include "MainWindow.h"
#include "Script.h"

namespace corvilen::bench {

// What the dialogs do with a warning or an error: ignore it, or end the run
// where a message would spoil the figures.
enum class OnMessage { Ignore, Abort };

// Dialogs that never wait for a person.
class SilentDialogs : public Dialogs {
 public:
  explicit SilentDialogs(OnMessage onMessage = OnMessage::Ignore) : onMessage_(onMessage) {}
  void warning(QWidget*, const QString& text, const QString&) override { message(text); }
  void error(QWidget*, const QString& text) override { message(text); }
  QString openFileName(QWidget*, const QString&, const QString&) override { return {}; }
  QString saveFileName(QWidget*, const QString&, const QString&) override { return {}; }
  UnappliedChoice askApplyChanges(QWidget*) override { return UnappliedChoice::Discard; }
  RestoreChoice askRestore(QWidget*, const QString&) override { return RestoreChoice::Later; }
  RecoveredCopyChoice chooseRecoveredCopy(QWidget*, const std::vector<RecoveredCopyRow>&) override {
    return {};
  }
  int showModal(QDialog*) override { return 0; }
  void openUrl(const QUrl&) override {}

 private:
  void message(const QString& text) const;
  OnMessage onMessage_;
};

// A new window with silent dialogs, shown.
std::unique_ptr<corvilen::MainWindow> shownWindow(OnMessage onMessage = OnMessage::Ignore);

// "h:mm:ss.cc" for a time in hundredths of a second.
std::string timeCode(int hundredths);

// How the window unlocks and loads its current event: directly, or through
// the window's guard as a user's click would.
enum class Unlock { Direct, Guarded };

// A shown, unlocked window holding count events of a fifth of a second each
// (handed to the document ready-split, as a large open does), the middle one
// current.
std::unique_ptr<corvilen::MainWindow> windowWithEvents(int count, Unlock unlock = Unlock::Direct);

// A shown, unlocked window with count events at the template's times, read
// through the document's load, the middle one current.
std::unique_ptr<corvilen::MainWindow> windowWithLoadedEvents(int count);

// A mix of the three event types with inline tags and line breaks, as a long
// film's subtitles would look: every 50th a scroll text, 25 after it a
// banner, the rest subtitles.
class EventMix {
 public:
  EventMix();
  std::string line(int index) const;

 private:
  std::string subtitle_;
  std::string scroll_;
  std::string banner_;
};

// Writes the header template and eventCount events of the mix to path, line
// by line, so that making the file adds nothing to the peak memory the
// benchmarks report.
void writeGeneratedScript(const QString& path, int eventCount);

// The generated scripts the figures are measured on: the mix above, all in
// time order with no findings, or a mixed script as real work leaves one.
enum class ScriptKind { Plain, Mixed };

// A random but repeatable script (the same seed gives the same bytes): every
// kind of check finding on most events (an end before its start, overlaps,
// too short and too long, too fast to read, long lines, small gaps, colours
// and speeds no player reads), a tenth of the events out of time order and
// one in twenty lasting up to three hours (hundreds on screen at once), the
// three event types with their parameters, and texts from a few characters
// to some hundreds with tags and line breaks.
std::string mixedEventLine(int index);

// Writes a script of that kind to path, line by line.
void writeScript(const QString& path, ScriptKind kind, int eventCount);

// The heap this program has in use, and its peak since the last restart
// (every allocation is counted, see ExportBench.cpp).
long long heapBytesInUse();
long long heapPeakBytes();
void restartHeapPeak();

// When this program was started again as the helper of a fresh-process
// benchmark (FirstOpenBench.cpp): does its part and returns the exit code;
// otherwise -1.
int runFreshProcessHelper(int argc, char** argv);

// Resident memory of this process.
long residentKilobytes();
double residentMegabytes();

}  // namespace corvilen::bench
