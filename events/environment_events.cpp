#include "events/environment_events.h"

#include "enemies/glass_shards.h"
#include "platform/engine.h"
#include "platform/registry.h"

void EnvironmentEvents::Action() { actionEvent.Invoke(); }

void EnvironmentEvents::SpawnGlass() {
  // The pieces get no push: they fall as their own bodies make them, if they have any.
  if (glassObj)
    SpawnGlassShards(*this, *glassObj, &transform());
  else
    engine().log().Error("EnvironmentEvents: glassObj of '" + gameObject().path() + "' is not set");
  gameObject().SetActive(false);
}

SLING_COMPONENT(EnvironmentEvents) {
  type.Field("glassObj", &EnvironmentEvents::glassObj)
      .Field("actionEvent", &EnvironmentEvents::actionEvent)
      .Operation("Action", &EnvironmentEvents::Action)
      .Operation("SpawnGlass", &EnvironmentEvents::SpawnGlass);
}
