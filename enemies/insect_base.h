#pragma once
// Base of everything a bullet can hit; the hit report comes with the enemies.

#include "platform/scene.h"

class InsectBase : public platform::Component {};
