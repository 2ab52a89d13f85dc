#pragma once
// Scene data only: a link from one node to the next.

#include "platform/scene.h"

class NodeHolder : public platform::Component {
 public:
  platform::Ref<platform::Transform> nextPoint;
};
