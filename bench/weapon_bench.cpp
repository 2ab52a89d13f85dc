// The weapon's costs on the bundled main scene at level 1's first station, aiming: the aim ray
// and the crosshair's placement that run every physics step, whole physics steps with 0 or
// 20 thrown stones in flight (their sweeps ahead, their contacts, the world step itself), and
// an explosive stone's blast among corpses.

#include <benchmark/benchmark.h>

#include "bench/bundled_game.h"

#include <filesystem>
#include <vector>

#include "flow/korv_base_manager.h"
#include "base/global_variable.h"
#include "platform/data.h"
#include "platform/data_store.h"
#include "platform/engine.h"
#include "flow/game_controller.h"
#include "platform/resources.h"
#include "weapon/bullet_controller.h"
#include "weapon/explosive_bullet.h"
#include "weapon/gun.h"
#include "weapon/sling_crosshair.h"

namespace {

using platform::Engine;

// The bundled game at level 1, standing at its first station and aiming; false on any error.
bool AtFirstStation(Engine& engine) {
  if (!bench::StartBundledGame(engine)) return false;
  KorvBaseManager* manager = KorvBaseManager::Instance(engine);
  if (!manager) return false;
  manager->GetLastLevel(false);
  for (int i = 0; i < 240 && !GlobalVariable::IsFpsAim(engine); ++i) engine.Step(Engine::kHeadlessDeltaTime);
  return GlobalVariable::IsFpsAim(engine);
}

void BM_AimRayAndCrosshairPerStep(benchmark::State& state) {
  Engine engine(1);
  if (!AtFirstStation(engine)) return state.SkipWithError("the bundled game does not reach its first station");
  Gun* gun = engine.scene().FindFirst<Gun>();
  SlingCrosshair* crosshair = engine.scene().FindFirst<SlingCrosshair>();
  for (auto _ : state) {
    crosshair->OnPhysicsStep();
    gun->OnPhysicsStep();
    benchmark::DoNotOptimize(gun->aimPoint());
  }
}
BENCHMARK(BM_AimRayAndCrosshairPerStep)->Unit(benchmark::kMicrosecond);

// One frame of one physics step with state.range(0) stones in flight; stones are thrown
// afresh (outside the timing) as they end, so the count holds.
void BM_PhysicsStepWithShotsInFlight(benchmark::State& state) {
  Engine engine(1);
  if (!AtFirstStation(engine)) return state.SkipWithError("the bundled game does not reach its first station");
  Gun* gun = engine.scene().FindFirst<Gun>();
  const auto wanted = static_cast<size_t>(state.range(0));
  auto refill = [&] {
    while (engine.scene().FindAll<BulletController>().size() < wanted) {
      gun->ReloadNoAnimation();
      gun->bulletForce = 1;
      gun->Shoot();
    }
  };
  for (auto _ : state) {
    state.PauseTiming();
    refill();
    state.ResumeTiming();
    engine.Step(platform::Time::fixedDeltaTime);
  }
  state.counters["shots"] = static_cast<double>(wanted);
}
BENCHMARK(BM_PhysicsStepWithShotsInFlight)->Arg(0)->Arg(20)->Unit(benchmark::kMicrosecond);

// The sweeps ahead of 20 stones in flight, the stones held where they are.
void BM_SweepsOfTwentyShots(benchmark::State& state) {
  Engine engine(1);
  if (!AtFirstStation(engine)) return state.SkipWithError("the bundled game does not reach its first station");
  Gun* gun = engine.scene().FindFirst<Gun>();
  for (int i = 0; i < 20; ++i) {
    gun->ReloadNoAnimation();
    gun->bulletForce = 1;
    gun->Shoot();
    engine.Step(platform::Time::fixedDeltaTime);
  }
  std::vector<BulletController*> shots = engine.scene().FindAll<BulletController>();
  for (auto _ : state)
    for (BulletController* shot : shots) shot->OnPhysicsStep();
  state.counters["shots"] = static_cast<double>(shots.size());
}
BENCHMARK(BM_SweepsOfTwentyShots)->Unit(benchmark::kMicrosecond);

// One blast with state.range(0) corpses in its reach: the sphere query, a bullet of its own
// for each and the hits they report (the corpses' pushes), then the frame's end that removes
// those bullets. The corpses are put back in reach between blasts, outside the timing.
void BM_BlastAmongCorpses(benchmark::State& state) {
  Engine engine(1);
  if (!AtFirstStation(engine)) return state.SkipWithError("the bundled game does not reach its first station");
  GameController* hub = GameController::Instance(engine);
  auto& resources = engine.Service<platform::ResourceLoader>();
  auto corpseTemplate = resources.LoadTemplate("Templates/DeadRat");
  if (!hub || !hub->explosiveBullet || !corpseTemplate) return state.SkipWithError("no blast or corpse template");
  const platform::Vector3 at{0, 0.3f, 4};
  std::vector<platform::GameObject*> corpses;
  for (int64_t i = 0; i < state.range(0); ++i) corpses.push_back(&engine.scene().Instantiate(*corpseTemplate));
  const platform::Vector3 spineAt = corpseTemplate->root().transform().Find("Spine")->localPosition();
  const platform::Quaternion spineTurn = corpseTemplate->root().transform().Find("Spine")->localRotation();
  size_t hits = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (size_t i = 0; i < corpses.size(); ++i) {
      const float x = 0.05f * static_cast<float>(i % 4), z = 0.05f * static_cast<float>(i / 4);
      corpses[i]->transform().SetPosition(at + platform::Vector3{x, -0.3f, z});
      for (platform::Rigidbody* body : corpses[i]->GetComponentsInChildren<platform::Rigidbody>()) {
        body->transform().SetLocalPosition(spineAt);
        body->transform().SetLocalRotation(spineTurn);
        body->SetVelocity({});
        body->SetAngularVelocity({});
      }
    }
    state.ResumeTiming();
    platform::GameObject& blast = engine.scene().Instantiate(hub->explosiveBullet->root(), at,
                                                             platform::Quaternion::identity());
    hits += blast.GetComponent<ExplosiveBullet>()->targets().size();
    engine.scene().DestroyImmediate(blast);
    engine.Step(platform::Time::fixedDeltaTime);
  }
  state.counters["targets"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BlastAmongCorpses)->Arg(0)->Arg(4)->Arg(16)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
