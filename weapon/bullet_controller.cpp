#include "weapon/bullet_controller.h"

#include "platform/registry.h"

void BulletController::SetVariables(platform::Vector3 hitPoint, bool _isLastBullet) {
  target = hitPoint;
  isLastBullet = _isLastBullet;
}
void BulletController::TargetHitted() {}
void BulletController::OnFirstFrame() {}
void BulletController::OnPhysicsStep() {}
void BulletController::OnTriggerEnter(platform::Collider&) {}
void BulletController::OnCollisionEnter(const platform::Collision&) {}

SLING_COMPONENT(BulletController) {}
