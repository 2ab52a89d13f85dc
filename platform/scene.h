#pragma once
// Scene objects, components, transforms, weak references and templates.
//
// The scene owns every live object; an object owns its components; lifetimes follow the
// transform hierarchy (children go with their parent). Everything is reached through weak
// references (Ref<T>) that read empty once their target is destroyed.

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/math.h"
#include "platform/routine.h"

namespace platform {

class Engine;
class Scene;
class GameObject;
class Component;
class Transform;
class Collider;
struct Collision;

/// Index + generation into the object table; zero is null.
struct ObjectId {
  uint32_t index = 0;
  uint32_t generation = 0;
  explicit operator bool() const { return index != 0; }
  friend bool operator==(ObjectId, ObjectId) = default;
};

/// Base of everything a weak reference can point at: game objects and components.
class Object {
 public:
  Object();
  Object(const Object&);  // a copy is a new object with an id of its own
  Object& operator=(const Object&) { return *this; }
  virtual ~Object();

  ObjectId id() const { return _id; }
  /// The live object with this id, or null once it is gone.
  static Object* Find(ObjectId id);

 private:
  ObjectId _id;
};

namespace detail {
// While a template is being copied, references copied into the new objects are tracked so
// that those pointing inside the template can be redirected to the copies.
void TrackCopiedReference(ObjectId* id);
bool IsCopyingTemplate();
}  // namespace detail

/// Weak reference to an object or component. Tests false once the target is destroyed.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : _id(target ? static_cast<const Object*>(target)->id() : ObjectId{}) {}
  Ref(T& target) : _id(static_cast<const Object&>(target).id()) {}
  Ref(const Ref& other) : _id(other._id) { Track(); }
  template <class U>
    requires std::convertible_to<U*, T*>
  Ref(const Ref<U>& other) : Ref(other.get()) {}
  Ref& operator=(const Ref& other) {
    _id = other._id;
    Track();
    return *this;
  }

  /// The target, or null when it was never set or is destroyed.
  T* get() const { return static_cast<T*>(Object::Find(_id)); }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  ObjectId id() const { return _id; }
  void reset() { _id = {}; }

  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
  friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

 private:
  void Track() {
    if (_id && detail::IsCopyingTemplate()) detail::TrackCopiedReference(&_id);
  }
  ObjectId _id;
};

/// A component: data-file settings as public fields, working state private. The lifecycle
/// steps are called by the scene and the frame loop; override the ones you need.
class Component : public Object {
 public:
  Component() = default;
  Component(const Component& other) : Object(other), _enabled(other._enabled) {}
  Component& operator=(const Component&) = delete;
  ~Component() override;

  GameObject& gameObject() const { return *_gameObject; }
  Transform& transform() const;
  Scene& scene() const;
  Engine& engine() const;

  bool enabled() const { return _enabled; }
  void SetEnabled(bool enabled);
  /// Enabled, and its object is active in the hierarchy.
  bool isActiveAndEnabled() const;

  /// The registered type name (e.g. "Rigidbody"), or "" for unregistered components.
  std::string_view typeName() const;

  /// Starts a routine owned by this component; it runs at once up to its first wait.
  RoutineHandle StartRoutine(Routine routine);
  /// Stops it and clears the handle; safe on an empty handle.
  void StopRoutine(RoutineHandle& handle);
  void StopAllRoutines();

  // Lifecycle, in the order the frame loop calls them.
  virtual void OnCreate() {}        // once, when the object is first active
  virtual void OnEnable() {}        // each time it becomes active and enabled
  virtual void OnDisable() {}       // each time it stops being active and enabled
  virtual void OnFirstFrame() {}    // once, before its first per-frame step
  // The defaults note that they were not overridden, so the loop stops calling them.
  virtual void OnPhysicsStep() { _idleSteps |= kIdlePhysics; }  // every 0.02 s, before the physics step
  virtual void OnFrame() { _idleSteps |= kIdleFrame; }           // once per frame
  virtual void OnAfterFrame() { _idleSteps |= kIdleAfterFrame; } // once per frame, after tweens and routines
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnTriggerLeave(Collider& /*other*/) {}
  virtual void OnCollisionEnter(const Collision& /*collision*/) {}
  virtual void OnDestroy() {}       // once, when destruction takes effect (after OnCreate)

 private:
  friend class GameObject;
  friend class Scene;
  using Cloner = std::unique_ptr<Component> (*)(const Component&);

  static constexpr uint8_t kIdlePhysics = 1, kIdleFrame = 2, kIdleAfterFrame = 4;

  GameObject* _gameObject = nullptr;
  Cloner _cloner = nullptr;
  uint8_t _idleSteps = 0;  // per-frame steps this component does not override
  size_t _index = 0;  // place in the scene's creation-ordered list
  bool _enabled = true;
  bool _created = false;
  bool _live = false;     // OnEnable called and OnDisable not yet
  bool _started = false;  // OnFirstFrame called
  bool _destroyed = false;
};

/// Placement of an object; always the first component of its object.
class Transform final : public Component {
 public:
  Vector3 localPosition() const { return _localPosition; }
  Quaternion localRotation() const { return _localRotation; }
  Vector3 localScale() const { return _localScale; }
  Vector3 localEulerAngles() const { return _localRotation.eulerAngles(); }
  void SetLocalPosition(Vector3 p);
  void SetLocalRotation(Quaternion q);
  void SetLocalScale(Vector3 s);
  void SetLocalEulerAngles(Vector3 degrees) { SetLocalRotation(Quaternion::Euler(degrees)); }

  Vector3 position() const;
  Quaternion rotation() const;
  /// Product of the local scales up the hierarchy (no skew).
  Vector3 lossyScale() const;
  Vector3 eulerAngles() const { return rotation().eulerAngles(); }
  void SetPosition(Vector3 p);
  void SetRotation(Quaternion q);
  void SetEulerAngles(Vector3 degrees) { SetRotation(Quaternion::Euler(degrees)); }
  void SetPositionAndRotation(Vector3 p, Quaternion q);

  Vector3 forward() const { return rotation() * Vector3::forward(); }
  Vector3 up() const { return rotation() * Vector3::up(); }
  Vector3 right() const { return rotation() * Vector3::right(); }

  Vector3 TransformPoint(Vector3 local) const;
  Vector3 InverseTransformPoint(Vector3 world) const;
  Vector3 TransformDirection(Vector3 local) const { return rotation() * local; }
  Vector3 InverseTransformDirection(Vector3 world) const;
  Matrix4x4 localToWorldMatrix() const;

  /// Moves in world space, or in the object's own axes.
  void Translate(Vector3 delta, bool selfSpace = false);
  /// Turns by Euler angles, about the object's own axes by default.
  void Rotate(Vector3 eulerDegrees, bool selfSpace = true);
  void LookAt(Vector3 worldPoint, Vector3 worldUp = Vector3::up());

  Transform* parent() const { return _parent; }
  /// Re-parents; by default the world placement stays as it was.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  std::span<Transform* const> children() const { return _children; }
  int childCount() const { return static_cast<int>(_children.size()); }
  Transform* GetChild(int index) const { return _children.at(index); }
  int GetSiblingIndex() const;
  /// Child by relative path of names, "Arm/Hand"; null when absent.
  Transform* Find(std::string_view path) const;
  Transform& root();
  bool IsChildOf(const Transform& ancestor) const;

  /// Bumped whenever the world placement may have changed; adapters compare it.
  uint64_t version() const { return _version; }

 private:
  friend class GameObject;
  friend class Scene;
  void MarkDirty();
  void UpdateWorld() const;

  Vector3 _localPosition;
  Quaternion _localRotation;
  Vector3 _localScale = Vector3::one();
  Transform* _parent = nullptr;
  std::vector<Transform*> _children;
  mutable Vector3 _worldPosition;
  mutable Quaternion _worldRotation;
  mutable Vector3 _worldScale = Vector3::one();
  mutable bool _dirty = true;
  uint64_t _version = 0;
};

class GameObject final : public Object {
 public:
  std::string name;
  std::string tag = "Untagged";
  /// 0..31; the layer table in the game's data names them.
  int layer = 0;

  Transform& transform() const { return *_transform; }
  Scene* scene() const { return _scene; }
  /// True for objects of a loaded template, which take no part in the frame.
  bool isTemplate() const { return _scene == nullptr; }

  bool activeSelf() const { return _activeSelf; }
  /// The object and all its ancestors are active.
  bool activeInHierarchy() const;
  void SetActive(bool active);
  bool CompareTag(std::string_view t) const { return tag == t; }

  /// Adds a component; on an active live object its creation and enable steps run at once.
  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *owned;
    if constexpr (std::is_copy_constructible_v<T>) {
      owned->_cloner = [](const Component& c) -> std::unique_ptr<Component> {
        return std::make_unique<T>(static_cast<const T&>(c));
      };
    }
    Attach(std::move(owned));
    return ref;
  }
  /// Adds an already made component (the data loader's factories use this).
  Component& AddComponent(std::unique_ptr<Component> component, Component::Cloner cloner);

  /// First component of type T on this object, enabled or not.
  template <class T>
  T* GetComponent() const {
    for (auto& c : _components)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->_destroyed) return t;
    return nullptr;
  }
  /// This object first, then its ancestors.
  template <class T>
  T* GetComponentInParent() const {
    for (const Transform* t = _transform; t; t = t->parent())
      if (auto* found = t->gameObject().GetComponent<T>()) return found;
    return nullptr;
  }
  /// This object and its descendants, depth first; inactive ones only when asked.
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren(includeInactive, [&out](Component& c) {
      if (auto* t = dynamic_cast<T*>(&c)) out.push_back(t);
    });
    return out;
  }
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    auto all = GetComponentsInChildren<T>(includeInactive);
    return all.empty() ? nullptr : all.front();
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : _components)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->_destroyed) out.push_back(t);
    return out;
  }
  std::span<const std::unique_ptr<Component>> components() const { return _components; }

  /// "/Level/Station1/Door" for a live object.
  std::string path() const;
  /// Marked for destruction at the end of the frame (still usable until then).
  bool isDestroying() const { return _destroying; }

 private:
  friend class Scene;
  friend class Component;
  friend class Transform;
  friend class Template;
  GameObject();

  void Attach(std::unique_ptr<Component> component);
  void CollectInChildren(bool includeInactive, const std::function<void(Component&)>& visit) const;

  Scene* _scene = nullptr;
  Transform* _transform = nullptr;
  std::vector<std::unique_ptr<Component>> _components;
  bool _activeSelf = true;
  bool _destroying = false;  // Destroy() asked for, takes effect at the end of the frame
  bool _dying = false;       // destruction under way
};

/// A loaded template: an inert tree of objects that instances are copied from.
class Template {
 public:
  explicit Template(std::string name);
  ~Template();
  Template(const Template&) = delete;
  Template& operator=(const Template&) = delete;

  const std::string& name() const { return _name; }
  GameObject& root() const { return *_objects.front(); }
  /// Creates an inert object under parent (null: the root, which must come first).
  GameObject& CreateObject(std::string name, GameObject* parent);

 private:
  std::string _name;
  std::vector<std::unique_ptr<GameObject>> _objects;
};

/// The live object tree, with the per-frame bookkeeping of components.
class Scene {
 public:
  explicit Scene(Engine& engine);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  Engine& engine() const { return _engine; }

  /// A new active object at the root, or under parent.
  GameObject& CreateObject(std::string name, Transform* parent = nullptr);
  /// Deep copy of a template or live tree; references inside it are redirected to the copy.
  /// An active copy runs creation and enable of all its components before this returns.
  GameObject& Instantiate(const GameObject& original, Transform* parent = nullptr);
  GameObject& Instantiate(const GameObject& original, Vector3 position, Quaternion rotation,
                          Transform* parent = nullptr);
  GameObject& Instantiate(const Template& tree, Transform* parent = nullptr) {
    return Instantiate(tree.root(), parent);
  }
  /// Copies several trees at the root as one: references between them are redirected to the
  /// copies too (a scene file's top-level objects). Activation follows, tree by tree.
  std::vector<GameObject*> InstantiateAll(std::span<const GameObject* const> originals);

  /// Destruction at the end of the current frame, or after delay seconds of game time.
  void Destroy(GameObject& object, float delay = 0);
  void Destroy(Component& component, float delay = 0);
  /// Destruction at once; only for the level replaced by a load.
  void DestroyImmediate(GameObject& object);

  /// Roots in creation order.
  std::vector<GameObject*> roots() const;
  /// Object by absolute path "/A/B"; null when absent.
  GameObject* Find(std::string_view path) const;
  /// First active, enabled component of type T, in creation order.
  template <class T>
  T* FindFirst() const {
    for (Component* c : _components)
      if (c && c->isActiveAndEnabled())
        if (auto* t = dynamic_cast<T*>(c)) return t;
    return nullptr;
  }
  /// All active, enabled components of type T, in creation order.
  template <class T>
  std::vector<T*> FindAll() const {
    std::vector<T*> out;
    for (Component* c : _components)
      if (c && c->isActiveAndEnabled())
        if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
    return out;
  }
  std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;

  /// Components that have run their creation step, in creation order (nulls are gone ones).
  std::span<Component* const> components() const { return _components; }

  // Called by the frame loop.
  void RunFirstFrames();
  void RunPhysicsSteps();
  void RunFrames();
  void RunAfterFrames();
  /// Destructions due now take effect.
  void EndOfFrame(double gameTime);

 private:
  friend class GameObject;
  friend class Component;
  friend class Transform;
  struct PendingDestroy {
    ObjectId target;  // an object or a component
    double dueTime;
  };

  // Runs the lifecycle steps due after root's subtree changed activation.
  void Activate(GameObject& root);
  void Deactivate(GameObject& root);
  void Refresh(Component& c);
  void Create(Component& c);
  void Retire(Component& c);
  void DestroyNow(GameObject& object);
  void DestroyComponentNow(Component& component);
  std::unique_ptr<GameObject> CopyTree(const GameObject& original, Transform* parent);
  GameObject& CopyObjects(const GameObject& original);
  template <class Step>
  void RunStep(uint8_t idleBit, Step step);
  void Compact();

  Engine& _engine;
  std::vector<std::unique_ptr<GameObject>> _objects;  // creation order
  std::vector<Component*> _components;
  std::vector<ObjectId> _pendingFirstFrame;
  std::vector<PendingDestroy> _pendingDestroy;
  size_t _nullComponents = 0;
  bool _copying = false;  // no lifecycle steps while a copy is being built
};

}  // namespace platform
