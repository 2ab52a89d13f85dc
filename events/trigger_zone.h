#pragma once
// Base of the zones that notice the player walking in and out of their trigger volume; what
// happens then is the data's wiring of the two hooks.

#include "platform/event_hook.h"
#include "platform/physics.h"
#include "platform/scene.h"

class TriggerZone : public platform::Component {
 public:
  platform::EventHook<> OnEnterEvent;
  platform::EventHook<> OnLeaveEvent;

  ~TriggerZone() override = 0;  // only the zones built on it are made

  void OnTriggerEnter(platform::Collider& other) override;
  void OnTriggerLeave(platform::Collider& other) override;
};
