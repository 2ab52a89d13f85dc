// How an agent walks its path. The path is the line of its corners and of the points where it
// enters each polygon, so that an agent on it keeps to the mesh and its height follows the
// polygons it crosses without a query. An agent of the crowd steered or pushed aside (crowd.cpp)
// walks off that line, on the mesh, to the path's next corner, and along the path again from it.

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/detour/core.h"

namespace platform::detour {
namespace {

Vector3 Level(Vector3 v) { return {v.x, 0, v.z}; }

// How near the start of a link an agent off its path takes the link, in its radii.
constexpr float kLinkReachRadii = 1;

// The first corner at or after vertex i.
size_t CornerFrom(const std::vector<PathVertex>& path, size_t i) {
  while (i + 1 < path.size() && !path[i].corner) ++i;
  return std::min(i, path.size() - 1);
}

}  // namespace

bool NavigationCore::Place(AgentSlot& slot, NavAgent& agent, World& world, Vector3 pivot) {
  LeaveCrowd(slot, world);
  slot.ClearPath();
  slot.speed = 0;
  slot.placed = false;
  Vector3 onMesh;
  const dtPolyRef poly = world.NearestPoly(pivot - Vector3::up() * agent.baseOffset, world.FilterFor(agent.areaMask),
                                           onMesh);
  if (!poly || (agent.obstacleAvoidance && !world.JoinCrowd())) {
    if (poly && slot.failedVersion != world.version())
      _engine.log().Error("navigation: a crowd holds at most " + std::to_string(World::kMostAgents) + " agents; '" +
                          agent.gameObject().path() + "' stands still");
    slot.failedVersion = world.version();
    return false;
  }
  slot.inCrowd = agent.obstacleAvoidance;
  slot.placed = true;
  slot.placedVersion = world.version();
  slot.failedVersion = 0;
  slot.onMesh = onMesh;
  slot.poly = poly;
  slot.written = pivot;
  return true;
}

void NavigationCore::LeaveCrowd(AgentSlot& slot, World& world) {
  if (slot.inCrowd) world.LeaveCrowd();
  slot.inCrowd = false;
  slot.placed = false;
}

bool NavigationCore::FindWalk(AgentSlot& slot, NavAgent& agent, World& world, Vector3 to) {
  if (!world.WalkPath(slot.onMesh, to, world.FilterFor(agent.areaMask), slot.path)) {
    slot.ClearPath();
    return false;
  }
  slot.target = slot.path.back().point;
  slot.pathLength = slot.path.back().along;
  slot.next = 1;
  slot.along = 0;
  slot.offPath = false;
  slot.closest = slot.pathLength;
  slot.sinceCloser = 0;
  return true;
}

void NavigationCore::Request(AgentSlot& slot, NavAgent& agent, World& world) {
  slot.request = false;
  slot.phase = FindWalk(slot, agent, world, agent._state.value.destination) ? Phase::Walking : Phase::Idle;
}

bool NavigationCore::BeginStep(AgentSlot& slot, NavAgent& agent, World& world, float dt) {
  NavAgent::State& s = agent._state.value;
  if (slot.phase == Phase::OnLink) {
    HoldOnLink(s);
    return false;
  }
  // Placed again when moved by code or when the mesh changed under it, the path found anew.
  const Vector3 pivot = agent.transform().position();
  const bool moved = slot.placed && (pivot - slot.written).sqrMagnitude() > kMovedByCode * kMovedByCode;
  const bool switched = slot.placed && slot.inCrowd != agent.obstacleAvoidance;
  if (!slot.placed || moved || switched || slot.placedVersion != world.version()) {
    const Vector3 from = slot.placed && !moved ? slot.onMesh + Vector3::up() * agent.baseOffset : pivot;
    const bool retry = moved || switched || slot.failedVersion != world.version();
    if (retry && Place(slot, agent, world, from))
      slot.request = slot.request || (s.hasDestination && slot.phase != Phase::Idle);
    if (!slot.placed) {
      s.velocity = {};
      s.onNavMesh = s.hasPath = false;
      return false;
    }
  }
  slot.stopped = agent.isStopped;
  if (slot.request && !slot.stopped) Request(slot, agent, world);

  const float acceleration = std::max(agent.acceleration, 1e-3f);
  if (slot.phase == Phase::Walking) {
    // Near the end the top speed follows a braking curve that the acceleration can keep to.
    const float room = std::max(slot.pathLength - slot.along - agent.stoppingDistance, 0.0f);
    const float top = std::max(agent.speed, 0.0f);
    const float wanted = slot.stopped ? 0 : acceleration * room >= top * top ? top : std::sqrt(acceleration * room);
    slot.speed = wanted > slot.speed ? std::min(wanted, slot.speed + acceleration * dt)
                                     : std::max(wanted, slot.speed - acceleration * dt);
  } else if (slot.phase == Phase::Braking) {
    slot.speed *= BrakeDecay(dt, slot.brakeTime);
  } else {
    slot.speed = 0;
  }
  return true;
}

Vector3 NavigationCore::Heading(AgentSlot& slot) {
  if (slot.path.size() < 2) return {};
  if (slot.offPath) {
    // Past the corner it heads for, beside it, it heads for the one after, unless a link or the
    // end waits there.
    const PathVertex& corner = slot.path[slot.corner];
    if (slot.corner + 1 < slot.path.size() && !corner.flags && slot.corner > 0 &&
        Vector3::Dot(Level(corner.point - slot.onMesh), Level(slot.path[slot.corner - 1].ahead)) < 0)
      slot.corner = CornerFrom(slot.path, slot.corner + 1);
    return Level(slot.path[slot.corner].point - slot.onMesh).normalized();
  }
  return slot.next < slot.path.size() ? Level(slot.path[slot.next - 1].ahead).normalized() : Vector3{};
}

bool NavigationCore::Move(AgentSlot& slot, NavAgent& agent, World& world, float dt) {
  // A link is crossed along its line, whoever is near.
  if (agent._state.value.link.valid) slot.swerve = {};
  const bool swerving = slot.swerve.x != 0 || slot.swerve.z != 0;
  if (slot.path.empty() || (!slot.offPath && !swerving)) {
    const bool walks = Advance(slot, agent, world, slot.speed * dt);
    slot.wanted = slot.onMesh;
    return walks;
  }
  if (!slot.offPath) LeavePath(slot);
  const Vector3 step = slot.velocity * dt;
  PathVertex& corner = slot.path[slot.corner];
  const Vector3 toCorner = Level(corner.point - slot.onMesh);
  // Others crowding the start of a link would keep it from ever stepping on that very point: near
  // enough, it takes the link from where it stands.
  const float linkReach = corner.flags & DT_STRAIGHTPATH_OFFMESH_CONNECTION ? kLinkReachRadii * agent.radius : 0;
  if (toCorner.sqrMagnitude() <= std::max(step.sqrMagnitude(), linkReach * linkReach)) {
    if (linkReach > 0) corner.point = slot.onMesh;
    // At the corner: back on the path, walking the rest of the step along it.
    const float reach = linkReach > 0 ? 0 : toCorner.magnitude();
    slot.offPath = false;
    slot.next = std::max<size_t>(slot.corner, 1);
    slot.along = slot.path[slot.corner].along - reach;
    const bool walks = Advance(slot, agent, world, step.magnitude());
    slot.wanted = slot.onMesh;
    return walks;
  }
  slot.wanted = slot.onMesh + step;
  return true;
}

void NavigationCore::LeavePath(AgentSlot& slot) {
  slot.offPath = true;
  slot.corner = CornerFrom(slot.path, std::min(slot.next, slot.path.size() - 1));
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
    slot.poly = path.back().ref;
  } else {
    const PathVertex& from = path[slot.next - 1];
    const PathVertex& to = path[slot.next];
    const float length = to.along - from.along;
    slot.onMesh = length > 0 ? Vector3::Lerp(from.point, to.point, (slot.along - from.along) / length) : to.point;
    slot.poly = from.ref;
    if (s.link.valid && !(from.flags & DT_STRAIGHTPATH_OFFMESH_CONNECTION)) s.link = {};
  }
  return true;
}

void NavigationCore::Settle(AgentSlot& slot, NavAgent& agent, World& world) {
  if (slot.wanted.x == slot.onMesh.x && slot.wanted.z == slot.onMesh.z) return;
  const dtQueryFilter& filter = world.FilterFor(agent.areaMask);
  Vector3 at;
  const dtPolyRef poly = world.MoveAlongSurface(slot.poly, slot.onMesh, slot.wanted, filter, at);
  if (!poly) return;
  // Held back by a wall: the corner may be out of sight behind it.
  const bool heldBack = (Level(at - slot.wanted)).sqrMagnitude() > 1e-6f;
  slot.poly = poly;
  slot.onMesh = at;
  if (slot.path.empty()) return;
  if (heldBack && (slot.phase == Phase::Walking || slot.phase == Phase::Braking) &&
      !world.InStraightReach(poly, at, slot.path[slot.corner].point, filter)) {
    FindWalk(slot, agent, world, slot.target);
    return;
  }
  const PathVertex& corner = slot.path[slot.corner];
  slot.along = std::max(corner.along - Vector3::Distance(at, corner.point), 0.0f);
}

void NavigationCore::StopOnLink(AgentSlot& slot, NavAgent& agent, float dt) {
  NavAgent::State& s = agent._state.value;
  WritePose(slot, agent, slot.onMesh, {}, dt);
  slot.phase = Phase::OnLink;
  slot.speed = 0;
  slot.swerve = {};
  s.velocity = {};
  s.onNavMesh = s.hasPath = true;
  s.pathPending = false;
}

void NavigationCore::EndStep(AgentSlot& slot, NavAgent& agent, float dt) {
  NavAgent::State& s = agent._state.value;
  const float acceleration = std::max(agent.acceleration, 1e-3f);
  const float remaining = slot.path.empty() ? 0 : slot.pathLength - slot.along;
  bool heldOff = false;
  if (slot.inCrowd && slot.phase == Phase::Walking && !slot.stopped) {
    constexpr float kNearer = 0.01f;  // [Units: m]
    slot.sinceCloser = remaining < slot.closest - kNearer ? 0 : slot.sinceCloser + dt;
    slot.closest = std::min(slot.closest, remaining);
    heldOff = slot.sinceCloser > kHeldOff && remaining <= agent.stoppingDistance + kHeldOffDistance;
  }
  if (slot.phase == Phase::Walking && !slot.stopped &&
      (remaining <= agent.stoppingDistance + kArrivalDistance || heldOff)) {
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
  if (slot.speed > 0 && slot.offPath)
    velocity = slot.velocity;
  else if (slot.speed > 0 && slot.path.size() >= 2)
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

void NavigationCore::WritePose(AgentSlot& slot, NavAgent& agent, const Vector3& onMesh, const Vector3& velocity,
                               float dt) {
  Transform& t = agent.transform();
  const Vector3 pivot = onMesh + Vector3::up() * agent.baseOffset;
  const Vector3 flat{velocity.x, 0, velocity.z};
  const float length2 = flat.sqrMagnitude();
  // Once it faces the way it walks, and walks on the same way unturned by others, only its
  // position changes. The same way: parallel to within about 1e-5 rad.
  const Vector3 was = slot.facedWay;
  const float across = flat.x * was.z - flat.z * was.x;
  const bool faced = slot.faced && t.version() == slot.writtenVersion && Vector3::Dot(flat, was) > 0 &&
                     across * across <= 1e-10f * length2 * was.sqrMagnitude();
  if (length2 > 1e-6f && !faced) {
    const Quaternion way = Quaternion::LookRotation(flat);
    const Quaternion facing = Quaternion::RotateTowards(t.rotation(), way, agent.angularSpeed * dt);
    t.SetPositionAndRotation(pivot, facing);
    slot.faced = std::abs(Quaternion::Dot(facing, way)) > 1 - 1e-6f;
    slot.facedWay = flat;
  } else {
    t.SetPosition(pivot);
  }
  slot.written = t.position();
  slot.writtenVersion = t.version();
}

}  // namespace platform::detour
