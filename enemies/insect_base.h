#pragma once
// Base of everything a bullet can hit: living insects, corpses and props.

#include "platform/layers.h"
#include "platform/scene.h"

class BulletController;

class InsectBase : public platform::Component {
 public:
  /// The hit report of a bullet whose trigger touched a collider of this target; hittedLayer
  /// holds the layer number of that collider's object. The target records itself in the
  /// bullet and ends it, which makes the gun apply the hit.
  virtual void GetHitted(BulletController* bullet, platform::LayerMask hittedLayer) = 0;
};
