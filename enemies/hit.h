#pragma once
// One shot's hit on a target. The shot makes it at its contact, the target it touched records
// itself in it, and the gun that threw the shot resolves it after the physics step. Nothing
// calls back into the shot.

#include "platform/math.h"
#include "platform/object.h"

class DeadInsect;
class Insect;
class InteractableObjects;

struct Hit {
  Hit(platform::ObjectId shotId, platform::Vector3 at, int layer = -1) : shot(shotId), hittedLayer(layer), point(at) {}

  /// The shot that made it: a bullet, or a blast's stand-in for one of its targets.
  platform::ObjectId shot;
  /// Layer number of the collider the shot touched; -1 for a blast, which touches none.
  int hittedLayer = -1;
  /// Where the hit is applied, in world space: the point the shot went for.
  platform::Vector3 point;
  /// Set by an insect when the collider touched is on the "Head" layer.
  bool isHeadshot = false;
  /// What was hit, each recorded by the target itself.
  platform::Ref<Insect> enemy;
  platform::Ref<DeadInsect> deadEnemy;
  platform::Ref<InteractableObjects> interactableObject;
};
