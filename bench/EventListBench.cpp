// Insert event and Delete event in a script of 100,000 events: each must stay
// well under 5 ms, so neither may copy or repaint the whole list.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "BenchSupport.h"

using namespace corvilen;
using bench::windowWithEvents;

namespace {

constexpr int kEvents = 100'000;

// view:0 times the command alone; view:1 also lets the list view catch up
// (its deferred relayout), which is what the user waits for.
void BM_InsertEvent(benchmark::State& state) {
  auto form = windowWithEvents(kEvents);
  const bool view = state.range(0) != 0;
  for (auto _ : state) {
    form->Insertevent1Click();
    if (view) QCoreApplication::processEvents();
  }
  state.counters["events"] = form->document().eventCount();
}
BENCHMARK(BM_InsertEvent)->ArgName("view")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DeleteEvent(benchmark::State& state) {
  auto form = windowWithEvents(kEvents);
  const bool view = state.range(0) != 0;
  for (auto _ : state) {
    form->DeleteEevent1Click();
    if (view) QCoreApplication::processEvents();
  }
  state.counters["events"] = form->document().eventCount();
}
BENCHMARK(BM_DeleteEvent)->ArgName("view")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
