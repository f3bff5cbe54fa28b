// The scan for the tags import leaves out, over one override block of 10,000
// to 1,000,000 tags: it reads the block once (each tag once looked for "("
// to the block's end, and a million tags took minutes), so the time per tag
// stays flat as the block grows.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Import.h"

using namespace corvilen;

namespace {

void LeadingBlockScan(benchmark::State& state) {
  std::string tags;
  for (int i = 0; i < state.range(0); ++i) tags += "\\i1";
  tags += "\\pos(1,2)\\fad(1,2)";
  for (auto _ : state) {
    std::vector<std::string> names;
    collectTagsImportLeavesOut(tags, true, names);
    if (names.size() != 2) return state.SkipWithError("the two tags were not found");
    benchmark::DoNotOptimize(names.data());
  }
  state.SetComplexityN(state.range(0));
  state.counters["per_tag"] = benchmark::Counter(
      static_cast<double>(state.range(0)),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(LeadingBlockScan)
    ->RangeMultiplier(10)
    ->Range(10'000, 1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
