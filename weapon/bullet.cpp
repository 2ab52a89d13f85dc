#include "weapon/bullet.h"

#include "platform/registry.h"

void Bullet::OnTriggerEnter(platform::Collider&) {}
void Bullet::OnCollisionEnter(const platform::Collision&) {}

SLING_COMPONENT(Bullet) {}
