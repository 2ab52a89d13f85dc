#include "platform/routine.h"

#include <algorithm>
#include <exception>
#include <string>

#include "platform/engine.h"
#include "platform/scene.h"
#include "platform/time.h"

namespace platform {

void WaitSeconds::await_suspend(Routine::Handle h) const {
  auto& p = h.promise();
  p.wait = Routine::promise_type::Wait::Seconds;
  p.until = p.scheduler->time().time + seconds;
  p.waitFrame = p.scheduler->time().frameCount;
}

void NextFrame::await_suspend(Routine::Handle h) const {
  auto& p = h.promise();
  p.wait = Routine::promise_type::Wait::NextFrame;
  p.waitFrame = p.scheduler->time().frameCount;
}

RoutineScheduler::~RoutineScheduler() {
  for (Entry& e : _routines) e.handle.destroy();
}

RoutineHandle RoutineScheduler::Start(Component& owner, Routine routine) {
  Routine::Handle handle = routine.Release();
  handle.promise().scheduler = this;
  uint64_t id = _nextId++;
  _routines.push_back({id, &owner, handle});
  Step(_routines.back());
  Sweep();
  return IsRunning(RoutineHandle(id)) ? RoutineHandle(id) : RoutineHandle();
}

void RoutineScheduler::Step(Entry& entry) {
  // The vector may grow while the body runs (it can start routines): keep only the id.
  uint64_t id = entry.id;
  Routine::Handle handle = entry.handle;
  const Component* owner = entry.owner;
  handle.promise().wait = Routine::promise_type::Wait::None;
  ++_running;
  handle.resume();
  --_running;
  if (handle.promise().error) {
    std::string what = "unknown error";
    try {
      std::rethrow_exception(handle.promise().error);
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
    handle.promise().error = nullptr;
    owner->engine().log().Error("routine of '" + owner->gameObject().path() + "' stopped: " + what);
    for (Entry& e : _routines)
      if (e.id == id) e.stopped = true;
  }
}

void RoutineScheduler::Stop(RoutineHandle& handle) {
  for (Entry& e : _routines)
    if (e.id == handle.id()) e.stopped = true;
  handle.reset();
  Sweep();
}

void RoutineScheduler::StopAll(const Component& owner) {
  bool any = false;
  for (Entry& e : _routines)
    if (e.owner == &owner) e.stopped = any = true;
  if (any) Sweep();
}

bool RoutineScheduler::IsRunning(const RoutineHandle& handle) const {
  if (!handle) return false;
  for (const Entry& e : _routines)
    if (e.id == handle.id()) return !e.stopped && !e.handle.done();
  return false;
}

void RoutineScheduler::Resume() {
  // Routines started while resuming have registered their waits in this frame and wait.
  for (size_t i = 0; i < _routines.size(); ++i) {
    Entry& e = _routines[i];
    if (e.stopped || e.handle.done()) continue;
    auto& p = e.handle.promise();
    if (p.waitFrame >= _time.frameCount) continue;
    bool due = p.wait == Routine::promise_type::Wait::NextFrame ||
               (p.wait == Routine::promise_type::Wait::Seconds && _time.time + Time::dueTimeSlack >= p.until);
    if (due) Step(e);
  }
  Sweep();
}

void RoutineScheduler::Sweep() {
  if (_running > 0) return;  // never destroy a frame that is still on the stack
  std::erase_if(_routines, [](Entry& e) {
    if (!e.stopped && !e.handle.done()) return false;
    e.handle.destroy();
    return true;
  });
}

}  // namespace platform
