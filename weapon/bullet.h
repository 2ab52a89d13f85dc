#pragma once
// A simple projectile that hurts the player; placed in level templates, never fired by the
// player's gun.

#include <memory>

#include "platform/physics.h"
#include "platform/scene.h"

class Bullet : public platform::Component {
 public:
  std::shared_ptr<const platform::Template> wallParticle;

  void OnTriggerEnter(platform::Collider& other) override;
  void OnCollisionEnter(const platform::Collision& collision) override;
};
