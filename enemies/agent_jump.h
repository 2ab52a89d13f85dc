#pragma once
// Sits on a link module (an object tagged "LinkModule" with a trigger volume over the approach
// to a link) and names how insects cross that link.

#include <memory>

#include "enemies/jump_data.h"
#include "platform/scene.h"

class AgentJump : public platform::Component {
 public:
  std::shared_ptr<const JumpData> jumpData;
};
