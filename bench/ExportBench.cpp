// Export to ASS against libass reading the result, on 100,000 events, and the
// memory an export takes above the open script.
#include <ass/ass.h>
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QTemporaryDir>
#include <atomic>
#include <cstdlib>
#include <new>

#include "BenchSupport.h"
#include "EventLine.h"
#include "Export.h"
#include "Script.h"

using namespace corvilen;

// Heap in use and its peak, counted for every allocation of this program, so
// that the export's own memory can be told from the open script's.
namespace {
std::atomic<long long> heapInUse{0};
std::atomic<long long> heapPeak{0};

void* counted(std::size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (!block) throw std::bad_alloc();
  const long long now = heapInUse += static_cast<long long>(malloc_usable_size(block));
  long long peak = heapPeak.load();
  while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {
  }
  return block;
}

void uncounted(void* block) {
  if (!block) return;
  heapInUse -= static_cast<long long>(malloc_usable_size(block));
  std::free(block);
}
}  // namespace

long long corvilen::bench::heapBytesInUse() { return heapInUse.load(); }
long long corvilen::bench::heapPeakBytes() { return heapPeak.load(); }
void corvilen::bench::restartHeapPeak() { heapPeak = heapInUse.load(); }

void* operator new(std::size_t size) { return counted(size); }
void* operator new[](std::size_t size) { return counted(size); }
void operator delete(void* block) noexcept { uncounted(block); }
void operator delete[](void* block) noexcept { uncounted(block); }
void operator delete(void* block, std::size_t) noexcept { uncounted(block); }
void operator delete[](void* block, std::size_t) noexcept { uncounted(block); }

namespace {

// The same mix as the other benchmarks.
SplitScript generatedScript(int eventCount) {
  const bench::EventMix mix;
  SplitScript script{headerTemplate(), {}};
  script.events.reserve(static_cast<std::size_t>(eventCount));
  for (int i = 0; i < eventCount; ++i) script.events.push_back(mix.line(i));
  return script;
}

std::size_t bytesOf(const Lines& lines) {
  std::size_t total = 0;
  for (const std::string& line : lines) total += line.size() + 2;
  return total;
}

void ExportToAss(benchmark::State& state) {
  const SplitScript script = generatedScript(static_cast<int>(state.range(0)));
  std::size_t output = 0;
  for (auto _ : state) {
    ExportResult result = exportAss(script.header, script.events);
    output = bytesOf(result.lines);
    benchmark::DoNotOptimize(result);
  }
  state.counters["output_MB"] = static_cast<double>(output) / 1e6;
  state.SetBytesProcessed(static_cast<int64_t>(output * state.iterations()));
}

void LibassReadsTheExport(benchmark::State& state) {
  const SplitScript script = generatedScript(static_cast<int>(state.range(0)));
  std::string text = serializeLines(exportAss(script.header, script.events).lines);
  ASS_Library* library = ass_library_init();
  ass_set_message_cb(
      library, [](int, const char*, va_list, void*) {}, nullptr);
  int events = 0;
  for (auto _ : state) {
    // libass parses in place, so each run reads a fresh copy, made off the clock.
    state.PauseTiming();
    std::string copy = text;
    state.ResumeTiming();
    ASS_Track* track = ass_read_memory(library, copy.data(), copy.size(), nullptr);
    events = track ? track->n_events : -1;
    ass_free_track(track);
  }
  ass_library_done(library);
  if (events != state.range(0)) state.SkipWithError("libass read another number of events");
  state.SetBytesProcessed(static_cast<int64_t>(text.size() * state.iterations()));
}

// Export and write, as the command does; the peak heap above the open script
// against the size of the file written.
void ExportMemory(benchmark::State& state) {
  const SplitScript script = generatedScript(static_cast<int>(state.range(0)));
  QTemporaryDir folder;
  const std::filesystem::path path = folder.filePath("out.ass").toStdString();
  double ratio = 0, above = 0, output = 0;
  for (auto _ : state) {
    const long long before = heapInUse.load();
    heapPeak = before;
    {
      const ExportResult result = exportAss(script.header, script.events);
      writeLines(path, result.lines);
      output = static_cast<double>(std::filesystem::file_size(path));
    }
    above = static_cast<double>(heapPeak.load() - before);
    ratio = above / output;
  }
  state.counters["output_MB"] = output / 1e6;
  state.counters["peak_above_script_MB"] = above / 1e6;
  state.counters["peak_per_output_byte"] = ratio;
  if (ratio > 2.0) state.SkipWithError("the export took more than twice its output's size");
}

}  // namespace

BENCHMARK(ExportToAss)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(LibassReadsTheExport)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(ExportMemory)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
