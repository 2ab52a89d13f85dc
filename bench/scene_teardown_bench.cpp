// A scene of 200,000 top-level objects: tearing it down against checking its file. Both walk
// every object once, so both should take time in proportion to the count.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/data.h"
#include "platform/engine.h"

namespace {

namespace fs = std::filesystem;

constexpr int kObjects = 200000;

// The scene file, written once per process.
const fs::path& SceneFile() {
  static const fs::path file = [] {
    fs::path path = fs::temp_directory_path() / "sling_teardown_bench.json";
    std::ofstream out(path);
    out << "[\n";
    for (int i = 0; i < kObjects; ++i) out << (i ? ",\n" : "") << R"({"name": "Object)" << i << R"("})";
    out << "\n]\n";
    return path;
  }();
  return file;
}

void BM_CheckSceneFile(benchmark::State& state) {
  std::vector<fs::path> folders{platform::BundledDataFolder()};
  for (auto _ : state) {
    std::vector<platform::DataError> errors;
    if (!platform::CheckFile(SceneFile(), folders, errors)) state.SkipWithError("the scene file does not check");
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_CheckSceneFile)->Unit(benchmark::kMillisecond);

void BM_TearDownScene(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto engine = std::make_unique<platform::Engine>(1);
    engine->log().SetEcho(false);
    std::vector<platform::DataError> errors;
    if (platform::LoadSceneFile(*engine, SceneFile(), errors).size() != kObjects)
      state.SkipWithError("the scene file does not load");
    state.ResumeTiming();
    engine.reset();
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_TearDownScene)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
