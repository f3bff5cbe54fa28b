// Export to ASS against libass reading the result, on 100,000 events, and the
// memory an export takes above the open script.
#include <ass/ass.h>
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QTemporaryDir>
#include <atomic>
#include <cstdlib>
#include <new>
#include <utility>

#include "BenchSupport.h"
#include "EventLine.h"
#include "Export.h"
#include "Script.h"

using namespace corvilen;

// Heap in use and its peak, counted for every allocation of this program, so
// that the export's own memory can be told from the open script's. Each
// thread adds up its own allocations and passes them on by the 64 KiB: a
// shared counter changed at every allocation makes threads that allocate
// side by side (the checks, the batch timing) wait on each other, which the
// program itself never does.
namespace {
std::atomic<long long> heapInUse{0};
std::atomic<long long> heapPeak{0};
constexpr long long kPassedOnBy = 64 * 1024;

void passOn(long long bytes) {
  const long long now = heapInUse += bytes;
  long long peak = heapPeak.load();
  while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {
  }
}

struct ThreadHeap {
  long long bytes = 0;
  bool alive = true;
  ~ThreadHeap() {
    alive = false;
    passOn(std::exchange(bytes, 0));
  }
  void add(long long change) {
    // Allocations after the thread's own count has gone are passed on one by one.
    if (!alive) return passOn(change);
    bytes += change;
    if (bytes >= kPassedOnBy || bytes <= -kPassedOnBy) passOn(std::exchange(bytes, 0));
  }
};
thread_local ThreadHeap threadHeap;

void* counted(std::size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (!block) throw std::bad_alloc();
  threadHeap.add(static_cast<long long>(malloc_usable_size(block)));
  return block;
}

void uncounted(void* block) {
  if (!block) return;
  threadHeap.add(-static_cast<long long>(malloc_usable_size(block)));
  std::free(block);
}
}  // namespace

long long corvilen::bench::heapBytesInUse() {
  passOn(std::exchange(threadHeap.bytes, 0));
  return heapInUse.load();
}
long long corvilen::bench::heapPeakBytes() {
  passOn(std::exchange(threadHeap.bytes, 0));
  return heapPeak.load();
}
void corvilen::bench::restartHeapPeak() {
  passOn(std::exchange(threadHeap.bytes, 0));
  heapPeak = heapInUse.load();
}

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
