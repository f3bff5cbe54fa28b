// Import of 100,000 cues as ASS and as SRT, beside libass reading the same
// cues as ASS with ass_read_file in the same run, and the peak memory of an
// import against the size of its input: the import users run, which writes
// the script as it goes, beside the import that holds its events.
#include <ass/ass.h>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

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

// A million cues of one letter each (40 MB): the file whose script is
// largest against it, since every event line has its fixed columns.
class ShortCues {
 public:
  ShortCues() {
    std::string srt;
    srt.reserve(41'000'000);
    char line[64];
    for (int i = 0; i < kCues; ++i) {
      const auto time = [&](long long ms, char* out) {
        std::snprintf(out, 16, "%02lld:%02lld:%02lld,%03lld", ms / 3'600'000, ms / 60'000 % 60,
                      ms / 1000 % 60, ms % 1000);
      };
      char start[16], end[16];
      time(i * 30LL, start);
      time(i * 30LL + 20, end);
      std::snprintf(line, sizeof line, "%d\n%s --> %s\n%c\n\n", i + 1, start, end, 'a' + i % 26);
      srt += line;
    }
    path_ = folder_.filePath("short.srt").toStdString();
    writeBytes(path_, srt);
  }
  static constexpr int kCues = 1'000'000;
  const std::filesystem::path& path() const { return path_; }

 private:
  QTemporaryDir folder_;
  std::filesystem::path path_;
};

const ShortCues& shortCues() {
  static const ShortCues made;
  return made;
}

// How the import keeps its events: in the result, or written into a new
// script as they come (what the window and the command line do).
enum class Kept { Held, Written };

// One import of path, lossy so that every file imports; the events made.
std::size_t importOf(const std::filesystem::path& path, Kept kept) {
  ImportOptions options;
  options.lossy = true;
  if (kept == Kept::Held) {
    ImportResult result = importSubtitleFile(path, options);
    benchmark::DoNotOptimize(result);
    return result.events.size();
  }
  const std::filesystem::path script = path.string() + ".ssa";
  const std::size_t events = SubtitleFile(path).importTo(script, options).eventCount;
  std::filesystem::remove(script);
  return events;
}

// The import that holds its events: the reading and mapping alone, as
// libass's reading holds its track.
void importOnce(benchmark::State& state, const std::filesystem::path& path) {
  std::size_t events = 0;
  for (auto _ : state) events = importOf(path, Kept::Held);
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

// A line of /proc/self/status ("VmRSS:", "VmHWM:") in kilobytes.
long statusKilobytes(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
  return -1;
}

// The resident memory an import adds at its peak, measured in a child
// process of its own: the child hands the heap's free pages back to the
// system (so that the import cannot hide in memory the process already
// holds), clears its peak, imports, and reports its peak above where it
// started. Every byte counts: the bytes read, the text, the lines made, and
// what the C library allocates beside the C++ heap.
long long residentPeakOfImport(const std::filesystem::path& path, Kept kept) {
  int channel[2];
  if (::pipe(channel) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = statusKilobytes("VmRSS:");
    importOf(path, kept);
    long long grown = (statusKilobytes("VmHWM:") - before) * 1024LL;
    [[maybe_unused]] const ssize_t written = ::write(channel[1], &grown, sizeof grown);
    ::_exit(0);
  }
  ::close(channel[1]);
  long long grown = -1;
  if (child < 0 || ::read(channel[0], &grown, sizeof grown) != sizeof grown) grown = -1;
  ::close(channel[0]);
  if (child > 0) ::waitpid(child, nullptr, 0);
  return grown;
}

// The peak of an import against its input's size, counted twice: every C++
// allocation (the heap counter of BenchSupport.h, block sizes as malloc
// gives them), and the resident memory of a child process that imports
// once. Three files: the event mix as ASS and as SRT, and a million
// one-letter SRT cues. The import written into its script must stay within
// 2.5 times its input; the one that holds its events is measured beside it
// (the "held" counters), as what the script alone costs in memory.
void ImportMemory(benchmark::State& state) {
  const Inputs& files = inputs(static_cast<int>(state.range(0)));
  double worst = 0;
  for (auto _ : state) {
    const std::pair<const char*, const std::filesystem::path*> kinds[] = {
        {"ass", &files.ass()}, {"srt", &files.srt()}, {"short_srt", &shortCues().path()}};
    for (const auto& [name, path] : kinds) {
      const std::string kind = name;
      const double input = static_cast<double>(std::filesystem::file_size(*path));
      state.counters[kind + "_input_MB"] = input / 1e6;
      for (const Kept kept : {Kept::Written, Kept::Held}) {
        const std::string how = kept == Kept::Written ? "_written" : "_held";
        const long long before = bench::heapBytesInUse();
        bench::restartHeapPeak();
        importOf(*path, kept);
        const double heap = static_cast<double>(bench::heapPeakBytes() - before) / input;
        const long long resident = residentPeakOfImport(*path, kept);
        if (resident < 0) state.SkipWithError("the child process measured nothing");
        const double residentRatio = static_cast<double>(resident) / input;
        state.counters[kind + how + "_heap_peak_per_input_byte"] = heap;
        state.counters[kind + how + "_resident_peak_per_input_byte"] = residentRatio;
        if (kept == Kept::Written) worst = std::max({worst, heap, residentRatio});
      }
    }
  }
  if (worst > 2.5) state.SkipWithError("an import took more than 2.5 times its input's size");
}

// The import users run, written into its script, of the event mix and of a
// million one-letter cues (whose script is nearly four times the file).
void ImportSrtIntoAFile(benchmark::State& state) {
  const std::filesystem::path& path = inputs(static_cast<int>(state.range(0))).srt();
  std::size_t events = 0;
  for (auto _ : state) events = importOf(path, Kept::Written);
  if (events != static_cast<std::size_t>(state.range(0)))
    state.SkipWithError("import made another number of events");
  state.SetBytesProcessed(
      static_cast<int64_t>(std::filesystem::file_size(path) * state.iterations()));
}

void ImportOfAMillionOneLetterCuesIntoAFile(benchmark::State& state) {
  const std::filesystem::path& path = shortCues().path();
  std::size_t events = 0;
  for (auto _ : state) events = importOf(path, Kept::Written);
  if (events != static_cast<std::size_t>(ShortCues::kCues))
    state.SkipWithError("import made another number of events");
  state.SetBytesProcessed(
      static_cast<int64_t>(std::filesystem::file_size(path) * state.iterations()));
}

}  // namespace

// A block of a million tags, as the export and the checks read a script's
// event for what import would leave out: one pass over the block (it once
// searched the rest of the block from each tag).
void TagsOfABlockOfAMillionTags(benchmark::State& state) {
  std::string tags;
  for (long long i = 0; i < state.range(0); ++i) tags += "\\i1";
  tags += "\\pos(1,2)";
  for (auto _ : state) {
    std::vector<std::string> names;
    collectTagsImportLeavesOut(tags, true, names);
    benchmark::DoNotOptimize(names);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(tags.size()));
}

BENCHMARK(ImportAss)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(TagsOfABlockOfAMillionTags)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(ImportSrt)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(LibassReadFileOfTheSameCues)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(ImportSrtIntoAFile)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(ImportOfAMillionOneLetterCuesIntoAFile)->Unit(benchmark::kMillisecond);
BENCHMARK(ImportMemory)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
