// Undo and redo at 100,000 events, with the repaint the user waits for, and
// what 10,000 typing steps add to memory.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "BenchSupport.h"
#include "FormParts.h"

using namespace corvilen;
using bench::residentMegabytes;

namespace {

constexpr int kEvents = 100'000;

// One keystroke at the end of the current event's text.
void typeOne(corvilen::MainWindow& form) {
  QTextCursor cursor = RichEdit1(form)->textCursor();
  cursor.movePosition(QTextCursor::End);
  cursor.insertText("a");
  form.RichEdit1KeyUp();
}

// step:0 one typing step, step:1 a deleted event in the middle. Each
// iteration is one undo or one redo, then the repaint.
void UndoRedo(benchmark::State& state) {
  auto form = bench::windowWithLoadedEvents(kEvents);
  if (state.range(0) == 0)
    typeOne(*form);
  else
    form->DeleteEevent1Click();
  QCoreApplication::processEvents();
  bool undo = true;
  for (auto _ : state) {
    if (undo)
      form->Undo1Click();
    else
      form->Redo1Click();
    undo = !undo;
    QCoreApplication::processEvents();
  }
  state.counters["events"] = form->document().eventCount();
}
BENCHMARK(UndoRedo)->ArgName("step")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// spread:0 10,000 keystrokes in one event (one merged step); spread:1 one
// keystroke in each of 10,000 events (10,000 steps).
void TypingSteps(benchmark::State& state) {
  const bool spread = state.range(0) != 0;
  double added = 0;
  int steps = 0;
  for (auto _ : state) {
    auto form = bench::windowWithLoadedEvents(kEvents);
    const double before = residentMegabytes();
    for (int i = 0; i < 10'000; ++i) {
      if (spread) {
        ListBox3(*form)->setItemIndex(i);
        form->ListBox3Click();
      }
      typeOne(*form);
    }
    added = residentMegabytes() - before;
    steps = form->document().undoStack().count();
  }
  state.counters["added_MB"] = added;
  state.counters["steps"] = steps;
}
BENCHMARK(TypingSteps)
    ->ArgName("spread")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
