#pragma once
// Carries an insect's navigation agent across the links it reaches: along a straight line at
// walking speed, a parabola or an edited curve, or not at all (a teleport), as the jump data
// of the link module entered last says; turns it towards its destination on the way and tells
// the insect when a crossing starts and ends.

#include "enemies/jump_data.h"
#include "platform/event_hook.h"
#include "platform/math.h"
#include "platform/navigation.h"
#include "platform/routine.h"
#include "platform/scene.h"

class AgentJump;

/// One crossing of a link, advanced a frame at a time.
class LinkCrossing {
 public:
  /// A crossing gives up after this much game time and leaves the rest to the link's completion,
  /// so that no duration or speed can hold an agent on a link. In seconds.
  static constexpr float kLongestCrossing = 10;

  /// endPos is the link's far end raised by the agent's base offset; speed is the agent's top
  /// speed for a straight crossing, in m/s.
  LinkCrossing(LinkMoveMethod method, const JumpData& data, platform::Vector3 startPos, platform::Vector3 endPos,
               platform::Quaternion initialRotation, platform::Quaternion newRotation, float speed);

  /// Moves and turns the agent's object for this frame; false once the crossing is over (the
  /// final rotation then set).
  bool Step(platform::Transform& agent, float deltaTime);

 private:
  LinkMoveMethod _method;
  platform::Curve _curve;
  float _duration, _height, _speed;
  platform::Vector3 _startPos, _endPos;
  platform::Quaternion _initialRotation, _newRotation;
  float _normalizedTime = 0;
  float _elapsed = 0;  // s
};

/// The rotation that looks towards the destination, flattened onto the plane of the surface
/// whose up direction is surfaceUp; the current rotation when that leaves no direction.
platform::Quaternion FacingOnSurface(platform::Vector3 toDestination, platform::Vector3 surfaceUp,
                                     platform::Quaternion current);

class AgentLinkMover : public platform::Component {
 public:
  platform::EventHook<const JumpData&> OnLinkStart;
  platform::EventHook<const JumpData&> OnLinkEnd;
  platform::Ref<AgentJump> agentJump;

  void OnEnable() override;
  void OnTriggerEnter(platform::Collider& other) override;

 private:
  platform::Routine CrossingLoop();
  /// The jump data of the current link; a plain walk, with a warning, when none is set.
  const JumpData& CurrentJumpData();

  LinkMoveMethod m_Method = LinkMoveMethod::Parabola;
  bool _warnedNoJumpData = false;
  platform::RoutineHandle _loop;
};
