// Agents, and the crowd of those with obstacle avoidance. Every agent walks its own path
// (walker.cpp); an agent of the crowd also looks at the others near it, in a grid of the crowd
// made every frame: it steers aside from those it is about to meet and keeps some room from
// those beside it, and agents that still overlap are pushed apart. An agent on a link is left
// out of the crowd's frame until it is off the link.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "platform/detour/core.h"

namespace platform::detour {
namespace {

// How far around itself an agent looks for others, in its radii.
constexpr float kNeighbourhoodRadii = 12;
// Agents keep this many times their two radii apart, where they can. [Limit: >= 1]
constexpr float kPersonalSpace = 1.5f;
// How far ahead an agent looks for those it would meet. [Units: s]
constexpr float kAvoidanceHorizon = 1.5f;
// Share of an overlap between two agents each of them takes back in a frame. [Limit: 0..0.5]
constexpr float kPushShare = 0.25f;
// Most an agent is pushed in a frame, in its radii.
constexpr float kMostPush = 0.5f;
// Within this many radii of its end, or of the start of a link it heads for, an agent no longer
// steers round the others.
constexpr float kWalkInRadii = 4;

Vector3 Level(Vector3 v) { return {v.x, 0, v.z}; }

// A way out for an agent standing right on another: its own, whatever the order of the two.
Vector3 Aside(int slot) {
  const float angle = float(slot) * 2.3999632f;  // the golden angle: neighbouring slots part different ways
  return {std::cos(angle), 0, std::sin(angle)};
}

uint32_t Bucket(int cellX, int cellZ, const World* world, uint32_t mask) {
  return (uint32_t(cellX) * 73856093u ^ uint32_t(cellZ) * 19349663u ^ uint32_t(uintptr_t(world) >> 4) * 83492791u) &
         mask;
}

}  // namespace

// Checks the link both ways: the number held by the agent must lie in the table, and that slot
// must name this agent. An agent without a slot gets null instead of another agent's slot. The
// pointer leads into _agents, so it must not be kept across AgentEnabled, which may grow the
// vector.
NavigationCore::AgentSlot* NavigationCore::SlotOf(const NavAgent& agent) {
  int slot = agent._state.value.slot;
  return slot >= 0 && slot < int(_agents.size()) && _agents[slot].agent == &agent ? &_agents[slot] : nullptr;
}

void NavigationCore::AgentEnabled(NavAgent& agent) {
  int slot;
  if (_freeSlots.empty()) {
    slot = int(_agents.size());
    _agents.emplace_back();
  } else {
    slot = _freeSlots.back();
    _freeSlots.pop_back();
  }
  _agents[slot] = AgentSlot{};
  _agents[slot].agent = &agent;
  _agents[slot].world = agent.agentTypeID;
  agent._state.value = NavAgent::State{};
  agent._state.value.slot = slot;
}

// The crowd agent has to go before the slot is wiped, since the slot holds the only index by which
// it can be removed here.
void NavigationCore::AgentDisabled(NavAgent& agent) {
  AgentSlot* slot = SlotOf(agent);
  if (!slot) return;
  if (World* world = FindWorld(slot->world)) LeaveCrowd(*slot, *world);
  *slot = AgentSlot{};
  // The number is read before the next line resets the state that holds it.
  _freeSlots.push_back(agent._state.value.slot);
  agent._state.value = NavAgent::State{};
}

// Records the wish and leaves the path search to the next step, through the request mark. True
// means that the agent has a slot, not that the target can be reached; that shows later, when
// pathPending ends with or without hasPath.
bool NavigationCore::SetDestination(NavAgent& agent, Vector3 target) {
  AgentSlot* slot = SlotOf(agent);
  if (!slot) return false;
  NavAgent::State& s = agent._state.value;
  s.destination = target;
  s.hasDestination = true;
  s.pathPending = true;
  s.hasPath = false;
  s.remainingDistance = INFINITY;
  // An agent on a link has to finish crossing first. CompleteLink then sees hasDestination and
  // moves it on to Requested.
  if (slot->phase != Phase::OnLink) slot->phase = Phase::Requested;
  slot->request = true;
  return true;
}

void NavigationCore::ResetPath(NavAgent& agent) {
  AgentSlot* slot = SlotOf(agent);
  if (!slot) return;
  NavAgent::State& s = agent._state.value;
  s.hasDestination = s.pathPending = s.hasPath = false;
  s.remainingDistance = INFINITY;
  slot->request = false;
  if (slot->phase == Phase::OnLink) return;
  slot->phase = Phase::Idle;
  slot->ClearPath();
}

// Ends a crossing: the agent is moved to the far end, put back on the mesh there and, if it still
// has a destination, its path is asked for at once. In other phases nothing happens.
void NavigationCore::CompleteLink(NavAgent& agent) {
  AgentSlot* slot = SlotOf(agent);
  if (!slot || slot->phase != Phase::OnLink) return;
  World& world = WorldFor(slot->world);
  NavAgent::State& s = agent._state.value;
  // Copied because the link is cleared on the next line.
  const Vector3 end = s.link.endPos;
  s.link = {};
  slot->phase = s.hasDestination ? Phase::Requested : Phase::Idle;
  slot->request = s.hasDestination;
  // The pivot sits baseOffset above the mesh. With the link's end at height 2 and an offset of 1
  // the pivot goes to 3, and Place subtracts the 1 again to search the mesh at 2.
  agent.transform().SetPosition(end + Vector3::up() * agent.baseOffset);
  if (Place(*slot, agent, world, end + Vector3::up() * agent.baseOffset) && slot->request) Request(*slot, agent, world);
}

bool NavigationCore::Warp(NavAgent& agent, Vector3 position) {
  AgentSlot* slot = SlotOf(agent);
  if (!slot) return false;
  Refresh();
  World& world = WorldFor(slot->world);
  Vector3 onMesh;
  if (!world.NearestPoly(position, world.FilterFor(agent.areaMask), onMesh)) return false;
  NavAgent::State& s = agent._state.value;
  s.link = {};
  s.hasDestination = s.pathPending = s.hasPath = false;
  s.remainingDistance = INFINITY;
  slot->phase = Phase::Idle;
  slot->request = false;
  const Vector3 pivot = onMesh + Vector3::up() * agent.baseOffset;
  agent.transform().SetPosition(pivot);
  return Place(*slot, agent, world, pivot);
}

void NavigationCore::GridMembers() {
  float widest = 0;
  for (const Member& m : _members) widest = std::max(widest, m.reach);
  // A cell as wide as the widest look: each agent's neighbours lie in the 3 x 3 cells round it.
  _cellSize = std::max(widest, 0.1f);
  uint32_t buckets = 16;
  while (buckets < 2 * _members.size()) buckets *= 2;
  _cellStart.assign(buckets + 1, 0);
  for (Member& m : _members) {
    m.bucket = Bucket(int(std::floor(m.at.x / _cellSize)), int(std::floor(m.at.z / _cellSize)), m.world, buckets - 1);
    ++_cellStart[m.bucket + 1];
  }
  for (uint32_t b = 0; b < buckets; ++b) _cellStart[b + 1] += _cellStart[b];
  // The members bucket by bucket, each bucket's in the order they came.
  _fill.assign(_cellStart.begin(), _cellStart.end() - 1);
  _byCell.resize(_members.size());
  for (size_t i = 0; i < _members.size(); ++i) {
    const Member& m = _members[i];
    _byCell[_fill[m.bucket]++] = {m.at, m.velocity.x, m.velocity.z, m.radius, m.height, uint32_t(i), m.world};
  }
}

void NavigationCore::Steer(Member& member, float dt) {
  AgentSlot& slot = _agents[size_t(member.slot)];
  const NavAgent& agent = *slot.agent;
  const float speed = slot.speed;
  const Vector3 desired = Heading(slot) * speed;
  // Only on its way: braking and resting agents keep still, and are walked round.
  const bool steers = slot.phase == Phase::Walking && !slot.stopped && speed > 1e-3f;
  const Vector3 right = Vector3{desired.z, 0, -desired.x}.normalized();
  Vector3 aim;
  const uint32_t self = uint32_t(&member - _members.data());
  member.closeFrom = uint32_t(_close.size());
  const uint32_t mask = uint32_t(_cellStart.size() - 2);
  const int cellX = int(std::floor(member.at.x / _cellSize)), cellZ = int(std::floor(member.at.z / _cellSize));
  std::array<uint32_t, 9> seen;
  size_t looked = 0;
  for (int dz = -1; dz <= 1; ++dz)
    for (int dx = -1; dx <= 1; ++dx) {
      const uint32_t bucket = Bucket(cellX + dx, cellZ + dz, member.world, mask);
      // Two cells may share a bucket: each bucket once.
      if (std::find(seen.begin(), seen.begin() + long(looked), bucket) != seen.begin() + long(looked)) continue;
      seen[looked++] = bucket;
      for (uint32_t k = _cellStart[bucket]; k < _cellStart[bucket + 1]; ++k) {
        const Placed& other = _byCell[k];
        if (other.member == self || other.world != member.world) continue;
        const float apartX = other.at.x - member.at.x, apartZ = other.at.z - member.at.z;
        const float distance2 = apartX * apartX + apartZ * apartZ;
        if (distance2 > member.reach * member.reach ||
            std::abs(other.at.y - member.at.y) > std::max(member.height, other.height))
          continue;
        const float touch = member.radius + other.radius;
        // Those it could touch by the end of the frame are pushed off, if it does.
        if (distance2 < 4 * touch * touch) _close.push_back(other.member);
        if (!steers) continue;
        const Vector3 apart{apartX, 0, apartZ};
        const float room = touch * kPersonalSpace;
        if (distance2 < room * room) {
          const float distance = std::sqrt(distance2);
          aim -= (distance > 1e-4f ? apart / distance : Aside(member.slot)) * (speed * (1 - distance / room));
        }
        // Where the other will be when the two are nearest, if both walk on as they do.
        const Vector3 closing{desired.x - other.velocityX, 0, desired.z - other.velocityZ};
        const float closing2 = closing.sqrMagnitude();
        if (closing2 < 1e-6f) continue;
        const float when = Vector3::Dot(apart, closing) / closing2;
        if (when <= 0 || when > kAvoidanceHorizon) continue;
        const Vector3 miss = apart - closing * when;
        const float miss2 = miss.sqrMagnitude();
        if (miss2 >= room * room) continue;
        // Away from where the other will be; head on, each keeps to its right.
        const float missBy = std::sqrt(miss2);
        const Vector3 away = missBy > 1e-4f ? miss / -missBy : right;
        aim += away * (speed * (1 - when / kAvoidanceHorizon) * (1 - missBy / room));
      }
    }
  member.closeTo = uint32_t(_close.size());
  // Near its end, or the start of a link, it walks in: steering there would keep it circling a
  // spot another stands by.
  float left = slot.pathLength - slot.along - agent.stoppingDistance;
  if (slot.offPath && (slot.path[slot.corner].flags & DT_STRAIGHTPATH_OFFMESH_CONNECTION))
    left = std::min(left, Vector3::Distance(member.at, slot.path[slot.corner].point));
  aim *= Clamp(left / (member.radius * kWalkInRadii), 0.0f, 1.0f);
  // The steering changes no faster than the agent can turn its velocity, and never speeds it up.
  slot.swerve = Vector3::MoveTowards(slot.swerve, Vector3::ClampMagnitude(aim, speed),
                                     std::max(agent.acceleration, 1e-3f) * dt);
  slot.velocity = Vector3::ClampMagnitude(desired + slot.swerve, speed);
}

Vector3 NavigationCore::Push(const Member& member) const {
  const AgentSlot& slot = _agents[size_t(member.slot)];
  Vector3 push;
  for (uint32_t k = member.closeFrom; k < member.closeTo; ++k) {
    const Member& other = _members[_close[k]];
    // One on its way is not held up by those at rest: it would never reach a spot one of them
    // stands on against a wall.
    if (member.onItsWay && !other.onItsWay) continue;
    const float share = member.onItsWay == other.onItsWay ? kPushShare : 2 * kPushShare;
    const Vector3 apart = Level(_agents[size_t(other.slot)].wanted - slot.wanted);
    const float touch = member.radius + other.radius;
    const float distance2 = apart.sqrMagnitude();
    if (distance2 >= touch * touch) continue;
    const float distance = std::sqrt(distance2);
    push -= (distance > 1e-4f ? apart / distance : Aside(member.slot)) * ((touch - distance) * share);
  }
  return Vector3::ClampMagnitude(push, member.radius * kMostPush);
}

void NavigationCore::Update(float dt) {
  RecarveMoved(dt);
  Refresh();
  if (!(dt > 0)) return;  // paused: agents stand still
  _members.clear();
  World* world = nullptr;  // of the agent type met last: nearly every agent shares one
  int worldType = 0;
  for (size_t i = 0; i < _agents.size(); ++i) {
    AgentSlot& slot = _agents[i];
    NavAgent* agent = slot.agent;
    if (!agent) continue;
    if (!world || slot.world != worldType) {
      world = &WorldFor(slot.world);
      worldType = slot.world;
    }
    if (!BeginStep(slot, *agent, *world, dt)) continue;
    if (slot.inCrowd && !agent->_state.value.link.valid) {
      const float radius = std::max(agent->radius, 0.01f);
      _members.push_back({slot.onMesh,
                          agent->_state.value.velocity,
                          {},
                          radius,
                          std::max(agent->height, 0.01f),
                          radius * kNeighbourhoodRadii,
                          world,
                          int(i),
                          0,
                          0,
                          0,
                          slot.phase == Phase::Walking && !slot.stopped});
      continue;
    }
    if (Move(slot, *agent, *world, dt))
      EndStep(slot, *agent, dt);
    else
      StopOnLink(slot, *agent, dt);
  }
  if (_members.empty()) return;
  GridMembers();
  _close.clear();
  for (Member& m : _members) {
    AgentSlot& slot = _agents[size_t(m.slot)];
    Steer(m, dt);
    slot.moving = Move(slot, *slot.agent, *m.world, dt);
    if (!slot.moving) StopOnLink(slot, *slot.agent, dt);
  }
  for (Member& m : _members)
    if (_agents[size_t(m.slot)].moving) m.push = Push(m);
  for (Member& m : _members) {
    AgentSlot& slot = _agents[size_t(m.slot)];
    if (!slot.moving) continue;
    // Not off a link it has just stepped onto: it would walk straight to the link's end.
    if ((m.push.x != 0 || m.push.z != 0) && !slot.agent->_state.value.link.valid) {
      if (!slot.path.empty() && !slot.offPath) LeavePath(slot);
      slot.wanted += m.push;
    }
    Settle(slot, *slot.agent, *m.world);
    EndStep(slot, *slot.agent, dt);
  }
}

}  // namespace platform::detour
