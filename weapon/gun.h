#pragma once
// The weapon. So far: the refill that the hub and level loading call; drawing, aiming and
// shooting come with the weapon itself.

#include "platform/scene.h"

class Gun : public platform::Component {
 public:
  /// Refills the ammunition without the reload animation.
  void ReloadNoAnimation();
};
