#pragma once
// Animation: clips of keyframed node tracks, a player that plays them on layers with
// cross-fades and blends them into the model each frame, and a small state machine with
// named triggers for interface banners.
//
// A player's layers are evaluated in index order over the model's rest pose: layer 0 holds
// the body, higher layers override the nodes of their mask by their weight. Within a layer
// the states blend by weight; while their weights add up to less than 1 the pose below shows
// through.
//
// In data files a clip is an asset; each track is a curve (platform/curve.h) of one value:
//
//   {"type": "AnimationClip", "length": 0.5, "loop": false,
//    "tracks": [{"path": "Arm/Hand", "property": "RotationX", "curve": {"keys": [[0, 0], [0.5, 30]]}}]}

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/curve.h"
#include "platform/engine.h"
#include "platform/math.h"
#include "platform/scene.h"

namespace platform {

/// The value of a node that a track drives; rotations are local Euler angles in degrees.
enum class AnimatedProperty {
  PositionX,
  PositionY,
  PositionZ,
  RotationX,
  RotationY,
  RotationZ,
  ScaleX,
  ScaleY,
  ScaleZ,
};

/// One animated value of one node of the model.
struct AnimationTrack {
  std::string path;
  AnimatedProperty property = AnimatedProperty::PositionX;
  Curve curve;
};

/// An asset: a stretch of animation for a model.
struct AnimationClip {
  float length = 1;
  bool loop = false;
  std::vector<AnimationTrack> tracks;
};

/// An asset: the nodes a layer may move. A path covers its node and everything below it.
struct AnimationMask {
  std::vector<std::string> paths;
  bool Covers(std::string_view path) const;
};

/// How a fade runs (see AnimationLayer::Play).
enum class FadeMode {
  /// No mode given: treated as FixedSpeed.
  None,
  /// Every weight changes at 1 / fadeDuration per second; a state already part way there
  /// arrives sooner.
  FixedSpeed,
  /// The fade lasts fadeDuration whatever the weights are.
  FixedDuration,
  /// As FixedDuration, restarting the clip; a copy of it fades out if it was showing.
  FromStart,
  /// The same three with fadeDuration given as a fraction of the clip's length.
  NormalizedSpeed,
  NormalizedDuration,
  NormalizedFromStart,
};

/// An asset or a record in a component: a clip with the way to play it.
struct AnimationTransition {
  std::shared_ptr<const AnimationClip> clip;
  float fadeDuration = 0.25f;
  float speed = 1;
  float startTime = -1;

  /// The clip's length in seconds, 0 without a clip.
  float length() const { return clip ? clip->length : 0; }
};

class AnimationPlayer;
class AnimationLayer;

/// One clip playing (or ready to play) on a layer. Keep it as Ref<AnimationState>: it reads
/// empty once its player is gone.
class AnimationState final : public Object {
 public:
  const AnimationClip& clip() const { return *_clip; }
  const std::shared_ptr<const AnimationClip>& clipAsset() const { return _clip; }
  AnimationLayer& layer() const { return *_layer; }

  /// Seconds from the clip's start; keeps growing past the end.
  float time() const { return _time; }
  void SetTime(float seconds) { _time = seconds; }
  /// time / length.
  float normalizedTime() const;
  float speed() const { return _speed; }
  void SetSpeed(float speed) { _speed = speed; }
  /// 0..1.
  float weight() const { return _weight; }
  /// Sets the weight at once, ending any fade of this state.
  void SetWeight(float weight);
  /// Seconds to play the clip once at the current speed (length / |speed|).
  float duration() const;
  bool isPlaying() const { return _playing; }
  /// Takes the state out of the pose: weight 0, time 0, not playing.
  void Stop();

 private:
  friend class AnimationLayer;
  friend class AnimationPlayer;
  struct Binding {  // one node and part of the pose this clip drives
    size_t node;
    int part;       // 0 position, 1 rotation, 2 scale
    int tracks[3];  // track index per axis, -1 where the clip leaves the axis alone
  };
  void FadeTo(float target, float duration);
  void Advance(float deltaTime);

  AnimationLayer* _layer = nullptr;
  std::shared_ptr<const AnimationClip> _clip;
  std::vector<Binding> _bindings;
  float _time = 0;
  float _speed = 1;
  float _weight = 0;
  float _fadeFrom = 0, _fadeTarget = 0, _fadeTotal = 0, _fadeElapsed = 0;
  bool _fading = false;
  bool _playing = false;
  bool _copy = false;  // a fading-out copy made by a restart; gone once faded
};

/// A layer of a player: its states, its weight and its mask.
class AnimationLayer final : public Object {
 public:
  int index() const { return _index; }
  /// How strongly the layer overrides the layers below, 0..1.
  float weight() const { return _weight; }
  void SetWeight(float weight);
  /// Nodes the layer may move; null moves every node its clips drive.
  const std::shared_ptr<const AnimationMask>& mask() const { return _mask; }
  void SetMask(std::shared_ptr<const AnimationMask> mask) { _mask = std::move(mask); }

  /// Plays the clip, fading it in and every other state of the layer out over fadeDuration
  /// (zero or less switches at once). Returns its state, never null (a missing clip plays as
  /// an empty one).
  AnimationState& Play(std::shared_ptr<const AnimationClip> clip, float fadeDuration,
                       FadeMode mode = FadeMode::FixedSpeed);
  /// With the transition's speed and start time, and its fade unless one is given.
  AnimationState& Play(const AnimationTransition& transition);
  AnimationState& Play(const AnimationTransition& transition, float fadeDuration, FadeMode mode = FadeMode::FixedSpeed);
  /// The state of a clip on this layer, or null when it never played here.
  AnimationState* FindState(const AnimationClip& clip) const;
  /// Stops every state of the layer.
  void Stop();

  std::span<const std::unique_ptr<AnimationState>> states() const { return _states; }

 private:
  friend class AnimationPlayer;
  AnimationState& StateFor(const std::shared_ptr<const AnimationClip>& clip);

  AnimationPlayer* _player = nullptr;
  int _index = 0;
  float _weight = 1;
  std::shared_ptr<const AnimationMask> _mask;
  std::vector<std::unique_ptr<AnimationState>> _states;
};

/// Plays clips on the nodes of its object's model.
class AnimationPlayer final : public Component {
 public:
  AnimationPlayer();
  AnimationPlayer(const AnimationPlayer& other);
  ~AnimationPlayer() override;

  /// The layer with that index; missing layers up to it are created (weight 1, no mask).
  AnimationLayer& Layer(int index);
  int layerCount() const { return static_cast<int>(_layers.size()); }

  /// On layer 0.
  AnimationState& Play(const AnimationTransition& transition) { return Layer(0).Play(transition); }
  AnimationState& Play(const AnimationTransition& transition, float fadeDuration,
                       FadeMode mode = FadeMode::FixedSpeed) {
    return Layer(0).Play(transition, fadeDuration, mode);
  }
  AnimationState& Play(std::shared_ptr<const AnimationClip> clip, float fadeDuration = 0,
                       FadeMode mode = FadeMode::FixedSpeed) {
    return Layer(0).Play(std::move(clip), fadeDuration, mode);
  }
  /// Stops every state of every layer; the model keeps its last pose.
  void Stop();

  /// Advances the states by the frame time and writes the blended pose into the model.
  /// The animation system calls it once per frame.
  void Evaluate(float deltaTime);

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class AnimationLayer;
  struct Node {  // a model node some clip drives, with its rest pose
    std::string path;
    Ref<Transform> transform;
    Vector3 restPosition, restEuler, restScale;
    Quaternion restRotation;
  };
  size_t NodeFor(const std::string& path);
  void Bind(AnimationState& state);

  std::vector<std::unique_ptr<AnimationLayer>> _layers;
  std::vector<Node> _nodes;
};

/// One state of an Animator: a clip and how fast it plays.
struct AnimatorState {
  std::string name;
  std::shared_ptr<const AnimationClip> clip;
  float speed = 1;
};

/// A way from one state to another.
struct AnimatorTransition {
  std::string from;
  std::string to;
  std::string trigger;
  float fadeDuration = 0;
};

/// A small state machine over the AnimationPlayer of its object: it starts in the first
/// state and follows its transitions on named triggers and at the ends of clips.
class Animator final : public Component {
 public:
  std::vector<AnimatorState> states;
  std::vector<AnimatorTransition> transitions;

  /// Sets a trigger; it stays set until a transition takes it.
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  /// "" before the first state starts.
  const std::string& currentState() const { return _state.value.current; }

  /// Takes the transitions that are due; the animation system calls it before the players.
  void Evaluate();

  void OnEnable() override;
  void OnDisable() override;

 private:
  void Enter(const AnimatorState& state, float fadeDuration);
  const AnimatorState* Find(std::string_view name) const;

  // A copy starts afresh in the first state: the state it copied plays on the other player.
  struct State {
    std::vector<std::string> triggers;
    std::string current;
    Ref<AnimationState> playing;
  };
  NotCopied<State> _state;
};

/// Runs the animators and then the players, once per frame after the per-frame steps.
/// Players and animators join it when they are enabled.
class AnimationSystem final : public Subsystem {
 public:
  explicit AnimationSystem(Engine&) : Subsystem(SubsystemOrder::kAnimation) {}
  void FrameUpdate(float deltaTime) override;

 private:
  friend class AnimationPlayer;
  friend class Animator;
  std::vector<Ref<AnimationPlayer>> _players;
  std::vector<Ref<Animator>> _animators;
};

}  // namespace platform
