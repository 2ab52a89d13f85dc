/*
 * Blends animation clips into a pose and writes it to the transforms under an object. Playing a
 * clip finds or creates its state on a layer, binds the clip's tracks to the player's nodes, and
 * starts fades on that layer's states. Each frame the system runs animators, then players; a
 * player advances times and fades, sums the states of each layer, and lays the layers over the
 * rest pose in index order. Bindings refer to nodes by index, so entries of the node list must not
 * be removed or reordered.
 */
#include "platform/animation.h"

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

// A state whose clip is missing plays this: no tracks, no length.
const std::shared_ptr<const AnimationClip>& EmptyClip() {
  // One shared object stands in for each null clip, so repeated plays without a clip find the same
  // state by address in FindState.
  static const auto empty = std::make_shared<const AnimationClip>(AnimationClip{0, false, {}});
  return empty;
}

// Fades land on their target within this much of their duration, so that a fade of n frames
// ends on the n-th frame despite float sums. [Units: s]
constexpr float kFadeSlack = 1e-5f;

bool IsNormalized(FadeMode m) {
  return m == FadeMode::NormalizedSpeed || m == FadeMode::NormalizedDuration || m == FadeMode::NormalizedFromStart;
}
bool IsFromStart(FadeMode m) { return m == FadeMode::FromStart || m == FadeMode::NormalizedFromStart; }
// None is treated just like FixedSpeed, so it too fades when the caller passes a positive
// duration.
bool IsFixedSpeed(FadeMode m) {
  return m == FadeMode::None || m == FadeMode::FixedSpeed || m == FadeMode::NormalizedSpeed;
}

// Time within the clip that the pose shows: wrapped for loops, held at the ends otherwise.
float ClipTime(const AnimationClip& clip, float time) {
  if (clip.length <= 0) return 0;
  // With a length of 2 s, time 2.5 shows 0.5 in a loop and 2 otherwise.
  return clip.loop ? Repeat(time, clip.length) : Clamp(time, 0.0f, clip.length);
}

template <class T>
void EraseDead(std::vector<Ref<T>>& list) {
  std::erase_if(list, [](const Ref<T>& r) { return !r; });
}

}  // namespace

bool AnimationMask::Covers(std::string_view path) const {
  for (const std::string& p : paths) {
    if (p.empty()) return true;
    // The match must end at a path separator: "Arm" covers "Arm" and "Arm/Hand" but not "Armour".
    // The size test comes first so that an equal path is not read past its end.
    if (path.starts_with(p) && (path.size() == p.size() || path[p.size()] == '/')) return true;
  }
  return false;
}

// ---- states

float AnimationState::normalizedTime() const { return _clip->length > 0 ? _time / _clip->length : 0; }

// Setting a weight by hand cancels a running fade, which would otherwise overwrite it on the next
// Advance. A value that is not finite counts as 0.
void AnimationState::SetWeight(float weight) {
  _weight = Clamp01(std::isfinite(weight) ? weight : 0.0f);
  _fading = false;
}

// Playing backwards takes as long as forwards: a 2 s clip at speed -0.5 lasts 4 s. At speed 0 it
// never ends.
float AnimationState::duration() const {
  float rate = std::abs(_speed);
  return rate > 0 ? _clip->length / rate : INFINITY;
}

// Rewinds and silences the state but keeps its speed and bindings, so a later Play can reuse it
// without binding again.
void AnimationState::Stop() {
  _weight = 0;
  _time = 0;
  _playing = false;
  _fading = false;
}

void AnimationState::FadeTo(float target, float duration) {
  if (duration <= 0 || _weight == target) {
    _weight = target;
    _fading = false;
    return;
  }
  // Starting from the current weight lets a new fade interrupt a running one without a jump.
  _fadeFrom = _weight;
  _fadeTarget = target;
  _fadeTotal = duration;
  _fadeElapsed = 0;
  _fading = true;
}

void AnimationState::Advance(float deltaTime) {
  // The time is not wrapped or clamped here. ClipTime does that for the pose, while the animator
  // compares the raw time with the clip's length.
  if (_playing) _time += _speed * deltaTime;
  if (!_fading) return;
  _fadeElapsed += deltaTime;
  if (_fadeElapsed >= _fadeTotal - kFadeSlack) {
    // Assigning the target itself, not an interpolated value, makes the test for 0 below exact. A
    // state that has faded out is rewound, so its next Play starts from the beginning.
    _weight = _fadeTarget;
    _fading = false;
    if (_weight == 0) Stop();
  } else {
    _weight = LerpUnclamped(_fadeFrom, _fadeTarget, _fadeElapsed / _fadeTotal);
  }
}

// ---- layers

void AnimationLayer::SetWeight(float weight) { _weight = Clamp01(std::isfinite(weight) ? weight : 0.0f); }

AnimationState* AnimationLayer::FindState(const AnimationClip& clip) const {
  // Clips are compared by address, so two clips with equal contents get separate states. Copies
  // are skipped because they only carry an old pose out.
  for (const auto& s : _states)
    if (!s->_copy && s->_clip.get() == &clip) return s.get();
  return nullptr;
}

AnimationState& AnimationLayer::StateFor(const std::shared_ptr<const AnimationClip>& clip) {
  if (AnimationState* found = FindState(*clip)) return *found;
  auto state = std::make_unique<AnimationState>();
  state->_layer = this;
  state->_clip = clip;
  // Bind reads the clip's tracks, so the clip must be set by now.
  _player->Bind(*state);
  // Each state has its own allocation, so references handed out by Play survive growth of the
  // list.
  _states.push_back(std::move(state));
  return *_states.back();
}

AnimationState& AnimationLayer::Play(std::shared_ptr<const AnimationClip> clip, float fadeDuration, FadeMode mode) {
  if (!clip) clip = EmptyClip();
  if (!std::isfinite(fadeDuration)) fadeDuration = 0;
  AnimationState& state = StateFor(clip);
  // Normalized modes give the fade in clip lengths: 0.25 on a 2 s clip is 0.5 s. A clip of length
  // 0 therefore switches at once.
  if (IsNormalized(mode)) fadeDuration *= clip->length;

  if (IsFromStart(mode)) {
    // The showing pose must not jump back: a copy carries it out while the state restarts.
    if (state._weight > 0 && fadeDuration > 0) {
      auto copy = std::make_unique<AnimationState>();
      copy->_layer = this;
      copy->_clip = state._clip;
      // The copy can share the binding values because they index nodes of the same player.
      copy->_bindings = state._bindings;
      copy->_time = state._time;
      copy->_speed = state._speed;
      copy->_weight = state._weight;
      copy->_playing = state._playing;
      copy->_copy = true;
      // The copy joins the list before the loop below, which fades it to 0 like the other states.
      // If the state was at 0.8, the copy starts at 0.8 and the state at 0, so their sum is
      // unchanged when the fade begins.
      _states.push_back(std::move(copy));
      state._weight = 0;
      state._fading = false;
    }
    state._time = 0;
  }
  state._playing = true;

  if (fadeDuration <= 0) {
    for (const auto& s : _states)
      if (s.get() != &state) s->Stop();
    // The state being returned is never a copy, so the reference stays valid.
    std::erase_if(_states, [](const auto& s) { return s->_copy; });
    state._weight = 1;
    state._fading = false;
    return state;
  }
  for (const auto& s : _states) {
    float target = s.get() == &state ? 1.0f : 0.0f;
    // For fixed speed, the duration is that of a full sweep from 0 to 1. With 0.4 s, a state at
    // 0.75 reaches 1 in 0.1 s.
    float span = IsFixedSpeed(mode) ? fadeDuration * std::abs(target - s->_weight) : fadeDuration;
    s->FadeTo(target, span);
    // A state already at 0 gets no fade, so Advance would never stop it; its clock is halted here.
    if (target == 0 && s->_weight == 0) s->_playing = false;
  }
  return state;
}

AnimationState& AnimationLayer::Play(const AnimationTransition& transition) {
  return Play(transition, transition.fadeDuration, FadeMode::FixedSpeed);
}

AnimationState& AnimationLayer::Play(const AnimationTransition& transition, float fadeDuration, FadeMode mode) {
  AnimationState& state = Play(transition.clip, fadeDuration, mode);
  state._speed = transition.speed;
  // The start time is a fraction of the length: 0.5 on a 2 s clip starts at 1 s, and a negative
  // value keeps the time Play left. The length comes from the state's clip because the
  // transition's may be null.
  if (transition.startTime >= 0) state._time = transition.startTime * state._clip->length;
  return state;
}

void AnimationLayer::Stop() {
  std::erase_if(_states, [](const auto& s) { return s->_copy; });
  for (const auto& s : _states) s->Stop();
}

// ---- players

AnimationPlayer::AnimationPlayer() { Layer(0); }
// A copied player starts with an empty base layer, since the states and nodes of the source refer
// to the source's own hierarchy.
AnimationPlayer::AnimationPlayer(const AnimationPlayer& other) : Component(other) { Layer(0); }
AnimationPlayer::~AnimationPlayer() = default;

// Creates the layers up to the index: Layer(2) on a new player adds layers 1 and 2. Negative
// indices mean layer 0.
AnimationLayer& AnimationPlayer::Layer(int index) {
  index = std::max(index, 0);
  while (static_cast<int>(_layers.size()) <= index) {
    auto layer = std::make_unique<AnimationLayer>();
    layer->_player = this;
    layer->_index = static_cast<int>(_layers.size());
    _layers.push_back(std::move(layer));
  }
  return *_layers[index];
}

void AnimationPlayer::Stop() {
  for (const auto& layer : _layers) layer->Stop();
}

size_t AnimationPlayer::NodeFor(const std::string& path) {
  for (size_t i = 0; i < _nodes.size(); ++i)
    if (_nodes[i].path == path) return i;
  Transform* t = path.empty() ? &transform() : transform().Find(path);
  if (!t) engine().log().Warning("animation: '" + gameObject().path() + "' has no node '" + path + "'");
  // The rest pose is what the transform holds when its path is first bound; later changes are not
  // picked up. A path that is not found is stored too, with a null transform, so its warning comes
  // once.
  Node node{path, t, {}, {}, Vector3::one(), {}};
  if (t) {
    node.restPosition = t->localPosition();
    node.restRotation = t->localRotation();
    node.restEuler = t->localEulerAngles();
    node.restScale = t->localScale();
  }
  _nodes.push_back(std::move(node));
  return _nodes.size() - 1;
}

void AnimationPlayer::Bind(AnimationState& state) {
  const auto& tracks = state._clip->tracks;
  for (size_t i = 0; i < tracks.size(); ++i) {
    int property = static_cast<int>(tracks[i].property);
    if (property < 0 || property > 8 || tracks[i].curve.keyCount() == 0) continue;
    size_t node = NodeFor(tracks[i].path);
    // Relies on the enum running x, y, z for position, then rotation, then scale: value 5 is part
    // 1, axis 2, the z rotation.
    int part = property / 3;
    auto it = std::find_if(state._bindings.begin(), state._bindings.end(),
                           [&](const AnimationState::Binding& b) { return b.node == node && b.part == part; });
    if (it == state._bindings.end()) {
      state._bindings.push_back({node, part, {-1, -1, -1}});
      it = state._bindings.end() - 1;
    }
    // When two tracks drive the same property of a node, the later one wins.
    it->tracks[property % 3] = static_cast<int>(i);
  }
}

void AnimationPlayer::Evaluate(float deltaTime) {
  for (const auto& layer : _layers) {
    for (const auto& s : layer->_states) s->Advance(deltaTime);
    std::erase_if(layer->_states, [](const auto& s) { return s->_copy && !s->_fading && s->_weight == 0; });
  }

  // The pose starts from the rest pose of every node a live state drives this frame.
  struct Pose {
    Vector3 position, scale;
    Quaternion rotation;
    bool driven[3] = {false, false, false};
  };
  // Starting from rest rather than from the transforms keeps last frame's blend from feeding into
  // this one.
  std::vector<Pose> pose(_nodes.size());
  for (size_t i = 0; i < _nodes.size(); ++i)
    pose[i] = {_nodes[i].restPosition, _nodes[i].restScale, _nodes[i].restRotation};

  struct Sum {  // one layer's weighted sum for one node part
    Vector3 vector;
    Vector4 rotation;
    float weight = 0;
  };
  std::vector<Sum> sums(_nodes.size() * 3);
  for (const auto& layer : _layers) {
    if (layer->_weight <= 0) continue;
    // Layers are summed separately, because each is laid over the result of those below it.
    std::fill(sums.begin(), sums.end(), Sum{});
    for (const auto& s : layer->_states) {
      if (s->_weight <= 0) continue;
      float t = ClipTime(*s->_clip, s->_time);
      for (const AnimationState::Binding& b : s->_bindings) {
        const Node& node = _nodes[b.node];
        if (layer->_mask && !layer->_mask->Covers(node.path)) continue;
        // Axes without a track keep their rest value, so a clip that moves only y leaves x and z
        // at rest. Rotation curves hold Euler angles, hence the Euler rest value.
        Vector3 rest = b.part == 0 ? node.restPosition : (b.part == 1 ? node.restEuler : node.restScale);
        Vector3 v = rest;
        for (int axis = 0; axis < 3; ++axis)
          if (b.tracks[axis] >= 0) v[axis] = s->_clip->tracks[b.tracks[axis]].curve.Evaluate(t);
        Sum& sum = sums[b.node * 3 + b.part];
        float w = s->_weight;
        if (b.part == 1) {
          Quaternion q = Quaternion::Euler(v);
          // The pose changes only after the whole layer is summed, so its states are all compared
          // with the same rotation. Since q and -q are the same rotation, mixed signs would cancel
          // out in the sum.
          Quaternion under = pose[b.node].rotation;
          if (Quaternion::Dot(q, under) < 0) q = {-q.x, -q.y, -q.z, -q.w};  // blend the short way
          sum.rotation = {sum.rotation.x + q.x * w, sum.rotation.y + q.y * w, sum.rotation.z + q.z * w,
                          sum.rotation.w + q.w * w};
        } else {
          sum.vector += v * w;
        }
        sum.weight += w;
      }
    }
    for (size_t n = 0; n < _nodes.size(); ++n) {
      Pose& p = pose[n];
      for (int part = 0; part < 3; ++part) {
        const Sum& sum = sums[n * 3 + part];
        if (sum.weight <= 0) continue;
        p.driven[part] = true;
        // Weights short of 1 let the pose below show through; more than 1 are normalised.
        float rest = std::max(0.0f, 1.0f - sum.weight);
        // A sum of 0.3 takes 0.7 from below. Weights 0.9 and 0.6 sum to 1.5, take nothing from
        // below and are scaled by 2/3.
        float norm = 1.0f / std::max(sum.weight, 1.0f);
        if (part == 1) {
          Quaternion u = p.rotation;
          Quaternion mix{(sum.rotation.x + u.x * rest) * norm, (sum.rotation.y + u.y * rest) * norm,
                         (sum.rotation.z + u.z * rest) * norm, (sum.rotation.w + u.w * rest) * norm};
          // A weighted sum of unit quaternions is generally shorter than 1, so it is normalized
          // before the layer weight is applied.
          p.rotation = Quaternion::Slerp(u, mix.normalized(), layer->_weight);
        } else {
          Vector3& under = part == 0 ? p.position : p.scale;
          Vector3 mix = (sum.vector + under * rest) * norm;
          under = Vector3::LerpUnclamped(under, mix, layer->_weight);
        }
      }
    }
  }

  for (size_t n = 0; n < _nodes.size(); ++n) {
    Transform* t = _nodes[n].transform.get();
    if (!t) continue;
    const Pose& p = pose[n];
    // Parts that no state drives are not written, so other code may move them. A part whose states
    // have all faded out keeps the last value written.
    if (p.driven[0]) t->SetLocalPosition(p.position);
    if (p.driven[1]) t->SetLocalRotation(p.rotation);
    if (p.driven[2]) t->SetLocalScale(p.scale);
  }
}

void AnimationPlayer::OnEnable() {
  auto& players = engine().Service<AnimationSystem>()._players;
  // A second entry would evaluate the player twice a frame and double its speed.
  if (std::find(players.begin(), players.end(), Ref<AnimationPlayer>(this)) == players.end())
    players.emplace_back(this);
}

void AnimationPlayer::OnDisable() {
  if (auto* system = engine().FindService<AnimationSystem>()) std::erase(system->_players, Ref<AnimationPlayer>(this));
}

// ---- the system

void AnimationSystem::FrameUpdate(float deltaTime) {
  EraseDead(_animators);
  EraseDead(_players);
  // Animators go first so that a clip they start shows in this frame's pose. Evaluate can disable
  // its animator, and OnDisable erases from this list, so the loop uses an index checked against
  // the current size instead of iterators.
  for (size_t i = 0; i < _animators.size(); ++i)
    if (Animator* a = _animators[i].get()) a->Evaluate();
  for (size_t i = 0; i < _players.size(); ++i)
    if (AnimationPlayer* p = _players[i].get()) p->Evaluate(deltaTime);
}

}  // namespace platform
