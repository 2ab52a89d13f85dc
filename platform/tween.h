#pragma once
// Tweens and sequences, advanced once per frame by the tween service.
//
//   auto& tweens = engine().tweens();
//   sequence.Kill();                                  // the previous transition, uncompleted
//   sequence = tweens.Sequence(this);                 // dies with this component
//   sequence.Append(tweens.LocalMoveTo(model, target, 0.3f).SetEase(Ease::OutCirc))
//       .Join(tweens.To(lens->fieldOfView, 70.0f, 0.3f, lens))
//       .AppendCallback([this] { onFpsMod.Invoke(); });
//
//   tweens.Sequence(this).AppendInterval(0.5f).OnComplete([this] { ShowPanel(); });  // a timer
//
// Timing: every tween and sequence not inside a sequence advances once per frame by the
// frame time, in creation order. One created before the update of its frame advances in that
// update; one created during the update (from a callback) waits for the next frame. A frame
// time of 0 (time scale 0) advances nothing. A tween reads its start value when it first runs
// ("from where it is"); inside a sequence, when the sequence reaches its start time. A
// callback at time t runs in the update in which the elapsed time reaches t.
//
// Lifetimes: a tween of a transform is killed silently once the transform is destroyed, and
// any tween or sequence given an owner is killed silently once the owner is destroyed. Give
// the owner whenever a tween writes into, or a callback calls, an object that may go first.
// Handles are small values, safe to keep after the tween ended or was killed; they must not
// outlive the engine.

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>

#include "platform/ease.h"
#include "platform/math.h"
#include "platform/scene.h"

namespace platform {

class Curve;
class Engine;
class TweenService;

/// The value types a tween can drive.
template <class T>
concept TweenValue = std::same_as<T, float> || std::same_as<T, Vector3> || std::same_as<T, Color> ||
    std::same_as<T, Quaternion>;

/// Names a tween or a sequence. Empty by default; reads inactive once its tween completed or
/// was killed, and Kill then does nothing.
class TweenHandle {
 public:
  TweenHandle() = default;

  /// Created and not yet completed or killed.
  bool IsActive() const;
  /// Stops at once: values stay where they are; the completion and pending callbacks of it
  /// (and of everything inside a sequence) never run.
  void Kill();
  /// Length of one run; for a sequence, the end of its timeline. 0 when inactive. [Units: s]
  float duration() const;

 protected:
  friend class TweenService;
  TweenHandle(TweenService* service, uint32_t index, uint32_t generation)
      : _service(service), _index(index), _generation(generation) {}
  void SetOnComplete(std::function<void()> callback);

  TweenService* _service = nullptr;
  uint32_t _index = 0;
  uint32_t _generation = 0;  // 0 for an empty handle
};

/// A tween of one value from its start to an end over a duration.
class Tween : public TweenHandle {
 public:
  Tween() = default;

  Tween& SetEase(Ease ease);
  /// Eased by a curve: at normalised time u the fraction is curve(u * lastKeyTime); values
  /// outside 0..1 overshoot or fall short. The curve is copied.
  Tween& SetEase(const Curve& curve);
  /// Runs when the tween reaches its end, not when it is killed.
  Tween& OnComplete(std::function<void()> callback) {
    SetOnComplete(std::move(callback));
    return *this;
  }

 private:
  friend class TweenService;
  using TweenHandle::TweenHandle;
};

/// A timeline of tweens, nested sequences, intervals and callbacks. Items can be added while
/// it runs; an item placed before the elapsed time runs in the next update. A tween or
/// sequence can join one sequence, and only before it has run on its own. Adding to a
/// sequence that has ended or was killed is refused with a warning (an item offered to it is
/// killed). Inside a sequence, an item whose target or owner is destroyed is killed alone;
/// the rest of the timeline runs on.
class TweenSequence : public TweenHandle {
 public:
  TweenSequence() = default;

  /// Places a tween or sequence at the current end of the timeline.
  TweenSequence& Append(const TweenHandle& item);
  /// Places it alongside the last item placed by Append, Insert or AppendInterval, at the
  /// same start time (0 when there is none).
  TweenSequence& Join(const TweenHandle& item);
  /// Places it at a time from the sequence's start. [Units: s] [Limit: >= 0]
  TweenSequence& Insert(float time, const TweenHandle& item);
  /// Moves the end of the timeline on. [Units: s] [Limit: >= 0]
  TweenSequence& AppendInterval(float seconds);
  /// A callback at the current end of the timeline.
  TweenSequence& AppendCallback(std::function<void()> callback);
  /// Runs when the whole timeline has run, not when the sequence is killed.
  TweenSequence& OnComplete(std::function<void()> callback) {
    SetOnComplete(std::move(callback));
    return *this;
  }

 private:
  friend class TweenService;
  using TweenHandle::TweenHandle;
};

namespace detail {

// Tween values travel as four floats.
template <class T>
struct TweenPacking;
template <>
struct TweenPacking<float> {
  static void Pack(float v, float* out) { out[0] = v; }
  static float Unpack(const float* in) { return in[0]; }
};
template <>
struct TweenPacking<Vector3> {
  static void Pack(Vector3 v, float* out) { out[0] = v.x, out[1] = v.y, out[2] = v.z; }
  static Vector3 Unpack(const float* in) { return {in[0], in[1], in[2]}; }
};
template <>
struct TweenPacking<Color> {
  static void Pack(Color v, float* out) { out[0] = v.r, out[1] = v.g, out[2] = v.b, out[3] = v.a; }
  static Color Unpack(const float* in) { return {in[0], in[1], in[2], in[3]}; }
};
template <>
struct TweenPacking<Quaternion> {
  static void Pack(Quaternion v, float* out) { out[0] = v.x, out[1] = v.y, out[2] = v.z, out[3] = v.w; }
  static Quaternion Unpack(const float* in) { return {in[0], in[1], in[2], in[3]}; }
};

/// Reads and writes a tweened value through a getter/setter pair.
class TweenAccessor {
 public:
  virtual ~TweenAccessor() = default;
  virtual void Get(float* out) = 0;
  virtual void Set(const float* in) = 0;
};

template <class T, class Getter, class Setter>
class TweenAccessorOf final : public TweenAccessor {
 public:
  TweenAccessorOf(Getter get, Setter set) : _get(std::move(get)), _set(std::move(set)) {}
  void Get(float* out) override { TweenPacking<T>::Pack(_get(), out); }
  void Set(const float* in) override { _set(TweenPacking<T>::Unpack(in)); }

 private:
  Getter _get;
  Setter _set;
};

}  // namespace detail

/// Owns and advances every tween and sequence; reached through Engine::tweens().
class TweenService {
 public:
  explicit TweenService(Engine& engine);
  ~TweenService();
  TweenService(const TweenService&) = delete;
  TweenService& operator=(const TweenService&) = delete;

  /// Advances every running tween and sequence by the frame time, in creation order.
  void Update(float deltaTime);

  /// Tweens a plain value in place. Pass the object that holds it as owner unless it
  /// outlives the tween. [duration: s, >= 0]
  template <TweenValue T>
  Tween To(T& value, std::type_identity_t<T> end, float duration, Ref<Object> owner = {}) {
    float packed[4] = {0, 0, 0, 0};
    detail::TweenPacking<T>::Pack(end, packed);
    return Create(TypeOf<T>(), Target::Pointer, &value, nullptr, packed, duration, {}, owner.id());
  }
  /// Tweens a value reached through a getter and a setter (lambdas, member calls).
  template <class Get, class Set, class T = std::remove_cvref_t<std::invoke_result_t<Get&>>>
  requires TweenValue<T> && std::invocable<Set&, T> Tween To(Get getter, Set setter, std::type_identity_t<T> end,
                                                             float duration, Ref<Object> owner = {}) {
    float packed[4] = {0, 0, 0, 0};
    detail::TweenPacking<T>::Pack(end, packed);
    return Create(TypeOf<T>(), Target::Accessor, nullptr,
                  std::make_unique<detail::TweenAccessorOf<T, Get, Set>>(std::move(getter), std::move(setter)), packed,
                  duration, {}, owner.id());
  }

  // Tweens of a transform, killed silently once it is destroyed (or the owner, if given).
  /// World position. [duration: s]
  Tween MoveTo(Ref<Transform> target, Vector3 end, float duration, Ref<Object> owner = {});
  Tween LocalMoveTo(Ref<Transform> target, Vector3 end, float duration, Ref<Object> owner = {});
  /// World rotation, the short way (never more than half a turn).
  Tween RotateTo(Ref<Transform> target, Quaternion end, float duration, Ref<Object> owner = {});
  Tween LocalRotateTo(Ref<Transform> target, Quaternion end, float duration, Ref<Object> owner = {});
  Tween LocalScaleTo(Ref<Transform> target, Vector3 end, float duration, Ref<Object> owner = {});

  /// A new, empty sequence; an empty one completes in its first update.
  TweenSequence Sequence(Ref<Object> owner = {});

  /// Tweens and sequences that are active, those inside sequences included.
  size_t activeCount() const;

 private:
  friend class TweenHandle;
  friend class Tween;
  friend class TweenSequence;
  enum class Type : uint8_t { Float, Vector3, Color, Quaternion };
  enum class Target : uint8_t { Pointer, Accessor, Position, LocalPosition, Rotation, LocalRotation, LocalScale };
  struct Impl;
  enum class Placement : uint8_t { Append, Join, Insert };

  template <class T>
  static constexpr Type TypeOf() {
    if constexpr (std::is_same_v<T, float>) return Type::Float;
    if constexpr (std::is_same_v<T, Vector3>) return Type::Vector3;
    if constexpr (std::is_same_v<T, Color>) return Type::Color;
    if constexpr (std::is_same_v<T, Quaternion>) return Type::Quaternion;
  }
  Tween Create(Type type, Target target, void* pointer, std::unique_ptr<detail::TweenAccessor> accessor,
               const float* end, float duration, ObjectId object, ObjectId owner);
  Tween CreateForTransform(const char* what, Type type, Target target, const Ref<Transform>& transform,
                           const float* end, float duration, ObjectId owner);
  void AddItem(const TweenSequence& sequence, const TweenHandle& item, Placement placement, float time);

  Engine& _engine;
  std::unique_ptr<Impl> _impl;
};

}  // namespace platform
