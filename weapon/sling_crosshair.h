#pragma once
// The crosshair; its timing windows come with the weapon.

#include "platform/scene.h"

class SlingCrosshair : public platform::Component {};
