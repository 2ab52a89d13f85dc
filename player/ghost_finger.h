#pragma once
// The first play's lesson: when the character first aims on level 1, a ghost finger presses near
// a rat, drags onto it, holds and lets go, as a throw is made. It shows once in the player's life
// (a stored preference), only in a game a person plays unless a run asks for it, takes no input
// and moves no timer of the game.

#include "platform/scene.h"
#include "platform/ui.h"

class GhostFinger : public platform::Component {
 public:
  platform::Ref<platform::UiRect> finger;  // the finger's picture, hidden but for the lesson
  float dragDistance = 260;                // canvas units from the press to the rat
  float cycleDuration = 2.6f;              // seconds of one press, drag, hold and release
  int cycles = 2;
  float opacity = 0.85f;  // the finger at its clearest: a ghost, not a control

  void OnCreate() override;
  void OnAfterFrame() override;

 private:
  /// Whether the lesson is to start now.
  bool Due() const;
  /// Puts the finger where the lesson is at `_age` seconds, over the rat at `rat` on screen.
  void Place(platform::Vector3 rat);
  void End();

  float _age = -1;  // seconds into the lesson; below 0 while it does not show
};
