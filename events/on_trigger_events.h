#pragma once
// A zone whose hooks the level wires to doors that swing open and to a station skip: the
// character leaves a station it has no rats left at a set time after the skip starts.

#include "events/trigger_zone.h"
#include "platform/animation.h"
#include "platform/routine.h"

class OnTriggerEvents : public TriggerZone {
 public:
  float positiveDirectionRotation = 0;
  float negativeDirectionRotation = 0;
  float duration = 0;
  platform::AnimationTransition animationDuration;
  float doorDuration = 0.5f;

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
