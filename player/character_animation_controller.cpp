#include "player/character_animation_controller.h"

#include "platform/registry.h"

SLING_COMPONENT(CharacterAnimationController) {}
