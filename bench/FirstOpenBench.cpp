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
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BenchSupport.h"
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

// The helper's side: opens the file one way and prints "milliseconds
// added-resident-megabytes painted-milliseconds cpu-milliseconds".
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
    std::printf("%f %f %f %f\n", milliseconds, added, milliseconds, cpuUsed);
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
    std::printf("%f %f %f %f\n", milliseconds, added, milliseconds, cpuUsed);
    return 0;
  }
  QTemporaryDir settingsFolder;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(settingsFolder.path()));
  auto form = bench::shownWindow(bench::OnMessage::Abort);
  QApplication::processEvents();
  const double before = bench::residentMegabytes();
  const double cpu = cpuMilliseconds();
  const Clock::time_point start = Clock::now();
  form->openScript(path);
  const bool loaded = form->document().eventSelection() == 0;
  const double milliseconds = millisecondsSince(start);
  const double cpuUsed = cpuMilliseconds() - cpu;
  QApplication::processEvents();
  const double painted = millisecondsSince(start);
  const double added = bench::residentMegabytes() - before;
  if (!loaded) return 2;
  std::printf("%f %f %f %f\n", milliseconds, added, painted, cpuUsed);
  return 0;
}

struct Figure {
  double milliseconds = 0;  // until the first event is loaded
  double addedMegabytes = 0;
  double paintedMilliseconds = 0;  // until the window has painted it
  double cpuMilliseconds = 0;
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
  return std::sscanf(output.c_str(), "%lf %lf %lf %lf", &figure.milliseconds,
                     &figure.addedMegabytes, &figure.paintedMilliseconds,
                     &figure.cpuMilliseconds) == 4;
}

QString generatedScript(int eventCount) {
  static QTemporaryDir folder;
  const QString path = folder.filePath(QString("fresh%1.ssa").arg(eventCount));
  if (!QFileInfo::exists(path)) bench::writeGeneratedScript(path, eventCount);
  return path;
}

// Each iteration: one fresh process opening the script (how:0 in the shown
// window, as Open does; how:1 the document alone: read and load, the part
// this storage is), one fresh process reading it with libass. Time is ours;
// the counters give libass's time, the ratio by wall time and by CPU time,
// and the resident memory the open added (to the empty window) as a
// multiple of the file's size.
void FirstOpenFreshProcess(benchmark::State& state) {
  const QString path = generatedScript(100000);
  const char* how = state.range(0) == 0 ? "corvilen" : "document";
  const double fileMegabytes = static_cast<double>(QFileInfo(path).size()) / (1024.0 * 1024.0);
  Figure ours;
  Figure libass;
  double added = 0;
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
  state.counters["libass_added_MB"] = libass.addedMegabytes;
}

}  // namespace

int corvilen::bench::runFreshProcessHelper(int argc, char** argv) {
  if (argc != 4 || std::strcmp(argv[1], kHelperArgument) != 0) return -1;
  return openInThisProcess(argv[2], QFile::decodeName(argv[3]));
}

BENCHMARK(FirstOpenFreshProcess)
    ->ArgName("how")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
