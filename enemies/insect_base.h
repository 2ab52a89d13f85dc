#pragma once
// Base of everything a bullet can hit: living insects, corpses and props.

#include "enemies/hit.h"
#include "platform/scene.h"

class InsectBase : public platform::Component {
 public:
  /// A shot touched this target: the target records itself (and whether the touch was a
  /// headshot) in the hit, which the gun then applies.
  virtual void GetHitted(Hit& hit) = 0;
};
