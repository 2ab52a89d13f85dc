/*
 * Gives each Object an id made of a table index and a generation, so that a stored id can be
 * looked up later and yields null once its object is gone. Constructors claim a slot and
 * destructors release it, in tables shared by the whole process without a lock, so objects must
 * not be made or destroyed on two threads at once. CopyScope redirects ids from originals to their
 * copies, and components reach scene and engine through their game object.
 */
#include "platform/object.h"

#include "platform/engine.h"
#include "platform/registry.h"
#include "platform/scene.h"

namespace platform {

// ---- the object table --------------------------------------------------------------------

namespace {

struct Slot {
  Object* object = nullptr;
  uint32_t generation = 1;
};

// Never freed: objects may outlive static destruction order.
std::vector<Slot>& Slots() {
  static auto* slots = new std::vector<Slot>(1);  // index 0 is null
  return *slots;
}
std::vector<uint32_t>& FreeSlots() {
  static auto* free = new std::vector<uint32_t>();
  return *free;
}

thread_local detail::CopyScope* g_copyScope = nullptr;

}  // namespace

Object::Object() {
  auto& slots = Slots();
  auto& free = FreeSlots();
  uint32_t index;
  if (!free.empty()) {
    index = free.back();
    free.pop_back();
  } else {
    index = static_cast<uint32_t>(slots.size());
    slots.emplace_back();
  }
  slots[index].object = this;
  _id = {index, slots[index].generation};
}

// A copy is a new object with an id of its own; sharing the source's would make both release one
// slot.
Object::Object(const Object&) : Object() {}

Object::~Object() {
  Slot& slot = Slots()[_id.index];
  slot.object = nullptr;
  // Makes old ids stale before the slot is reused: after {5, 1} dies, the next object there is {5,
  // 2}, and Find on the old id gives null.
  ++slot.generation;
  FreeSlots().push_back(_id.index);
}

Object* Object::Find(ObjectId id) {
  if (!id) return nullptr;
  auto& slots = Slots();
  if (id.index >= slots.size()) return nullptr;
  const Slot& slot = slots[id.index];
  return slot.generation == id.generation ? slot.object : nullptr;
}

namespace detail {

CopyScope::CopyScope() : _outer(g_copyScope) { g_copyScope = this; }

CopyScope::~CopyScope() {
  if (!_ended) g_copyScope = _outer;
}

CopyScope* CopyScope::Current() { return g_copyScope; }

void CopyScope::Map(const Object& original, const Object& copy) { _copies[Key(original.id())] = copy.id(); }

void CopyScope::Redirect() {
  // Restores the outer scope once, here or in the destructor, so scopes must end in reverse order
  // of their making.
  if (!_ended) g_copyScope = _outer;
  _ended = true;
  // Ids of objects outside the copied set have no entry and keep pointing at the originals.
  for (ObjectId* id : _tracked)
    if (auto it = _copies.find(Key(*id)); it != _copies.end()) *id = it->second;
  _tracked.clear();
}

}  // namespace detail

// ---- components --------------------------------------------------------------------------

Component::~Component() = default;

Scene& Component::scene() const { return *_gameObject->_scene; }
Engine& Component::engine() const { return _gameObject->_scene->engine(); }

void Component::SetEnabled(bool enabled) {
  if (_enabled == enabled) return;
  _enabled = enabled;
  Scene* scene = _gameObject ? _gameObject->_scene : nullptr;
  if (!scene) return;
  ++scene->_structureVersion;
  // A component not yet created only records the flag.
  if (_created) scene->Refresh(*this);
}

bool Component::isActiveAndEnabled() const {
  return _enabled && !_destroyed && !_gameObject->_dying && _gameObject->activeInHierarchy();
}

std::string_view Component::typeName() const {
  // typeid on the object gives its most derived type; an unregistered one yields an empty name.
  const TypeInfo* info = Registry::Global().Find(std::type_index(typeid(*this)));
  return info ? std::string_view(info->name) : std::string_view();
}

RoutineHandle Component::StartRoutine(Routine routine) {
  if (!_gameObject->_scene || !_gameObject->activeInHierarchy()) {
    if (_gameObject->_scene) engine().log().Warning("routine not started: '" + _gameObject->path() + "' is inactive");
    return {};
  }
  return engine().routines().Start(*this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle& handle) {
  if (_gameObject->_scene) engine().routines().Stop(handle);
  handle.reset();
}

void Component::StopAllRoutines() {
  if (_gameObject->_scene) engine().routines().StopAll(*this);
}

}  // namespace platform
