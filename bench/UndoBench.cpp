// Undo and redo at 100,000 events, with the repaint the user waits for, and
// what 10,000 typing steps add to memory.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <fstream>
#include <memory>

#include "EventLine.h"
#include "Script.h"
#include "Unit1.h"

using namespace corvilen;

namespace {

constexpr int kEvents = 100'000;

class SilentDialogs : public Dialogs {
 public:
  void warning(QWidget*, const QString&, const QString&) override {}
  void error(QWidget*, const QString&) override {}
  QString openFileName(QWidget*, const QString&, const QString&) override { return {}; }
  QString saveFileName(QWidget*, const QString&, const QString&) override { return {}; }
  UnappliedChoice askApplyChanges(QWidget*) override { return UnappliedChoice::Discard; }
  int showModal(QDialog*) override { return 0; }
  void openUrl(const QUrl&) override {}
};

double residentMegabytes() {
  long pages = 0;
  long resident = 0;
  std::ifstream("/proc/self/statm") >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) /
         (1024.0 * 1024.0);
}

// A shown, unlocked window with count events, the middle one current.
std::unique_ptr<TForm1> windowWithEvents(int count) {
  auto form = std::make_unique<TForm1>();
  form->setDialogs(std::make_unique<SilentDialogs>());
  form->show();
  Lines lines = headerTemplate();
  const std::string base = templateLine(TemplateEnd::TenSeconds);
  for (int i = 0; i < count; ++i)
    lines.push_back(replaceText(base, "event " + std::to_string(i + 1) + "\\Nsecond line"));
  form->document().load(std::move(lines));
  form->LockFlag = 0;
  form->ButtonSperreClick();
  form->ListBox3->setItemIndex(count / 2);
  form->ListBox3Click();
  QCoreApplication::processEvents();
  return form;
}

// One keystroke at the end of the current event's text.
void typeOne(TForm1& form) {
  QTextCursor cursor = form.RichEdit1->textCursor();
  cursor.movePosition(QTextCursor::End);
  cursor.insertText("a");
  form.RichEdit1KeyUp();
}

// step:0 one typing step, step:1 a deleted event in the middle. Each
// iteration is one undo or one redo, then the repaint.
void UndoRedo(benchmark::State& state) {
  auto form = windowWithEvents(kEvents);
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
    auto form = windowWithEvents(kEvents);
    const double before = residentMegabytes();
    for (int i = 0; i < 10'000; ++i) {
      if (spread) {
        form->ListBox3->setItemIndex(i);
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
