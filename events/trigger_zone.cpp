/*
 * Filters trigger contacts down to the player and passes them on as enter and leave hooks, which
 * derived zones reuse.
 */
#include "events/trigger_zone.h"

#include <algorithm>

#include "base/names.h"
#include "platform/data_check.h"
#include "platform/registry.h"

TriggerZone::~TriggerZone() = default;

// The tag is read from the collider's own object, so a collider on a child object needs the player
// tag itself.
void TriggerZone::OnTriggerEnter(platform::Collider& other) {
  if (other.gameObject().CompareTag(names::tag::kPlayer)) OnEnterEvent.Invoke();
}

void TriggerZone::OnTriggerLeave(platform::Collider& other) {
  if (other.gameObject().CompareTag(names::tag::kPlayer)) OnLeaveEvent.Invoke();
}

SLING_COMPONENT(TriggerZone) {
  type.Field("OnEnterEvent", &TriggerZone::OnEnterEvent, {.meaning = "each time the player's collider enters the zone"})
      .Field("OnLeaveEvent", &TriggerZone::OnLeaveEvent, {.meaning = "each time it leaves"})
      .Check([](const TriggerZone& zone, platform::DataCheck& check) {
        // An object with no collider at all fails as well, since none_of is true for an empty
        // list.
        if (std::ranges::none_of(zone.gameObject().GetComponents<platform::Collider>(), &platform::Collider::isTrigger))
          check.Error("", "a zone needs a trigger collider on its object to notice the player");
      });
}
