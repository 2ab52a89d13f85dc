/*
 * Plays the character's clips on two layers of one animation player: the body on layer 0 and the
 * hands on a masked layer above it. The pose methods go through PlayAnimation or
 * PlayHandAnimation, and both end in Play, which fills in default fades and records the current
 * clip and state. That record is shared by the two layers, so it tells what was played last on
 * either. The hand layer is raised for its clip and faded out afterwards by a tween sequence.
 */
#include "player/character_animation_controller.h"

#include "base/checked.h"
#include "base/scene_hub.h"
#include "platform/data_check.h"
#include "platform/engine.h"
#include "platform/registry.h"
#include "player/fps_character.h"

using platform::AnimationLayer;
using platform::AnimationState;
using platform::AnimationTransition;
using platform::FadeMode;

namespace {
constexpr float kDefaultFade = -1;    // asks for the controller's own fade
constexpr float kHandFadeOut = 0.3f;  // [Units: s]
constexpr int kHandLayerIndex = 1;
}  // namespace

void CharacterAnimationController::OnCreate() {
  // Set before a hand clip is played from here, so that such a clip moves only the masked nodes
  // and leaves the rest to the body layer.
  if (AnimationLayer* hands = HandLayer()) hands->SetMask(handMask);
}

// Looks the layer up on first use and keeps it. While the player is missing nothing is kept, so
// the result is null and the next call tries again.
AnimationLayer* CharacterAnimationController::HandLayer() {
  if (!_handLayer)
    if (auto* player = Checked(*this, animationPlayer, "animationPlayer")) _handLayer = &player->Layer(kHandLayerIndex);
  return _handLayer.get();
}

AnimationState& CharacterAnimationController::Play(AnimationLayer& layer, const AnimationTransition& animationClip,
                                                   float fadeDuration, FadeMode fadeMode) {
  currentClip = animationClip;
  // Exactly -1 asks for the default; any other value, 0 included, is meant.
  if (fadeDuration == kDefaultFade) fadeDuration = _fadeDuration;
  // None stands for the controller's own mode here, just as -1 does for the fade time.
  if (fadeMode == FadeMode::None) fadeMode = _fadeMode;
  AnimationState& state = layer.Play(animationClip, fadeDuration, fadeMode);
  currentState = &state;
  return state;
}

// Returns the clip's length so that a caller can time what follows, or 0 when there is no player.
float CharacterAnimationController::PlayAnimation(const AnimationTransition& animationClip, float fadeDuration,
                                                  FadeMode fadeMode) {
  auto* player = Checked(*this, animationPlayer, "animationPlayer");
  if (!player) return 0;
  AnimationState& state = Play(player->Layer(0), animationClip, fadeDuration, fadeMode);
  // Rewinds the state, so that the clip starts at its beginning even if the layer handed back a
  // state already under way.
  state.SetTime(0);
  return state.duration();
}

float CharacterAnimationController::PlayHandAnimation(const AnimationTransition& animationClip, float fadeDuration,
                                                      FadeMode fadeMode) {
  AnimationLayer* hands = HandLayer();
  if (!hands) return 0;
  // The fade at the end of an earlier hand clip leaves the weight at 0, where a new clip would not
  // show.
  hands->SetWeight(1);
  AnimationState& state = Play(*hands, animationClip, fadeDuration, fadeMode);
  // An earlier sequence still running would fade the layer in the middle of the new clip: after a
  // 1 s clip begun 0.8 s ago, the fade would start only 0.2 s into this one.
  sequence.Kill();
  auto& tweens = engine().tweens();
  // The tween callbacks run in later frames, so they hold a Ref, which they test before use, and
  // not the raw pointer.
  platform::Ref<AnimationLayer> layer = hands;
  sequence = tweens.Sequence(this);
  // A 1.2 s clip keeps full weight for 1.2 s, then fades over 0.3 s. The returned duration is 1.2,
  // without the fade.
  sequence.AppendInterval(state.duration())
      .Append(tweens.To([layer] { return layer ? layer->weight() : 0.0f; },
                        [layer](float weight) {
                          if (layer) layer->SetWeight(weight);
                        },
                        0.0f, kHandFadeOut, this));
  state.SetTime(0);
  return state.duration();
}

void CharacterAnimationController::Idle() { PlayAnimation(idle, kDefaultFade, FadeMode::None); }
void CharacterAnimationController::Run() { PlayAnimation(walk, kDefaultFade, FadeMode::None); }
void CharacterAnimationController::Cover() { PlayAnimation(cover, kDefaultFade, FadeMode::None); }
void CharacterAnimationController::Draw() { PlayAnimation(draw, kDefaultFade, FadeMode::None); }
void CharacterAnimationController::Hold() { PlayAnimation(hold, kDefaultFade, FadeMode::None); }
void CharacterAnimationController::ShakingHold() { PlayAnimation(shakingHold, kDefaultFade, FadeMode::None); }
void CharacterAnimationController::Shoot() { PlayAnimation(shoot, kDefaultFade, FadeMode::None); }
// Runs on the hand layer, so the body's clip on layer 0 goes on beneath it.
float CharacterAnimationController::Reload() { return PlayHandAnimation(reload, kDefaultFade, FadeMode::None); }

// Puts the body at rest and marks the hub's character as out of ammunition. If the hub or its
// character is missing, the mark is skipped but the idle clip still plays and its length is
// returned.
float CharacterAnimationController::OutOfAmmo() {
  float duration = PlayAnimation(idle, kDefaultFade, FadeMode::None);
  if (auto* hub = CheckedInstance<SceneHub>(*this))
    if (auto* character = Checked(*this, hub->fpsCharacter, "GameController.fpsCharacter"))
      character->isOutOfAmmo = true;
  return duration;
}

SLING_COMPONENT(CharacterAnimationController) {
  using C = CharacterAnimationController;
  type.Field("animationPlayer", &C::animationPlayer,
             {.meaning = "the character's player: base layer 0 for the body, layer 1 for the hands"})
      .Field("idle", &C::idle, {.meaning = "the body at rest"})
      .Field("walk", &C::walk, {.meaning = "the walk between stations"})
      .Field("draw", &C::draw, {.meaning = "the body drawing the sling"})
      .Field("hold", &C::hold, {.meaning = "the body holding the draw"})
      .Field("shakingHold", &C::shakingHold, {.meaning = "the body trembling late in the hold"})
      .Field("shoot", &C::shoot, {.meaning = "the body letting go"})
      .Field("cover", &C::cover, {.meaning = "the body's cover pose"})
      .Field("reload", &C::reload, {.meaning = "the hands taking a new stone, on the hand layer"})
      .Field("death", &C::death, {.meaning = "the body when a blast kills the character"})
      .Field("handMask", &C::handMask, {.meaning = "the nodes the hand layer may move"})
      .Check([](const C& controller, platform::DataCheck& check) {
        // Without a player the play methods return 0 and show nothing, so the gap is reported as a
        // data error.
        if (!controller.animationPlayer.get())
          check.Error("animationPlayer", "the character's animations need the player of its model");
      })
      .Operation("Idle", &C::Idle)
      .Operation("Run", &C::Run)
      .Operation("Cover", &C::Cover)
      .Operation("Draw", &C::Draw)
      .Operation("Hold", &C::Hold)
      .Operation("ShakingHold", &C::ShakingHold)
      .Operation("Shoot", &C::Shoot)
      .Operation("Reload", &C::Reload)
      .Operation("OutOfAmmo", &C::OutOfAmmo);
}
