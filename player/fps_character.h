#pragma once
// The first-person character. So far: what level loading and the stations call; its walk,
// input and arrival come with the character itself.

#include "platform/event_hook.h"
#include "platform/scene.h"

class FpsCharacter : public platform::Component {
 public:
  /// Set by a fatal blast, cleared when a level loads.
  bool isDead = false;
  /// Invoked when the character leaves a station.
  platform::EventHook<> onMove;

  /// Sets off towards the current station when a level starts.
  void StartCharacter();
  /// Leaves the cleared station for the next; isByPassStation when a zone skipped it.
  void GoNextStation(bool isByPassStation);
};
