#pragma once
// The engine: the scene, the services, and the frame loop that drives them.
//
// One frame, in this order:
//   1. input; 2. before-first-frame steps; 3. physics, every whole 0.02 s of game time
//   (components' per-physics-step, the physics step, its contacts); 4. per-frame steps;
//   5. routines; 6. tweens; 7. after-frame steps; 8. camera rig, UI layout;
//   9. destructions take effect; 10. render (skipped headless).

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/input.h"
#include "platform/log.h"
#include "platform/math.h"
#include "platform/random.h"
#include "platform/routine.h"
#include "platform/scene.h"
#include "platform/time.h"

namespace platform {

class TweenService;

/// A small number of its own for each type asked about, the same for every engine. Services and
/// the game's cached lookups are kept in vectors by it: hashing a type's name on each of the
/// many lookups a frame makes showed in its profile.
size_t NextTypeSlot();
template <class T>
size_t TypeSlot() {
  static const size_t slot = NextTypeSlot();
  return slot;
}

/// The place of each subsystem within the phases it takes part in, lowest first. One table, so
/// that what runs first never depends on which service a data file happens to make first.
struct SubsystemOrder {
  static constexpr int kScriptCalls = 100;      ///< 1: the script's timed calls, right after the input
  static constexpr int kBeforeWorldStep = 150;  ///< 3: after the components' physics steps
  static constexpr int kPhysics = 200;          ///< 3: the physics step and its contacts, then
  static constexpr int kAfterContacts = 250;    ///< 3: what the game collected from those contacts
  static constexpr int kNavigation = 300;       ///< 4: agents move, then
  static constexpr int kAnimation = 400;        ///< 4: animation poses what moved
  static constexpr int kCameraRig = 500;        ///< 8: the camera rig follows, then
  static constexpr int kUi = 600;               ///< 8: the interface is laid out (1: pointer routing after the calls)
  static constexpr int kScriptWatches = 650;    ///< 8: a script's watches read the frame's outcome
  static constexpr int kDebugView = 660;        ///< 8: the debug view draws what the frame left
  static constexpr int kRenderer = 700;         ///< 10: the scene is drawn
};

/// A service that takes part in the frame. Within a phase, subsystems run by their order
/// (SubsystemOrder), then in the order they were created.
class Subsystem {
 public:
  explicit Subsystem(int order) : _order(order) {}
  virtual ~Subsystem() = default;
  int order() const { return _order; }

  /// After input is folded in (phase 1): pointer routing.
  virtual void AfterInput() {}
  /// One physics step of Time::fixedDeltaTime, after the components' per-physics-step.
  virtual void PhysicsStep(float /*step*/) {}
  /// After the components' per-frame step (phase 4): agents, animation.
  virtual void FrameUpdate(float /*deltaTime*/) {}
  /// Phase 8: camera rig, then UI layout.
  virtual void LateUpdate(float /*deltaTime*/) {}
  /// Phase 10; never called headless.
  virtual void Render() {}

 private:
  int _order;
};

class Engine {
 public:
  explicit Engine(uint32_t seed = 1);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  Scene& scene() { return *_scene; }
  Time& time() { return _time; }
  const Time& time() const { return _time; }
  AppSettings& app() { return _app; }
  Input& input() { return _input; }
  Log& log() { return _log; }
  Random& random() { return _random; }
  RoutineScheduler& routines() { return _routines; }
  TweenService& tweens() { return *_tweens; }

  /// The service of type T, created on first use as T(Engine&). Services deriving from
  /// Subsystem join the frame in the order they were created.
  template <class T>
  T& Service() {
    if (T* found = FindService<T>()) return *found;
    auto owned = std::make_shared<T>(*this);
    T& ref = *owned;
    const size_t slot = TypeSlot<T>();
    if (slot >= _servicesBySlot.size()) _servicesBySlot.resize(slot + 1);
    _servicesBySlot[slot] = owned.get();
    _serviceOrder.push_back(owned);
    if constexpr (std::is_base_of_v<Subsystem, T>) AddSubsystem(ref);
    return ref;
  }
  /// The service of type T if it exists, else null.
  template <class T>
  T* FindService() const {
    const size_t slot = TypeSlot<T>();
    return slot < _servicesBySlot.size() ? static_cast<T*>(_servicesBySlot[slot]) : nullptr;
  }

  /// Runs one frame of the given real elapsed time (clamped, then scaled).
  void Step(float realDeltaTime);
  /// Headless frames normally run at a fixed 1/60 s.
  static constexpr float kHeadlessDeltaTime = 1.0f / 60.0f;
  /// Whether phase 10 runs; off headless.
  bool rendering = false;

 private:
  void AddSubsystem(Subsystem& subsystem);
  // Visits every subsystem in order. A visit may create a service (a click that loads
  // a level); a subsystem made meanwhile takes part from the next phase on.
  template <class Visit>
  void EachSubsystem(Visit visit);

  Time _time;
  AppSettings _app;
  Input _input;
  Log _log;
  Random _random;
  RoutineScheduler _routines;
  std::unique_ptr<TweenService> _tweens;
  std::vector<void*> _servicesBySlot;                // by TypeSlot; null where none was made
  std::vector<std::shared_ptr<void>> _serviceOrder;  // owns them; destroyed in reverse creation order
  std::vector<Subsystem*> _subsystems;
  double _fixedAccumulator = 0;
  bool _warnedBadDeltaTime = false;
  // Last: the scene goes first, so components can still reach the services while they die.
  std::unique_ptr<Scene> _scene;
};

}  // namespace platform
