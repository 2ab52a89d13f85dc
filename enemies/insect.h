#pragma once
// An insect of a station; its behaviour comes with the enemies.

#include "enemies/insect_base.h"

class Insect : public InsectBase {};
