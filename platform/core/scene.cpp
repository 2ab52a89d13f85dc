#include "platform/scene.h"

#include <algorithm>
#include <unordered_map>

#include "platform/engine.h"
#include "platform/registry.h"

namespace platform {

// ---- object table ------------------------------------------------------------------------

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

struct CopyScope {
  std::vector<ObjectId*> tracked;
  std::unordered_map<uint64_t, ObjectId> remap;  // original id -> copy id
};
thread_local CopyScope* g_copy = nullptr;

uint64_t Key(ObjectId id) { return (uint64_t{id.index} << 32) | id.generation; }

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

Object::Object(const Object&) : Object() {}

Object::~Object() {
  Slot& slot = Slots()[_id.index];
  slot.object = nullptr;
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

void detail::TrackCopiedReference(ObjectId* id) { g_copy->tracked.push_back(id); }
bool detail::IsCopyingTemplate() { return g_copy != nullptr; }

// ---- components --------------------------------------------------------------------------

Component::~Component() = default;

Transform& Component::transform() const { return *_gameObject->_transform; }
Scene& Component::scene() const { return *_gameObject->_scene; }
Engine& Component::engine() const { return _gameObject->_scene->engine(); }

void Component::SetEnabled(bool enabled) {
  if (_enabled == enabled) return;
  _enabled = enabled;
  if (_created && _gameObject->_scene) _gameObject->_scene->Refresh(*this);
}

bool Component::isActiveAndEnabled() const {
  return _enabled && !_destroyed && !_gameObject->_dying && _gameObject->activeInHierarchy();
}

std::string_view Component::typeName() const {
  const TypeInfo* info = Registry::Global().Find(std::type_index(typeid(*this)));
  return info ? std::string_view(info->name) : std::string_view();
}

RoutineHandle Component::StartRoutine(Routine routine) {
  if (!_gameObject->_scene || !_gameObject->activeInHierarchy()) {
    if (_gameObject->_scene)
      engine().log().Warning("routine not started: '" + _gameObject->path() + "' is inactive");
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

// ---- transforms --------------------------------------------------------------------------

namespace {
Vector3 SafeDivide(Vector3 a, Vector3 b) {
  auto div = [](float x, float y) { return y != 0.0f ? x / y : 0.0f; };
  return {div(a.x, b.x), div(a.y, b.y), div(a.z, b.z)};
}
}  // namespace

void Transform::MarkDirty() {
  ++_version;
  if (_dirty) {
    // Children of a dirty transform are dirty already, but their versions must move too.
    for (Transform* child : _children) child->MarkDirty();
    return;
  }
  _dirty = true;
  for (Transform* child : _children) child->MarkDirty();
}

void Transform::UpdateWorld() const {
  if (!_dirty) return;
  if (_parent) {
    _parent->UpdateWorld();
    _worldPosition =
        _parent->_worldPosition + _parent->_worldRotation * Vector3::Scale(_parent->_worldScale, _localPosition);
    _worldRotation = _parent->_worldRotation * _localRotation;
    _worldScale = Vector3::Scale(_parent->_worldScale, _localScale);
  } else {
    _worldPosition = _localPosition;
    _worldRotation = _localRotation;
    _worldScale = _localScale;
  }
  _dirty = false;
}

void Transform::SetLocalPosition(Vector3 p) {
  _localPosition = p;
  MarkDirty();
}
void Transform::SetLocalRotation(Quaternion q) {
  _localRotation = q.normalized();
  MarkDirty();
}
void Transform::SetLocalScale(Vector3 s) {
  _localScale = s;
  MarkDirty();
}

Vector3 Transform::position() const {
  UpdateWorld();
  return _worldPosition;
}
Quaternion Transform::rotation() const {
  UpdateWorld();
  return _worldRotation;
}
Vector3 Transform::lossyScale() const {
  UpdateWorld();
  return _worldScale;
}

void Transform::SetPosition(Vector3 p) {
  SetLocalPosition(_parent ? _parent->InverseTransformPoint(p) : p);
}

void Transform::SetRotation(Quaternion q) {
  SetLocalRotation(_parent ? Quaternion::Inverse(_parent->rotation()) * q : q);
}

void Transform::SetPositionAndRotation(Vector3 p, Quaternion q) {
  SetPosition(p);
  SetRotation(q);
}

Vector3 Transform::TransformPoint(Vector3 local) const {
  UpdateWorld();
  return _worldPosition + _worldRotation * Vector3::Scale(_worldScale, local);
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
  UpdateWorld();
  return SafeDivide(Quaternion::Inverse(_worldRotation) * (world - _worldPosition), _worldScale);
}

Vector3 Transform::InverseTransformDirection(Vector3 world) const {
  return Quaternion::Inverse(rotation()) * world;
}

Matrix4x4 Transform::localToWorldMatrix() const {
  UpdateWorld();
  return Matrix4x4::TRS(_worldPosition, _worldRotation, _worldScale);
}

void Transform::Translate(Vector3 delta, bool selfSpace) {
  SetPosition(position() + (selfSpace ? rotation() * delta : delta));
}

void Transform::Rotate(Vector3 eulerDegrees, bool selfSpace) {
  Quaternion turn = Quaternion::Euler(eulerDegrees);
  if (selfSpace)
    SetLocalRotation(_localRotation * turn);
  else
    SetRotation(turn * rotation());
}

void Transform::LookAt(Vector3 worldPoint, Vector3 worldUp) {
  Vector3 direction = worldPoint - position();
  if (direction.sqrMagnitude() > 0.0f) SetRotation(Quaternion::LookRotation(direction, worldUp));
}

bool Transform::IsChildOf(const Transform& ancestor) const {
  for (const Transform* t = this; t; t = t->_parent)
    if (t == &ancestor) return true;
  return false;
}

Transform& Transform::root() {
  Transform* t = this;
  while (t->_parent) t = t->_parent;
  return *t;
}

int Transform::GetSiblingIndex() const {
  if (!_parent) return 0;
  auto it = std::find(_parent->_children.begin(), _parent->_children.end(), this);
  return static_cast<int>(it - _parent->_children.begin());
}

Transform* Transform::Find(std::string_view path) const {
  const Transform* current = this;
  while (!path.empty() && current) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      current = current->_parent;
      continue;
    }
    const Transform* next = nullptr;
    for (Transform* child : current->_children)
      if (child->gameObject().name == part) {
        next = child;
        break;
      }
    current = next;
  }
  return const_cast<Transform*>(current);
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == _parent) return;
  GameObject& self = gameObject();
  if (parent && parent->IsChildOf(*this)) {
    if (self._scene) self._scene->engine().log().Error("cannot parent '" + self.path() + "' under its own descendant");
    return;
  }
  if (parent && parent->gameObject()._scene != self._scene) {
    if (self._scene) self._scene->engine().log().Error("cannot parent '" + self.path() + "' across scenes");
    return;
  }
  bool wasActive = self.activeInHierarchy();
  Vector3 worldPosition = position();
  Quaternion worldRotation = rotation();
  Vector3 worldScale = lossyScale();
  if (_parent) std::erase(_parent->_children, this);
  _parent = parent;
  if (parent) parent->_children.push_back(this);
  if (worldPositionStays) {
    _localPosition = parent ? parent->InverseTransformPoint(worldPosition) : worldPosition;
    _localRotation = parent ? Quaternion::Inverse(parent->rotation()) * worldRotation : worldRotation;
    _localScale = parent ? SafeDivide(worldScale, parent->lossyScale()) : worldScale;
  }
  _dirty = false;  // force propagation below
  MarkDirty();
  if (Scene* scene = self._scene; scene && !scene->_copying) {
    bool isActive = self.activeInHierarchy();
    if (isActive && !wasActive) scene->Activate(self);
    if (!isActive && wasActive) scene->Deactivate(self);
  }
}

// ---- game objects ------------------------------------------------------------------------

GameObject::GameObject() {
  auto transform = std::make_unique<Transform>();
  transform->_gameObject = this;
  transform->_created = true;
  _transform = transform.get();
  _components.push_back(std::move(transform));
}

bool GameObject::activeInHierarchy() const {
  for (const Transform* t = _transform; t; t = t->parent())
    if (!t->gameObject()._activeSelf) return false;
  return true;
}

void GameObject::SetActive(bool active) {
  if (_activeSelf == active) return;
  bool wasActive = activeInHierarchy();
  _activeSelf = active;
  if (!_scene || _scene->_copying || _dying) return;
  bool isActive = activeInHierarchy();
  if (isActive && !wasActive) _scene->Activate(*this);
  if (!isActive && wasActive) _scene->Deactivate(*this);
}

Component& GameObject::AddComponent(std::unique_ptr<Component> component, Component::Cloner cloner) {
  Component& ref = *component;
  component->_cloner = cloner;
  Attach(std::move(component));
  return ref;
}

void GameObject::Attach(std::unique_ptr<Component> component) {
  Component& c = *component;
  c._gameObject = this;
  _components.push_back(std::move(component));
  if (_scene && !_scene->_copying && !_dying && activeInHierarchy()) _scene->Create(c);
}

void GameObject::CollectInChildren(bool includeInactive,
                                   const std::function<void(Component&)>& visit) const {
  if (!includeInactive && !activeInHierarchy()) return;
  std::vector<const GameObject*> stack{this};
  while (!stack.empty()) {
    const GameObject* o = stack.back();
    stack.pop_back();
    for (auto& c : o->_components)
      if (!c->_destroyed) visit(*c);
    auto& children = o->_transform->_children;
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      const GameObject& child = (*it)->gameObject();
      if (includeInactive || child._activeSelf) stack.push_back(&child);
    }
  }
}

std::string GameObject::path() const {
  std::string out;
  for (const Transform* t = _transform; t; t = t->parent()) out.insert(0, "/" + t->gameObject().name);
  return out;
}

// ---- templates ---------------------------------------------------------------------------

Template::Template(std::string name) : _name(std::move(name)) {}
Template::~Template() {
  // Children before parents, so no transform outlives its parent's list.
  while (!_objects.empty()) _objects.pop_back();
}

GameObject& Template::CreateObject(std::string name, GameObject* parent) {
  auto object = std::unique_ptr<GameObject>(new GameObject());
  object->name = std::move(name);
  GameObject& ref = *object;
  _objects.push_back(std::move(object));
  if (parent) ref._transform->SetParent(parent->_transform, false);
  return ref;
}

// ---- the scene ---------------------------------------------------------------------------

namespace {

// Objects of a subtree, parents before children, by id so that deletions can be noticed.
std::vector<ObjectId> Subtree(const GameObject& root) {
  std::vector<ObjectId> out;
  std::vector<const GameObject*> stack{&root};
  while (!stack.empty()) {
    const GameObject* o = stack.back();
    stack.pop_back();
    out.push_back(o->id());
    auto children = o->transform().children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(&(*it)->gameObject());
  }
  return out;
}

GameObject* FindObject(ObjectId id) { return static_cast<GameObject*>(Object::Find(id)); }

}  // namespace

Scene::Scene(Engine& engine) : _engine(engine) {}

Scene::~Scene() {
  for (GameObject* root : roots()) DestroyNow(*root);
}

GameObject& Scene::CreateObject(std::string name, Transform* parent) {
  auto object = std::unique_ptr<GameObject>(new GameObject());
  object->name = std::move(name);
  object->_scene = this;
  GameObject& ref = *object;
  _objects.push_back(std::move(object));
  if (parent) {
    bool copying = _copying;
    _copying = true;  // a new object has no components yet; nothing to activate
    ref._transform->SetParent(parent, false);
    _copying = copying;
  }
  return ref;
}

std::unique_ptr<GameObject> Scene::CopyTree(const GameObject& original, Transform* parent) {
  auto copy = std::unique_ptr<GameObject>(new GameObject());
  copy->_scene = this;
  copy->name = original.name;
  copy->tag = original.tag;
  copy->layer = original.layer;
  copy->_activeSelf = original._activeSelf;
  const Transform& from = *original._transform;
  Transform& to = *copy->_transform;
  to._localPosition = from._localPosition;
  to._localRotation = from._localRotation;
  to._localScale = from._localScale;
  g_copy->remap[Key(original.id())] = copy->id();
  g_copy->remap[Key(from.id())] = to.id();
  if (parent) {
    to._parent = parent;
    parent->_children.push_back(&to);
  }
  for (size_t i = 1; i < original._components.size(); ++i) {
    const Component& c = *original._components[i];
    if (c._destroyed) continue;
    if (!c._cloner) {
      _engine.log().Error("'" + original.path() + "': a component cannot be copied and was left out");
      continue;
    }
    std::unique_ptr<Component> clone = c._cloner(c);
    g_copy->remap[Key(c.id())] = clone->id();
    clone->_cloner = c._cloner;
    clone->_gameObject = copy.get();
    copy->_components.push_back(std::move(clone));
  }
  return copy;
}

GameObject& Scene::CopyObjects(const GameObject& original) {
  // Copy parents before children; each copy goes straight into the scene's ownership.
  std::vector<std::pair<const GameObject*, Transform*>> work{{&original, nullptr}};
  GameObject* root = nullptr;
  while (!work.empty()) {
    auto [from, copyParent] = work.back();
    work.pop_back();
    auto copy = CopyTree(*from, copyParent);
    GameObject* made = copy.get();
    if (!root) root = made;
    _objects.push_back(std::move(copy));
    auto children = from->_transform->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
      work.emplace_back(&(*it)->gameObject(), made->_transform);
  }
  return *root;
}

std::vector<GameObject*> Scene::InstantiateAll(std::span<const GameObject* const> originals) {
  CopyScope scope;
  CopyScope* outer = g_copy;
  g_copy = &scope;
  bool wasCopying = _copying;
  _copying = true;
  std::vector<GameObject*> roots;
  for (const GameObject* original : originals) roots.push_back(&CopyObjects(*original));
  g_copy = outer;
  for (ObjectId* id : scope.tracked)
    if (auto it = scope.remap.find(Key(*id)); it != scope.remap.end()) *id = it->second;
  for (GameObject* root : roots) {
    root->_transform->_dirty = false;
    root->_transform->MarkDirty();
  }
  _copying = wasCopying;
  if (_copying) return roots;
  std::vector<ObjectId> ids;
  for (GameObject* root : roots) ids.push_back(root->id());
  // A tree's creation steps may destroy one of the others.
  for (ObjectId id : ids)
    if (GameObject* root = FindObject(id); root && root->activeInHierarchy()) Activate(*root);
  return roots;
}

GameObject& Scene::Instantiate(const GameObject& original, Transform* parent) {
  CopyScope scope;
  CopyScope* outer = g_copy;
  g_copy = &scope;
  bool wasCopying = _copying;
  _copying = true;
  GameObject* root = &CopyObjects(original);
  g_copy = outer;
  for (ObjectId* id : scope.tracked)
    if (auto it = scope.remap.find(Key(*id)); it != scope.remap.end()) *id = it->second;

  if (parent) root->_transform->SetParent(parent, false);
  root->_transform->_dirty = false;
  root->_transform->MarkDirty();
  _copying = wasCopying;
  if (!_copying && root->activeInHierarchy()) Activate(*root);
  return *root;
}

GameObject& Scene::Instantiate(const GameObject& original, Vector3 position, Quaternion rotation,
                               Transform* parent) {
  bool wasCopying = _copying;
  _copying = true;  // place it before anything of it runs
  GameObject& copy = Instantiate(original, parent);
  copy._transform->SetPositionAndRotation(position, rotation);
  _copying = wasCopying;
  if (!_copying && copy.activeInHierarchy()) Activate(copy);
  return copy;
}

void Scene::Create(Component& c) {
  c._created = true;
  if (&c == c._gameObject->_transform) return;
  c._index = _components.size();
  _components.push_back(&c);
  _pendingFirstFrame.push_back(c.id());
  ObjectId id = c.id();
  c.OnCreate();
  if (Object::Find(id)) Refresh(c);
}

void Scene::Refresh(Component& c) {
  bool wanted = c._created && !c._destroyed && c._enabled && !c._gameObject->_dying &&
                c._gameObject->activeInHierarchy();
  if (wanted == c._live) return;
  c._live = wanted;
  if (wanted)
    c.OnEnable();
  else
    c.OnDisable();
}

void Scene::Activate(GameObject& root) {
  for (ObjectId objectId : Subtree(root)) {
    GameObject* o = FindObject(objectId);
    if (!o || !o->activeInHierarchy()) continue;
    for (size_t i = 1; o && i < o->_components.size(); ++i) {
      Component& c = *o->_components[i];
      if (c._destroyed) continue;
      if (!c._created)
        Create(c);
      else
        Refresh(c);
      o = FindObject(objectId);  // a step may have destroyed its own object
    }
  }
}

void Scene::Deactivate(GameObject& root) {
  for (ObjectId objectId : Subtree(root)) {
    GameObject* o = FindObject(objectId);
    for (size_t i = 1; o && i < o->_components.size(); ++i) {
      Component& c = *o->_components[i];
      if (!c._created || c._destroyed) continue;
      _engine.routines().StopAll(c);
      Refresh(c);
      o = FindObject(objectId);
    }
  }
}

void Scene::Retire(Component& c) {
  if (c._destroyed) return;
  _engine.routines().StopAll(c);
  if (c._live) {
    c._live = false;
    c.OnDisable();
  }
  c._destroyed = true;
  if (c._created && &c != c._gameObject->_transform) {
    c.OnDestroy();
    _components[c._index] = nullptr;
    ++_nullComponents;
  }
}

void Scene::DestroyNow(GameObject& object) {
  if (object._dying) return;
  std::vector<ObjectId> subtree = Subtree(object);
  for (ObjectId id : subtree) FindObject(id)->_dying = true;
  for (ObjectId id : subtree) {
    GameObject* o = FindObject(id);
    for (size_t i = 0; o && i < o->_components.size(); ++i) Retire(*o->_components[i]);
  }
  if (Transform* parent = object._transform->_parent) std::erase(parent->_children, object._transform);
  object._transform->_parent = nullptr;
  // Children first, so that no transform outlives its parent.
  for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
    GameObject* o = FindObject(*it);
    auto owned = std::find_if(_objects.begin(), _objects.end(), [o](auto& p) { return p.get() == o; });
    if (owned != _objects.end()) owned->reset();
  }
  std::erase_if(_objects, [](auto& p) { return p == nullptr; });
}

void Scene::DestroyComponentNow(Component& component) {
  GameObject& o = *component._gameObject;
  if (&component == o._transform) {
    _engine.log().Error("'" + o.path() + "': a transform cannot be destroyed; destroy its object");
    return;
  }
  Retire(component);
  std::erase_if(o._components, [&component](auto& p) { return p.get() == &component; });
}

void Scene::Destroy(GameObject& object, float delay) {
  if (delay <= 0) object._destroying = true;
  _pendingDestroy.push_back({object.id(), _engine.time().time + std::max(0.0f, delay)});
}

void Scene::Destroy(Component& component, float delay) {
  _pendingDestroy.push_back({component.id(), _engine.time().time + std::max(0.0f, delay)});
}

void Scene::DestroyImmediate(GameObject& object) { DestroyNow(object); }

void Scene::EndOfFrame(double gameTime) {
  // Destroy steps may ask for more destructions; those due now go in this frame too.
  for (;;) {
    std::vector<ObjectId> due;
    std::erase_if(_pendingDestroy, [&](const PendingDestroy& p) {
      if (p.dueTime > gameTime + Time::dueTimeSlack) return false;
      due.push_back(p.target);
      return true;
    });
    if (due.empty()) break;
    for (ObjectId id : due) {
      Object* target = Object::Find(id);
      if (auto* object = dynamic_cast<GameObject*>(target))
        DestroyNow(*object);
      else if (auto* component = dynamic_cast<Component*>(target))
        DestroyComponentNow(*component);
    }
  }
  Compact();
}

void Scene::Compact() {
  if (_nullComponents * 2 < _components.size() || _nullComponents == 0) return;
  std::erase(_components, nullptr);
  for (size_t i = 0; i < _components.size(); ++i) _components[i]->_index = i;
  _nullComponents = 0;
}

std::vector<GameObject*> Scene::roots() const {
  std::vector<GameObject*> out;
  for (auto& o : _objects)
    if (o && !o->_transform->_parent) out.push_back(o.get());
  return out;
}

GameObject* Scene::Find(std::string_view path) const {
  if (path.starts_with('/')) path.remove_prefix(1);
  size_t slash = path.find('/');
  std::string_view first = path.substr(0, slash);
  for (auto& o : _objects) {
    if (!o || o->_transform->_parent || o->name != first || o->_dying) continue;
    if (slash == std::string_view::npos) return o.get();
    if (Transform* t = o->_transform->Find(path.substr(slash + 1))) return &t->gameObject();
  }
  return nullptr;
}

std::vector<GameObject*> Scene::FindGameObjectsWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  for (auto& o : _objects)
    if (o && o->tag == tag && o->activeInHierarchy() && !o->_dying) out.push_back(o.get());
  return out;
}

template <class Step>
void Scene::RunStep(uint8_t idleBit, Step step) {
  // Components created during the phase have not had their first frame yet and wait.
  for (size_t i = 0; i < _components.size(); ++i) {
    Component* c = _components[i];
    if (c && c->_live && c->_started && !(c->_idleSteps & idleBit)) step(*c);
  }
}

void Scene::RunFirstFrames() {
  std::vector<ObjectId> pending;
  pending.swap(_pendingFirstFrame);
  for (ObjectId id : pending) {
    auto* c = static_cast<Component*>(Object::Find(id));
    if (!c || c->_destroyed) continue;
    if (!c->_live) {
      _pendingFirstFrame.push_back(id);  // its first frame waits until it is enabled
      continue;
    }
    c->_started = true;
    c->OnFirstFrame();
  }
}

void Scene::RunPhysicsSteps() {
  RunStep(Component::kIdlePhysics, [](Component& c) { c.OnPhysicsStep(); });
}
void Scene::RunFrames() {
  RunStep(Component::kIdleFrame, [](Component& c) { c.OnFrame(); });
}
void Scene::RunAfterFrames() {
  RunStep(Component::kIdleAfterFrame, [](Component& c) { c.OnAfterFrame(); });
}

}  // namespace platform
