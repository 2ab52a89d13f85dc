#pragma once
// A component type with no fields and no behaviour; level data may still carry it.

#include "platform/scene.h"

class LevelController : public platform::Component {};
