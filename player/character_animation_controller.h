#pragma once
// The character's animations: one call per pose of the body on the base layer, and the hand
// layer that shows a hand animation at full weight for one run of its clip, then fades out.

#include <memory>

#include "platform/animation.h"
#include "platform/scene.h"
#include "platform/tween.h"

class CharacterAnimationController : public platform::Component {
 public:
  platform::Ref<platform::AnimationPlayer> animationPlayer;
  platform::AnimationTransition idle;
  platform::AnimationTransition walk;
  platform::AnimationTransition draw;
  platform::AnimationTransition hold;
  platform::AnimationTransition shakingHold;
  platform::AnimationTransition shoot;
  platform::AnimationTransition cover;
  platform::AnimationTransition reload;
  platform::AnimationTransition death;
  /// State and transition of the last play call, body or hand.
  platform::Ref<platform::AnimationState> currentState;
  platform::AnimationTransition currentClip;
  std::shared_ptr<const platform::AnimationMask> handMask;

  void OnCreate() override;

  /// Plays on the base layer from the clip's start; a fade of -1 and mode None take the
  /// defaults (0.15 s, fixed duration), 0 switches at once. Returns the state's duration (s).
  float PlayAnimation(const platform::AnimationTransition& animationClip, float fadeDuration,
                      platform::FadeMode fadeMode);
  /// As PlayAnimation on the hand layer, which fades out once the clip has run.
  float PlayHandAnimation(const platform::AnimationTransition& animationClip, float fadeDuration,
                          platform::FadeMode fadeMode);

  void Idle();
  void Run();
  void Cover();
  void Draw();
  void Hold();
  void ShakingHold();
  void Shoot();
  /// On the hand layer; returns its duration (s).
  float Reload();
  /// Plays idle and leaves the character out of ammunition; returns the idle duration (s).
  float OutOfAmmo();

 private:
  platform::AnimationLayer* HandLayer();
  platform::AnimationState& Play(platform::AnimationLayer& layer, const platform::AnimationTransition& animationClip,
                                 float fadeDuration, platform::FadeMode fadeMode);

  float _fadeDuration = 0.15f;  // s
  platform::FadeMode _fadeMode = platform::FadeMode::FixedDuration;
  platform::Ref<platform::AnimationLayer> _handLayer;
  platform::TweenSequence sequence;  // the pending fade-out of the hand layer
};
