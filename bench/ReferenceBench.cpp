// Translating against a reference of 100,000 cues beside a script of
// 100,000 events: opening the reference in the window beside the import of
// the same file in the same run, the pane's update when another event is
// chosen, the whole choice of an event with the reference open, and a
// repaint of the event list with its untranslated marks.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "BenchSupport.h"
#include "DisplayList.h"
#include "FormParts.h"
#include "Import.h"
#include "MainWindow.h"
#include "Reference.h"
#include "ReferenceLink.h"

using namespace corvilen;

namespace {

std::string srtTime(long long ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld,%03lld", ms / 3600000, ms / 60000 % 60,
                ms / 1000 % 60, ms % 1000);
  return text;
}

// The original of windowWithEvents's script: cue i 30 ms after event i
// (which starts at 200 i ms and lasts 150 ms), in two lines, every tenth in
// italics.
class Original {
 public:
  explicit Original(int cues) {
    path_ = folder_.filePath("original.srt").toStdString();
    std::ofstream out(path_, std::ios::binary);
    for (int i = 0; i < cues; ++i) {
      const long long start = 200LL * i + 30;
      out << i + 1 << "\r\n"
          << srtTime(start) << " --> " << srtTime(start + 150) << "\r\n"
          << (i % 10 == 0 ? "<i>Original line " : "Original line ") << i + 1
          << (i % 10 == 0 ? "</i>" : "") << "\r\nand its second line\r\n\r\n";
    }
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  QTemporaryDir folder_;
  std::filesystem::path path_;
};

const Original& original(int cues) {
  static const Original made(cues);
  return made;
}

RememberedReference sourceOf(const std::filesystem::path& path) {
  return {QString::fromStdString(path.string()), {}, std::nullopt};
}

double millisecondsOf(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// What the user waits for at File > Open reference: the file read into cues
// and their index, the list's marks and the pane, in a window of 100,000
// events. Each iteration imports the same file too, in turn with the
// opening, so that both meet the same load: ofImport is the fastest opening
// over the fastest import; the target is at most 1.
void ReferenceOpenInWindow(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const std::filesystem::path& file = original(count).path();
  auto form = bench::windowWithEvents(count);
  form->setBackgroundBytes(~std::uint64_t{0});  // measured on this thread
  ImportOptions options;
  options.lossy = true;
  double importMs = 1e300, openMs = 1e300;
  for (auto _ : state) {
    importMs = std::min(importMs, millisecondsOf([&] {
                          ImportResult result = importSubtitleFile(file, options);
                          benchmark::DoNotOptimize(result);
                        }));
    openMs = std::min(openMs, millisecondsOf([&] {
                        if (form->reference().openChosen(sourceOf(file)))
                          state.SkipWithError("refused");
                      }));
  }
  if (!form->reference().reference() || form->reference().reference()->size() != std::size_t(count))
    state.SkipWithError("the reference holds another number of cues");
  state.counters["importMs"] = importMs;
  state.counters["openMs"] = openMs;
  state.counters["ofImport"] = openMs / importMs;
}

// The pane's own work when another event becomes current: the match in the
// index, the texts and times shown, the marks of differing times.
void ReferencePaneUpdate(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  auto form = bench::windowWithEvents(count);
  form->setBackgroundBytes(~std::uint64_t{0});
  if (form->reference().openChosen(sourceOf(original(count).path())))
    state.SkipWithError("refused");
  int event = 0;
  for (auto _ : state) {
    // A stride through the whole script, as a user jumping about does.
    event = (event + 7919) % count;
    form->document().setEventSelection(event);
    form->reference().windowHandled();
  }
}

// The whole choice of an event with the reference open, as a click on the
// list runs it (the controls loaded, then the pane and the other panels).
void ReferenceSelectEvent(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  auto form = bench::windowWithEvents(count);
  form->setBackgroundBytes(~std::uint64_t{0});
  if (state.range(1) != 0 && form->reference().openChosen(sourceOf(original(count).path())))
    state.SkipWithError("refused");
  int event = 0;
  for (auto _ : state) {
    event = (event + 7919) % count;
    form->guarded([&] {
      ListBox3(*form)->setItemIndex(event);
      form->ListBox3Click();
    });
  }
}

// A repaint of the event list's visible rows, each asking whether it is
// untranslated.
void ReferenceListRepaint(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  auto form = bench::windowWithEvents(count);
  form->setBackgroundBytes(~std::uint64_t{0});
  if (state.range(1) != 0 && form->reference().openChosen(sourceOf(original(count).path())))
    state.SkipWithError("refused");
  for (auto _ : state) ListBox3(*form)->viewport()->repaint();
}

}  // namespace

BENCHMARK(ReferenceOpenInWindow)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(ReferencePaneUpdate)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(ReferenceSelectEvent)
    ->ArgNames({"events", "reference"})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(ReferenceListRepaint)
    ->ArgNames({"events", "reference"})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Unit(benchmark::kMicrosecond);
