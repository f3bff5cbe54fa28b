// Import of 100,000 cues as ASS and as SRT, beside libass reading the same
// cues as ASS with ass_read_file in the same run, and the peak heap of an
// import against the size of its input.
#include <ass/ass.h>
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include "BenchSupport.h"
#include "Export.h"
#include "Import.h"
#include "Script.h"

using namespace corvilen;

namespace {

// The benchmarks' event mix, exported as a player file: what import reads.
class Inputs {
 public:
  explicit Inputs(int cueCount) {
    const bench::EventMix mix;
    Lines events;
    events.reserve(static_cast<std::size_t>(cueCount));
    for (int i = 0; i < cueCount; ++i) events.push_back(mix.line(i));
    ass_ = write("cues.ass", exportAss(headerTemplate(), events).lines);
    srt_ = write("cues.srt", exportSrt(headerTemplate(), events).lines);
  }
  const std::filesystem::path& ass() const { return ass_; }
  const std::filesystem::path& srt() const { return srt_; }

 private:
  std::filesystem::path write(const char* name, const Lines& lines) {
    const std::filesystem::path path = folder_.filePath(name).toStdString();
    writeLines(path, lines);
    return path;
  }
  QTemporaryDir folder_;
  std::filesystem::path ass_, srt_;
};

const Inputs& inputs(int cueCount) {
  static const Inputs made(cueCount);
  return made;
}

void importOnce(benchmark::State& state, const std::filesystem::path& path) {
  ImportOptions options;
  options.lossy = true;
  std::size_t events = 0;
  for (auto _ : state) {
    ImportResult result = importSubtitleFile(path, options);
    events = result.events.size();
    benchmark::DoNotOptimize(result);
  }
  if (events != static_cast<std::size_t>(state.range(0)))
    state.SkipWithError("import made another number of events");
  state.SetBytesProcessed(
      static_cast<int64_t>(std::filesystem::file_size(path) * state.iterations()));
}

void ImportAss(benchmark::State& state) {
  importOnce(state, inputs(static_cast<int>(state.range(0))).ass());
}

void ImportSrt(benchmark::State& state) {
  importOnce(state, inputs(static_cast<int>(state.range(0))).srt());
}

// The yardstick of both: libass reads the same cues as an ASS file.
void LibassReadFileOfTheSameCues(benchmark::State& state) {
  const std::filesystem::path& path = inputs(static_cast<int>(state.range(0))).ass();
  ASS_Library* library = ass_library_init();
  ass_set_message_cb(
      library, [](int, const char*, va_list, void*) {}, nullptr);
  int events = 0;
  for (auto _ : state) {
    ASS_Track* track = ass_read_file(library, const_cast<char*>(path.c_str()), nullptr);
    events = track ? track->n_events : -1;
    ass_free_track(track);
  }
  ass_library_done(library);
  if (events != state.range(0)) state.SkipWithError("libass read another number of events");
  state.SetBytesProcessed(
      static_cast<int64_t>(std::filesystem::file_size(path) * state.iterations()));
}

// Everything an import holds at its peak, from the bytes read to the script
// made, against the input's size; the target is at most three times.
void ImportMemory(benchmark::State& state) {
  const Inputs& files = inputs(static_cast<int>(state.range(0)));
  double worst = 0;
  for (auto _ : state) {
    for (const std::filesystem::path& path : {files.ass(), files.srt()}) {
      const long long before = bench::heapBytesInUse();
      bench::restartHeapPeak();
      {
        ImportOptions options;
        options.lossy = true;
        ImportResult result = importSubtitleFile(path, options);
        benchmark::DoNotOptimize(result);
      }
      const double ratio = static_cast<double>(bench::heapPeakBytes() - before) /
                           static_cast<double>(std::filesystem::file_size(path));
      state.counters[path.extension() == ".ass" ? "ass_peak_per_input_byte"
                                                : "srt_peak_per_input_byte"] = ratio;
      worst = std::max(worst, ratio);
    }
  }
  if (worst > 3.0) state.SkipWithError("an import took more than three times its input's size");
}

}  // namespace

BENCHMARK(ImportAss)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(ImportSrt)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(LibassReadFileOfTheSameCues)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(ImportMemory)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
