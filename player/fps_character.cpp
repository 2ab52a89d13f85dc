#include "player/fps_character.h"

#include "platform/registry.h"

void FpsCharacter::StartCharacter() {}

void FpsCharacter::GoNextStation(bool /*isByPassStation*/) { onMove.Invoke(); }

SLING_COMPONENT(FpsCharacter) {
  type.Field("isDead", &FpsCharacter::isDead)
      .Field("onMove", &FpsCharacter::onMove)
      .Operation("StartCharacter", &FpsCharacter::StartCharacter)
      .Operation("GoNextStation", &FpsCharacter::GoNextStation);
}
