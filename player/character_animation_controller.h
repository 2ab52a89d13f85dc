#pragma once
// The character's animation controller; its transitions come with the animation issue.

#include "platform/scene.h"

class CharacterAnimationController : public platform::Component {};
