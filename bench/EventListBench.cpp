// Insert event and Delete event in a script of 100,000 events: each must stay
// well under 5 ms, so neither may copy or repaint the whole list.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdio>
#include <memory>

#include "EventLine.h"
#include "Script.h"
#include "Unit1.h"

using namespace corvilen;

namespace {

constexpr int kEvents = 100'000;

// Nothing in these runs should ask anything; should it, it must not wait.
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

std::string timeCode(int hundredths) {
  char code[16];
  std::snprintf(code, sizeof code, "%d:%02d:%02d.%02d", hundredths / 360'000 % 10,
                hundredths / 6000 % 60, hundredths / 100 % 60, hundredths % 100);
  return code;
}

// A shown, unlocked window holding count events of a fifth of a second each,
// the middle one current.
std::unique_ptr<TForm1> windowWithEvents(int count) {
  auto form = std::make_unique<TForm1>();
  form->setDialogs(std::make_unique<SilentDialogs>());
  form->show();
  Lines lines;
  std::vector<std::string> entries;
  lines.reserve(static_cast<std::size_t>(count));
  entries.reserve(static_cast<std::size_t>(count));
  const std::string base = templateLine(TemplateEnd::TenSeconds);
  for (int i = 0; i < count; ++i) {
    std::string line = replaceField(base, columns::kStartTime, timeCode(20 * i));
    line = replaceField(line, columns::kEndTime, timeCode(20 * i + 15));
    line = replaceText(line, "event " + std::to_string(i + 1) + "\\Nsecond line");
    entries.push_back(displayEntry(line, i + 1, kSubtitleTag));
    lines.push_back(std::move(line));
  }
  form->document().adopt(headerTemplate(), std::move(lines), entries);
  form->ListBox3->setItemIndex(count / 2);
  form->document().setEventSelection(count / 2);
  form->LockFlag = 0;
  form->ButtonSperreClick();
  form->ListBox3Click();
  QCoreApplication::processEvents();
  return form;
}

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
