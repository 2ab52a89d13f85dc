#pragma once
// An explosive hazard in a level: a shot that enters it sets it off, which kills the
// character, fails the level and unlocks explosive shots for good.

#include "platform/physics.h"
#include "platform/scene.h"

class ExplosiveFail : public platform::Component {
 public:
  platform::Ref<platform::GameObject> explosionParticle;
  platform::Ref<platform::GameObject> flameParticle;

  /// How far the view is thrown back from the aim point, in metres, and in how many seconds.
  static constexpr float kThrowBack = 3.5f;
  static constexpr float kThrowBackDuration = 2;
  /// The shake of the view as it goes off, the strongest of the game. [Units: degrees, s]
  static constexpr float kBlastKick = 5;
  static constexpr float kBlastKickDuration = 0.7f;

  void OnTriggerEnter(platform::Collider& other) override;
  /// Sets the hazard off; a hazard goes off once.
  void Explode();

  bool isExploded() const { return _isExploded; }

 private:
  // A shot enters with its trigger and its solid collider alike; the first one sets it off.
  bool _isExploded = false;
};
