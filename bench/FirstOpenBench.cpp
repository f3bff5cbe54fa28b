// The first open of a large script in a fresh process, as a user who starts
// the program with a script meets it, beside libass's ass_read_file of the
// same file, also in a fresh process.
//
// A process that has opened a script before has warm allocator pages and a
// warm page cache of its own making; the second open in one process is
// faster than the first. So each measurement here starts this program again
// (fork and exec of /proc/self/exe with a helper argument, see
// runFreshProcessHelper), lets the helper set up what it needs (the shown
// empty window, or the libass library), then time only the open, and read
// the figure back through a pipe. The file itself is in the page cache for
// both sides alike: it was just written, and both read it in turn.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern "C" {
#include <ass/ass.h>
}

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "PreviewLink.h"
#include "PreviewPanel.h"
#include "Script.h"
#include "ScriptDocument.h"

using namespace corvilen;

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kHelperArgument = "--fresh-process-open";

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// CPU time of the whole process (all its threads), in milliseconds: on a
// shared machine the wall time also holds the waits for a core.
double cpuMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The peak resident size (VmHWM) starts again from the resident size now.
void resetPeakResident() {
  if (FILE* file = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", file);
    std::fclose(file);
  }
}

double peakResidentMegabytes() {
  double peak = 0;
  if (FILE* file = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, file))
      if (std::sscanf(line, "VmHWM: %lf kB", &peak) == 1) break;
    std::fclose(file);
  }
  return peak / 1024.0;
}

// Until the window is idle: its posted work done and, with the preview
// shown, the picture of the current moment made, then half a second more of
// events (what the checks and the list do after an open).
void settle(corvilen::MainWindow& form, bool previewShown) {
  const auto runEventsFor = [](int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
  };
  const Clock::time_point start = Clock::now();
  QApplication::processEvents();
  while (previewShown && !form.preview().panel()->player().frameIsCurrent() &&
         millisecondsSince(start) < 30'000)
    runEventsFor(2);
  runEventsFor(500);
}

// The helper's side: opens the file one way and prints "milliseconds
// added-resident-megabytes painted-milliseconds cpu-milliseconds
// settled-added-megabytes peak-added-megabytes".
int openInThisProcess(const std::string& how, const QString& path) {
  if (how == "libass") {
    ASS_Library* library = ass_library_init();
    const double before = bench::residentMegabytes();
    const double cpu = cpuMilliseconds();
    const Clock::time_point start = Clock::now();
    ASS_Track* track = ass_read_file(library, QFile::encodeName(path).data(), nullptr);
    const double milliseconds = millisecondsSince(start);
    const double cpuUsed = cpuMilliseconds() - cpu;
    const double added = bench::residentMegabytes() - before;
    if (!track) return 2;
    std::printf("%f %f %f %f %f %f\n", milliseconds, added, milliseconds, cpuUsed, added, added);
    ass_free_track(track);
    ass_library_done(library);
    return 0;
  }
  if (how == "document") {
    // The storage alone: the file read as Open reads it and handed to the
    // document, without the window and what listens to it.
    ScriptDocument document;
    const double before = bench::residentMegabytes();
    const double cpu = cpuMilliseconds();
    const Clock::time_point start = Clock::now();
    document.load(readScriptLines(QFile::encodeName(path).toStdString()));
    document.setEventSelection(0);
    const bool loaded = !document.line(0).empty();
    const double milliseconds = millisecondsSince(start);
    const double cpuUsed = cpuMilliseconds() - cpu;
    const double added = bench::residentMegabytes() - before;
    if (!loaded) return 2;
    std::printf("%f %f %f %f %f %f\n", milliseconds, added, milliseconds, cpuUsed, added, added);
    return 0;
  }
  QTemporaryDir settingsFolder;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(settingsFolder.path()));
  auto form = bench::shownWindow(bench::OnMessage::Abort);
  // "shown": the preview shown, as a subtitler who times to the picture
  // keeps it, with its first picture (of the empty script) made.
  const bool previewShown = how == "shown";
  if (previewShown) form->preview().setOpen(true);
  settle(*form, previewShown);
  const double before = bench::residentMegabytes();
  resetPeakResident();
  const double cpu = cpuMilliseconds();
  const Clock::time_point start = Clock::now();
  form->openScript(path);
  const bool loaded = form->document().eventSelection() == 0;
  const double milliseconds = millisecondsSince(start);
  const double cpuUsed = cpuMilliseconds() - cpu;
  QApplication::processEvents();
  const double painted = millisecondsSince(start);
  const double added = bench::residentMegabytes() - before;
  settle(*form, previewShown);
  const double settled = bench::residentMegabytes() - before;
  const double peak = peakResidentMegabytes() - before;
  if (!loaded) return 2;
  std::printf("%f %f %f %f %f %f\n", milliseconds, added, painted, cpuUsed, settled, peak);
  return 0;
}

struct Figure {
  double milliseconds = 0;  // until the first event is loaded
  double addedMegabytes = 0;
  double paintedMilliseconds = 0;  // until the window has painted it
  double cpuMilliseconds = 0;
  double settledMegabytes = 0;  // added, once the window is idle
  double peakMegabytes = 0;     // the peak resident size, above the empty window
};

// Runs this program again as a helper and reads back its figure.
bool openInFreshProcess(const char* how, const QString& path, Figure& figure) {
  int channel[2];
  if (::pipe(channel) != 0) return false;
  const std::string file = QFile::encodeName(path).toStdString();
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    ::dup2(channel[1], STDOUT_FILENO);
    ::close(channel[0]);
    ::close(channel[1]);
    const char* arguments[] = {"corvilen_bench", kHelperArgument, how, file.c_str(), nullptr};
    ::execv("/proc/self/exe", const_cast<char* const*>(arguments));
    ::_exit(127);
  }
  ::close(channel[1]);
  std::string output;
  char piece[256];
  for (ssize_t got; (got = ::read(channel[0], piece, sizeof piece)) > 0;)
    output.append(piece, static_cast<std::size_t>(got));
  ::close(channel[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  return std::sscanf(output.c_str(), "%lf %lf %lf %lf %lf %lf", &figure.milliseconds,
                     &figure.addedMegabytes, &figure.paintedMilliseconds, &figure.cpuMilliseconds,
                     &figure.settledMegabytes, &figure.peakMegabytes) == 6;
}

QString generatedScript(bench::ScriptKind kind, int eventCount) {
  static QTemporaryDir folder;
  const QString path =
      folder.filePath(QString("fresh-%1-%2.ssa")
                          .arg(kind == bench::ScriptKind::Mixed ? "mixed" : "plain")
                          .arg(eventCount));
  if (!QFileInfo::exists(path)) bench::writeScript(path, kind, eventCount);
  return path;
}

// Each iteration: one fresh process opening the script (how:0 in the shown
// window, as Open does; how:1 the document alone: read and load, the part
// this storage is; how:2 the shown window with the preview shown), one fresh
// process reading it with libass. script:0 is the generated mix, all in time
// order and without findings; script:1 the mixed script (findings on most
// events, a tenth out of time order, hundreds of events on screen at once,
// long texts). Time is ours, until the first event is loaded; the counters
// give libass's time, the ratio by wall time and by CPU time, and the
// resident memory the open added to the empty window as a multiple of the
// file's size: right after the open (x_file), once the window is idle and
// its picture made (settled_x_file), and at its peak (peak_x_file).
void FirstOpenFreshProcess(benchmark::State& state) {
  const auto kind = state.range(1) == 0 ? bench::ScriptKind::Plain : bench::ScriptKind::Mixed;
  const QString path = generatedScript(kind, static_cast<int>(state.range(2)));
  const char* const hows[] = {"corvilen", "document", "shown"};
  const char* how = hows[state.range(0)];
  const double fileMegabytes = static_cast<double>(QFileInfo(path).size()) / (1024.0 * 1024.0);
  Figure ours;
  Figure libass;
  double added = 0;
  double settled = 0;
  double peak = 0;
  for (auto _ : state) {
    Figure one;
    Figure reference;
    if (!openInFreshProcess(how, path, one) || !openInFreshProcess("libass", path, reference)) {
      state.SkipWithError("a helper process failed");
      return;
    }
    state.SetIterationTime(one.milliseconds / 1000.0);
    ours.milliseconds += one.milliseconds;
    ours.cpuMilliseconds += one.cpuMilliseconds;
    ours.paintedMilliseconds += one.paintedMilliseconds;
    libass.milliseconds += reference.milliseconds;
    libass.cpuMilliseconds += reference.cpuMilliseconds;
    added = std::max(added, one.addedMegabytes);
    settled = std::max(settled, one.settledMegabytes);
    peak = std::max(peak, one.peakMegabytes);
    libass.addedMegabytes = std::max(libass.addedMegabytes, reference.addedMegabytes);
  }
  const auto runs = static_cast<double>(state.iterations());
  state.counters["file_MB"] = fileMegabytes;
  state.counters["libass_ms"] = libass.milliseconds / runs;
  state.counters["x_libass"] = ours.milliseconds / libass.milliseconds;
  state.counters["cpu_ms"] = ours.cpuMilliseconds / runs;
  state.counters["libass_cpu_ms"] = libass.cpuMilliseconds / runs;
  state.counters["cpu_x_libass"] = ours.cpuMilliseconds / libass.cpuMilliseconds;
  state.counters["painted_ms"] = ours.paintedMilliseconds / runs;
  state.counters["added_MB"] = added;
  state.counters["x_file"] = added / fileMegabytes;
  state.counters["settled_x_file"] = settled / fileMegabytes;
  state.counters["peak_x_file"] = peak / fileMegabytes;
  state.counters["libass_added_MB"] = libass.addedMegabytes;
}

}  // namespace

int corvilen::bench::runFreshProcessHelper(int argc, char** argv) {
  if (argc != 4 || std::strcmp(argv[1], kHelperArgument) != 0) return -1;
  return openInThisProcess(argv[2], QFile::decodeName(argv[3]));
}

// The document alone at 100,000 events; the window with the preview closed
// and shown at 1,000 to 100,000; both scripts.
BENCHMARK(FirstOpenFreshProcess)
    ->ArgNames({"how", "script", "events"})
    ->ArgsProduct({{1}, {0, 1}, {100'000}})
    ->ArgsProduct({{0, 2}, {0, 1}, {1000, 10'000, 100'000}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
