/*
 * Waits for the agent to reach a link, then moves and turns it by hand until the crossing ends.
 * The trigger callback remembers the module entered last, and the loop started in OnEnable reads
 * that module's jump data when a link begins. From it the loop builds a LinkCrossing and calls
 * Step once a frame until it returns false. Only then is the link completed with the agent and the
 * end event raised.
 */
#include "enemies/agent_link_mover.h"

#include <cmath>

#include "base/names.h"
#include "enemies/agent_jump.h"
#include "enemies/insect.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/registry.h"

using platform::Quaternion;
using platform::Vector3;

LinkCrossing::LinkCrossing(LinkMoveMethod method, const JumpData& data, Vector3 startPos, Vector3 endPos,
                           Quaternion initialRotation, Quaternion newRotation, float speed)
    : _method(method),
      _curve(data.jumpCurve),
      _duration(data.duration),
      _height(data.height),
      _speed(speed),
      _startPos(startPos),
      _endPos(endPos),
      _initialRotation(initialRotation),
      _newRotation(newRotation) {}

bool LinkCrossing::Step(platform::Transform& agent, float deltaTime) {
  // A duration that is not a positive number would never end the crossing or the turn.
  const bool timed = _duration > 0 && std::isfinite(_duration);
  // Read before this frame's time is added, so the frame that passes the limit still moves and the
  // next one ends the crossing.
  const bool overdue = _elapsed > kLongestCrossing;
  _elapsed += deltaTime;
  switch (_method) {
    // A teleport neither moves nor turns the object here; the caller goes straight on to
    // completing the link.
    case LinkMoveMethod::Teleport: return false;
    case LinkMoveMethod::NormalSpeed: {
      // The squared limit of about 1e-10 is a distance of about 0.00001 m. Arrival is tested
      // before moving, so the end is noticed one frame after it is reached.
      if ((agent.position() - _endPos).sqrMagnitude() < 9.9999994e-11f || overdue) {
        agent.SetRotation(_newRotation);
        return false;
      }
      agent.SetPosition(Vector3::MoveTowards(agent.position(), _endPos, _speed * deltaTime));
      // Without a usable duration the new facing is taken at once, while the walk itself still
      // goes by speed.
      agent.SetRotation(Quaternion::Slerp(_initialRotation, _newRotation, timed ? _normalizedTime : 1));
      if (timed) _normalizedTime += deltaTime / _duration;
      return true;
    }
    case LinkMoveMethod::Parabola:
    case LinkMoveMethod::Curve: {
      if (!timed || overdue || _normalizedTime >= 1) {
        agent.SetRotation(_newRotation);
        return false;
      }
      const float t = _normalizedTime;
      // The parabola is 0 at both ends and peaks at t = 0.5: with a height of 2, 2 * 4 * (0.5 -
      // 0.25) = 2. A curve's value is used directly, without the height.
      const float yOffset = _method == LinkMoveMethod::Parabola ? _height * 4 * (t - t * t) : _curve.Evaluate(t);
      agent.SetPosition(_startPos + (_endPos - _startPos) * t + Vector3::up() * yOffset);
      agent.SetRotation(Quaternion::Slerp(_initialRotation, _newRotation, t));
      _normalizedTime += deltaTime / _duration;
      return true;
    }
  }
  return false;
}

Quaternion FacingOnSurface(Vector3 toDestination, Vector3 surfaceUp, Quaternion current) {
  // The double cross product removes the part of the direction that lies along the up axis: (3, 4,
  // 0) with up (0, 1, 0) becomes (3, 0, 0).
  const Vector3 facing = Vector3::Cross(surfaceUp, Vector3::Cross(toDestination, surfaceUp));
  if (facing.sqrMagnitude() < 1e-12f) return current;
  return Quaternion::LookRotation(facing, surfaceUp);
}

void AgentLinkMover::OnEnable() {
  // Stopping the earlier loop first keeps a repeated enable from running two loops on one agent.
  StopRoutine(_loop);
  _loop = StartRoutine(CrossingLoop());
}

void AgentLinkMover::OnTriggerEnter(platform::Collider& other) {
  // A module without an AgentJump clears the reference, so the previous module's data is not
  // carried over. Leaving a module changes nothing.
  if (other.gameObject().CompareTag(names::tag::kLinkModule)) agentJump = other.gameObject().GetComponent<AgentJump>();
}

const JumpData& AgentLinkMover::CurrentJumpData() {
  // Static, so that the returned reference outlives the call.
  static const JumpData kWalk{};
  if (const AgentJump* jump = agentJump.get(); jump && jump->jumpData) return *jump->jumpData;
  if (!_warnedNoJumpData)
    engine().log().Warning("AgentLinkMover: '" + gameObject().path() +
                           "' reached a link outside any \"LinkModule\" with jump data; it walks across");
  _warnedNoJumpData = true;
  return kWalk;
}

platform::Routine AgentLinkMover::CrossingLoop() {
  auto* agent = gameObject().GetComponent<platform::NavAgent>();
  if (!agent) {
    engine().log().Error("AgentLinkMover: '" + gameObject().path() + "' has no NavAgent");
    co_return;
  }
  // The agent must not cross links by itself, or it would compete with the positions set by Step.
  agent->autoTraverseOffMeshLink = false;
  for (;;) {
    if (agent->isOnOffMeshLink()) {
      // Held by value: the module may be left or destroyed while the crossing runs.
      const JumpData jumpData = CurrentJumpData();
      m_Method = MoveMethodFor(jumpData.jumpType);
      OnLinkStart.Invoke(jumpData);

      platform::Transform& body = transform();
      const Insect* insect = gameObject().GetComponent<Insect>();
      const platform::NavSurface* surface = insect ? insect->navMesh.get() : nullptr;
      // Without a surface yet (only scripted moves so far) the insect turns about the vertical.
      const Vector3 up = surface ? surface->transform().up() : Vector3::up();
      const Quaternion newRotation = FacingOnSurface(agent->destination() - body.position(), up, body.rotation());
      const Vector3 endPos = agent->currentOffMeshLinkData().endPos + Vector3::up() * agent->baseOffset;
      LinkCrossing crossing(m_Method, jumpData, body.position(), endPos, body.rotation(), newRotation, agent->speed);
      while (crossing.Step(body, engine().time().deltaTime)) co_await platform::NextFrame{};

      // Completing the link takes the agent off it; otherwise the loop would find it on the same
      // link and cross again.
      agent->CompleteOffMeshLink();
      OnLinkEnd.Invoke(jumpData);
    }
    // Also reached when there is no link: without this wait the endless loop would never give the
    // frame back.
    co_await platform::NextFrame{};
  }
}

SLING_COMPONENT(AgentLinkMover) {
  type.Field("OnLinkStart", &AgentLinkMover::OnLinkStart,
             {.meaning = "raised with the link's jump data when a crossing starts"})
      .Field("OnLinkEnd", &AgentLinkMover::OnLinkEnd,
             {.meaning = "raised with the link's jump data when a crossing is complete"})
      .Field("agentJump", &AgentLinkMover::agentJump,
             {.meaning = "the AgentJump of the link module entered last; empty when that module has none"});
}
