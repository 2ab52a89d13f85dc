#pragma once
// The scene hub: the one place that holds the references the parts need to one another and
// to the shared templates, plus the frames-per-second counter.

#include <memory>

#include "flow/singleton.h"
#include "platform/camera.h"
#include "platform/scene.h"
#include "platform/ui.h"

class CameraController;
class CharacterAnimationController;
class FpsCharacter;
class FpsMode;
class Gun;
class SlingController;
class SlingCrosshair;

class GameController : public Singleton<GameController> {
 public:
  platform::Ref<FpsCharacter> fpsCharacter;
  platform::Ref<CharacterAnimationController> fpsCac;
  platform::Ref<FpsMode> fpsMode;
  platform::Ref<CameraController> fpsCC;
  platform::Ref<platform::VirtualCamera> fpsVirtualCamera;
  platform::Ref<platform::VirtualCamera> fpsRoadCamera;
  platform::Ref<Gun> fpsGun;
  platform::Ref<SlingController> slingController;
  platform::Ref<SlingCrosshair> slingCrosshair;
  platform::Ref<platform::Camera> mainCamera;
  std::shared_ptr<const platform::Template> bloodParticle;
  std::shared_ptr<const platform::Template> bullet;
  std::shared_ptr<const platform::Template> explosiveBullet;
  std::shared_ptr<const platform::Template> bulletShell;
  std::shared_ptr<const platform::Template> bulletHole;
  platform::Ref<platform::UiText> fpsText;
  /// Smoothed frame time behind the counter, in seconds.
  float deltaTime = 0;

  void OnCreate() override;
  void OnFirstFrame() override;
  void OnFrame() override;

  /// Refills the weapon.
  void LevelReset();

 private:
  bool _reportedNoFpsText = false;
  bool _hasAverage = false;  // a frame with time in it has been measured
};
