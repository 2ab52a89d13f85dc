/*
 * Turns hits on a corpse into forces on its spine body. A shot first records the corpse in its
 * Hit; the death push and later shots both end in Push, and only the later ones play the thud.
 */
#include "enemies/dead_insect.h"

#include "base/checked.h"
#include "platform/data_check.h"
#include "platform/engine.h"
#include "platform/registry.h"

void DeadInsect::GetHitted(Hit& hit) { hit.deadEnemy = this; }

void DeadInsect::DeathAnimation(platform::Vector3 hitPoint) { Push(hitPoint); }

void DeadInsect::DeadInsectHitted(platform::Vector3 hitPoint) {
  engine().Service<platform::AudioService>().Play(thudSound);
  Push(hitPoint);
}

void DeadInsect::Push(platform::Vector3 hitPoint) {
  // Without a spine body the push is skipped.
  platform::Rigidbody* spine = Checked(*this, spineObj, "spineObj");
  if (!spine) return;
  const platform::Vector3 p = transform().position();
  // The minus sign pulls the corpse towards the hit point, harder with distance: a corpse 0.5 m
  // from it gets 220 * 0.5 = 110 N that way, besides upForce.
  spine->AddForce(upForce * platform::Vector3::up() - kHitPull * (p - hitPoint), platform::ForceMode::Force);
}

SLING_COMPONENT(DeadInsect) {
  type.Base<InsectBase>()
      .Field("upForce", &DeadInsect::upForce,
             {.units = "N", .limit = platform::AtLeast(0), .meaning = "upward part of every push"})
      .Field("spineObj", &DeadInsect::spineObj, {.meaning = "the spine body, which receives the pushes"})
      .Field("thudSound", &DeadInsect::thudSound, {.meaning = "a later shot striking the body"})
      .Check([](const DeadInsect& corpse, platform::DataCheck& check) {
        if (!corpse.spineObj.get()) check.Error("spineObj", "a corpse needs the spine body that its pushes move");
      })
      .Operation("DeathAnimation", &DeadInsect::DeathAnimation)
      .Operation("DeadInsectHitted", &DeadInsect::DeadInsectHitted);
}
