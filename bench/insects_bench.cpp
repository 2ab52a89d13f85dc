// One frame of a station with N rats roaming a 40 m floor: the bundled rat (its behaviour, link
// mover, animation and colliders) against the crowd alone, the same number of bare agents
// walking to random points. Headless, 1/60 s frames, 50 Hz physics.

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "enemies/insect.h"
#include "flow/korv_base_manager.h"
#include "level/level_manager.h"
#include "platform/data.h"
#include "platform/engine.h"
#include "platform/navigation.h"
#include "platform/physics.h"
#include "platform/resources.h"

namespace {

using platform::Engine;
using platform::GameObject;
using platform::Vector3;

constexpr float kFrame = Engine::kHeadlessDeltaTime;
constexpr float kHalfFloor = 20;  // [Units: m]
// At 1/60 s a frame this is two seconds of play, stepped before timing starts in both benchmarks.
constexpr int kWarmUpFrames = 120;

// The slab is 0.2 m thick and centred at y = -0.1, so its top lies at y = 0, the height that
// GridPoint and the crowd's destinations use. It hangs under the surface's own object. A null
// parent puts the floor at the top of the scene.
platform::NavSurface& MakeFloor(Engine& engine, platform::Transform* parent) {
  GameObject& floor = engine.scene().CreateObject("Floor", parent);
  auto& surface = floor.AddComponent<platform::NavSurface>();
  GameObject& slab = engine.scene().CreateObject("Slab", &floor.transform());
  slab.transform().SetPosition({0, -0.1f, 0});
  slab.AddComponent<platform::BoxCollider>().size = {2 * kHalfFloor, 0.2f, 2 * kHalfFloor};
  return surface;
}

// Spreads n starting points over the cells of the smallest square grid that holds them, each at
// its cell's centre and inside a 1 m margin. For n = 50 the side is 8 and the spacing 38 / 8 =
// 4.75 m, so point 0 is at (-16.625, 0, -16.625) and point 49, in column 1 of row 6, at (-11.875,
// 0, 11.875).
Vector3 GridPoint(int i, int n) {
  const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n))));
  const float spacing = 2 * (kHalfFloor - 1) / static_cast<float>(side);
  return {-kHalfFloor + 1 + spacing * (0.5f + static_cast<float>(i % side)), 0,
          -kHalfFloor + 1 + spacing * (0.5f + static_cast<float>(i / side))};
}

void BM_RatsRoaming(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Engine engine(11);
  engine.log().SetEcho(false);
  platform::UseDataFolders(engine, {platform::BundledDataFolder()});
  auto level1 = engine.Service<platform::ResourceLoader>().LoadTemplate("Levels/Level_1");
  // Points into the template that level1 holds, so level1 has to stay in scope until the last copy
  // is made.
  const GameObject* rat = nullptr;
  if (level1)
    if (const platform::Transform* t = level1->root().transform().Find("Station0/Insect0")) rat = &t->gameObject();
  if (!rat) {
    state.SkipWithError("the bundled level 1 has no Station0/Insect0");
    return;
  }
  GameObject& levelObject = engine.scene().CreateObject("Level");
  auto& level = levelObject.AddComponent<LevelManager>();
  level.stations.emplace_back();
  level.stations[0].stationNavMeshes.push_back(&MakeFloor(engine, &levelObject.transform()));
  KorvBaseManager::currentLevel(engine) = &level;
  for (int i = 0; i < n; ++i) {
    // Steps of 37 degrees share no factor with 360, so headings repeat only after 360 rats.
    GameObject& copy = engine.scene().Instantiate(*rat, GridPoint(i, n), platform::Quaternion::Euler(0, i * 37.0f, 0),
                                                  &levelObject.transform());
    level.stations[0].insects.push_back(copy.GetComponent<Insect>());
  }
  level.EnableDisableStations();
  for (int i = 0; i < kWarmUpFrames; ++i) engine.Step(kFrame);
  std::vector<Vector3> before;
  for (auto& insect : level.stations[0].insects) before.push_back(insect->transform().position());
  for (auto _ : state) engine.Step(kFrame);
  // Share of the rats that went somewhere while measured: the frame holds their behaviour.
  int moved = 0;
  // Entry i of before belongs to entry i of insects, so the list must keep its order while
  // measured. Distance is taken straight from start to end: a rat that circles back within 0.5 m
  // counts as still, as does one that is gone, since the share is still divided by n.
  for (size_t i = 0; i < before.size(); ++i)
    if (Insect* insect = level.stations[0].insects[i].get())
      moved += Vector3::Distance(insect->transform().position(), before[i]) > 0.5f ? 1 : 0;
  state.counters["moved"] = static_cast<double>(moved) / n;
}
BENCHMARK(BM_RatsRoaming)->Arg(50)->Arg(200)->Arg(800)->Unit(benchmark::kMillisecond);

void BM_CrowdAlone(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Engine engine(11);
  engine.log().SetEcho(false);
  MakeFloor(engine, nullptr);
  std::vector<platform::NavAgent*> agents;
  for (int i = 0; i < n; ++i) {
    GameObject& o = engine.scene().CreateObject("Agent");
    o.transform().SetPosition(GridPoint(i, n));
    auto& agent = o.AddComponent<platform::NavAgent>();
    agent.speed = 1.6f;
    agent.radius = 0.2f;
    agent.height = 0.35f;
    agents.push_back(&agent);
  }
  auto& random = engine.random();
  // Gives a new target only to agents with neither a path nor a request under way, so no walk is
  // cut short. It runs before each step, inside the timed loop too, so choosing targets is part of
  // the measured frame.
  auto drive = [&] {
    for (auto* agent : agents)
      if (!agent->hasPath() && !agent->pathPending())
        agent->SetDestination({random.Range(-kHalfFloor, kHalfFloor), 0, random.Range(-kHalfFloor, kHalfFloor)});
  };
  for (int i = 0; i < kWarmUpFrames; ++i) {
    drive();
    engine.Step(kFrame);
  }
  for (auto _ : state) {
    drive();
    engine.Step(kFrame);
  }
  state.counters["agents"] = n;
}
BENCHMARK(BM_CrowdAlone)->Arg(50)->Arg(200)->Arg(800)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
