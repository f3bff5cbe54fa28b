// The checks and the batch shift at 1,000 to 100,000 events, on the
// benchmark's script (in time order) and on a mixed one (out of order,
// findings on most events): a full check, checking
// again after one keystroke, the memory the findings take, and a shift of
// every event with its undo in the window's document.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <cstdlib>
#include <memory>

#include "BenchSupport.h"
#include "Checks.h"
#include "ChecksLink.h"
#include "EventEditor.h"
#include "EventLine.h"
#include "FormParts.h"
#include "Retiming.h"
#include "TimeCode.h"

namespace corvilen {
namespace {

// The shared event mix, an event every two seconds lasting length
// centiseconds (wrapping before the time code ends).
Lines timedEvents(int count, int length) {
  const bench::EventMix mix;
  Lines events;
  events.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const int start = (i * 200) % (kLastCentisecond - 2000);
    std::string line = replaceField(mix.line(i), columns::kStartTime, timeCodeOf(start));
    events.push_back(replaceField(line, columns::kEndTime, timeCodeOf(start + length)));
  }
  return events;
}

// The mixed script of the figures (MixedScript.cpp): out of time order,
// findings on most events, all three types, long texts and long events.
Lines mixedEvents(int count) {
  Lines events;
  events.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) events.push_back(bench::mixedEventLine(i));
  return events;
}

// Arguments: events, then 0 for the benchmark's script, 1 for the mixed one.
Lines scriptFor(const benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  return state.range(1) == 0 ? timedEvents(count, 150) : mixedEvents(count);
}

void scriptSizes(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgNames({"events", "mixed"});
  for (const int mixed : {0, 1})
    for (const int count : {1000, 10000, 100000}) benchmark->Args({count, mixed});
}

CheckContext contextOf() {
  CheckContext context;
  context.exportContext = exportContextOf(headerTemplate());
  return context;
}

void FullCheck(benchmark::State& state) {
  const Lines events = scriptFor(state);
  const CheckContext context = contextOf();
  ScriptChecker checker;
  for (auto _ : state) {
    checker.reset(headerTemplate(), events, context);
    benchmark::DoNotOptimize(checker.findingCount());
  }
  state.counters["findings"] = checker.findingCount();
}
BENCHMARK(FullCheck)->Apply(scriptSizes)->Unit(benchmark::kMillisecond);

// One keystroke in the middle event: its line changes, the checker checks
// again what the change can reach.
void CheckAfterKeystroke(benchmark::State& state) {
  Lines events = timedEvents(static_cast<int>(state.range(0)), 150);
  ScriptChecker checker;
  checker.reset(headerTemplate(), events, contextOf());
  const int middle = static_cast<int>(events.size() / 2);
  std::string other = events[middle] + "x";
  for (auto _ : state) {
    std::swap(events[middle], other);
    benchmark::DoNotOptimize(checker.changed(events, middle, middle));
  }
  state.counters["checked"] = checker.lastChecked();
}
BENCHMARK(CheckAfterKeystroke)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Every event too short (0.20 s, one every 0.30 s, so no overlap and no
// short gap), so each has exactly one finding.
void FindingsMemory(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  Lines events;
  events.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    std::string line = replaceText(templateLine(TemplateEnd::FiveSeconds), "Hi");
    line = replaceField(line, columns::kStartTime, timeCodeOf(i * 30));
    events.push_back(replaceField(line, columns::kEndTime, timeCodeOf(i * 30 + 20)));
  }
  ScriptChecker checker;
  for (auto _ : state) checker.reset(headerTemplate(), events, contextOf());
  if (checker.findingCount() != count) state.SkipWithError("not one finding per event");
  state.counters["findings"] = checker.findingCount();
  state.counters["MB"] = static_cast<double>(checker.memoryBytes()) / 1e6;
}
BENCHMARK(FindingsMemory)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

// A shown, unlocked window holding events as an open loads them, the middle
// one current.
std::unique_ptr<corvilen::MainWindow> windowWith(const Lines& events) {
  auto form = bench::shownWindow();
  Lines lines = headerTemplate();
  lines.insert(lines.end(), events.begin(), events.end());
  form->document().load(std::move(lines));
  form->setLockFlag(0);
  form->ButtonSperreClick();
  ListBox3(*form)->setItemIndex(static_cast<int>(events.size() / 2));
  form->ListBox3Click();
  form->checks().flush();
  QCoreApplication::processEvents();
  return form;
}

void shiftAll(corvilen::MainWindow& form, long long by) {
  EventEditor& editing = form.editing();
  if (!editing.shiftTimes(editing.eventsFrom(0), by).done()) std::abort();
}

// The shift of every event through the window's operation (one step), and
// the checks, marks and panel brought up to date after it.
void ShiftTimes(benchmark::State& state) {
  const auto form = windowWith(scriptFor(state));
  for (auto _ : state) {
    shiftAll(*form, 100);
    form->checks().flush();
    state.PauseTiming();
    form->document().undo();
    form->checks().flush();
    state.ResumeTiming();
  }
}
BENCHMARK(ShiftTimes)->Apply(scriptSizes)->Unit(benchmark::kMillisecond);

void UndoShiftTimes(benchmark::State& state) {
  const auto form = windowWith(scriptFor(state));
  for (auto _ : state) {
    state.PauseTiming();
    shiftAll(*form, 100);
    form->checks().flush();
    state.ResumeTiming();
    form->document().undo();
    form->checks().flush();
  }
}
BENCHMARK(UndoShiftTimes)->Apply(scriptSizes)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvilen
