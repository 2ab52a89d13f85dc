#include "platform/tween.h"

namespace platform {

void TweenService::Update(float /*deltaTime*/) {}

}  // namespace platform
