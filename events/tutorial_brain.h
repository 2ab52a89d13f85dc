#pragma once
// The tutorial level's hook target for the rats' entry; the entry itself is the level's wiring.

#include "platform/scene.h"

class TutorialBrain : public platform::Component {
 public:
  /// Does nothing; wired hooks may call it.
  void EntryEnemyies() {}
};
