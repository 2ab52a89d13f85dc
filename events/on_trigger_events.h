#pragma once
// A zone whose hooks the level wires to doors that swing open and to a station skip: the
// character leaves a station it has no rats left at a set time after the skip starts.

#include "events/trigger_zone.h"
#include "platform/animation.h"
#include "platform/routine.h"

class OnTriggerEvents : public TriggerZone {
 public:
  float positiveDirectionRotation = 0;  // yaw added by OpenDoorPositiveDirection [Units: degrees]
  float negativeDirectionRotation = 0;  // yaw added by OpenDoorNegativeDirection [Units: degrees]
  /// From Skip() until the character sets off; animationDuration's clip length replaces it
  /// before the first frame when that has a clip. [Units: s]
  float duration = 0;
  /// Only its clip's length is used; the zone does not play it.
  platform::AnimationTransition animationDuration;
  float doorDuration = 0.5f;  // how long a door takes to swing open [Units: s] [Limit: > 0]

  void OnFirstFrame() override;

  /// Turns door by positiveDirectionRotation about the world's up, from where it stands now.
  void OpenDoorPositiveDirection(platform::Ref<platform::Transform> door);
  void OpenDoorNegativeDirection(platform::Ref<platform::Transform> door);
  /// Starts SkipStation; it runs to its end unless the zone is switched off.
  void Skip();
  /// Waits until duration minus the level's wait between stations has passed, then moves the
  /// level on past the current station if it has no rats left.
  platform::Routine SkipStation();

 private:
  void OpenDoor(platform::Transform* door, float yaw);
};
