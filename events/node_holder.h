#pragma once
// A component type with no fields and no behaviour; scene data may still carry it.

#include "platform/scene.h"

class NodeHolder : public platform::Component {};
