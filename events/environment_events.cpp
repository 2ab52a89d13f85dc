/*
 * Offers two operations for a level to call: one forwards to actionEvent, the other spawns glass
 * shards at this object's transform and then switches the object off.
 */
#include "events/environment_events.h"

#include "enemies/glass_shards.h"
#include "platform/engine.h"
#include "platform/registry.h"

void EnvironmentEvents::Action() { actionEvent.Invoke(); }

// The object goes off even when glassObj is missing, after an error is logged, so the intact glass
// does not stay behind.
void EnvironmentEvents::SpawnGlass() {
  // The pieces get no push: they fall as their own bodies make them, if they have any.
  if (glassObj)
    SpawnGlassShards(*this, *glassObj, &transform());
  else
    engine().log().Error("EnvironmentEvents: glassObj of '" + gameObject().path() + "' is not set");
  gameObject().SetActive(false);
}

SLING_COMPONENT(EnvironmentEvents) {
  type.Field("glassObj", &EnvironmentEvents::glassObj,
             {.meaning = "the shards: a root whose children, the pieces, each have a MeshRenderer; their sound is the "
                         "template's own"})
      .Field("actionEvent", &EnvironmentEvents::actionEvent, {.meaning = "invoked by the Action operation"})
      .Operation("Action", &EnvironmentEvents::Action, {.invokes = {"actionEvent"}})
      .Operation("SpawnGlass", &EnvironmentEvents::SpawnGlass);
}
