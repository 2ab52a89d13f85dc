// Agents without obstacle avoidance walk alone: no crowd update, just their own path. The path
// is the line of its corners and of the points where it enters each polygon, so that the
// agent keeps to the mesh and its height follows the polygons it crosses.

#include <algorithm>
#include <cmath>

#include "platform/detour/core.h"

namespace platform::detour {

bool NavigationCore::PlaceSolo(AgentSlot& slot, NavAgent& agent, World& world, Vector3 pivot) {
  slot.ClearPath();
  slot.speed = 0;
  slot.placed = false;
  Vector3 onMesh;
  const dtQueryFilter& filter = *world.crowd().getFilter(world.FilterFor(agent.areaMask));
  if (!world.NearestPoly(pivot - Vector3::up() * agent.baseOffset, filter, onMesh)) {
    slot.failedVersion = world.version();
    return false;
  }
  slot.placed = true;
  slot.placedVersion = world.version();
  slot.failedVersion = 0;
  slot.onMesh = onMesh;
  slot.written = pivot;
  return true;
}

void NavigationCore::RequestSolo(AgentSlot& slot, NavAgent& agent, World& world) {
  slot.request = false;
  NavAgent::State& s = agent._state.value;
  const dtQueryFilter& filter = *world.crowd().getFilter(world.FilterFor(agent.areaMask));
  if (!world.WalkPath(slot.onMesh, s.destination, filter, slot.path)) {
    slot.ClearPath();
    slot.phase = Phase::Idle;
    return;
  }
  slot.target = slot.path.back().point;
  slot.pathLength = slot.path.back().along;
  slot.next = 1;
  slot.along = 0;
  slot.phase = Phase::Walking;
}

bool NavigationCore::Advance(AgentSlot& slot, NavAgent& agent, World& world, float distance) {
  const std::vector<PathVertex>& path = slot.path;
  if (path.empty()) return true;
  slot.along = std::min(slot.along + distance, slot.pathLength);
  NavAgent::State& s = agent._state.value;
  while (slot.next < path.size() && path[slot.next].along <= slot.along) {
    const PathVertex& reached = path[slot.next++];
    if (!(reached.flags & DT_STRAIGHTPATH_OFFMESH_CONNECTION) || slot.next >= path.size()) continue;
    // A link starts here and runs to the next vertex.
    const uint32_t id = world.LinkId(reached.ref);
    s.link = {true, reached.point, path[slot.next].point, id < _linkIds.size() ? _linkIds[id] : Ref<NavLink>()};
    if (agent.autoTraverseOffMeshLink) continue;
    slot.along = reached.along;
    slot.onMesh = reached.point;
    return false;
  }
  if (slot.next >= path.size()) {
    slot.onMesh = path.back().point;
  } else {
    const PathVertex& from = path[slot.next - 1];
    const PathVertex& to = path[slot.next];
    const float length = to.along - from.along;
    slot.onMesh = length > 0 ? Vector3::Lerp(from.point, to.point, (slot.along - from.along) / length) : to.point;
    if (s.link.valid && !(from.flags & DT_STRAIGHTPATH_OFFMESH_CONNECTION)) s.link = {};
  }
  return true;
}

void NavigationCore::StepSolo(AgentSlot& slot, NavAgent& agent, World& world, float dt) {
  NavAgent::State& s = agent._state.value;
  if (slot.phase == Phase::OnLink) return HoldOnLink(s);
  // Placed again when moved by code or when the mesh changed under it, the path found anew.
  const Vector3 pivot = agent.transform().position();
  const bool moved = slot.placed && (pivot - slot.written).sqrMagnitude() > kMovedByCode * kMovedByCode;
  if (!slot.placed || moved || slot.placedVersion != world.version()) {
    const Vector3 from = slot.placed && !moved ? slot.onMesh + Vector3::up() * agent.baseOffset : pivot;
    const bool retry = moved || slot.failedVersion != world.version();
    if (retry && PlaceSolo(slot, agent, world, from))
      slot.request = slot.request || (s.hasDestination && slot.phase != Phase::Idle);
    if (!slot.placed) {
      s.velocity = {};
      s.onNavMesh = s.hasPath = false;
      return;
    }
  }
  slot.stopped = agent.isStopped;
  if (slot.request && !slot.stopped) RequestSolo(slot, agent, world);

  const float acceleration = std::max(agent.acceleration, 1e-3f);
  float remaining = slot.path.empty() ? 0 : slot.pathLength - slot.along;
  if (slot.phase == Phase::Walking) {
    // Near the end the top speed follows a braking curve that the acceleration can keep to.
    const float room = std::max(remaining - agent.stoppingDistance, 0.0f);
    const float top = std::max(agent.speed, 0.0f);
    const float wanted = slot.stopped ? 0 : acceleration * room >= top * top ? top : std::sqrt(acceleration * room);
    slot.speed = wanted > slot.speed ? std::min(wanted, slot.speed + acceleration * dt)
                                     : std::max(wanted, slot.speed - acceleration * dt);
  } else if (slot.phase == Phase::Braking) {
    slot.speed *= BrakeDecay(dt, slot.brakeTime);
  } else {
    slot.speed = 0;
  }
  if (!Advance(slot, agent, world, slot.speed * dt)) {
    WritePose(slot, agent, slot.onMesh, {}, dt);
    slot.phase = Phase::OnLink;
    slot.speed = 0;
    s.velocity = {};
    s.onNavMesh = s.hasPath = true;
    s.pathPending = false;
    return;
  }
  remaining = slot.path.empty() ? 0 : slot.pathLength - slot.along;
  if (slot.phase == Phase::Walking && !slot.stopped && remaining <= agent.stoppingDistance + kArrivalDistance) {
    // Arrived: brake, gently enough for the acceleration, so as to rest about where the
    // stopping distance ends.
    slot.phase = Phase::Braking;
    slot.brakeTime = BrakeTime(slot.speed, std::max(remaining - agent.stoppingDistance, 0.0f), acceleration);
  }
  if (slot.phase == Phase::Braking && slot.speed < kRestSpeed) {
    slot.phase = Phase::Idle;
    slot.speed = 0;
  }
  // Along the segment walked; at the very end the braking runs out on the spot, along the last.
  Vector3 velocity;
  if (slot.speed > 0 && slot.path.size() >= 2)
    velocity = slot.path[std::min(slot.next, slot.path.size() - 1) - 1].ahead * slot.speed;
  s.onNavMesh = true;
  s.pathPending = slot.request;
  s.hasPath = slot.phase == Phase::Walking;
  s.remainingDistance = slot.phase == Phase::Walking ? remaining
                        : s.hasDestination           ? Vector3::Distance(slot.onMesh, slot.target)
                                                     : INFINITY;
  s.velocity = velocity;
  WritePose(slot, agent, slot.onMesh, velocity, dt);
}

}  // namespace platform::detour
