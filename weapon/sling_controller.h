#pragma once
// Chooses which of the two sling models the player holds, by level number.

#include "platform/scene.h"

class SlingController : public platform::Component {
 public:
  /// Held up to level kLastPrimaryLevel.
  platform::Ref<platform::GameObject> primarySling;
  /// Held from the level after it on.
  platform::Ref<platform::GameObject> secondarySling;

  static constexpr int kLastPrimaryLevel = 5;

  /// Shows the model for that level number and hides the other.
  void ChangeSling(int currentLevelIndex);
};
