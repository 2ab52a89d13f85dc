// Crowd cost per frame, bake time, and the cost of a prop pushed across the floor, on a 60 m x
// 60 m level with four raised platforms, each joined to the floor by two links.

#include <benchmark/benchmark.h>

#include <vector>

#include "platform/engine.h"
#include "platform/navigation.h"
#include "tests/platform/box_geometry.h"

namespace platform {
namespace {

// Level builds the scene, and the benchmarks time different parts of it: BM_CrowdFrame the frames
// of a roaming crowd, BM_BakeLevel the surface's bake alone. AddAgents places agents and gives
// each a first goal through Roam; Frame steps the engine and calls Roam again for agents whose
// path is used up. The navigation refresh must come before AddAgents, as placement and goals both
// query the surface.
constexpr float kDt = Engine::kHeadlessDeltaTime;
constexpr float kPlatform = 15;  // platform centres at (+-15, +-15) [Units: m]

struct Level {
  Level() {
    engine.log().SetEcho(false);
    GameObject& root = engine.scene().CreateObject("Level");
    testing::AddBox(engine.scene(), {60, 1, 60}, 0, 0, 0, &root.transform());
    for (float x : {-kPlatform, kPlatform})
      for (float z : {-kPlatform, kPlatform}) {
        testing::AddBox(engine.scene(), {8, 2, 8}, x, 2, z, &root.transform());
        for (float side : {-1.0f, 1.0f}) {
          NavLink& link = engine.scene().CreateObject("Link", &root.transform()).AddComponent<NavLink>();
          // Starts on the floor 1 m outside the platform's edge and ends on top, 1 m inside it: at
          // x = 15 with side = -1 the edge is at 11, and the link runs from 10 to 12.
          link.startPoint = {x + side * 5, 0, z};
          link.endPoint = {x + side * 3, 2, z};
        }
      }
    surface = &root.AddComponent<NavSurface>();
    engine.Service<Navigation>().Refresh();
  }

  void Roam(NavAgent& agent) {
    Random& random = engine.random();
    for (int attempt = 0; attempt < 4; ++attempt) {
      // The height is 0 or 2, floor or platform top, as the integer range leaves out its upper
      // end. After four misses the agent stays idle until Frame tries again.
      Vector3 target{random.Range(-29.0f, 29.0f), random.Range(0, 2) * 2.0f, random.Range(-29.0f, 29.0f)};
      if (auto hit = engine.Service<Navigation>().SamplePosition(target, 2, {})) {
        agent.SetDestination(hit->position);
        return;
      }
    }
  }

  void AddAgents(int count) {
    Random& random = engine.random();
    while (int(agents.size()) < count) {
      Vector3 at{random.Range(-29.0f, 29.0f), 0, random.Range(-29.0f, 29.0f)};
      if (!engine.Service<Navigation>().SamplePosition(at, 0.2f, {})) continue;
      GameObject& o = engine.scene().CreateObject("Insect");
      o.transform().SetPosition(at);
      NavAgent& agent = o.AddComponent<NavAgent>();
      agent.radius = 0.3f;
      agents.push_back(&agent);
      Roam(agent);
    }
  }

  void Frame() {
    engine.Step(kDt);
    for (NavAgent* agent : agents)
      if (!agent->hasPath() && !agent->pathPending()) Roam(*agent);
  }

  Engine engine;
  NavSurface* surface = nullptr;
  std::vector<NavAgent*> agents;
};

void BM_CrowdFrame(benchmark::State& state) {
  Level level;
  level.AddAgents(int(state.range(0)));
  // Untimed frames, so that the agents are under way when measuring starts.
  for (int i = 0; i < 120; ++i) level.Frame();
  for (auto _ : state) level.Frame();
  int onLinks = 0;
  for (NavAgent* agent : level.agents) onLinks += agent->isOnOffMeshLink();
  state.counters["agents"] = double(level.agents.size());
  state.counters["onLinksAtEnd"] = onLinks;
}
BENCHMARK(BM_CrowdFrame)->Arg(50)->Arg(200)->Arg(800)->Unit(benchmark::kMillisecond);

void BM_BakeLevel(benchmark::State& state) {
  Level level;
  for (auto _ : state) level.surface->Bake();
}
BENCHMARK(BM_BakeLevel)->Unit(benchmark::kMillisecond);

// A quarter of a second of play with 50 rats walking, a crate standing on the floor; Arg 1 pushes
// it half a metre first, so that the floor is cut again round it once in that time.
void BM_PropPushed(benchmark::State& state) {
  Level level;
  GameObject& crate = level.engine.scene().CreateObject("Crate", &level.surface->transform());
  crate.AddComponent<testing::Crate>().size = {0.6f, 0.6f, 0.6f};
  crate.transform().SetPosition({5, 0.3f, 5});
  level.surface->Bake();
  level.AddAgents(50);
  for (int i = 0; i < 120; ++i) level.Frame();
  const int bakedBefore = level.engine.Service<Navigation>().stats().surfacesBaked;
  float step = 0.5f;
  for (auto _ : state) {
    if (state.range(0)) {
      crate.transform().SetPosition(crate.transform().position() + Vector3{step, 0, 0});
      step = -step;
    }
    for (int i = 0; i < 15; ++i) level.Frame();
  }
  state.counters["bakes"] = benchmark::Counter(level.engine.Service<Navigation>().stats().surfacesBaked - bakedBefore,
                                               benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PropPushed)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace platform

BENCHMARK_MAIN();
