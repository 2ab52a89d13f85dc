// Frame time of the renderer on a stress scene: a few hundred lit meshes, some of them
// see-through, particle bursts and trails, drawn into a 540x960 window and shown. Needs a
// display; under Xvfb with LIBGL_ALWAYS_SOFTWARE=1 it measures Mesa's software renderer.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

#include "platform/camera.h"
#include "platform/render.h"
#include "platform/window.h"

namespace platform {
namespace {

// Builds a repeatable scene and times whole frames of it, from window events through the engine
// step to presenting. BuildStressScene adds the camera, light, ground, props, bursts and trails;
// BM_RenderStressScene opens the window first, turns rendering on after the build and then loops.
// Without a display or an open window it reports an error and leaves before the loop. The mesh,
// particle and trail counters describe the last frame drawn.
void BuildStressScene(Engine& engine, int meshes) {
  Scene& scene = engine.scene();
  scene.CreateObject("Main Camera").AddComponent<Camera>();
  auto& view = scene.CreateObject("View").AddComponent<VirtualCamera>();
  view.transform().SetPositionAndRotation({0, 6, -14}, Quaternion::Euler(20, 0, 0));
  view.noise.amplitudeGain = 1;
  scene.CreateObject("Sun").AddComponent<DirectionalLight>().transform().SetRotation(Quaternion::Euler(50, 30, 0));
  auto& ground = scene.CreateObject("Ground").AddComponent<MeshRenderer>();
  ground.primitive = PrimitiveShape::Plane;
  ground.transform().SetLocalScale({4, 1, 4});

  // A generator with its own fixed seed places the same props on each run, so times for one mesh
  // count can be compared.
  Random random(7);
  const PrimitiveShape shapes[] = {PrimitiveShape::Box, PrimitiveShape::Sphere, PrimitiveShape::Capsule,
                                   PrimitiveShape::Cylinder};
  for (int i = 0; i < meshes; ++i) {
    GameObject& o = scene.CreateObject("Prop");
    o.transform().SetPositionAndRotation({random.Range(-12.0f, 12.0f), random.Range(0.3f, 4.0f),
                                          random.Range(-6.0f, 20.0f)},
                                         Quaternion::Euler(0, random.Range(0.0f, 360.0f), 0));
    o.transform().SetLocalScale(Vector3::one() * random.Range(0.3f, 1.2f));
    auto& r = o.AddComponent<MeshRenderer>();
    r.primitive = shapes[i % 4];
    // One prop in ten is half see-through, starting with the first: 400 meshes give 40 of them.
    r.material.color = {random.Value(), random.Value(), random.Value(), i % 10 == 0 ? 0.5f : 1.0f};
  }
  for (int i = 0; i < 5; ++i) {
    GameObject& o = scene.CreateObject("Burst");
    o.transform().SetPosition({-8.0f + 4 * i, 2, 4});
    auto& burst = o.AddComponent<ParticleBurst>();
    burst.count = 100;
    burst.rate = 100;
    burst.lifetime = 1;
    // Bursts 0, 2 and 4 are additive, 1 and 3 are not, so both kinds are drawn.
    burst.additive = i % 2 == 0;
    GameObject& t = scene.CreateObject("Streak");
    t.transform().SetPosition({-8.0f + 4 * i, 1, 0});
    t.AddComponent<Trail>().time = 0.5f;
  }
}

void BM_RenderStressScene(benchmark::State& state) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    state.SkipWithError("no display: run under xvfb-run");
    return;
  }
  Engine engine;
  engine.log().SetEcho(false);
  // Set before the window opens, so that waiting for the display's refresh does not hide the cost
  // of a frame.
  engine.app().vSyncCount = 0;
  Window window(engine, {});
  if (!window.isOpen()) {
    state.SkipWithError(window.error().c_str());
    return;
  }
  BuildStressScene(engine, static_cast<int>(state.range(0)));
  Renderer& renderer = engine.Service<Renderer>();
  engine.rendering = true;
  int frame = 0;
  for (auto _ : state) {
    // Keeps the trails drawing: every streak sways.
    for (Trail* t : engine.scene().FindAll<Trail>())
      t->transform().Translate({0, std::sin(frame * 0.3f) * 0.1f, 0.05f});
    window.PumpEvents();
    engine.Step(Engine::kHeadlessDeltaTime);
    window.Present();
    ++frame;
  }
  const Renderer::FrameStats& drawn = renderer.lastFrame();
  state.counters["meshes"] = drawn.solidMeshes + drawn.transparentMeshes;
  state.counters["particles"] = drawn.particles;
  state.counters["trailSegments"] = drawn.trailSegments;
  // As a rate, the count is divided by the measured time, which UseRealTime makes wall-clock time.
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  engine.rendering = false;
}
// Wall-clock time also counts waits in which this thread uses no CPU, such as those for the
// graphics driver.
BENCHMARK(BM_RenderStressScene)->Arg(100)->Arg(400)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace platform

BENCHMARK_MAIN();
