/*
 * Runs a state machine on top of AnimationPlayer and registers the animation types with the
 * data-file registry. SetTrigger leaves a name in _state.value.triggers, where it waits until
 * Evaluate takes a transition on it or ResetTrigger withdraws it. Evaluate picks the transition
 * and hands its target to Enter, which starts the clip on layer 0 and records what is playing and
 * the current state's name. The next Evaluate works from that record. OnEnable and OnDisable only
 * add the animator to the AnimationSystem's list and take it out again.
 */
#include <algorithm>

#include "platform/animation.h"
#include "platform/registry.h"

namespace platform {

// A name that no transition listens for is refused with a warning, since nothing in Evaluate would
// ever use it up.
void Animator::SetTrigger(std::string_view name) {
  bool known = std::any_of(transitions.begin(), transitions.end(),
                           [&](const AnimatorTransition& t) { return t.trigger == name; });
  if (!known) {
    engine().log().Warning("animator on '" + gameObject().path() + "' has no transition on trigger '" +
                           std::string(name) + "'");
    return;
  }
  // Each name is held once, so setting a trigger twice before Evaluate runs still takes one
  // transition, and the single erase there clears it.
  if (std::find(_state.value.triggers.begin(), _state.value.triggers.end(), name) == _state.value.triggers.end())
    _state.value.triggers.emplace_back(name);
}

void Animator::ResetTrigger(std::string_view name) { std::erase(_state.value.triggers, name); }

// With duplicate names the first state in the list wins. The pointer goes into states, so it is
// good only until that list changes.
const AnimatorState* Animator::Find(std::string_view name) const {
  for (const AnimatorState& s : states)
    if (s.name == name) return &s;
  return nullptr;
}

void Animator::Enter(const AnimatorState& state, float fadeDuration) {
  AnimationPlayer* player = gameObject().GetComponent<AnimationPlayer>();
  // current is left as it was. If it is still empty, an animator left enabled would come back here
  // on each Evaluate and log the error again, so it turns itself off.
  if (!player) {
    engine().log().Error("animator on '" + gameObject().path() + "' needs an AnimationPlayer on its object");
    SetEnabled(false);
    return;
  }
  AnimationState& playing = player->Layer(0).Play(state.clip, fadeDuration, FadeMode::FromStart);
  // Two states may share a clip at different speeds, so the speed is set on each entry, on the
  // state Play returned.
  playing.SetSpeed(state.speed);
  // playing and current change together, because Evaluate takes the time of playing as the
  // progress of the state named by current.
  _state.value.playing = &playing;
  _state.value.current = state.name;
}

// Takes at most one transition per call. The order of the list is the priority: the first entry
// that fits wins, even if a later one fits too.
void Animator::Evaluate() {
  // The first call only enters the first state, with no fade. Triggers set before it stay pending
  // for the next call.
  if (_state.value.current.empty()) {
    if (!states.empty()) Enter(states.front(), 0);
    return;
  }
  for (const AnimatorTransition& t : transitions) {
    // Skipping here leaves the entry's trigger pending, so a trigger set in a state that has no
    // use for it is taken later, once a state that listens for it is current.
    if (!t.from.empty() && t.from != _state.value.current) continue;
    bool take;
    if (!t.trigger.empty()) {
      auto it = std::find(_state.value.triggers.begin(), _state.value.triggers.end(), t.trigger);
      take = it != _state.value.triggers.end();
      // Used up before the target is looked up, so the trigger is spent even when the state it
      // names does not exist.
      if (take) _state.value.triggers.erase(it);
    } else {
      AnimationState* playing = _state.value.playing.get();
      // The sign of the speed lets one comparison serve both directions: a clip of length 2 is
      // done at time 2 when played forwards and at time -2 when played backwards. An entry with
      // neither from nor trigger is never taken, as it would have no clip to wait for.
      take = !t.from.empty() && playing &&
             playing->time() * (playing->speed() < 0 ? -1.0f : 1.0f) >= playing->clip().length;
    }
    if (!take) continue;
    if (const AnimatorState* next = Find(t.to)) {
      Enter(*next, t.fadeDuration);
    } else {
      engine().log().Warning("animator on '" + gameObject().path() + "' has no state '" + t.to + "'");
    }
    // Stops here because Enter may have changed current; going on would test the remaining entries
    // against the new state in the same call.
    return;
  }
}

void Animator::OnEnable() {
  auto& animators = engine().Service<AnimationSystem>()._animators;
  // Checked first so that the list holds an animator once, however often it is enabled.
  if (std::find(animators.begin(), animators.end(), Ref<Animator>(this)) == animators.end())
    animators.emplace_back(this);
}

// Leaves _state alone, as OnEnable does, so current and the pending triggers are still there when
// the animator is enabled again. FindService may give null, and then there is no list to leave.
void Animator::OnDisable() {
  if (auto* system = engine().FindService<AnimationSystem>()) std::erase(system->_animators, Ref<Animator>(this));
}

// ---- data files

SLING_ENUM(AnimatedProperty, AnimatedProperty) {
  type.Value("PositionX", AnimatedProperty::PositionX)
      .Value("PositionY", AnimatedProperty::PositionY)
      .Value("PositionZ", AnimatedProperty::PositionZ)
      .Value("RotationX", AnimatedProperty::RotationX)
      .Value("RotationY", AnimatedProperty::RotationY)
      .Value("RotationZ", AnimatedProperty::RotationZ)
      .Value("ScaleX", AnimatedProperty::ScaleX)
      .Value("ScaleY", AnimatedProperty::ScaleY)
      .Value("ScaleZ", AnimatedProperty::ScaleZ);
}

SLING_RECORD(AnimationTrack, AnimationTrack) {
  type.Field("path", &AnimationTrack::path,
             {.meaning = "node below the player's object by relative path (\"Arm/Hand\"); \"\" is the object itself"})
      .Field("property", &AnimationTrack::property, {.meaning = "the value of the node it drives"})
      .Field(
          "curve", &AnimationTrack::curve,
          {.units = "s",
           .meaning =
               "the value over the clip's time, in m, degrees or scale; a curve without keys leaves the node alone"});
}

SLING_ASSET(AnimationClip, AnimationClip) {
  type.Field("length", &AnimationClip::length, {.units = "s", .limit = AtLeast(0), .meaning = "the clip's length"})
      .Field("loop", &AnimationClip::loop, {.meaning = "plays round and round; otherwise it holds its last pose"})
      .Field("tracks", &AnimationClip::tracks, {.meaning = "the values it drives"});
}

SLING_ASSET(AnimationMask, AnimationMask) {
  type.Field("paths", &AnimationMask::paths,
             {.meaning = "the nodes a layer may move; a path covers its node and everything below it"});
}

SLING_ENUM(FadeMode, FadeMode) {
  type.Value("None", FadeMode::None)
      .Value("FixedSpeed", FadeMode::FixedSpeed)
      .Value("FixedDuration", FadeMode::FixedDuration)
      .Value("FromStart", FadeMode::FromStart)
      .Value("NormalizedSpeed", FadeMode::NormalizedSpeed)
      .Value("NormalizedDuration", FadeMode::NormalizedDuration)
      .Value("NormalizedFromStart", FadeMode::NormalizedFromStart);
}

SLING_ASSET(AnimationTransition, AnimationTransition) {
  type.Field("clip", &AnimationTransition::clip, {.meaning = "the clip to play"})
      .Field("fadeDuration", &AnimationTransition::fadeDuration,
             {.units = "s", .meaning = "fade from what played before; 0 or less switches at once"})
      .Field("speed", &AnimationTransition::speed,
             {.meaning = "playback rate; 1 is the clip's own pace, negative plays backwards"})
      .Field("startTime", &AnimationTransition::startTime,
             {.meaning = "where playback starts, as a fraction of the clip; negative carries on where it is"});
}

// Registered without fields: the component has nothing to set from data.
SLING_COMPONENT(AnimationPlayer) {}

SLING_RECORD(AnimatorState, AnimatorState) {
  type.Field("name", &AnimatorState::name, {.meaning = "what transitions call the state"})
      .Field("clip", &AnimatorState::clip, {.meaning = "the clip it plays"})
      .Field("speed", &AnimatorState::speed, {.meaning = "playback rate; 1 is the clip's own pace"});
}

SLING_RECORD(AnimatorTransition, AnimatorTransition) {
  type.Field("from", &AnimatorTransition::from,
             {.meaning = "the state it leaves; \"\" leaves any state (the target itself included, which restarts it)"})
      .Field("to", &AnimatorTransition::to, {.meaning = "the state it enters"})
      .Field("trigger", &AnimatorTransition::trigger,
             {.meaning = "the trigger that takes it; \"\" takes it when the clip of from has played once"})
      .Field("fadeDuration", &AnimatorTransition::fadeDuration,
             {.units = "s", .meaning = "fade into the state it enters; 0 or less switches at once"});
}

SLING_COMPONENT(Animator) {
  // The order of both lists matters to Evaluate: the first state is the start, and earlier
  // transitions go first. The lambdas adapt the operations' std::string argument to the
  // string_view the methods take.
  type.Field("states", &Animator::states, {.meaning = "the states; it starts in the first"})
      .Field("transitions", &Animator::transitions, {.meaning = "the ways from one state to another"})
      .Operation("SetTrigger", [](Animator& self, const std::string& name) { self.SetTrigger(name); })
      .Operation("ResetTrigger", [](Animator& self, const std::string& name) { self.ResetTrigger(name); });
}

}  // namespace platform
