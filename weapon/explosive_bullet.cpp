#include "weapon/explosive_bullet.h"

#include <algorithm>

#include "enemies/dead_insect.h"
#include "enemies/insect.h"
#include "enemies/insect_base.h"
#include "enemies/interactable_objects.h"
#include "base/checked.h"
#include "base/scene_hub.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/registry.h"
#include "weapon/bullet_controller.h"

void ExplosiveBullet::OnCreate() {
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
    bullet->target = at * kHitPointScale;
    bullet->isHeadshot = false;
    const platform::GameObject& struck = target->gameObject();
    if (auto* insect = struck.GetComponent<Insect>())
      bullet->enemy = insect;
    else if (auto* corpse = struck.GetComponent<DeadInsect>())
      bullet->deadEnemy = corpse;
    else if (auto* prop = struck.GetComponent<InteractableObjects>())
      bullet->interactableObject = prop;
  }
  // Recorded first, reported after: a hit that clears the station finds every target recorded.
  for (const platform::Ref<BulletController>& bullet : dummyBullets)
    if (BulletController* live = bullet.get()) live->TargetHitted();
}

SLING_COMPONENT(ExplosiveBullet) {
  type.Operation("DedectOverlay", &ExplosiveBullet::DedectOverlay).Operation("BlastAll", &ExplosiveBullet::BlastAll);
}
