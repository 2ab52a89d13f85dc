/*
 * Moves values and transforms from where they stand to a given end over time, and plays such
 * tweens, callbacks and pauses along the timelines of sequences. The service keeps its nodes in
 * chunked slots and hands out handles of index and generation, which are looked up anew on each
 * use. Update advances the roots in creation order, and a sequence advances its own children with
 * time counted from their start. Ending only marks a node Done; the sweep after the frame frees
 * the slot, so node references hold while callbacks run.
 */
#include "platform/tween.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "platform/curve.h"
#include "platform/engine.h"
#include "platform/registry.h"

namespace platform {

namespace {

// Frame times are floats (1/60 is not exact), so their sums land a hair off the decimal times
// items are placed at; with this slack an item at 0.1 s runs in the sixth frame at 60 fps,
// not the seventh.
constexpr double kTimeEpsilon = 1e-5;  // [Units: s]
// Stands for "no parent" as well as "no child", so it must never become a real slot index.
constexpr uint32_t kNone = UINT32_MAX;
constexpr size_t kPrefetchAhead = 8;  // tweens

// Spherical blend that also accepts t outside 0..1, for eases that overshoot: with a right angle
// between a and b, t = 1.1 weighs them about -0.16 and 0.99, which turns past b.
Quaternion SlerpUnclamped(Quaternion a, Quaternion b, float t) {
  float dot = Quaternion::Dot(a, b);
  // q and -q are the same rotation; without the flip the blend could take the long way around.
  if (dot < 0) {  // the short way
    b = {-b.x, -b.y, -b.z, -b.w};
    dot = -dot;
  }
  float wa = 1 - t, wb = t;
  // Nearly equal rotations keep the linear weights: sin(theta) gets close to 0 as a divisor, and
  // rounding can push dot above 1, where acos gives NaN. Normalizing at the end restores unit
  // length.
  if (dot < 0.9995f) {
    float theta = std::acos(dot);
    float s = std::sin(theta);
    wa = std::sin((1 - t) * theta) / s;
    wb = std::sin(t * theta) / s;
  }
  return Quaternion{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}.normalized();
}

// False for NaN too.
bool ValidTime(float seconds) { return seconds >= 0; }

}  // namespace

// A live node is either a root, advanced by Update, or an item of exactly one sequence, which then
// advances and frees it.
struct TweenService::Impl {
  // A node goes from Pending to Running at its first advance, then to Done, and back to Free in
  // the sweep; a kill takes it from Pending straight to Done. Only Pending nodes may join a
  // sequence.
  enum class State : uint8_t { Free, Pending, Running, Done };  // Done: completed or killed

  struct Item {
    double start = 0;        // from the sequence's start [Units: s]
    uint32_t child = kNone;  // a node, or kNone for a callback
    // Set once the callback was taken to run or the child is no longer live, whether it completed
    // or was killed.
    bool done = false;
    std::function<void()> callback;
  };
  // What only some tweens need, kept out of the nodes that the frame walks through.
  struct Extra {
    std::function<void()> onComplete;
    std::unique_ptr<detail::TweenAccessor> accessor;
    std::unique_ptr<Curve> curve;
    std::vector<Item> items;     // a sequence's timeline, sorted by start
    // Children waiting here already have their parent set, so Kill and Free must walk this list as
    // well as items.
    std::vector<Item> incoming;  // added while the sequence is advancing; merged after it
    double lastPlaced = 0;       // start of the last Append, Insert or AppendInterval
    bool advancing = false;
  };
  struct Node {
    // Never 0, since Find takes 0 for a handle to nothing.
    uint32_t generation = 1;
    State state = State::Free;
    bool isSequence = false;
    Type type = Type::Float;
    Target target = Target::Pointer;
    Ease ease = kDefaultEase;
    uint32_t parent = kNone;
    ObjectId object;  // the transform of a transform tween
    ObjectId owner;
    // Fixed for a tween; for a sequence it grows as items and intervals are added.
    float duration = 0;
    float invDuration = 0;  // 1 / duration, for tweens
    // Summed over frames for a root; for a child it is overwritten with the sequence's time less
    // the item's start.
    double elapsed = 0;
    // Read from the target at the first advance, not at creation, so a tween late in a sequence
    // sets out from what earlier ones left behind.
    float start[4] = {0, 0, 0, 0};
    float end[4] = {0, 0, 0, 0};
    // Dereferenced unchecked on every advance, so the value must outlive the tween, or the tween
    // needs an owner that is gone no later than the value.
    void* pointer = nullptr;
    std::unique_ptr<Extra> extra;
  };

  explicit Impl(Log& warnings) : log(warnings) {}

  static bool IsLive(const Node& n) { return n.state == State::Pending || n.state == State::Running; }
  // Resolves a handle to its node, or null when the slot was reused or the node has ended. Done
  // nodes are refused even before the sweep, so a handle reads inactive as soon as its tween ends.
  Node* Find(uint32_t index, uint32_t generation) {
    if (generation == 0 || index >= nodes.size()) return nullptr;
    Node& n = nodes[index];
    return n.generation == generation && IsLive(n) ? &n : nullptr;
  }
  // The sequence being built, or null (and a warning) once it has ended or was killed.
  Node* OpenSequence(uint32_t index, uint32_t generation) {
    Node* n = Find(index, generation);
    if (!n) log.Warning("tween sequence: adding to a sequence that has ended or was killed; ignored");
    return n;
  }
  static Extra& ExtraOf(Node& n) {
    if (!n.extra) n.extra = std::make_unique<Extra>();
    return *n.extra;
  }

  // Each node starts as a root, also one meant for a sequence; AddItem sets its parent later and
  // Sweep then drops it from roots.
  uint32_t NewNode() {
    uint32_t index;
    if (!freeList.empty()) {
      index = freeList.back();
      freeList.pop_back();
    } else {
      index = static_cast<uint32_t>(nodes.size());
      nodes.emplace_back();
    }
    nodes[index].state = State::Pending;
    roots.push_back(index);
    return index;
  }

  // Ends a node and everything below it without running onComplete. The liveness test makes a
  // second kill do nothing and keeps endedRoots from counting a root twice. Killing one item
  // leaves its sequence running.
  void Kill(uint32_t index) {
    Node& n = nodes[index];
    if (!IsLive(n)) return;
    End(n);
    if (n.extra)
      for (auto* list : {&n.extra->items, &n.extra->incoming})
        for (const Item& item : *list)
          if (item.child != kNone) Kill(item.child);
  }

  // Slots are reused only here, between updates, so that a node stays where it is while
  // callbacks run; the generation moves on so that old handles read inactive.
  void Free(uint32_t index) {
    Node& n = nodes[index];
    if (n.extra)
      for (auto* list : {&n.extra->items, &n.extra->incoming})
        for (const Item& item : *list)
          if (item.child != kNone) Free(item.child);
    uint32_t generation = n.generation + 1;
    n = Node{};
    // On wrapping around, the counter skips 0, the value Find rejects.
    n.generation = generation == 0 ? 1 : generation;
    freeList.push_back(index);
  }

  void Sweep() {
    // Frames in which no root ended or joined a sequence skip both scans.
    if (endedRoots == 0) return;
    endedRoots = 0;
    // Items that joined a sequence go first: the sequence frees them, and freeing it clears
    // their parent, so a later entry would read as a root of its own and be freed twice.
    std::erase_if(roots, [this](uint32_t index) { return nodes[index].parent != kNone; });
    std::erase_if(roots, [this](uint32_t index) {
      if (IsLive(nodes[index])) return false;
      Free(index);
      return true;
    });
  }

  // A child is not counted: its slot is freed together with the root that holds it.
  void End(Node& n) {
    n.state = State::Done;
    if (n.parent == kNone) ++endedRoots;
  }

  void Complete(Node& n) {
    // Ending comes before the callback, so that inside it the handle already reads inactive and a
    // Kill has no effect.
    End(n);
    if (n.extra && n.extra->onComplete) {
      // Moved to a local, so whatever the callback captured is released when it returns rather
      // than at the sweep.
      auto callback = std::move(n.extra->onComplete);
      callback();
    }
  }

  // Brings a node to an absolute time on its own clock. A tween whose owner or transform no longer
  // exists is killed here, before anything is read or written, and its onComplete does not run.
  void Advance(uint32_t index, double time) {
    Node& n = nodes[index];
    Object* object = nullptr;
    if ((n.owner && !Object::Find(n.owner)) || (n.object && !(object = Object::Find(n.object)))) {
      Kill(index);
      return;
    }
    // Must be taken before the state changes, as it tells AdvanceValue to read the start value.
    bool first = n.state == State::Pending;
    n.state = State::Running;
    n.elapsed = time;
    if (n.isSequence)
      AdvanceSequence(n, time);
    else
      AdvanceValue(n, object, first, time);
  }

  void AdvanceValue(Node& n, Object* object, bool first, double time) {
    if (first) Read(n, object, n.start);
    // A duration of 0 finishes at the first advance, so its invDuration of 0 is never used.
    bool finished = time + kTimeEpsilon >= n.duration;
    // Pinned to 1 at the end: a frame that reaches 0.52 s of a 0.5 s tween must not give 1.04.
    float u = finished ? 1.0f : static_cast<float>(time) * n.invDuration;
    float f;
    // A curve takes precedence over the ease and is stretched to the tween: with a last key at 2
    // s, a 0.5 s tween at 0.25 s evaluates it at 1 s.
    if (n.extra && n.extra->curve)
      f = n.extra->curve->Evaluate(u * n.extra->curve->lastKeyTime());
    else
      f = Evaluate(n.ease, u);
    float value[4];
    if (n.type == Type::Quaternion) {
      detail::TweenPacking<Quaternion>::Pack(SlerpUnclamped(detail::TweenPacking<Quaternion>::Unpack(n.start),
                                                            detail::TweenPacking<Quaternion>::Unpack(n.end), f),
                                             value);
    } else {
      // f is not clamped, so an ease may overshoot: from 2 to 6 with f = 1.1 gives 6.4.
      for (int i = 0; i < 4; ++i) value[i] = n.start[i] + (n.end[i] - n.start[i]) * f;
    }
    Write(n, object, value);
    // Comes after the write, so onComplete sees the final value in place.
    if (finished) Complete(n);
  }

  // Runs whatever is due in order of start. While advancing is set, Add puts new items in
  // incoming, since an insert into items would invalidate the references this loop holds.
  void AdvanceSequence(Node& n, double time) {
    Extra& extra = *n.extra;
    extra.advancing = true;
    for (Item& item : extra.items) {
      // Items are sorted by start, so nothing after this one is due either.
      if (item.start > time + kTimeEpsilon) break;
      if (item.done) continue;
      if (item.child == kNone) {
        item.done = true;
        auto callback = std::move(item.callback);
        if (callback) callback();
      } else {
        // The slack can let an item in slightly early: start 0.5 at time 0.499995 would give the
        // child a negative time, hence the 0.
        if (IsLive(nodes[item.child])) Advance(item.child, std::max(0.0, time - item.start));
        // A killed child counts as done, so it cannot keep the sequence from completing.
        item.done = !IsLive(nodes[item.child]);
      }
      if (n.state != State::Running) break;  // killed by a callback
    }
    extra.advancing = false;
    // Merged before the allDone test, so an item added by a callback in the last frame keeps the
    // sequence running. It is played from the next update on, even if its start has already
    // passed.
    for (Item& item : extra.incoming) Place(extra.items, std::move(item));
    extra.incoming.clear();
    if (n.state != State::Running) return;
    bool allDone = std::all_of(extra.items.begin(), extra.items.end(), [](const Item& i) { return i.done; });
    // The duration counts as well as the items, because a trailing interval has no item of its
    // own. A sequence with neither completes at its first advance.
    if (allDone && time + kTimeEpsilon >= n.duration) Complete(n);
  }

  static void Place(std::vector<Item>& items, Item item) {
    // upper_bound puts an item after those with the same start, so equal times run in the order
    // they were added.
    auto at = std::upper_bound(items.begin(), items.end(), item.start,
                               [](double t, const Item& i) { return t < i.start; });
    items.insert(at, std::move(item));
  }

  void Add(Node& sequence, Item item) {
    Extra& extra = ExtraOf(sequence);
    if (extra.advancing)
      extra.incoming.push_back(std::move(item));
    else
      Place(extra.items, std::move(item));
  }

  // object is null for Pointer and Accessor targets, which do not touch transform; for the others
  // Advance has already found it. A new Target or Type needs a case both here and in Write.
  static void Read(Node& n, Object* object, float* out) {
    auto* transform = static_cast<Transform*>(object);
    switch (n.target) {
      case Target::Pointer:
        switch (n.type) {
          case Type::Float: detail::TweenPacking<float>::Pack(*static_cast<float*>(n.pointer), out); break;
          case Type::Vector3: detail::TweenPacking<Vector3>::Pack(*static_cast<Vector3*>(n.pointer), out); break;
          case Type::Color: detail::TweenPacking<Color>::Pack(*static_cast<Color*>(n.pointer), out); break;
          case Type::Quaternion:
            detail::TweenPacking<Quaternion>::Pack(*static_cast<Quaternion*>(n.pointer), out);
            break;
        }
        break;
      case Target::Accessor: n.extra->accessor->Get(out); break;
      case Target::Position: detail::TweenPacking<Vector3>::Pack(transform->position(), out); break;
      case Target::LocalPosition: detail::TweenPacking<Vector3>::Pack(transform->localPosition(), out); break;
      case Target::Rotation: detail::TweenPacking<Quaternion>::Pack(transform->rotation(), out); break;
      case Target::LocalRotation: detail::TweenPacking<Quaternion>::Pack(transform->localRotation(), out); break;
      case Target::LocalScale: detail::TweenPacking<Vector3>::Pack(transform->localScale(), out); break;
    }
  }

  static void Write(Node& n, Object* object, const float* in) {
    auto* transform = static_cast<Transform*>(object);
    switch (n.target) {
      case Target::Pointer:
        switch (n.type) {
          case Type::Float: *static_cast<float*>(n.pointer) = in[0]; break;
          case Type::Vector3: *static_cast<Vector3*>(n.pointer) = detail::TweenPacking<Vector3>::Unpack(in); break;
          case Type::Color: *static_cast<Color*>(n.pointer) = detail::TweenPacking<Color>::Unpack(in); break;
          case Type::Quaternion:
            *static_cast<Quaternion*>(n.pointer) = detail::TweenPacking<Quaternion>::Unpack(in);
            break;
        }
        break;
      case Target::Accessor: n.extra->accessor->Set(in); break;
      case Target::Position: transform->SetPosition(detail::TweenPacking<Vector3>::Unpack(in)); break;
      case Target::LocalPosition: transform->SetLocalPosition(detail::TweenPacking<Vector3>::Unpack(in)); break;
      case Target::Rotation: transform->SetRotation(detail::TweenPacking<Quaternion>::Unpack(in)); break;
      case Target::LocalRotation: transform->SetLocalRotation(detail::TweenPacking<Quaternion>::Unpack(in)); break;
      case Target::LocalScale: transform->SetLocalScale(detail::TweenPacking<Vector3>::Unpack(in)); break;
    }
  }

  // Nodes in chunks, so that they stay put while callbacks create more.
  class NodeStore {
   public:
    // Unchecked, so i must be below size(). With 1024 to a chunk, index 1500 is slot 476 of chunk
    // 1.
    Node& operator[](uint32_t i) { return _chunks[i / kChunk][i % kChunk]; }
    const Node& operator[](uint32_t i) const { return _chunks[i / kChunk][i % kChunk]; }
    uint32_t size() const { return _size; }
    void emplace_back() {
      // Growing _chunks moves only the pointers; the nodes they point to keep their addresses.
      if (_size % kChunk == 0) _chunks.push_back(std::make_unique<Node[]>(kChunk));
      ++_size;
    }

   private:
    static constexpr uint32_t kChunk = 1024;
    std::vector<std::unique_ptr<Node[]>> _chunks;
    uint32_t _size = 0;
  };

  Log& log;
  NodeStore nodes;
  std::vector<uint32_t> freeList;
  std::vector<uint32_t> roots;  // nodes outside sequences, in creation order
  size_t endedRoots = 0;        // roots that ended or joined a sequence since the last sweep
  // Set while roots are being advanced, so that an Update called from a callback returns at once.
  bool updating = false;
};

// ---- the service -------------------------------------------------------------------------

TweenService::TweenService(Engine& engine) : _engine(engine), _impl(std::make_unique<Impl>(engine.log())) {}

// Defined here, where Impl is a complete type, as its unique_ptr requires. Tweens still live are
// dropped without their onComplete.
TweenService::~TweenService() = default;

void TweenService::Update(float deltaTime) {
  // Written as a negation so that NaN is turned away along with 0 and negative steps.
  if (!(deltaTime > 0) || _impl->updating) return;
  Impl& impl = *_impl;
  impl.updating = true;
  // Those created from here on, by callbacks, wait for the next frame.
  size_t count = impl.roots.size();
  for (size_t i = 0; i < count; ++i) {
    // Transforms lie apart in memory: ask for one a few tweens ahead, so that it has
    // arrived by the time its tween writes it.
    if (i + kPrefetchAhead < count) {
      // Only a hint to the processor: it asks for the first 256 bytes of the object, in four steps
      // of 64, and skips an object that is gone.
      const Impl::Node& ahead = impl.nodes[impl.roots[i + kPrefetchAhead]];
      if (ahead.object)
        if (const auto* bytes = reinterpret_cast<const char*>(Object::Find(ahead.object)))
          for (int line = 0; line < 4; ++line) __builtin_prefetch(bytes + line * 64, 1);
    }
    uint32_t index = impl.roots[i];
    Impl::Node& n = impl.nodes[index];
    // A callback earlier in this frame may have killed this root or put it into a sequence; its
    // entry stays in roots until the sweep, so both are tested.
    if (n.parent == kNone && Impl::IsLive(n)) impl.Advance(index, n.elapsed + deltaTime);
  }
  impl.updating = false;
  impl.Sweep();
}

// The common end of all tween creation. Nothing is read from the target yet and nothing moves
// before the next Update, which leaves time to set an ease or join a sequence.
Tween TweenService::Create(Type type, Target target, void* pointer, std::unique_ptr<detail::TweenAccessor> accessor,
                           const float* end, float duration, ObjectId object, ObjectId owner) {
  if (!ValidTime(duration)) {
    _engine.log().Warning("tween: duration " + std::to_string(duration) + " is not a number >= 0; using 0");
    duration = 0;
  }
  uint32_t index = _impl->NewNode();
  Impl::Node& n = _impl->nodes[index];
  n.type = type;
  n.target = target;
  n.pointer = pointer;
  n.object = object;
  n.owner = owner;
  n.duration = duration;
  n.invDuration = duration > 0 ? 1 / duration : 0;
  // Copies four floats whatever the type, so callers with three components pad with 0.
  std::copy(end, end + 4, n.end);
  // The blend takes acos of a dot product, which is the angle only between unit quaternions.
  if (type == Type::Quaternion) {
    Quaternion q = detail::TweenPacking<Quaternion>::Unpack(end).normalized();
    detail::TweenPacking<Quaternion>::Pack(q, n.end);
  }
  if (accessor) Impl::ExtraOf(n).accessor = std::move(accessor);
  return Tween(this, index, n.generation);
}

// Keeps the transform's id rather than a pointer, so Advance can notice that it was destroyed.
Tween TweenService::CreateForTransform(const char* what, Type type, Target target, const Ref<Transform>& transform,
                                       const float* end, float duration, ObjectId owner) {
  if (!transform) {
    _engine.log().Warning(std::string("tween: ") + what + " without a live transform; nothing moves");
    return {};
  }
  return Create(type, target, nullptr, nullptr, end, duration, transform.id(), owner);
}

Tween TweenService::MoveTo(Ref<Transform> target, Vector3 end, float duration, Ref<Object> owner) {
  float packed[4] = {end.x, end.y, end.z, 0};
  return CreateForTransform("MoveTo", Type::Vector3, Target::Position, target, packed, duration, owner.id());
}

Tween TweenService::LocalMoveTo(Ref<Transform> target, Vector3 end, float duration, Ref<Object> owner) {
  float packed[4] = {end.x, end.y, end.z, 0};
  return CreateForTransform("LocalMoveTo", Type::Vector3, Target::LocalPosition, target, packed, duration, owner.id());
}

Tween TweenService::RotateTo(Ref<Transform> target, Quaternion end, float duration, Ref<Object> owner) {
  float packed[4] = {end.x, end.y, end.z, end.w};
  return CreateForTransform("RotateTo", Type::Quaternion, Target::Rotation, target, packed, duration, owner.id());
}

Tween TweenService::LocalRotateTo(Ref<Transform> target, Quaternion end, float duration, Ref<Object> owner) {
  float packed[4] = {end.x, end.y, end.z, end.w};
  return CreateForTransform("LocalRotateTo", Type::Quaternion, Target::LocalRotation, target, packed, duration,
                            owner.id());
}

Tween TweenService::LocalScaleTo(Ref<Transform> target, Vector3 end, float duration, Ref<Object> owner) {
  float packed[4] = {end.x, end.y, end.z, 0};
  return CreateForTransform("LocalScaleTo", Type::Vector3, Target::LocalScale, target, packed, duration, owner.id());
}

TweenSequence TweenService::Sequence(Ref<Object> owner) {
  uint32_t index = _impl->NewNode();
  Impl::Node& n = _impl->nodes[index];
  n.isSequence = true;
  n.owner = owner.id();
  // AdvanceSequence uses extra without a null test, so even an empty sequence must have one.
  Impl::ExtraOf(n);
  return TweenSequence(this, index, n.generation);
}

// Counts sequences and the items inside them too, by walking every slot ever created, so the cost
// follows the highest number of nodes held at once.
size_t TweenService::activeCount() const {
  size_t count = 0;
  for (uint32_t i = 0; i < _impl->nodes.size(); ++i) count += Impl::IsLive(_impl->nodes[i]);
  return count;
}

// ---- handles -----------------------------------------------------------------------------

bool TweenHandle::IsActive() const { return _service && _service->_impl->Find(_index, _generation); }

void TweenHandle::Kill() {
  if (_service && _service->_impl->Find(_index, _generation)) _service->_impl->Kill(_index);
}

float TweenHandle::duration() const {
  auto* n = _service ? _service->_impl->Find(_index, _generation) : nullptr;
  return n ? n->duration : 0.0f;
}

// Replaces an earlier callback, and does nothing on a handle that is no longer active.
void TweenHandle::SetOnComplete(std::function<void()> callback) {
  if (auto* n = _service ? _service->_impl->Find(_index, _generation) : nullptr)
    TweenService::Impl::ExtraOf(*n).onComplete = std::move(callback);
}

Tween& Tween::SetEase(Ease ease) {
  if (auto* n = _service ? _service->_impl->Find(_index, _generation) : nullptr) {
    n->ease = ease;
    // AdvanceValue prefers a curve, so one left in place would hide the new ease.
    if (n->extra) n->extra->curve.reset();
  }
  return *this;
}

Tween& Tween::SetEase(const Curve& curve) {
  if (auto* n = _service ? _service->_impl->Find(_index, _generation) : nullptr) {
    if (curve.keyCount() == 0)
      _service->_engine.log().Warning("tween: ease curve has no keys; the value stays at its start");
    // Stores a copy, so later changes to the caller's curve do not reach the tween.
    TweenService::Impl::ExtraOf(*n).curve = std::make_unique<Curve>(curve);
  }
  return *this;
}

// Places an item on the timeline and hands its node over to the sequence. All refusals come before
// the first change, so a refused item stays a root and runs on its own.
void TweenService::AddItem(const TweenSequence& sequence, const TweenHandle& item, Placement placement, float time) {
  Impl& impl = *_impl;
  Impl::Node* seq = impl.OpenSequence(sequence._index, sequence._generation);
  // An index from another service would name an unrelated node here.
  Impl::Node* child = item._service == this ? impl.Find(item._index, item._generation) : nullptr;
  if (!seq) {
    if (child) impl.Kill(item._index);  // it was meant to run only as part of the sequence
    return;
  }
  const char* refusal = nullptr;
  if (!child) {
    refusal = "the item is not an active tween of this engine";
  } else if (child->parent != kNone) {
    refusal = "the item is already in a sequence";
  } else if (child->state != Impl::State::Pending) {
    refusal = "the item has already run on its own";
  } else {
    // Climbs from the sequence through its parents: if A holds B, adding A to B finds A on the way
    // up and is refused. A cycle would make Advance, Kill and Free recurse without end.
    for (uint32_t at = sequence._index; at != kNone && !refusal; at = impl.nodes[at].parent)
      if (at == item._index) refusal = "a sequence cannot hold itself";
  }
  if (refusal) {
    _engine.log().Warning(std::string("tween sequence: cannot add an item: ") + refusal);
    return;
  }
  if (placement == Placement::Insert && !ValidTime(time)) {
    _engine.log().Warning("tween sequence: insert time " + std::to_string(time) + " is not a number >= 0; using 0");
    time = 0;
  }
  Impl::Extra& extra = Impl::ExtraOf(*seq);
  // After Append of 1 s and AppendInterval of 0.5 s, the duration is 1.5 and lastPlaced is 1. A
  // Join of 2 s then starts at 1 and stretches the duration to 3, where the next Append goes.
  double start = placement == Placement::Append ? seq->duration
                 : placement == Placement::Join ? extra.lastPlaced
                                                : time;
  // Join leaves it alone, so several Joins in a row share one start.
  if (placement != Placement::Join) extra.lastPlaced = start;
  // The item's duration is read once, here; items added to a nested sequence later do not move
  // what follows it in the outer one.
  seq->duration = std::max(seq->duration, static_cast<float>(start + child->duration));
  child->parent = sequence._index;
  // Makes the next Sweep run and take the item off the roots.
  ++impl.endedRoots;
  impl.Add(*seq, {start, item._index, false, {}});
}

TweenSequence& TweenSequence::Append(const TweenHandle& item) {
  if (_service) _service->AddItem(*this, item, TweenService::Placement::Append, 0);
  return *this;
}

TweenSequence& TweenSequence::Join(const TweenHandle& item) {
  if (_service) _service->AddItem(*this, item, TweenService::Placement::Join, 0);
  return *this;
}

TweenSequence& TweenSequence::Insert(float time, const TweenHandle& item) {
  if (_service) _service->AddItem(*this, item, TweenService::Placement::Insert, time);
  return *this;
}

TweenSequence& TweenSequence::AppendInterval(float seconds) {
  auto* n = _service ? _service->_impl->OpenSequence(_index, _generation) : nullptr;
  if (!n) return *this;
  if (!ValidTime(seconds)) {
    _service->_engine.log().Warning("tween sequence: interval " + std::to_string(seconds) +
                                    " is not a number >= 0; using 0");
    seconds = 0;
  }
  // A Join after an interval starts where the interval begins, not where it ends.
  TweenService::Impl::ExtraOf(*n).lastPlaced = n->duration;
  n->duration += seconds;
  return *this;
}

// Sits at the current end and changes neither duration nor lastPlaced: a following Join still
// starts with the last placed item, and a following Append shares the callback's time but runs
// after it.
TweenSequence& TweenSequence::AppendCallback(std::function<void()> callback) {
  if (auto* n = _service ? _service->_impl->OpenSequence(_index, _generation) : nullptr)
    _service->_impl->Add(*n, {n->duration, kNone, false, std::move(callback)});
  return *this;
}

}  // namespace platform
