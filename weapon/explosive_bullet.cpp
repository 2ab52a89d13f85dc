/*
 * Carries out a whole blast as soon as its object is created: it kicks the view, gathers the
 * targets in reach, then hits them all. Each target gets a bullet made only to carry its hit, so
 * the gun receives blast hits through the same TargetHitted call as those of a thrown shot.
 * Gathering has to come before hitting, since the second step works from the list the first one
 * fills.
 */
#include "weapon/explosive_bullet.h"

#include <algorithm>

#include "base/checked.h"
#include "base/scene_hub.h"
#include "enemies/insect_base.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/registry.h"
#include "platform/render.h"
#include "weapon/bullet_controller.h"

void ExplosiveBullet::OnCreate() {
  engine().Service<platform::ViewFeel>().Kick(kBlastKick, kBlastKickDuration);
  DedectOverlay();
  BlastAll();
}

void ExplosiveBullet::DedectOverlay() {
  auto& physics = engine().Service<platform::Physics>();
  for (platform::Collider* collider : physics.OverlapSphere(transform().position(), kRadius)) {
    InsectBase* target = collider->gameObject().GetComponentInParent<InsectBase>();
    if (!target) continue;
    // A target with several colliders in reach (head and body) is hit once.
    if (std::ranges::find(objectsList, platform::Ref<InsectBase>(target)) == objectsList.end())
      objectsList.emplace_back(target);
  }
}

void ExplosiveBullet::BlastAll() {
  // Gone after its effects have played, whatever it found.
  scene().Destroy(gameObject(), kLifetime);
  if (objectsList.empty()) return;
  SceneHub* hub = CheckedInstance<SceneHub>(*this);
  if (!hub) return;
  if (!hub->bullet) {
    engine().log().Error("ExplosiveBullet: GameController.bullet is not set");
    return;
  }
  // Each hit is added right after its bullet, and a target that is gone is skipped before either
  // list grows, so in the run made at creation entry i of both belongs to one target.
  std::vector<Hit> hits;
  for (const platform::Ref<InsectBase>& ref : objectsList) {
    InsectBase* target = ref.get();
    if (!target) continue;
    platform::GameObject& copy = scene().Instantiate(*hub->bullet);
    // Never launched: with no collider it touches nothing before it goes.
    for (platform::Collider* collider : copy.GetComponents<platform::Collider>()) collider->SetEnabled(false);
    BulletController* bullet = copy.GetComponent<BulletController>();
    if (!bullet) {
      engine().log().Error("ExplosiveBullet: the bullet template carries no BulletController");
      scene().Destroy(copy);
      return;
    }
    dummyBullets.emplace_back(bullet);
    const platform::Vector3 at = target->transform().position();
    copy.transform().SetPosition(at);
    bullet->gun = hub->fpsGun;
    // A target at (10, 0, 5) gives a hit position of (9.9, 0, 4.95).
    bullet->target = at * kHitPointScale;
    Hit& hit = hits.emplace_back(bullet->id(), bullet->target);
    target->GetHitted(hit);
  }
  // Recorded first, reported after: a hit that clears the station finds every target recorded.
  for (size_t i = 0; i < dummyBullets.size(); ++i)
    if (BulletController* live = dummyBullets[i].get()) live->TargetHitted(hits[i]);
}

SLING_COMPONENT(ExplosiveBullet) {
  type.Operation("DedectOverlay", &ExplosiveBullet::DedectOverlay).Operation("BlastAll", &ExplosiveBullet::BlastAll);
}
