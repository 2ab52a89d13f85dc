/*
 * Gives trigger hooks two things to call: swinging a door by a set yaw, and moving the level on
 * after a delay. Skip starts a routine that waits, then asks the current LevelManager to check its
 * enemy count. A template check over the levels folder ties in with this: it looks for stations
 * without insects that no skipping zone covers.
 */
#include "events/on_trigger_events.h"

#include <algorithm>
#include <string>

#include "base/data_limits.h"
#include "base/game_flow.h"
#include "base/game_session.h"
#include "base/level_state.h"
#include "base/names.h"
#include "level/level_manager.h"
#include "platform/data_check.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/registry.h"
#include "platform/tween.h"

// Skip reads duration, so a clip's length takes effect only from the first frame on.
void OnTriggerEvents::OnFirstFrame() {
  if (animationDuration.clip) duration = animationDuration.length();
}

void OnTriggerEvents::OpenDoorPositiveDirection(platform::Ref<platform::Transform> door) {
  OpenDoor(door.get(), positiveDirectionRotation);
}

void OnTriggerEvents::OpenDoorNegativeDirection(platform::Ref<platform::Transform> door) {
  OpenDoor(door.get(), negativeDirectionRotation);
}

void OnTriggerEvents::OpenDoor(platform::Transform* door, float yaw) {
  if (!door) {
    engine().log().Error("OnTriggerEvents: '" + gameObject().path() + "' was asked to open a door that is not there");
    return;
  }
  // The yaw is added to the door's present angles, with pitch and roll kept: a door at 30 degrees
  // opened by 90 heads for 120. A second call adds to whatever angle the door has reached by then.
  const platform::Vector3 angles = door->eulerAngles();
  engine().tweens().RotateTo(door, platform::Quaternion::Euler({angles.x, angles.y + yaw, angles.z}), doorDuration);
}

void OnTriggerEvents::Skip() { StartRoutine(SkipStation()); }

platform::Routine OnTriggerEvents::SkipStation() {
  LevelState* level = GameSession::Of(engine()).currentLevel.get();
  // The level's own wait between stations makes up the rest of duration. With duration 5 and
  // nextstationWaitDuration 2 the routine waits 3 s; with no level it waits the full 5 s.
  const float wait = duration - (level ? level->nextstationWaitDuration : 0);
  // A remainder of zero or less still gives up one frame, so the enemy check does not run inside
  // the call that started the skip.
  if (wait > 0)
    co_await platform::WaitSeconds{wait};
  else
    co_await platform::NextFrame{};
  // Looked up again: the level may have been replaced while the skip waited.
  if (LevelManager* current = LevelManager::Current(engine()))
    current->CheckEnemiesCount(true);
  else
    engine().log().Error("OnTriggerEvents: a station skip found no level loaded");
}

namespace {

// Whether the character's arrival at a point sets off a zone that skips the station.
bool SkipsAt(const OnTriggerEvents& zone, platform::Vector3 point) {
  // Compares against the registered type and operation names as text. Renaming either without
  // changing this string would make the check miss every skip.
  const auto calls = [](const platform::EventHook<>::Entry& entry) {
    return entry.operation == "OnTriggerEvents.Skip";
  };
  if (std::ranges::none_of(zone.OnEnterEvent.entries(), calls)) return false;
  // Only box colliders marked as triggers count; a skip zone built from another shape is not
  // recognised here.
  return std::ranges::any_of(zone.gameObject().GetComponents<platform::BoxCollider>(),
                             [point](const platform::BoxCollider* box) {
                               return box->isTrigger && box->CoversUpright(point);
                             });
}

}  // namespace

// A station without rats is cleared only by a skip; without one the character would wait at
// it for ever.
SLING_TEMPLATE_CHECK(StationSkips, names::path::kLevelsFolder) {
  // Templates in the folder whose root has no LevelState are passed over.
  const LevelState* level = root.GetComponent<LevelState>();
  if (!level) return;
  const auto zones = root.GetComponentsInChildren<OnTriggerEvents>(true);
  for (size_t i = 0; i < level->stations.size(); ++i) {
    const GlobalConstants::Station& station = level->stations[i];
    const platform::Transform* point = station.pointFps.get();
    // Stations with insects need no skip, and one without a stand point has no position to test.
    // For insect counts 4, 0 and 2, only stations[1] is examined.
    if (!station.insects.empty() || !point) continue;
    if (std::ranges::none_of(zones, [point](const OnTriggerEvents* zone) { return SkipsAt(*zone, point->position()); }))
      check.Error("stations[" + std::to_string(i) + "].insects",
                  "a station without rats is never cleared: give it rats, or a zone over its stand point whose "
                  "OnEnterEvent calls OnTriggerEvents.Skip");
  }
}

// The hooks come from the TriggerZone base. The name given to the Skip operation is half of the
// text that SkipsAt looks for.
SLING_COMPONENT(OnTriggerEvents) {
  using Z = OnTriggerEvents;
  type.Base<TriggerZone>()
      .Field("positiveDirectionRotation", &Z::positiveDirectionRotation,
             {.units = "degrees", .meaning = "yaw added by OpenDoorPositiveDirection"})
      .Field("negativeDirectionRotation", &Z::negativeDirectionRotation,
             {.units = "degrees", .meaning = "yaw added by OpenDoorNegativeDirection"})
      .Field("duration", &Z::duration,
             {.units = "s",
              .limit = WaitLimit(),
              .meaning = "from Skip until the character sets off; animationDuration's clip length replaces it when "
                         "that has a clip"})
      .Field("animationDuration", &Z::animationDuration,
             {.meaning = "only its clip's length is used; the zone does not play it"})
      .Field("doorDuration", &Z::doorDuration,
             {.units = "s", .limit = DurationLimit(), .meaning = "how long a door takes to swing open"})
      .Operation("OpenDoorPositiveDirection", &Z::OpenDoorPositiveDirection)
      .Operation("OpenDoorNegativeDirection", &Z::OpenDoorNegativeDirection)
      .Operation("Skip", &Z::Skip);
}
