#include "weapon/bullet_controller.h"

#include <algorithm>
#include <string>

#include "base/data_limits.h"
#include "base/names.h"
#include "base/scene_hub.h"
#include "enemies/insect_base.h"
#include "platform/data_check.h"
#include "platform/engine.h"
#include "platform/registry.h"
#include "weapon/gun.h"

using platform::Vector3;

namespace {
constexpr float kLifetime = 5;            // a bullet never flies longer [Units: s]
constexpr float kSlowShotShare = 0.4f;    // slower than this share of the launch speed, it hits nothing
constexpr float kContactSlowDown = 0.5f;  // share of the velocity kept after a solid contact
constexpr float kKnockSpeed = 2.5f;       // slower contacts (a stone rolling) knock up nothing [Units: m/s]
constexpr float kImpactLifetime = 1;      // [Units: s]
}  // namespace

void BulletController::SetVariables(Vector3 hitPoint) {
  target = hitPoint;
  SceneHub* hub = SceneHub::Instance(engine());
  gun = hub ? hub->fpsGun : platform::Ref<Gun>();
  holdingDuration = gun ? gun->bulletForce : 0;
  // The speed before the launch: contacts are compared with the body at rest, so the
  // slow-shot rule never turns away a hit, whatever the bullet lost on its way.
  if (platform::Rigidbody* body = bulletRB.get()) initialVelocity = body->velocity().magnitude();
  PrepareBullet();
  BulletMovement();
}

void BulletController::PrepareBullet() {
  Vector3 d = target - transform().position();
  auto& random = engine().random();
  d.x += random.Range(-spread, spread);
  d.y += random.Range(-spread, spread);
  transform().SetRotation(d.magnitude() > 0.00001f ? platform::Quaternion::LookRotation(d.normalized())
                                                   : platform::Quaternion::identity());
  StartRoutine(DestroySelfCountdown(kLifetime));
}

void BulletController::BulletMovement() {
  platform::Rigidbody* body = bulletRB.get();
  if (!body) {
    engine().log().Error("BulletController: '" + gameObject().path() + "' has no bulletRB; the shot stays put");
    return;
  }
  body->AddForce(transform().forward() * shootForce * holdingDuration, platform::ForceMode::Impulse);
  body->AddForce(transform().up() * upwardForce * holdingDuration, platform::ForceMode::Impulse);
}

platform::Routine BulletController::DestroySelfCountdown(float delay) {
  co_await platform::WaitSeconds{delay};
  scene().Destroy(gameObject());
}

void BulletController::OnFirstFrame() {
  if (platform::GameObject* effect = explosiveBulletParticle.get()) effect->SetActive(isExplosiveLevel);
}

void BulletController::OnTriggerEnter(platform::Collider& other) { HandleTriggerContact(other); }

void BulletController::HandleTriggerContact(platform::Collider& other) {
  if (_isTriggered) return;
  if (platform::Rigidbody* body = bulletRB.get())
    if (body->velocity().magnitude() < kSlowShotShare * initialVelocity) return;
  InsectBase* struck = other.gameObject().GetComponentInParent<InsectBase>();
  if (!struck) return;
  // Marked first: one bullet makes one hit, even when two targets are touched in one step.
  _isTriggered = true;
  DisableTriggers();
  Hit hit(id(), target, other.gameObject().layer);
  struck->GetHitted(hit);
  TargetHitted(hit);
}

void BulletController::OnCollisionEnter(const platform::Collision& collision) {
  if (isExplosiveLevel) Detonate(transform().position());
  if (!isCollision) Knock(collision);
  if (platform::Rigidbody* body = bulletRB.get()) body->SetVelocity(body->velocity() * kContactSlowDown);
}

void BulletController::Knock(const platform::Collision& collision) {
  // One knock a frame: a contact with a body of several colliders comes once for each.
  const int64_t frame = engine().time().frameCount;
  const platform::Rigidbody* body = bulletRB.get();
  if (frame == _lastKnock || !body || body->velocity().magnitude() < kKnockSpeed) return;
  _lastKnock = frame;
  if (impactEffect) {
    const bool touched = !collision.contacts.empty();
    const Vector3 at = touched ? collision.contacts.front().point : transform().position();
    // Off the surface: the contact's normal points out of what was met, towards the stone.
    const Vector3 away = touched ? collision.contacts.front().normal : Vector3::up();
    scene().Destroy(scene().Instantiate(impactEffect->root(), at,
                                        platform::Quaternion::FromToRotation(Vector3::up(), away)),
                    kImpactLifetime);
  }
  engine().Service<platform::AudioService>().PlayIncidental(impactSound);
}

void BulletController::Detonate(Vector3 at) {
  if (isCollision) return;
  _isTriggered = true;
  isCollision = true;
  SceneHub* hub = SceneHub::Instance(engine());
  if (hub && hub->explosiveBullet)
    scene().Instantiate(hub->explosiveBullet->root(), at, platform::Quaternion::identity());
  scene().Destroy(gameObject());
}

void BulletController::TargetHitted(const Hit& hit) {
  DisableTriggers();
  if (Gun* shooter = gun.get()) shooter->ReportHit(hit);
  scene().Destroy(gameObject());
}

void BulletController::DisableTriggers() {
  for (platform::Collider* collider : gameObject().GetComponents<platform::Collider>())
    if (collider->isTrigger) collider->SetEnabled(false);
}

void BulletController::OnPhysicsStep() {
  // The engine tests the trigger only where each step ends; a small, fast shot could pass
  // through an insect between two of them, so the way to the next step's end is swept first.
  if (_isTriggered) return;
  platform::Rigidbody* body = bulletRB.get();
  float reach = TriggerReach();
  if (!body || !(reach > 0)) return;
  Vector3 velocity = body->velocity();
  float travel = velocity.magnitude() * platform::Time::fixedDeltaTime;
  if (!(travel > 0)) return;
  auto& physics = engine().Service<platform::Physics>();
  platform::Ray path{transform().position(), velocity.normalized()};
  for (const platform::RaycastHit& hit :
       physics.SphereCastAll(path, reach, travel, platform::LayerMask::All(), platform::QueryTriggers::Collide, body)) {
    platform::Collider* touched = hit.collider.get();
    if (!touched) continue;
    if (touched->gameObject().GetComponentInParent<InsectBase>()) {
      HandleTriggerContact(*touched);
      return;
    }
    if (!touched->isTrigger) {
      // A wall or the floor stops the shot before anything behind it. A fast shot can pass
      // through a thin one between two steps, so an explosive one goes off where it meets it.
      if (isExplosiveLevel) Detonate(transform().position() + velocity.normalized() * hit.distance);
      return;
    }
  }
}

float BulletController::TriggerReach() const {
  float reach = 0;
  for (platform::Collider* collider : gameObject().GetComponents<platform::Collider>()) {
    if (!collider->isTrigger || !collider->isActiveAndEnabled()) continue;
    Vector3 extents = collider->bounds().extents;
    reach = std::max(reach, std::min({extents.x, extents.y, extents.z}));
  }
  return reach;
}

namespace {
// A shot is one flying body that finds its target through its trigger and meets walls with
// its solid collider.
void CheckBulletShape(const BulletController& bullet, platform::DataCheck& check) {
  const platform::GameObject& object = bullet.gameObject();
  if (!object.CompareTag(names::tag::kBullet))
    check.Error("",
                "a bullet carries the \"" + std::string(names::tag::kBullet) + "\" tag, not \"" + object.tag + "\"");
  const platform::Rigidbody* body = bullet.bulletRB.get();
  if (!body)
    check.Error("bulletRB", "a bullet needs its rigid body");
  else if (body->isKinematic || &body->gameObject() != &object)
    check.Error("bulletRB", "a bullet's body is a dynamic one on the bullet's own object");
  int triggers = 0, solids = 0;
  for (const platform::Collider* collider : object.GetComponents<platform::Collider>())
    ++(collider->isTrigger ? triggers : solids);
  if (triggers != 1 || solids != 1)
    check.Error("", "a bullet has one trigger collider and one solid collider on its object, not " +
                        std::to_string(triggers) + " and " + std::to_string(solids));
}
}  // namespace

SLING_COMPONENT(BulletController) {
  using B = BulletController;
  type.Field("isExplosiveLevel", &B::isExplosiveLevel,
             {.meaning = "the shot bursts at its first solid contact; the gun sets it from the level at launch"})
      .Field("shootForce", &B::shootForce,
             {.units = "N s", .limit = platform::Above(0), .meaning = "forward impulse per unit of launch multiplier"})
      .Field("upwardForce", &B::upwardForce,
             {.units = "N s", .limit = platform::AtLeast(0), .meaning = "upward impulse per unit of launch multiplier"})
      .Field("spread", &B::spread,
             {.units = "m", .limit = DistanceLimit(), .meaning = "largest random offset of the aim point"})
      .Field("bulletRB", &B::bulletRB, {.meaning = "the shot's dynamic body, on its own object"})
      .Field("explosiveBulletParticle", &B::explosiveBulletParticle, {.meaning = "shown on explosive levels"})
      .Field("impactEffect", &B::impactEffect,
             {.meaning = "knocked up where the stone meets something solid at speed; optional"})
      .Field("impactSound", &B::impactSound, {.meaning = "heard with the impact effect; optional"})
      .Check(CheckBulletShape);
}
