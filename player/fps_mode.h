#pragma once
// The camera and pose modes. So far: the reset that level loading calls; the aiming, free and
// walking transitions come with the pose modes themselves.

#include "platform/scene.h"

class FpsMode : public platform::Component {
 public:
  /// Puts the character and camera back in the free pose at once.
  void ResetMode();
};
