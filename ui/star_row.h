#pragma once
// A row of three stars: how well a level went, lit for the stars earned and dim for the rest. The
// win panel reveals the stars just won one after another; each slot of the map shows its level's best.

#include "platform/math.h"
#include "platform/scene.h"
#include "platform/tween.h"

class StarRow : public platform::Component {
 public:
  platform::Color earnedColor{1, 0.84f, 0.29f, 1};
  platform::Color missedColor{1, 1, 1, 0.22f};
  float revealStep = 0.25f;     // seconds from one star's pop to the next
  float revealDuration = 0.3f;  // seconds of one star's pop

  /// The stars at once; none at all (the row hidden) for 0.
  void Show(int stars);
  /// The stars of the level just won, popping up in turn.
  void RevealWon();

 private:
  void Paint(int stars, bool reveal);

  platform::TweenSequence _reveal;
};
