// Recovery copies of 100,000 events: taking one on the window's thread,
// writing it beside Apply's write of the same script in the same run, and a
// keystroke's handler while a copy is being written.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <chrono>
#include <filesystem>
#include <numeric>

#include "BenchSupport.h"
#include "EventEditor.h"
#include "FormParts.h"
#include "RecoveryCopy.h"
#include "RecoveryFolder.h"
#include "RecoveryKeeper.h"
#include "Script.h"

using namespace corvilen;

namespace {

using Clock = std::chrono::steady_clock;

QTemporaryDir& scratch() {
  static QTemporaryDir folder;
  return folder;
}

// A window holding a script of count events opened from its file, with the
// given number of events edited since (every one: a shift of all times).
std::unique_ptr<corvilen::MainWindow> editedWindow(int count, int edited) {
  const QString path = scratch().filePath(QString("recovery%1.ssa").arg(count));
  if (!QFileInfo::exists(path)) bench::writeGeneratedScript(path, count);
  auto form = bench::shownWindow(bench::OnMessage::Abort);
  form->recovery().setFolder(scratch().filePath("copies"));
  // The benchmark says when a copy is taken.
  form->recovery().setDelays(std::chrono::hours(1), std::chrono::hours(1));
  QApplication::processEvents();
  form->openScript(path);
  if (edited >= count) {
    std::vector<int> all(static_cast<std::size_t>(count));
    std::iota(all.begin(), all.end(), 0);
    form->editing().shiftTimes(all, 100);
  } else {
    for (int i = 0; i < edited; ++i) {
      form->document().setEventSelection(i * (count / std::max(edited, 1)));
      form->editing().transferText("Changed line " + std::to_string(i));
    }
  }
  QApplication::processEvents();
  return form;
}

// The window's share of a copy: the bytes taken from the document.
void RecoveryTake(benchmark::State& state) {
  auto form = editedWindow(100000, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    RecoveryKeeper::Snapshot snapshot = form->recovery().take();
    benchmark::DoNotOptimize(snapshot.events.size());
    state.PauseTiming();
    // Freed on the worker in the program, not on the window's thread.
    snapshot = {};
    state.ResumeTiming();
  }
  state.counters["copied_lines"] = static_cast<double>(form->document().events().ownedCount());
}

// The worker's share, beside Apply's atomic write of the same script (both
// synced to disk), in turn, so that both meet the same disk.
void RecoveryWrite(benchmark::State& state) {
  auto form = editedWindow(100000, 100);
  const RecoveryKeeper::Snapshot snapshot = form->recovery().take();
  const std::filesystem::path folder = scratch().filePath("copies").toStdString();
  const std::filesystem::path applied = scratch().filePath("applied.ssa").toStdString();
  double copySeconds = 0;
  double applySeconds = 0;
  bool copyFirst = true;
  for (auto _ : state) {
    // Each goes first every other time, so that neither always meets the
    // other's writing still under way in the disk's cache.
    const auto timed = [](const auto& write) {
      const Clock::time_point start = Clock::now();
      write();
      return std::chrono::duration<double>(Clock::now() - start).count();
    };
    const auto copy = [&] {
      writeRecoveryCopy(folder, snapshot.fileName, {snapshot.scriptPath, snapshot.savedMs, 0},
                        snapshot.header, snapshot.events);
    };
    const auto apply = [&] { writeScript(applied, snapshot.header, snapshot.events); };
    double copied = 0;
    if (copyFirst) {
      copied = timed(copy);
      applySeconds += timed(apply);
    } else {
      applySeconds += timed(apply);
      copied = timed(copy);
    }
    copyFirst = !copyFirst;
    state.SetIterationTime(copied);
    copySeconds += copied;
  }
  removeRecoveryCopy(folder, snapshot.fileName);
  state.counters["apply_write_ms"] =
      applySeconds * 1000.0 / static_cast<double>(state.iterations());
  state.counters["x_apply_write"] = copySeconds / applySeconds;
}

// A keystroke's handler (the text transfer and the event loop after it)
// while the worker writes a copy of 100,000 events; with copying=0 the same
// keystroke with no copy under way, for the comparison.
void KeystrokeWhileCopying(benchmark::State& state) {
  auto form = editedWindow(100000, 100);
  ListBox3(*form)->setItemIndex(50000);
  form->ListBox3Click();
  bool typed = false;
  for (auto _ : state) {
    state.PauseTiming();
    form->recovery().waitUntilIdle();
    QTextCursor cursor = RichEdit1(*form)->textCursor();
    cursor.movePosition(QTextCursor::End);
    if (typed)
      cursor.deletePreviousChar();
    else
      cursor.insertText("a");
    typed = !typed;
    if (state.range(0) != 0) form->recovery().takeCopy();
    state.ResumeTiming();
    form->RichEdit1KeyUp();
    QApplication::processEvents();
  }
  form->recovery().waitUntilIdle();
}

}  // namespace

BENCHMARK(RecoveryTake)->ArgName("edited")->Arg(100)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(RecoveryWrite)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK(KeystrokeWhileCopying)
    ->ArgName("copying")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(40);
