#pragma once
// Holder of the aim dot image; its field comes with the interface.

#include "platform/scene.h"

class UIElements : public platform::Component {};
