/*
 * Owns the scene's objects and takes their components from creation through the frame steps to
 * destruction. An object becoming active leads through Activate to Create, which registers a
 * component and runs OnCreate, and to Refresh, which pairs OnEnable with OnDisable. RunFirstFrames
 * must reach a component before RunStep will call it, and EndOfFrame carries out the destructions
 * that Destroy has queued. Callbacks can change the scene during a walk, so these walks go by id
 * or index, and removals leave null places that are closed up later. While _copying is set,
 * activation is held back until the copy is complete.
 */
#include "platform/scene.h"

#include <algorithm>
#include <atomic>

#include "platform/engine.h"

namespace platform {

// ---- game objects ------------------------------------------------------------------------

GameObject::GameObject() {
  // The transform is component 0 and counts as created from the start. Loops over components that
  // begin at 1 rely on this place to leave it out.
  auto transform = std::make_unique<Transform>();
  transform->_gameObject = this;
  transform->_transform = transform.get();
  transform->_created = true;
  _transform = transform.get();
  _components.push_back(std::move(transform));
}

bool GameObject::activeInHierarchy() const {
  for (const Transform* t = _transform; t; t = t->parent())
    if (!t->gameObject()._activeSelf) return false;
  return true;
}

// Compares activity in the hierarchy before and after, not the flag alone: under an inactive
// parent the flag changes but no component is told. During a copy, or while the object is dying,
// the flag is stored without running callbacks.
void GameObject::SetActive(bool active) {
  if (_activeSelf == active) return;
  bool wasActive = activeInHierarchy();
  _activeSelf = active;
  if (!_scene) return;
  ++_scene->_structureVersion;
  if (_scene->_copying || _dying) return;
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
  c._transform = _transform;
  _components.push_back(std::move(component));
  if (_scene) ++_scene->_structureVersion;
  if (_scene && !_scene->_copying && !_dying && activeInHierarchy()) _scene->Create(c);
}

// Visits parents before children. The starting object is checked against its whole ancestry; below
// it the own flag is enough, because an inactive parent has kept its children off the stack. The
// visitor must not add or remove components or objects, since the walk holds iterators and raw
// pointers.
void GameObject::CollectInChildren(bool includeInactive, const std::function<void(Component&)>& visit) const {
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

size_t detail::NewTypeSlot() {
  static std::atomic<size_t> next{0};
  return next++;
}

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

GameObject& Scene::Own(std::unique_ptr<GameObject> object) {
  ++_structureVersion;
  object->_sceneIndex = _objects.size();
  _objects.push_back(std::move(object));
  return *_objects.back();
}

GameObject& Scene::CreateObject(std::string name, Transform* parent) {
  auto object = std::unique_ptr<GameObject>(new GameObject());
  object->name = std::move(name);
  object->_scene = this;
  GameObject& ref = Own(std::move(object));
  if (parent) {
    bool copying = _copying;
    _copying = true;  // a new object has no components yet; nothing to activate
    ref._transform->SetParent(parent, false);
    _copying = copying;
  }
  return ref;
}

// Copies a single object without its children; CopyObjects does the walk. A CopyScope must be
// open, because every pair of original and copy is recorded in it for the later Redirect.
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
  detail::CopyScope::Current()->Map(original, *copy);
  detail::CopyScope::Current()->Map(from, to);
  if (parent) {
    // Linked by hand: SetParent would raise versions and compute world placement for a half-made
    // tree. Instantiate and InstantiateAll mark the finished root dirty instead.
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
    detail::CopyScope::Current()->Map(c, *clone);
    clone->_cloner = c._cloner;
    clone->_gameObject = copy.get();
    clone->_transform = copy->_transform;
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
    Own(std::move(copy));
    auto children = from->_transform->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
      work.emplace_back(&(*it)->gameObject(), made->_transform);
  }
  return *root;
}

// All originals share one scope, and Redirect waits until the last tree is copied, so it works
// with the pairs of every tree. Inside an outer copy the roots are returned without being
// activated.
std::vector<GameObject*> Scene::InstantiateAll(std::span<const GameObject* const> originals) {
  detail::CopyScope scope;
  bool wasCopying = _copying;
  _copying = true;
  std::vector<GameObject*> roots;
  for (const GameObject* original : originals) roots.push_back(&CopyObjects(*original));
  scope.Redirect();
  for (GameObject* root : roots) {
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
  detail::CopyScope scope;
  bool wasCopying = _copying;
  _copying = true;
  GameObject* root = &CopyObjects(original);
  scope.Redirect();

  // Done while _copying is set, so SetParent does not activate the tree; that happens once, below,
  // when the parent and the links are in place.
  if (parent) root->_transform->SetParent(parent, false);
  root->_transform->MarkDirty();
  _copying = wasCopying;
  if (!_copying && root->activeInHierarchy()) Activate(*root);
  return *root;
}

GameObject& Scene::Instantiate(const GameObject& original, Vector3 position, Quaternion rotation, Transform* parent) {
  bool wasCopying = _copying;
  _copying = true;  // place it before anything of it runs
  GameObject& copy = Instantiate(original, parent);
  copy._transform->SetPositionAndRotation(position, rotation);
  _copying = wasCopying;
  if (!_copying && copy.activeInHierarchy()) Activate(copy);
  return copy;
}

// Remembers per class which type lists accept it. Lists are appended and keep their index, so
// checked marks where testing left off: with checked at 3 and five lists, just lists 3 and 4 are
// cast, and the next component of that class costs no casts.
Scene::Kind& Scene::KindOf(Component& c) const {
  Kind& kind = _kinds[&typeid(c)];
  for (; kind.checked < _typeLists.size(); ++kind.checked)
    if (_typeLists[kind.checked]->cast(c)) kind.lists.push_back(static_cast<uint32_t>(kind.checked));
  return kind;
}

void Scene::Join(detail::TypeList& list, Component& c) {
  // Entries of gone components are dropped now and then, so that a list never holds more than
  // twice what is alive.
  if (list.entries.size() >= list.sweepAt) {
    std::erase_if(list.entries, [](const detail::TypeList::Entry& e) { return !Object::Find(e.component); });
    // With 5 entries left the next sweep comes at 16, with 40 left at 80, so one sweep's cost is
    // spread over many joins.
    list.sweepAt = std::max<size_t>(16, list.entries.size() * 2);
  }
  list.entries.push_back({c.id(), list.cast(c)});
}

// Builds a list on first request and fills it from the components already created; later ones come
// in through Create. Slots hold the list's index plus one, so that zero can mean no list yet.
const detail::TypeList& Scene::ListOf(size_t slot, void* (*cast)(Component&)) const {
  if (slot < _typeListOfSlot.size() && _typeListOfSlot[slot]) return *_typeLists[_typeListOfSlot[slot] - 1];
  if (slot >= _typeListOfSlot.size()) _typeListOfSlot.resize(slot + 1);
  _typeLists.push_back(std::make_unique<detail::TypeList>());
  detail::TypeList& list = *_typeLists.back();
  list.cast = cast;
  const auto index = static_cast<uint32_t>(_typeLists.size() - 1);
  _typeListOfSlot[slot] = index + 1;
  for (Component* c : _components) {
    if (!c) continue;
    const Kind& kind = KindOf(*c);  // the new list is the last one a class can belong to
    if (!kind.lists.empty() && kind.lists.back() == index) Join(list, *c);
  }
  return list;
}

// Registers the component completely before OnCreate, so the lists already hold it when that
// callback runs. The transform stops after its flag: it joins no list and gets no callbacks.
void Scene::Create(Component& c) {
  c._created = true;
  if (&c == c._gameObject->_transform) return;
  c._index = _components.size();
  _components.push_back(&c);
  for (uint32_t list : KindOf(c).lists) Join(*_typeLists[list], c);
  // Joins the runner list of every step; RunStep takes it out again after a call that leaves its
  // idle bit set.
  for (size_t list = 0; list < _runners.size(); ++list) {
    c._runnerSlot[list] = static_cast<uint32_t>(_runners[list].size());
    _runners[list].push_back(&c);
  }
  _pendingFirstFrame.push_back(c.id());
  ObjectId id = c.id();
  c.OnCreate();
  // OnCreate may have destroyed the component, so the id kept from before decides whether c may
  // still be touched.
  if (Object::Find(id)) Refresh(c);
}

// Acts just when the wanted state differs from _live, so repeated calls do nothing. _live changes
// before the callback, so a nested Refresh compares with the new state.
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

// Gives components their first Create, or a Refresh if they were created before, so a second
// activation brings OnEnable without another OnCreate. Children inactive by their own flag are
// passed over until that flag is set.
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
      o = FindObject(objectId);  // a step may have destroyed or deactivated its own object
      if (o && !o->activeInHierarchy()) break;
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

// Runs the ending callbacks but frees nothing; the caller does that. A live component gets
// OnDisable, then OnDestroy if it was ever created. _destroyed is set before OnDestroy, so a
// second Retire from inside it returns at once.
void Scene::Retire(Component& c) {
  if (c._destroyed) return;
  ++_structureVersion;
  _engine.routines().StopAll(c);
  if (c._live) {
    c._live = false;
    c.OnDisable();
  }
  c._destroyed = true;
  if (c._created && &c != c._gameObject->_transform) {
    c.OnDestroy();
    _components[c._index] = nullptr;
    for (size_t list = 0; list < _runners.size(); ++list) LeaveRunners(c, list);
    ++_nullComponents;
  }
}

// Marks the whole subtree dying before any callback runs: from then on SetActive and Attach run no
// callbacks there, and a nested DestroyNow on one of these objects returns at once. Components are
// retired parents first, but memory is freed children first.
void Scene::DestroyNow(GameObject& object) {
  if (object._dying) return;
  ++_structureVersion;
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
    if (GameObject* o = FindObject(*it)) {
      _objects[o->_sceneIndex].reset();
      ++_nullObjects;
    }
  }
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

// Queues the object for EndOfFrame. A negative delay counts as zero: at time 10, a delay of 2 is
// due at 12 and a delay of -1 at 10.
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
      // Find gives null for a target that is already gone, and both casts pass null on, so a
      // target queued twice is destroyed once.
      Object* target = Object::Find(id);
      if (auto* object = dynamic_cast<GameObject*>(target))
        DestroyNow(*object);
      else if (auto* component = dynamic_cast<Component*>(target))
        DestroyComponentNow(*component);
    }
  }
  Compact();
}

// Indices are positions, so erasing means renumbering everything kept. With 4 of 10 places empty a
// list is left alone; with 5 it is closed up.
void Scene::Compact() {
  // Once half the entries are gone; until then walks skip them, so destroying stays linear.
  if (_nullComponents > 0 && _nullComponents * 2 >= _components.size()) {
    std::erase(_components, nullptr);
    for (size_t i = 0; i < _components.size(); ++i) _components[i]->_index = i;
    _nullComponents = 0;
  }
  if (_nullObjects > 0 && _nullObjects * 2 >= _objects.size()) {
    std::erase(_objects, nullptr);
    for (size_t i = 0; i < _objects.size(); ++i) _objects[i]->_sceneIndex = i;
    _nullObjects = 0;
  }
}

std::vector<GameObject*> Scene::roots() const {
  std::vector<GameObject*> out;
  for (auto& o : _objects)
    if (o && !o->_transform->_parent) out.push_back(o.get());
  return out;
}

// Matches the first name against root objects and hands the rest to Transform::Find. If the rest
// is not found below one root, later roots of the same name are still tried. Inactive objects are
// found as well.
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

// Leaves a hole instead of erasing, because RunStep may be walking this list by index. kNoRunner
// makes a second call do nothing.
void Scene::LeaveRunners(Component& c, size_t list) {
  uint32_t& slot = c._runnerSlot[list];
  if (slot == Component::kNoRunner) return;
  _runners[list][slot] = nullptr;
  slot = Component::kNoRunner;
  _runnerHoles[list] = true;
}

template <class Step>
void Scene::RunStep(size_t list, Step step) {
  // Components created during the step have not had their first frame yet and wait.
  const std::vector<Component*>& runners = _runners[list];
  const uint8_t idleBit = Component::IdleBit(list);
  for (size_t k = 0; k < runners.size(); ++k) {
    Component* c = runners[k];
    if (!c || !c->_live || !c->_started) continue;
    step(*c);
    // Unless the step retired it, which emptied its place already.
    if (runners[k] == c && (c->_idleSteps & idleBit)) LeaveRunners(*c, list);
  }
  if (!_runnerHoles[list]) return;
  _runnerHoles[list] = false;
  std::vector<Component*>& kept = _runners[list];
  // Erasing keeps the running order but shifts positions, so the stored slots must be renumbered
  // before LeaveRunners uses them again.
  std::erase(kept, nullptr);
  for (size_t k = 0; k < kept.size(); ++k) kept[k]->_runnerSlot[list] = static_cast<uint32_t>(k);
}

// Swapping the queue out means components created by OnFirstFrame wait for the next call.
// Components that are not live go back into the queue.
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
  RunStep(Component::kPhysicsStep, [](Component& c) { c.OnPhysicsStep(); });
}
void Scene::RunFrames() {
  RunStep(Component::kFrameStep, [](Component& c) { c.OnFrame(); });
}
void Scene::RunAfterFrames() {
  RunStep(Component::kAfterFrameStep, [](Component& c) { c.OnAfterFrame(); });
}

}  // namespace platform
