#pragma once
// The corpse an insect leaves; its pushes come with the enemies.

#include "enemies/insect_base.h"

class DeadInsect : public InsectBase {};
