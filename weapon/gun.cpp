#include "weapon/gun.h"

#include "platform/registry.h"

void Gun::OnCreate() {}
void Gun::OnPhysicsStep() {}
void Gun::Draw() {}
void Gun::Hold() {}
void Gun::ShakingHold() {}
void Gun::Shoot() {}
void Gun::LateShoot(Insect*, InteractableObjects*, DeadInsect*, platform::Vector3, bool) {}
void Gun::Headshot() {}
void Gun::Idle() {}
void Gun::Reload() {}
void Gun::ReloadNoAnimation() { _currentBulletCount = bulletCount; }
void Gun::StopHoldingCounter() {}
void Gun::ChangeCameraFOV(float, float, bool) {}
void Gun::StopContiniousHaptic() {}
float Gun::PlayAnimation(const platform::AnimationTransition&, float, platform::FadeMode) { return 0; }
void Gun::SpawnBulletCoil() {}
void Gun::CreateBulletHole() {}

SLING_COMPONENT(Gun) { type.Operation("ReloadNoAnimation", &Gun::ReloadNoAnimation); }
