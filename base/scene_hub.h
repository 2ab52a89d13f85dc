#pragma once
// The scene hub's references: the one place through which every part reaches the character,
// the cameras, the weapon, the interface's elements and the shared templates. Declared here, at
// the bottom, so that any layer can read them; the hub component that holds them is
// GameController, in the game flow above.

#include <memory>
#include <string_view>

#include "base/game_session.h"
#include "platform/camera.h"
#include "platform/scene.h"
#include "platform/ui.h"

class CameraController;
class CharacterAnimationController;
class FpsCharacter;
class FpsMode;
class Gun;
class Weapon;
class SlingController;
class SlingCrosshair;

class SceneHub {
 public:
  virtual ~SceneHub() = default;

  /// The scene's hub, or null when it has none.
  static SceneHub* Instance(platform::Engine& engine) { return GameSession::Of(engine).Instance<SceneHub>(); }
  /// The hub's type name, for messages about a missing hub.
  static constexpr std::string_view kTypeName = "GameController";

  /// fpsGun, as the weapon that the character's input and poses drive; null when it is not set.
  virtual Weapon* weapon() const = 0;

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
};
