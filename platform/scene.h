#pragma once
// Game objects, templates and the live scene; this header gives the whole scene API.
//
// The scene owns every live object; an object owns its components; lifetimes follow the
// transform hierarchy (children go with their parent). Everything is reached through weak
// references (Ref<T>) that read empty once their target is destroyed.

#include <array>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/transform.h"

namespace platform {

namespace detail {
/// A small number for each type that the scene is asked to find, so that it keeps a list of
/// each without hashing the type on every query.
size_t NewTypeSlot();
template <class T>
size_t TypeSlot() {
  static const size_t slot = NewTypeSlot();
  return slot;
}

/// The components of one type (a class or an interface), in creation order. Gone ones stay as
/// ids that no longer resolve until the list is swept.
struct TypeList {
  struct Entry {
    ObjectId component;
    void* target;  // the component seen as the type
  };
  void* (*cast)(Component&) = nullptr;  // the component as the type, or null
  std::vector<Entry> entries;
  size_t sweepAt = 0;  // the size at which entries of gone components are dropped
};
}  // namespace detail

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
  size_t _sceneIndex = 0;    // place in the scene's creation-ordered list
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
  /// First active, enabled component of type T (a class or an interface that components
  /// implement), in creation order. The scene keeps a list of each type asked for.
  template <class T>
  T* FindFirst() const {
    for (const detail::TypeList::Entry& e : ListOf<T>().entries)
      if (auto* c = static_cast<Component*>(Object::Find(e.component)); c && c->isActiveAndEnabled())
        return static_cast<T*>(e.target);
    return nullptr;
  }
  /// All active, enabled components of type T, in creation order.
  template <class T>
  std::vector<T*> FindAll() const {
    std::vector<T*> out;
    FindAll(out);
    return out;
  }
  /// The same into out, whose storage a caller that asks every frame keeps.
  template <class T>
  void FindAll(std::vector<T*>& out) const {
    out.clear();
    for (const detail::TypeList::Entry& e : ListOf<T>().entries)
      if (auto* c = static_cast<Component*>(Object::Find(e.component)); c && c->isActiveAndEnabled())
        out.push_back(static_cast<T*>(e.target));
  }
  std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;

  /// Components that have run their creation step, in creation order (nulls are gone ones).
  std::span<Component* const> components() const { return _components; }
  /// Grows whenever an object or component comes or goes, an object is activated, deactivated
  /// or re-parented, or a component enabled or disabled; caches of the tree compare it.
  uint64_t structureVersion() const { return _structureVersion; }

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
  GameObject& Own(std::unique_ptr<GameObject> object);
  std::unique_ptr<GameObject> CopyTree(const GameObject& original, Transform* parent);
  GameObject& CopyObjects(const GameObject& original);
  template <class T>
  const detail::TypeList& ListOf() const {
    return ListOf(detail::TypeSlot<std::remove_cv_t<T>>(),
                  [](Component& c) -> void* { return dynamic_cast<std::remove_cv_t<T>*>(&c); });
  }
  // The list of a type, made from the components there are on first use.
  const detail::TypeList& ListOf(size_t slot, void* (*cast)(Component&)) const;
  // Which of the type lists a class of component belongs to, found out once per class.
  struct Kind {
    std::vector<uint32_t> lists;
    size_t checked = 0;  // type lists looked at so far
  };
  Kind& KindOf(Component& c) const;
  static void Join(detail::TypeList& list, Component& c);
  template <class Step>
  void RunStep(size_t list, Step step);
  void LeaveRunners(Component& c, size_t list);
  void Compact();

  Engine& _engine;
  std::vector<std::unique_ptr<GameObject>> _objects;  // creation order; nulls are destroyed ones
  size_t _nullObjects = 0;
  std::vector<Component*> _components;
  std::vector<ObjectId> _pendingFirstFrame;
  std::vector<PendingDestroy> _pendingDestroy;
  size_t _nullComponents = 0;
  // Per step of the frame loop: the components not known to skip it, in creation order, so
  // that a frame visits only components with work. Retired ones leave a null until the sweep.
  std::array<std::vector<Component*>, Component::kLoopSteps> _runners;
  std::array<bool, Component::kLoopSteps> _runnerHoles{};
  bool _copying = false;  // no lifecycle steps while a copy is being built
  uint64_t _structureVersion = 0;
  // Made on demand by the queries, which are const.
  mutable std::vector<std::unique_ptr<detail::TypeList>> _typeLists;
  mutable std::vector<uint32_t> _typeListOfSlot;  // type slot -> index in _typeLists + 1; 0 for none
  mutable std::unordered_map<const std::type_info*, Kind> _kinds;
};

}  // namespace platform
