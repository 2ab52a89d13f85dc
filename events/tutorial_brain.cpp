/*
 * Registers the entry operation by name, so that hooks can call it.
 */
#include "events/tutorial_brain.h"

#include "platform/registry.h"

SLING_COMPONENT(TutorialBrain) { type.Operation("EntryEnemyies", &TutorialBrain::EntryEnemyies); }
