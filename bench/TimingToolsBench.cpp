// The timing post-processor over a script as a subtitler has it after timing
// to speech: events of one to four seconds with gaps of a few frames to a
// second, a shot change every four seconds or so, at 23.976 frames a second.
// Working out the changes (what the dialog lists) and applying them as one
// step to the window's document, at 1,000 and 10,000 events (ten hours hold
// about 12,000 such events); the target is under 50 ms at 10,000.
#include <benchmark/benchmark.h>

#include <random>

#include "BenchSupport.h"
#include "EventLine.h"
#include "PostProcess.h"
#include "Script.h"
#include "ScriptDocument.h"
#include "TimeCode.h"

namespace corvilen {
namespace {

constexpr FrameRate kFilm{24000, 1001};

struct Timed {
  Lines events;
  TimingMarks marks;
};

Timed timedToSpeech(int count) {
  const bench::EventMix mix;
  std::mt19937 random(32);
  const auto between = [&](int low, int high) {
    return low + static_cast<int>(random() % static_cast<unsigned>(high - low + 1));
  };
  Timed timed;
  timed.marks.rate = kFilm;
  timed.events.reserve(static_cast<std::size_t>(count));
  int at = 100;
  for (int i = 0; i < count && at < kLastCentisecond - 1000; ++i) {
    const int length = between(100, 400);
    std::string line = replaceField(mix.line(i), columns::kStartTime, timeCodeOf(at));
    timed.events.push_back(replaceField(line, columns::kEndTime, timeCodeOf(at + length)));
    at += length + between(4, 100);
  }
  for (long long frame = 90; frame < frameOfMs(at * 10LL, kFilm); frame += between(50, 150))
    timed.marks.cuts.push_back(frame);
  return timed;
}

PostProcessRules broadcastRules() {
  PostProcessRules rules = postProcessRules(builtInProfiles()[1], kFilm.value());
  rules.leadInMs = 80;
  rules.leadOutMs = 120;
  return rules;
}

std::vector<int> every(int count) {
  std::vector<int> all(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) all[static_cast<std::size_t>(i)] = i;
  return all;
}

// What the dialog works out each time a rule changes.
void PostProcessChanges(benchmark::State& state) {
  const Timed timed = timedToSpeech(static_cast<int>(state.range(0)));
  const std::vector<int> all = every(static_cast<int>(timed.events.size()));
  const PostProcessRules rules = broadcastRules();
  std::size_t changed = 0;
  for (auto _ : state) {
    const std::vector<TimingChange> changes = postProcess(timed.events, all, timed.marks, rules);
    changed = changes.size();
    benchmark::DoNotOptimize(changes.data());
  }
  state.counters["changed"] = static_cast<double>(changed);
  state.counters["cuts"] = static_cast<double>(timed.marks.cuts.size());
}
BENCHMARK(PostProcessChanges)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Working out and applying as one undo step (the dialog's Apply), then the
// undo that gives every time back.
void PostProcessApplyAndUndo(benchmark::State& state) {
  const Timed timed = timedToSpeech(static_cast<int>(state.range(0)));
  Lines script = headerTemplate();
  script.insert(script.end(), timed.events.begin(), timed.events.end());
  ScriptDocument document;
  document.load(script);
  const std::vector<int> all = every(document.eventCount());
  const PostProcessRules rules = broadcastRules();
  for (auto _ : state) {
    const std::vector<TimingChange> changes =
        postProcess(document.events(), all, timed.marks, rules);
    applyTimingChanges(document, StepName::PostProcessTiming, changes);
    state.PauseTiming();
    document.undo();
    state.ResumeTiming();
  }
}
BENCHMARK(PostProcessApplyAndUndo)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvilen
