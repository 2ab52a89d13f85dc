#pragma once
// Environment actions the level wires: a plain action hook, and glass that shatters into
// fading shards where this object stands, after which the object is switched off.

#include <memory>

#include "platform/event_hook.h"
#include "platform/scene.h"

class EnvironmentEvents : public platform::Component {
 public:
  std::shared_ptr<const platform::Template> glassObj;
  platform::EventHook<> actionEvent;

  void Action();
  void SpawnGlass();
};
