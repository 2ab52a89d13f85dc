#pragma once
// Routines: functions that run across frames, as C++20 coroutines.
//
//   platform::Routine Blink() {
//     for (;;) { Toggle(); co_await platform::WaitSeconds{0.5f}; }
//   }
//   _blink = StartRoutine(Blink());   // runs at once up to the first wait
//
// Waits are game time: they stand still while the time scale is 0. A routine belongs to the
// component that started it and stops when that component's object is deactivated or
// destroyed.

#if __has_include(<coroutine>)
#include <coroutine>
#else
// The web compiler's library (Emscripten 3.1.6) still has them under their draft's name.
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::suspend_always;
}  // namespace std
#endif
#include <cstdint>
#include <exception>
#include <memory>
#include <unordered_map>
#include <vector>

namespace platform {

class RoutineScheduler;
class Component;

/// The coroutine type of a routine body.
class Routine {
 public:
  struct promise_type {
    enum class Wait { None, NextFrame, Seconds };

    RoutineScheduler* scheduler = nullptr;
    Wait wait = Wait::None;
    double until = 0;       // game time at which a Seconds wait ends
    int64_t waitFrame = 0;  // frame in which the wait began
    std::exception_ptr error;

    Routine get_return_object() { return Routine{std::coroutine_handle<promise_type>::from_promise(*this)}; }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine(Routine&& other) noexcept : _handle(other._handle) { other._handle = {}; }
  Routine& operator=(Routine&&) = delete;
  Routine(const Routine&) = delete;
  ~Routine() {
    if (_handle) _handle.destroy();
  }

  /// Hands the coroutine frame over to the scheduler.
  Handle Release() {
    Handle h = _handle;
    _handle = {};
    return h;
  }

 private:
  explicit Routine(Handle h) : _handle(h) {}
  Handle _handle;
};

/// co_await WaitSeconds{t}: resumes in the first frame whose game time has reached now + t.
struct WaitSeconds {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

/// co_await NextFrame{}: resumes in the next frame.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

/// Names a started routine, so that its owner can stop it. Empty when none is running.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  explicit operator bool() const { return _id != 0; }
  uint64_t id() const { return _id; }
  void reset() { _id = 0; }

 private:
  friend class RoutineScheduler;
  explicit RoutineHandle(uint64_t id) : _id(id) {}
  uint64_t _id = 0;
};

/// Runs the routines of a scene; owned by the engine.
class RoutineScheduler {
 public:
  explicit RoutineScheduler(const struct Time& time) : _time(time) {}
  ~RoutineScheduler();

  /// Runs the body at once up to its first wait; the handle is empty if it finished there.
  RoutineHandle Start(Component& owner, Routine routine);
  /// Stops a routine; safe on an empty or finished handle, and from inside the routine itself.
  void Stop(RoutineHandle& handle);
  void StopAll(const Component& owner);
  bool IsRunning(const RoutineHandle& handle) const;
  /// Resumes every routine whose wait is over, in the order they were started.
  void Resume();
  size_t count() const { return _routines.size() - _gaps; }

  const struct Time& time() const { return _time; }

 private:
  struct Entry {
    uint64_t id;
    const Component* owner;
    Routine::Handle handle;  // null once its frame is destroyed
    bool stopped = false;    // stopped or finished; its frame goes at the next sweep
  };
  size_t IndexOf(uint64_t id) const;  // the entry's index, or the count of entries when there is none
  void Step(size_t index);
  void End(Entry& entry);
  void Sweep();

  const struct Time& _time;
  // In the order they were started, which is by id. A destroyed frame leaves a gap until
  // gaps make up half of it.
  std::vector<Entry> _routines;
  size_t _gaps = 0;
  // The ids of the routines still in frames, by owner and in the order they were started, so
  // that retiring a component visits only its own routines.
  std::unordered_map<const Component*, std::vector<uint64_t>> _byOwner;
  std::vector<uint64_t> _ended;  // stopped or finished since the last sweep
  uint64_t _nextId = 1;
  int _running = 0;  // > 0 while a routine runs or frames are destroyed; sweeping waits for 0
};

}  // namespace platform
