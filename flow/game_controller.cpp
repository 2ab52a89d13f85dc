/*
 * Applies the application settings, fills the weapon at the first frame, and turns the frame times
 * into a smoothed rate on a text. It also registers the references through which other parts reach
 * the player, the cameras and the weapon. The data check at the end reports the references the
 * game cannot do without, and a shot that its own gun would aim at.
 */
#include "flow/game_controller.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/checked.h"
#include "flow/app_settings.h"
#include "platform/data_check.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/registry.h"
#include "player/camera_controller.h"
#include "player/character_animation_controller.h"
#include "player/fps_character.h"
#include "player/fps_mode.h"
#include "ui/ui_elements.h"
#include "weapon/gun.h"
#include "weapon/sling_controller.h"
#include "weapon/sling_crosshair.h"

namespace {
constexpr double kMostShownRate = 999;  // frames per second; a pause drives the average towards 0
}  // namespace

// KorvBaseManager and GameManagerYedek assign the same constant, so it does not matter which of
// them is created last.
void GameController::OnCreate() { engine().app() = kGameAppSettings; }

void GameController::OnFirstFrame() { LevelReset(); }

Weapon* GameController::weapon() const { return fpsGun.get(); }

void GameController::LevelReset() {
  if (auto* gun = Checked(*this, fpsGun, "fpsGun")) gun->ReloadNoAnimation();
}

// The average is updated before the text is looked up, so a text that is set later shows a settled
// rate at once.
void GameController::OnFrame() {
  float frameTime = engine().time().deltaTime;
  // The first measured frame seeds the average, so that the counter starts at the true rate.
  if (!_hasAverage && frameTime > 0) {
    // Smoothing up from 0 instead would turn a first frame of 0.016 s into an average of 0.0016
    // and show about 625 rather than 63.
    deltaTime = frameTime;
    _hasAverage = true;
  } else {
    // Weight 0.1 on the newest frame: after a pause the counter settles over tens of frames.
    deltaTime += (frameTime - deltaTime) * 0.1f;
  }
  platform::UiText* text = fpsText.get();
  if (!text) {
    // This runs every frame, so the flag lets a missing text be reported once instead of each
    // time.
    if (!_reportedNoFpsText) Checked(*this, fpsText, "fpsText");
    _reportedNoFpsText = true;
    return;
  }
  // Only a game paused from its very first frame has nothing measured yet.
  if (!_hasAverage) return;
  // An average of 0.016 s gives 62.5, shown as 63. While frames take no time the average loses a
  // tenth per frame, so from 60 per second it meets the cap after 27 of them. The cap also keeps
  // the value within the range of the int cast below, and an average of exactly 0 skips the
  // division.
  double rate = deltaTime > 0 ? std::min(std::ceil(1.0 / deltaTime), kMostShownRate) : kMostShownRate;
  text->text = "FPS: " + std::to_string(static_cast<int>(rate));
}

SLING_COMPONENT(GameController) {
  using G = GameController;
  type.Field("fpsCharacter", &G::fpsCharacter, {.meaning = "the player's character"})
      .Field("fpsCac", &G::fpsCac, {.meaning = "the character's animations"})
      .Field("fpsMode", &G::fpsMode, {.meaning = "the character's pose modes"})
      .Field("fpsCC", &G::fpsCC, {.meaning = "the aim camera control"})
      .Field("fpsVirtualCamera", &G::fpsVirtualCamera, {.meaning = "the first-person virtual camera"})
      .Field("fpsRoadCamera", &G::fpsRoadCamera,
             {.meaning = "the virtual camera of the walk between stations; on at each level load"})
      .Field("fpsGun", &G::fpsGun, {.meaning = "the player's sling"})
      .Field("slingController", &G::slingController, {.meaning = "chooses the sling model by level"})
      .Field("slingCrosshair", &G::slingCrosshair, {.meaning = "the crosshair"})
      .Field("mainCamera", &G::mainCamera, {.meaning = "the rendering camera"})
      .Field("bloodParticle", &G::bloodParticle, {.meaning = "the splash made where a rat is hit"})
      .Field(
          "bullet", &G::bullet,
          {.meaning =
               "the thrown shot: a template carrying a BulletController, whose colliders the gun's aim ray leaves out"})
      .Field("explosiveBullet", &G::explosiveBullet,
             {.meaning = "the blast of an explosive shot: a template carrying an ExplosiveBullet"})
      .Field("bulletShell", &G::bulletShell, {.meaning = "made at the gun's shell point after a shot"})
      .Field("bulletHole", &G::bulletHole, {.meaning = "left where a shot meets a surface"})
      .Field("fpsText", &G::fpsText, {.meaning = "shows the frames per second"})
      .Check([](const G& hub, platform::DataCheck& check) {
        // What the game reaches through the hub at every level and every shot.
        const std::pair<const char*, bool> needed[] = {
            {"fpsCharacter", hub.fpsCharacter.get()},
            {"fpsCac", hub.fpsCac.get()},
            {"fpsMode", hub.fpsMode.get()},
            {"fpsCC", hub.fpsCC.get()},
            {"fpsVirtualCamera", hub.fpsVirtualCamera.get()},
            {"fpsRoadCamera", hub.fpsRoadCamera.get()},
            {"fpsGun", hub.fpsGun.get()},
            {"slingController", hub.slingController.get()},
            {"bullet", hub.bullet != nullptr},
        };
        // Each missing part gets its own error, so one pass lists them all. Parts not in the list,
        // such as fpsText or bulletHole, may stay empty.
        for (const auto& [field, set] : needed)
          if (!set) check.Error(field, "the game needs this part of the player");
        // A shot in flight must not stop the aim ray of the gun that threw it.
        const Gun* gun = hub.fpsGun.get();
        // The layer test needs both the gun and the shot; the loop above has already reported a
        // missing one.
        if (!gun || !hub.bullet) return;
        // A collider on a child counts too: one on layer 9 is an error when the gun's layers
        // contain 9, whatever layer the root is on.
        for (const platform::Collider* collider : hub.bullet->root().GetComponentsInChildren<platform::Collider>(true))
          if (gun->layers.Contains(collider->gameObject().layer))
            check.Error("bullet", "the gun's aim ray would stop on its own shots: '" + collider->gameObject().name +
                                      "' is on layer " + std::to_string(collider->gameObject().layer) +
                                      ", which the gun's layers take in");
      })
      .Operation("LevelReset", &G::LevelReset);
}
