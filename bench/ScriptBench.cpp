// Open, Apply and one keystroke's text transfer on generated scripts of
// 1,000 to 100,000 events, beside libass reading the same bytes in the same
// run; memory after Open.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

extern "C" {
#include <ass/ass.h>
}

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "EventEditor.h"
#include "FileFingerprint.h"
#include "FormParts.h"
#include "Script.h"
#include "ScriptDocument.h"

using namespace corvilen;
using bench::residentMegabytes;

namespace {

QTemporaryDir& scratchFolder() {
  static QTemporaryDir folder;
  return folder;
}

// One script file per size, written once.
QString scriptOf(int eventCount) {
  static std::map<int, QString> written;
  QString& path = written[eventCount];
  if (path.isEmpty()) {
    path = scratchFolder().filePath(QString("events%1.ssa").arg(eventCount));
    bench::writeGeneratedScript(path, eventCount);
  }
  return path;
}

std::unique_ptr<corvilen::MainWindow> openedWindow(int eventCount) {
  auto form = bench::shownWindow(bench::OnMessage::Abort);
  QApplication::processEvents();
  form->openScript(scriptOf(eventCount));
  return form;
}

double fileMegabytes(const QString& path) {
  return static_cast<double>(QFileInfo(path).size()) / (1024.0 * 1024.0);
}

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// libass's ass_read_file of the same file: the mean of five runs, in
// seconds (ours are means too), measured in the same process as the figure
// it is compared with.
double libassReadSeconds(const QString& path) {
  static std::map<QString, double> measured;
  auto found = measured.find(path);
  if (found != measured.end()) return found->second;
  QByteArray file = QFile::encodeName(path);
  ASS_Library* library = ass_library_init();
  double total = 0;
  for (int run = 0; run < 5; ++run) {
    const Clock::time_point start = Clock::now();
    ASS_Track* track = ass_read_file(library, file.data(), nullptr);
    total += secondsSince(start);
    if (!track) qFatal("libass did not read %s", qPrintable(path));
    ass_free_track(track);
  }
  ass_library_done(library);
  measured[path] = total / 5;
  return total / 5;
}

double peakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void EmptyWindow(benchmark::State& state) {
  for (auto _ : state) {
    auto form = bench::shownWindow(bench::OnMessage::Abort);
    QApplication::processEvents();
  }
  state.counters["peak_MB"] = peakMegabytes();
}

// Resident memory that opening adds to an empty window, as a multiple of
// the file's size. Runs first, before other runs leave freed memory behind.
void MemoryAfterOpen(benchmark::State& state) {
  const int eventCount = static_cast<int>(state.range(0));
  const QString path = scriptOf(eventCount);
  double added = 0;
  for (auto _ : state) {
    auto form = bench::shownWindow(bench::OnMessage::Abort);
    QApplication::processEvents();
    const double empty = residentMegabytes();
    form->openScript(path);
    QApplication::processEvents();
    added = residentMegabytes() - empty;
  }
  state.counters["file_MB"] = fileMegabytes(path);
  state.counters["added_MB"] = added;
  state.counters["x_file"] = added / fileMegabytes(path);
}

// Until the first event is loaded and the window has painted.
void Open(benchmark::State& state) {
  const int eventCount = static_cast<int>(state.range(0));
  const QString path = scriptOf(eventCount);
  double total = 0;
  for (auto _ : state) {
    auto form = bench::shownWindow(bench::OnMessage::Abort);
    QApplication::processEvents();

    const Clock::time_point start = Clock::now();
    form->openScript(path);
    QApplication::processEvents();
    const double seconds = secondsSince(start);
    state.SetIterationTime(seconds);
    total += seconds;

    if (form->document().eventSelection() != 0)
      state.SkipWithError("the first event was not loaded");
  }
  const double libass = libassReadSeconds(path);
  state.counters["file_MB"] = fileMegabytes(path);
  state.counters["libass_ms"] = libass * 1000.0;
  state.counters["x_libass"] = total / static_cast<double>(state.iterations()) / libass;
  state.counters["peak_MB"] = peakMegabytes();
}

void Apply(benchmark::State& state) {
  const int eventCount = static_cast<int>(state.range(0));
  const QString path = scriptOf(eventCount);
  auto form = openedWindow(eventCount);
  double total = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    form->Button1Click();
    QApplication::processEvents();
    const double seconds = secondsSince(start);
    state.SetIterationTime(seconds);
    total += seconds;
  }
  const double libass = libassReadSeconds(path);
  state.counters["libass_ms"] = libass * 1000.0;
  state.counters["x_libass"] = total / static_cast<double>(state.iterations()) / libass;
  state.counters["peak_MB"] = peakMegabytes();
}

// libass's own figure, for the record beside Open and Apply.
void LibassReadMemory(benchmark::State& state) {
  const QString path = scriptOf(static_cast<int>(state.range(0)));
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) qFatal("cannot read %s", qPrintable(path));
  QByteArray bytes = file.readAll();
  ASS_Library* library = ass_library_init();
  for (auto _ : state) {
    ASS_Track* track =
        ass_read_memory(library, bytes.data(), static_cast<size_t>(bytes.size()), nullptr);
    ass_free_track(track);
  }
  ass_library_done(library);
}

void Keystroke(benchmark::State& state) {
  const int eventCount = static_cast<int>(state.range(0));
  auto form = openedWindow(eventCount);
  ListBox3(*form)->setItemIndex(eventCount / 2);
  form->ListBox3Click();
  for (auto _ : state) {
    form->RichEdit1KeyUp();
    QApplication::processEvents();
  }
}

// The document's share of a keystroke: the operation the text box calls,
// on a script opened from its file (its lines slices of the file's bytes),
// without the window.
void KeystrokeDocumentWork(benchmark::State& state) {
  const int eventCount = static_cast<int>(state.range(0));
  ScriptDocument document;
  document.load(readScriptLines(scriptOf(eventCount).toStdString()));
  document.setEventSelection(eventCount / 2);
  EventEditor editor(document);
  // A letter typed and taken back, in turn.
  const std::string texts[] = {"Line of the {\\i1}subtitles{\\i0}",
                               "Line of the {\\i1}subtitles{\\i0}a"};
  std::size_t turn = 0;
  for (auto _ : state) {
    if (!editor.transferText(texts[turn ^= 1]).done())
      state.SkipWithError("the text was not taken");
  }
  state.counters["copied_lines"] = static_cast<double>(document.events().ownedCount());
}

// The check behind the title's unapplied-changes marker, which runs at most
// once per pause in typing rather than per keystroke.
void UnappliedCheck(benchmark::State& state) {
  auto form = openedWindow(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(form->hasUnappliedChanges());
}

}  // namespace

BENCHMARK(MemoryAfterOpen)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(EmptyWindow)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(LibassReadMemory)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(Open)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(Apply)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(Keystroke)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(KeystrokeDocumentWork)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(UnappliedCheck)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

namespace {

// The parts of Apply on their own: the atomic write (with its sync to disk)
// and the streamed read-back.
void ApplyParts(benchmark::State& state) {
  const QString path = scriptOf(100000);
  const Lines lines = readLines(path.toStdString());
  const SplitScript split = splitScript(lines);
  const std::string target = scratchFolder().filePath("parts.ssa").toStdString();
  writeScript(target, split.header, split.events);
  for (auto _ : state) {
    if (state.range(0) == 0)
      writeScript(target, split.header, split.events);
    else if (!fileHolds(target, split.header, split.events))
      state.SkipWithError("the read-back differs");
  }
}

// The look Apply takes first, on a file no other program changed: its status,
// then its bytes read and hashed, since times and size alone can agree with
// a change made within the clock's tick.
void ApplyChangeCheck(benchmark::State& state) {
  const QString path = scriptOf(100000);
  const Lines lines = readLines(path.toStdString());
  const SplitScript split = splitScript(lines);
  const std::string target = scratchFolder().filePath("check.ssa").toStdString();
  FileFingerprint written;
  writeScript(target, split.header, split.events, nullptr, &written);
  for (auto _ : state) {
    if (fileChangedSince(target, written)) state.SkipWithError("taken for changed");
  }
  state.counters["MB"] = static_cast<double>(written.size) / 1e6;
}

}  // namespace

BENCHMARK(ApplyParts)->ArgName("readBack")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ApplyChangeCheck)->Unit(benchmark::kMillisecond);
