#pragma once
// Chooses which of the two sling models the player holds, by level number.

#include "platform/scene.h"

class SlingController : public platform::Component {
 public:
  platform::Ref<platform::GameObject> primarySling;
  platform::Ref<platform::GameObject> secondarySling;
  /// The last level of the primary sling.

  static constexpr int kLastPrimaryLevel = 5;

  /// Shows the model for that level number and hides the other.
  void ChangeSling(int currentLevelIndex);
};
