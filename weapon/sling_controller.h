#pragma once
// Chooses the weapon model by level number; the models come with the weapon.

#include "platform/scene.h"

class SlingController : public platform::Component {
 public:
  /// Shows the weapon model for that level number.
  void ChangeSling(int currentLevelIndex);
};
