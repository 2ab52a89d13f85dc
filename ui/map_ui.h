#pragma once
// The level map of the main menu: a row of slots in groups of five levels, labelled with their
// level numbers, the levels played shown unlocked, the ones ahead locked, and the current one
// revealed each time the menu opens.

#include <vector>

#include "base/game_flow.h"
#include "platform/event_hook.h"
#include "platform/math.h"
#include "platform/scene.h"
#include "platform/tween.h"
#include "platform/ui.h"

class MapUI : public platform::Component {
 public:
  /// One slot of the map.
  struct MapComponents {
    platform::Ref<platform::Transform> levelTransform;
    platform::Ref<platform::UiImage> unlockedImage;
    platform::Ref<platform::UiText> levelText;
    platform::Ref<platform::UiImage> lockedImage;
  };

  std::vector<MapComponents> levelImagesList;

  /// Levels per row of the map: level 6 starts again at slot 0.
  static constexpr int kSlotsPerGroup = 5;
  /// Length of the current slot's reveal, in seconds.
  static constexpr float kRevealDuration = 0.3f;

  void OnCreate() override;
  void OnFirstFrame() override;

  /// Lays the slots out for the current level and reveals its slot.
  void ActivationAnimation();
  /// The end of the reveal.
  void ActivateCurrentLevel();

  /// The slot of a level number: (number - 1) modulo 5, in 0..4 for any number.
  static int SlotOf(int levelNumber);

 private:
  void Subscribe(GameFlow& manager);

  platform::TweenSequence activationSequence;
  int currentLevelIndex = 0;  // the current level's slot, 0..4
  platform::Color transparentColor;
  platform::Ref<platform::Component> _manager;  // the manager subscribed to
  platform::Subscription _mainMenuListener;
};
