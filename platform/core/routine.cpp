#include "platform/routine.h"

#include <algorithm>
#include <exception>
#include <string>
#include <utility>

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
  for (Entry& e : _routines)
    if (e.handle) e.handle.destroy();
}

RoutineHandle RoutineScheduler::Start(Component& owner, Routine routine) {
  Routine::Handle handle = routine.Release();
  handle.promise().scheduler = this;
  uint64_t id = _nextId++;
  _routines.push_back({id, &owner, handle});
  _byOwner[&owner].push_back(id);  // ids only grow: the list stays in order
  Step(_routines.size() - 1);
  Sweep();
  return IsRunning(RoutineHandle(id)) ? RoutineHandle(id) : RoutineHandle();
}

size_t RoutineScheduler::IndexOf(uint64_t id) const {
  auto it = std::lower_bound(_routines.begin(), _routines.end(), id,
                             [](const Entry& e, uint64_t key) { return e.id < key; });
  return it != _routines.end() && it->id == id ? static_cast<size_t>(it - _routines.begin()) : _routines.size();
}

void RoutineScheduler::Step(size_t index) {
  // The vector may grow while the body runs (it can start routines), but it keeps its order
  // until the next sweep: come back to the entry by its index.
  Routine::Handle handle = _routines[index].handle;
  handle.promise().wait = Routine::promise_type::Wait::None;
  ++_running;
  handle.resume();
  --_running;
  Entry& entry = _routines[index];
  if (handle.promise().error) {
    std::string what = "unknown error";
    try {
      std::rethrow_exception(handle.promise().error);
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
    handle.promise().error = nullptr;
    entry.owner->engine().log().Error("routine of '" + entry.owner->gameObject().path() + "' stopped: " + what);
    End(entry);
  } else if (handle.done()) {
    End(entry);
  }
}

void RoutineScheduler::End(Entry& entry) {
  if (entry.stopped) return;
  entry.stopped = true;
  _ended.push_back(entry.id);
}

void RoutineScheduler::Stop(RoutineHandle& handle) {
  if (size_t i = IndexOf(handle.id()); i < _routines.size()) End(_routines[i]);
  handle.reset();
  Sweep();
}

void RoutineScheduler::StopAll(const Component& owner) {
  auto owned = _byOwner.find(&owner);
  if (owned == _byOwner.end()) return;
  for (uint64_t id : owned->second) End(_routines[IndexOf(id)]);
  Sweep();
}

bool RoutineScheduler::IsRunning(const RoutineHandle& handle) const {
  size_t i = IndexOf(handle.id());
  return i < _routines.size() && !_routines[i].stopped;
}

void RoutineScheduler::Resume() {
  // Routines started while resuming have registered their waits in this frame and wait.
  for (size_t i = 0; i < _routines.size(); ++i) {
    Entry& e = _routines[i];
    if (e.stopped) continue;
    auto& p = e.handle.promise();
    if (p.waitFrame >= _time.frameCount) continue;
    bool due = p.wait == Routine::promise_type::Wait::NextFrame ||
               (p.wait == Routine::promise_type::Wait::Seconds && _time.time + Time::dueTimeSlack >= p.until);
    if (due) Step(i);
  }
  Sweep();
}

void RoutineScheduler::Sweep() {
  if (_running > 0) return;  // never destroy a frame that is still on the stack
  // A frame's locals may stop or start routines as they go: those queue behind these.
  ++_running;
  for (size_t i = 0; i < _ended.size(); ++i) {
    Entry& e = _routines[IndexOf(_ended[i])];
    Routine::Handle handle = std::exchange(e.handle, {});
    auto owned = _byOwner.find(e.owner);
    std::erase(owned->second, e.id);
    if (owned->second.empty()) _byOwner.erase(owned);
    ++_gaps;
    handle.destroy();  // last: a routine started from it moves the entries
  }
  _ended.clear();
  --_running;
  if (_gaps > _routines.size() / 2) {
    std::erase_if(_routines, [](const Entry& e) { return !e.handle; });
    _gaps = 0;
  }
}

}  // namespace platform
