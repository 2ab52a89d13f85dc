#pragma once
// The blast of an explosive shot, made where the shot first meets something solid. It hits
// every target near it once, through bullets of its own that report down the same path as a
// thrown one, and goes away shortly after. Its look and sound are its template's.

#include <vector>

#include "platform/scene.h"

class BulletController;
class InsectBase;

class ExplosiveBullet : public platform::Component {
 public:
  /// Reach of the blast around its position, in metres.
  static constexpr float kRadius = 0.5f;
  /// The blast's object stays this many seconds for its effects.
  static constexpr float kLifetime = 0.5f;
  /// The shake of the view at the bang. [Units: degrees, s]
  static constexpr float kBlastKick = 3;
  static constexpr float kBlastKickDuration = 0.45f;
  /// Each hit position is the target's position scaled by this, towards the world origin.
  static constexpr float kHitPointScale = 0.99f;

  void OnCreate() override;

  /// Collects the targets in reach, each once, in the order the query returns their colliders.
  void DedectOverlay();
  /// Hits every collected target once and removes the blast kLifetime later.
  void BlastAll();

  const std::vector<platform::Ref<InsectBase>>& targets() const { return objectsList; }

 private:
  std::vector<platform::Ref<BulletController>> dummyBullets;
  std::vector<platform::Ref<InsectBase>> objectsList;
};
