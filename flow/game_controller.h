#pragma once
// The scene hub: the component that holds the references every part reaches the others by
// (declared in base/scene_hub.h, so that every layer can read them), refills the weapon, and
// counts the frames per second.

#include "base/scene_hub.h"
#include "base/singleton.h"

class GameController : public Singleton<GameController>, public SceneHub {
 public:
  using Singleton<GameController>::Instance;

  /// Smoothed frame time behind the counter, in seconds.
  float deltaTime = 0;

  void OnCreate() override;
  void OnFirstFrame() override;
  void OnFrame() override;
  Weapon* weapon() const override;

  /// Refills the weapon.
  void LevelReset();

 private:
  bool _reportedNoFpsText = false;
  bool _hasAverage = false;  // a frame with time in it has been measured
};
