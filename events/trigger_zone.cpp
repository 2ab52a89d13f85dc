#include "events/trigger_zone.h"

#include "platform/data_check.h"
#include "platform/registry.h"

TriggerZone::~TriggerZone() = default;

void TriggerZone::OnTriggerEnter(platform::Collider& other) {
  if (other.gameObject().CompareTag("Player")) OnEnterEvent.Invoke();
}

void TriggerZone::OnTriggerLeave(platform::Collider& other) {
  if (other.gameObject().CompareTag("Player")) OnLeaveEvent.Invoke();
}

SLING_COMPONENT(TriggerZone) {
  type.Field("OnEnterEvent", &TriggerZone::OnEnterEvent)
      .Field("OnLeaveEvent", &TriggerZone::OnLeaveEvent)
      .Check([](const TriggerZone& zone, platform::DataCheck& check) {
        bool hasTrigger = false;
        for (const platform::Collider* collider : zone.gameObject().GetComponents<platform::Collider>())
          hasTrigger = hasTrigger || collider->isTrigger;
        if (!hasTrigger) check.Error("", "a zone needs a trigger collider on its object to notice the player");
      });
}
