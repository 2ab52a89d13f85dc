/*
 * Takes one point from the player on a trigger contact and then removes the projectile. Solid
 * contacts deal no damage: they remove it at a wall, leaving a short effect there, or at an object
 * on the default layer.
 */
#include "weapon/bullet.h"

#include "base/names.h"
#include "platform/layers.h"
#include "platform/registry.h"
#include "ui/damage_manager.h"

namespace {
constexpr float kWallEffectLife = 1.5f;  // [Units: s]
}  // namespace

void Bullet::OnTriggerEnter(platform::Collider& other) {
  // Its trigger and its solid part may both touch the player in one step: one hit a shot.
  if (gameObject().isDestroying() || !other.gameObject().CompareTag(names::tag::kPlayer)) return;
  if (DamageManager* damage = other.gameObject().GetComponent<DamageManager>()) damage->Damage(1);
  scene().Destroy(gameObject());
}

void Bullet::OnCollisionEnter(const platform::Collision& collision) {
  const platform::GameObject& struck = collision.gameObject();
  if (struck.CompareTag(names::tag::kWall)) {
    if (wallParticle) {
      // The contact normal points out of the wall, so the effect faces away from the surface. With
      // no contact point reported, the reverse of the bullet's facing stands in for it.
      platform::Vector3 normal = collision.contacts.empty() ? -transform().forward() : collision.contacts[0].normal;
      platform::GameObject& effect = scene().Instantiate(wallParticle->root(), transform().position(),
                                                         platform::Quaternion::LookRotation(normal));
      scene().Destroy(effect, kWallEffectLife);
    }
    scene().Destroy(gameObject());
  }
  if (struck.layer == platform::LayerTable::Global().NameToLayer(names::layer::kDefault)) scene().Destroy(gameObject());
}

SLING_COMPONENT(Bullet) {
  type.Field("wallParticle", &Bullet::wallParticle,
             {.meaning = "effect left where it strikes a wall; removed 1.5 s later"});
}
