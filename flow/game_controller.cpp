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

void GameController::OnCreate() { engine().app() = kGameAppSettings; }

void GameController::OnFirstFrame() { LevelReset(); }

void GameController::LevelReset() {
  if (auto* gun = Checked(*this, fpsGun, "fpsGun")) gun->ReloadNoAnimation();
}

void GameController::OnFrame() {
  float frameTime = engine().time().deltaTime;
  // The first measured frame seeds the average, so that the counter starts at the true rate.
  if (!_hasAverage && frameTime > 0) {
    deltaTime = frameTime;
    _hasAverage = true;
  } else {
    // Weight 0.1 on the newest frame: after a pause the counter settles over tens of frames.
    deltaTime += (frameTime - deltaTime) * 0.1f;
  }
  platform::UiText* text = fpsText.get();
  if (!text) {
    if (!_reportedNoFpsText) Checked(*this, fpsText, "fpsText");
    _reportedNoFpsText = true;
    return;
  }
  // Only a game paused from its very first frame has nothing measured yet.
  if (!_hasAverage) return;
  double rate = deltaTime > 0 ? std::min(std::ceil(1.0 / deltaTime), kMostShownRate) : kMostShownRate;
  text->text = "FPS: " + std::to_string(static_cast<int>(rate));
}

SLING_COMPONENT(GameController) {
  using G = GameController;
  type.Field("fpsCharacter", &G::fpsCharacter)
      .Field("fpsCac", &G::fpsCac)
      .Field("fpsMode", &G::fpsMode)
      .Field("fpsCC", &G::fpsCC)
      .Field("fpsVirtualCamera", &G::fpsVirtualCamera)
      .Field("fpsRoadCamera", &G::fpsRoadCamera)
      .Field("fpsUIElements", &G::fpsUIElements)
      .Field("chestPosFps", &G::chestPosFps)
      .Field("fpsGun", &G::fpsGun)
      .Field("slingController", &G::slingController)
      .Field("slingCrosshair", &G::slingCrosshair)
      .Field("mainCamera", &G::mainCamera)
      .Field("bloodParticle", &G::bloodParticle)
      .Field("helpEmoji", &G::helpEmoji)
      .Field("trail", &G::trail)
      .Field("bullet", &G::bullet)
      .Field("explosiveBullet", &G::explosiveBullet)
      .Field("bulletShell", &G::bulletShell)
      .Field("bulletHole", &G::bulletHole)
      .Field("onFpsEvent", &G::onFpsEvent)
      .Field("onTpsEvent", &G::onTpsEvent)
      .Field("fpsText", &G::fpsText)
      .Check([](const G& hub, platform::DataCheck& check) {
        // A shot in flight must not stop the aim ray of the gun that threw it.
        const Gun* gun = hub.fpsGun.get();
        if (!gun || !hub.bullet) return;
        for (const platform::Collider* collider : hub.bullet->root().GetComponentsInChildren<platform::Collider>(true))
          if (gun->layers.Contains(collider->gameObject().layer))
            check.Error("bullet", "the gun's aim ray would stop on its own shots: '" + collider->gameObject().name +
                                      "' is on layer " + std::to_string(collider->gameObject().layer) +
                                      ", which the gun's layers take in");
      })
      .Operation("LevelReset", &G::LevelReset);
}
