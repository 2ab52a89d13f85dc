/*
 * Turns a shot's entry into a hazard into a failed level. The trigger contact consumes the shot
 * and calls Explode, which shows the effects, throws the view back, marks the character dead,
 * records that explosive shots are unlocked and last of all puts the game into its fail state.
 * Each collaborator is fetched through a check of its own, so a missing one skips its step and the
 * rest still run.
 */
#include "weapon/explosive_fail.h"

#include <algorithm>

#include "base/checked.h"
#include "base/game_flow.h"
#include "base/names.h"
#include "base/scene_hub.h"
#include "platform/data_check.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "platform/registry.h"
#include "platform/render.h"
#include "platform/tween.h"
#include "player/camera_controller.h"
#include "player/character_animation_controller.h"
#include "player/fps_character.h"
#include "player/fps_mode.h"
#include "ui/ui_manager.h"

void ExplosiveFail::OnTriggerEnter(platform::Collider& other) {
  if (!other.gameObject().CompareTag(names::tag::kBullet)) return;
  // The shot is removed even when the hazard has already gone off, because the once-only guard
  // sits in Explode.
  scene().Destroy(other.gameObject());
  Explode();
}

void ExplosiveFail::Explode() {
  if (_isExploded) return;
  _isExploded = true;
  if (auto* effect = Checked(*this, explosionParticle, "explosionParticle")) effect->SetActive(true);
  if (auto* effect = Checked(*this, flameParticle, "flameParticle")) effect->SetActive(true);
  engine().Service<platform::ViewFeel>().Kick(kBlastKick, kBlastKickDuration);
  if (SceneHub* hub = CheckedInstance<SceneHub>(*this)) {
    CameraController* aim = Checked(*this, hub->fpsCC, "GameController.fpsCC");
    // The camera's follow object moves straight back along its own facing: at z = 0 and looking
    // along +z, it ends at z = -3.5 after 2 s.
    if (platform::Transform* follow = aim ? Checked(*aim, aim->followObject, "followObject") : nullptr)
      engine().tweens().MoveTo(follow, follow->position() - kThrowBack * follow->forward(), kThrowBackDuration);
    if (auto* character = Checked(*this, hub->fpsCharacter, "GameController.fpsCharacter")) character->isDead = true;
    if (auto* mode = Checked(*this, hub->fpsMode, "GameController.fpsMode")) mode->FreeMod(false);
    if (auto* animations = Checked(*this, hub->fpsCac, "GameController.fpsCac"))
      animations->PlayAnimation(animations->death, -1, platform::FadeMode::None);
  }
  if (UIManager* ui = CheckedInstance<UIManager>(*this)) ui->isExplosiveActivated = 1;
  // The interface's copy serves the running game, while the stored key keeps the unlock for later
  // sessions.
  engine().Service<platform::PrefsStore>().SetInt(names::pref::kIsExplosiveActivated, 1);
  if (GameFlow* manager = CheckedInstance<GameFlow>(*this)) manager->FailState();
}

SLING_COMPONENT(ExplosiveFail) {
  type.Field("explosionParticle", &ExplosiveFail::explosionParticle,
             {.meaning = "the blast, shown when the hazard goes off; its sound plays as it shows"})
      .Field("flameParticle", &ExplosiveFail::flameParticle, {.meaning = "the fire that burns on after the blast"})
      .Check([](const ExplosiveFail& hazard, platform::DataCheck& check) {
        // Only colliders on the hazard's own object count here; a trigger on a child does not
        // satisfy the check.
        if (std::ranges::none_of(hazard.gameObject().GetComponents<platform::Collider>(),
                                 &platform::Collider::isTrigger))
          check.Error("", "a hazard needs a trigger collider on its object, or no shot can set it off");
      })
      .Operation("Explode", &ExplosiveFail::Explode);
}
