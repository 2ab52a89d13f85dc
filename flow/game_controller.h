#pragma once
// The scene hub: the one place that holds the references the parts need to one another and
// to the shared templates, plus the frames-per-second counter.

#include <memory>

#include "base/singleton.h"
#include "platform/camera.h"
#include "platform/event_hook.h"
#include "platform/scene.h"
#include "platform/ui.h"

class CameraController;
class CharacterAnimationController;
class FpsCharacter;
class FpsMode;
class Gun;
class SlingController;
class SlingCrosshair;
class UIElements;

class GameController : public Singleton<GameController> {
 public:
  platform::Ref<FpsCharacter> fpsCharacter;
  platform::Ref<CharacterAnimationController> fpsCac;
  platform::Ref<FpsMode> fpsMode;
  platform::Ref<CameraController> fpsCC;
  /// The first-person virtual camera.
  platform::Ref<platform::VirtualCamera> fpsVirtualCamera;
  /// The virtual camera of the walk between stations; on at each level load.
  platform::Ref<platform::VirtualCamera> fpsRoadCamera;
  platform::Ref<UIElements> fpsUIElements;
  platform::Ref<platform::Transform> chestPosFps;
  platform::Ref<Gun> fpsGun;
  platform::Ref<SlingController> slingController;
  platform::Ref<SlingCrosshair> slingCrosshair;
  /// The rendering camera.
  platform::Ref<platform::Camera> mainCamera;
  std::shared_ptr<const platform::Template> bloodParticle;
  platform::Ref<platform::GameObject> helpEmoji;
  std::shared_ptr<const platform::Template> trail;
  /// Template carrying a BulletController.
  std::shared_ptr<const platform::Template> bullet;
  /// Template carrying an ExplosiveBullet.
  std::shared_ptr<const platform::Template> explosiveBullet;
  std::shared_ptr<const platform::Template> bulletShell;
  std::shared_ptr<const platform::Template> bulletHole;
  platform::EventHook<> onFpsEvent;
  platform::EventHook<> onTpsEvent;
  platform::Ref<platform::UiText> fpsText;
  /// Smoothed frame time behind the counter. [Units: s]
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
