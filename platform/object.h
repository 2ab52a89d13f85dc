#pragma once
// Objects, weak references to them, and the component base.
//
// Every game object and component has an id in one object table; a weak reference (Ref<T>)
// holds the id and reads empty once its target is destroyed.

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/routine.h"

namespace platform {

class Engine;
class Scene;
class GameObject;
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
/// While a tree is being copied, references copied into the new objects are tracked, so that
/// those pointing inside the tree can be redirected to the copies. Scopes nest; the innermost
/// one tracks.
class CopyScope {
 public:
  CopyScope();
  ~CopyScope();
  CopyScope(const CopyScope&) = delete;
  CopyScope& operator=(const CopyScope&) = delete;

  /// The scope tracking copied references, or null outside a copy.
  static CopyScope* Current();
  void Track(ObjectId* id) { _tracked.push_back(id); }
  /// Notes that copy was made from original.
  void Map(const Object& original, const Object& copy);
  /// Ends tracking and points the tracked references that name an original at its copy.
  void Redirect();

 private:
  static uint64_t Key(ObjectId id) { return (uint64_t{id.index} << 32) | id.generation; }

  CopyScope* _outer;
  bool _ended = false;
  std::vector<ObjectId*> _tracked;
  std::unordered_map<uint64_t, ObjectId> _copies;  // key of an original -> its copy
};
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
  requires std::convertible_to<U*, T*> Ref(const Ref<U>& other) : Ref(other.get()) {}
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
    if (!_id) return;
    if (detail::CopyScope* scope = detail::CopyScope::Current()) scope->Track(&_id);
  }
  ObjectId _id;
};

/// Working state of a component that a copy of the component does not take: the copy starts
/// with a fresh value (adapter records, caches, the state a player is in).
template <class T>
struct NotCopied {
  T value{};
  NotCopied() = default;
  NotCopied(const NotCopied&) {}
  NotCopied& operator=(const NotCopied&) { return *this; }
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
  Transform& transform() const { return *_transform; }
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
  virtual void OnCreate() {}      // once, when the object is first active
  virtual void OnEnable() {}      // each time it becomes active and enabled
  virtual void OnDisable() {}     // each time it stops being active and enabled
  virtual void OnFirstFrame() {}  // once, before its first per-frame step
  // The defaults note that they were not overridden, so the loop stops calling them.
  virtual void OnPhysicsStep() { _idleSteps |= IdleBit(kPhysicsStep); }    // every 0.02 s, before the physics step
  virtual void OnFrame() { _idleSteps |= IdleBit(kFrameStep); }            // once per frame
  virtual void OnAfterFrame() { _idleSteps |= IdleBit(kAfterFrameStep); }  // once per frame, after tweens and routines
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnTriggerLeave(Collider& /*other*/) {}
  virtual void OnCollisionEnter(const Collision& /*collision*/) {}
  virtual void OnDestroy() {}  // once, when destruction takes effect (after OnCreate)

 private:
  friend class GameObject;
  friend class Scene;
  using Cloner = std::unique_ptr<Component> (*)(const Component&);

  // The steps the frame loop calls on every component, and the bits of those it does not override.
  enum LoopStep : size_t { kPhysicsStep, kFrameStep, kAfterFrameStep, kLoopSteps };
  static constexpr uint8_t IdleBit(size_t step) { return static_cast<uint8_t>(1u << step); }
  static constexpr uint32_t kNoRunner = ~uint32_t{0};

  GameObject* _gameObject = nullptr;
  Transform* _transform = nullptr;  // its object's, kept here for the many who reach it each frame
  Cloner _cloner = nullptr;
  uint8_t _idleSteps = 0;  // per-frame steps this component does not override
  std::array<uint32_t, kLoopSteps> _runnerSlot{kNoRunner, kNoRunner,
                                               kNoRunner};  // its place in the scene's list of each step that it takes
  size_t _index = 0;                                        // place in the scene's creation-ordered list
  bool _enabled = true;
  bool _created = false;
  bool _live = false;     // OnEnable called and OnDisable not yet
  bool _started = false;  // OnFirstFrame called
  bool _destroyed = false;
};

}  // namespace platform
