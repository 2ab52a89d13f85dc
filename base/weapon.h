#pragma once
// The weapon as the character's input and poses drive it. Gun, in the weapon layer above the
// player, is the one that implements it.

#include "platform/scene.h"

class Weapon {
 public:
  virtual ~Weapon() = default;

  /// True from a shot until shootingDelay later; the character ignores press and release then.
  bool isShootingDelay = false;

  /// Shows the projectile, zooms in, starts the hold routine and shows the crosshair later.
  virtual void Draw() = 0;
  /// Throws a bullet at the aim point with the current force; nothing without ammunition.
  virtual void Shoot() = 0;
  virtual void Idle() = 0;
  virtual void ShakingHold() = 0;
  /// Refills the ammunition without the reload animation.
  virtual void ReloadNoAnimation() = 0;
  /// Plays the reload animation from its start, fading in over fadeDuration seconds.
  virtual void PlayReload(float fadeDuration) = 0;
};
