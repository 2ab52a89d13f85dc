#pragma once
// How a navigation link is crossed: the kind of jump, its height, its duration and its curve.
// One asset per kind of crossing, shared by any number of links.

#include "platform/curve.h"

/// The kinds of crossing a link module can ask for.
enum class JumpType { Walk = 0, Fly = 1, Jump = 2, Fall = 3, Climb = 4, Hurdle = 5, Teleport = 6, Diving = 7 };

/// The ways an agent is moved across a link.
enum class LinkMoveMethod { Teleport = 0, NormalSpeed = 1, Parabola = 2, Curve = 3 };

/// The way of crossing each kind of jump takes.
LinkMoveMethod MoveMethodFor(JumpType jumpType);
/// Whether the kind of jump leaves the ground, so that the insect plays its link animation.
bool IsAirborne(JumpType jumpType);

struct JumpData {
  JumpType jumpType = JumpType::Walk;
  float height = 2;
  float duration = 0.5f;
  platform::Curve jumpCurve;
};
