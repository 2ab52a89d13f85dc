#include "platform/engine.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/registry.h"
#include "platform/tween.h"

namespace platform {

Engine::Engine(uint32_t seed)
    : _random(seed),
      _routines(_time),
      _tweens(std::make_unique<TweenService>(*this)),
      _scene(std::make_unique<Scene>(*this)) {
  Registry::Global().LinkBases();
}

Engine::~Engine() {
  _scene.reset();
  _tweens.reset();
  _subsystems.clear();
  // Newest first, each out of the table before it dies: a service that looks up another while
  // it shuts down finds only the ones still alive.
  while (!_serviceOrder.empty()) {
    std::shared_ptr<void> service = std::move(_serviceOrder.back());
    _serviceOrder.pop_back();
    std::ranges::replace(_servicesBySlot, service.get(), nullptr);
  }
}

size_t NextTypeSlot() {
  static std::atomic<size_t> next{0};
  return next++;
}

void Engine::AddSubsystem(Subsystem& subsystem) {
  auto after = std::upper_bound(_subsystems.begin(), _subsystems.end(), subsystem.order(),
                                [](int order, const Subsystem* s) { return order < s->order(); });
  _subsystems.insert(after, &subsystem);
}

template <class Visit>
void Engine::EachSubsystem(Visit visit) {
  std::vector<Subsystem*> subsystems = _subsystems;
  for (Subsystem* s : subsystems) visit(*s);
}

void Engine::Step(float realDeltaTime) {
  if (!(realDeltaTime >= 0.0f) || std::isinf(realDeltaTime)) {
    if (!_warnedBadDeltaTime) _log.Warning("frame time is not a finite, non-negative number; using 0");
    _warnedBadDeltaTime = true;
    realDeltaTime = 0.0f;
  }
  float unscaled = std::min(realDeltaTime, Time::maximumDeltaTime);
  float scale = std::max(0.0f, _time.timeScale);
  _time.unscaledDeltaTime = unscaled;
  _time.deltaTime = unscaled * scale;
  _time.unscaledTime += unscaled;
  _time.time += _time.deltaTime;
  ++_time.frameCount;

  // 1. input
  _input.BeginFrame();
  EachSubsystem([](Subsystem& s) { s.AfterInput(); });
  // 2. before-first-frame
  _scene->RunFirstFrames();
  // 3. physics, on the time the step covers
  if (scale > 0.0f) {
    _fixedAccumulator += _time.deltaTime;
    // A hair of tolerance, so that 0.02 s of float frame times make a whole step.
    while (_fixedAccumulator + Time::dueTimeSlack >= Time::fixedDeltaTime) {
      _fixedAccumulator -= Time::fixedDeltaTime;
      _time.fixedTime += Time::fixedDeltaTime;
      _scene->RunPhysicsSteps();
      EachSubsystem([](Subsystem& s) { s.PhysicsStep(Time::fixedDeltaTime); });
    }
  }
  // 4. per-frame
  _scene->RunFrames();
  EachSubsystem([this](Subsystem& s) { s.FrameUpdate(_time.deltaTime); });
  // 5. routines, 6. tweens
  _routines.Resume();
  _tweens->Update(_time.deltaTime);
  // 7. after-frame
  _scene->RunAfterFrames();
  // 8. camera rig, UI layout
  EachSubsystem([this](Subsystem& s) { s.LateUpdate(_time.deltaTime); });
  // 9. destructions
  _scene->EndOfFrame(_time.time);
  // 10. render
  if (rendering) EachSubsystem([](Subsystem& s) { s.Render(); });
}

}  // namespace platform
