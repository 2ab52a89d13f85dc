// Checking each shipped level file as every first load of it does: its fields, its stations and
// the walk over its walkway, which bakes the walkway (no navigation cache is kept here).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/bundled_game.h"
#include "platform/data.h"

namespace {

void BM_CheckLevel(benchmark::State& state) {
  const std::vector<std::filesystem::path> folders{platform::BundledDataFolder()};
  const auto file = platform::BundledDataFolder() / ("Levels/Level_" + std::to_string(state.range(0)) + ".json");
  for (auto _ : state) {
    std::vector<platform::DataError> errors;
    if (!platform::CheckFile(file, folders, errors)) state.SkipWithError("a bundled level does not check");
  }
}
BENCHMARK(BM_CheckLevel)->Apply(bench::EveryShippedLevel)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
