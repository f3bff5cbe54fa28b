// A change of look over every one of 100,000 selected events: the position
// button, a pick in the colour box and the event type, each one undo step.
// Target: well under 100 ms from the click to the repainted window; the
// memory each step keeps is counted too.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>

#include "BenchSupport.h"
#include "FormParts.h"

using namespace corvilen;

namespace {

constexpr int kEvents = 100'000;

// control:0 the position (bottom centre and top left in turn), 1 the colour
// box (red and white), 2 the event type (banner and subtitle); view:1 also
// lets the window catch up (list, checks, preview), which is what the user
// waits for.
void SeveralEventsLook(benchmark::State& state) {
  auto form = bench::windowWithLoadedEvents(kEvents);
  ListBox3(*form)->selectAll();
  QCoreApplication::processEvents();
  const int control = static_cast<int>(state.range(0));
  const bool view = state.range(1) != 0;
  bool flip = false;
  const long long before = bench::heapBytesInUse();
  for (auto _ : state) {
    flip = !flip;
    switch (control) {
      case 0:
        (flip ? RadioButton6(*form) : RadioButton1(*form))->click();
        break;
      case 1:
        emit ComboBox1(*form)->activated(flip ? 2 : 0);
        break;
      default:
        // The type buttons answer the mouse release alone.
        (flip ? RadioButton12(*form) : RadioButton13(*form))->setChecked(true);
        emit(flip ? RadioButton12(*form) : RadioButton13(*form))->mouseUp(Qt::LeftButton);
        break;
    }
    if (view) QCoreApplication::processEvents();
  }
  if (form->document().undoStack().count() == 0) state.SkipWithError("nothing was changed");
  state.counters["selected"] = static_cast<double>(ListBox3(*form)->selectedRows().size());
  state.counters["steps"] = form->document().undoStack().count();
  // What each step keeps in the history: the lines it replaced.
  state.counters["MB_per_step"] = static_cast<double>(bench::heapBytesInUse() - before) / 1e6 /
                                  std::max(1, form->document().undoStack().count());
}
BENCHMARK(SeveralEventsLook)
    ->ArgNames({"control", "view"})
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
