// How long the window's thread goes without handling its events around an
// Open of a large script: a precise 2 ms timer ticks throughout, and the
// longest gap between two ticks (less the interval) is the longest time the
// window could not paint or take input. Measured while the Open runs (the
// handler, title not yet shown) and, apart, from the moment the handler
// returns (the title shows) until the window has been idle for a second,
// with the checks panel shown, and the preview closed or shown; and apart,
// showing the preview with the script already open.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>

#include "BenchSupport.h"
#include "ChecksLink.h"
#include "FormParts.h"
#include "PreviewLink.h"
#include "PreviewPanel.h"

using namespace corvilen;

namespace {

constexpr int kTickMs = 2;

class StallWatch {
 public:
  StallWatch() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(kTickMs);
    QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    clock_.start();
    last_ = clock_.nsecsElapsed();
    timer_.start();
  }
  // The longest gap since the last restart, in milliseconds, the one still
  // open included.
  double longest() const {
    const qint64 open = clock_.nsecsElapsed() - last_ - kTickMs * 1'000'000LL;
    return static_cast<double>(std::max(longest_, open)) / 1e6;
  }
  qint64 sinceLongestMs() const { return (clock_.nsecsElapsed() - longestAt_) / 1'000'000; }
  void restart() {
    longest_ = 0;
    last_ = clock_.nsecsElapsed();
    longestAt_ = last_;
  }

 private:
  void tick() {
    const qint64 now = clock_.nsecsElapsed();
    const qint64 gap = now - last_ - kTickMs * 1'000'000LL;
    if (gap > longest_) {
      longest_ = gap;
      longestAt_ = now;
    }
    last_ = now;
  }

  QTimer timer_;
  QElapsedTimer clock_;
  qint64 last_ = 0;
  qint64 longest_ = 0;
  qint64 longestAt_ = 0;
};

void LongestStallAroundOpen(benchmark::State& state) {
  const int events = static_cast<int>(state.range(0));
  QTemporaryDir folder;
  const QString path = folder.filePath("large.ssa");
  bench::writeGeneratedScript(path, events);
  double duringOpen = 0;
  double afterTitle = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const auto form = bench::shownWindow();
    // With the checks panel shown, whose list holds every finding.
    if (!Checks1(*form)->isChecked()) Checks1(*form)->trigger();
    form->preview().setOpen(state.range(1) != 0);
    QCoreApplication::processEvents();
    state.ResumeTiming();
    StallWatch watch;
    QElapsedTimer handler;
    handler.start();
    form->openScript(path);
    duringOpen = std::max(duringOpen, watch.longest());
    state.counters["handler_ms"] = static_cast<double>(handler.elapsed());
    // From here the title shows; the window is watched until it has had a
    // second without a stall of more than 5 ms.
    watch.restart();
    QElapsedTimer settling;
    settling.start();
    while (settling.elapsed() < 10'000) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
      if (watch.sinceLongestMs() > 1000 && settling.elapsed() > 1000) break;
    }
    afterTitle = std::max(afterTitle, watch.longest());
    state.PauseTiming();
    if (form->document().eventCount() != events) state.SkipWithError("the script did not open");
    if (form->checks().checking()) state.SkipWithError("the checks did not finish");
    state.ResumeTiming();
  }
  state.counters["stall_during_open_ms"] = duringOpen;
  state.counters["stall_after_title_ms"] = afterTitle;
}
// Showing the preview with a large script already open: the command's
// handler, and the longest stall from its return until the window has been
// idle for a second (the times are read in slices meanwhile).
void LongestStallShowingPreview(benchmark::State& state) {
  const int events = static_cast<int>(state.range(0));
  QTemporaryDir folder;
  const QString path = folder.filePath("large.ssa");
  bench::writeGeneratedScript(path, events);
  double handlerMs = 0;
  double afterCommand = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const auto form = bench::shownWindow();
    form->preview().setOpen(false);
    form->openScript(path);
    QElapsedTimer settling;
    settling.start();
    while (settling.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    state.ResumeTiming();
    StallWatch watch;
    QElapsedTimer handler;
    handler.start();
    form->guarded([&] { form->preview().setOpen(true); });
    handlerMs = std::max(handlerMs, static_cast<double>(handler.nsecsElapsed()) / 1e6);
    watch.restart();
    settling.restart();
    while (settling.elapsed() < 10'000) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
      if (watch.sinceLongestMs() > 1000 && settling.elapsed() > 1000) break;
    }
    afterCommand = std::max(afterCommand, watch.longest());
    state.PauseTiming();
    if (form->preview().panel()->scene().reading())
      state.SkipWithError("the preview did not read the script");
    state.ResumeTiming();
  }
  state.counters["handler_ms"] = handlerMs;
  state.counters["stall_after_command_ms"] = afterCommand;
}
BENCHMARK(LongestStallShowingPreview)
    ->ArgNames({"events"})
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK(LongestStallAroundOpen)
    ->ArgNames({"events", "preview"})
    ->ArgsProduct({{1000, 10000, 100000, 1000000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
