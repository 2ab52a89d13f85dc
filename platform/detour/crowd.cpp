// Agents: each active agent with obstacle avoidance is one crowd agent of its world while it
// walks the mesh; one without walks alone (walker.cpp). An agent stopping on a link leaves the
// crowd until its crossing is completed.

#include <algorithm>
#include <cmath>

#include "platform/detour/core.h"

namespace platform::detour {
namespace {

bool Pending(const dtCrowdAgent& ag) {
  return !ag.targetReplan && (ag.targetState == DT_CROWDAGENT_TARGET_REQUESTING ||
                              ag.targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
                              ag.targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH);
}

// Along the corners the crowd steers by, then straight on to the target when they stop short.
float Remaining(const dtCrowdAgent& ag) {
  if (ag.ncorners == 0) return Vector3::Distance(ToVector(ag.npos), ToVector(ag.targetPos));
  float length = 0;
  Vector3 at = ToVector(ag.npos);
  for (int i = 0; i < ag.ncorners; ++i) {
    Vector3 corner = ToVector(&ag.cornerVerts[i * 3]);
    length += Vector3::Distance(at, corner);
    at = corner;
  }
  if (!(ag.cornerFlags[ag.ncorners - 1] & DT_STRAIGHTPATH_END)) length += Vector3::Distance(at, ToVector(ag.targetPos));
  return length;
}

}  // namespace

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
  _agents[slot].solo = !agent.obstacleAvoidance;
  agent._state.value = NavAgent::State{};
  agent._state.value.slot = slot;
}

void NavigationCore::AgentDisabled(NavAgent& agent) {
  AgentSlot* slot = SlotOf(agent);
  if (!slot) return;
  if (World* world = FindWorld(slot->world)) LeaveCrowd(*slot, *world);
  *slot = AgentSlot{};
  _freeSlots.push_back(agent._state.value.slot);
  agent._state.value = NavAgent::State{};
}

bool NavigationCore::SetDestination(NavAgent& agent, Vector3 target) {
  AgentSlot* slot = SlotOf(agent);
  if (!slot) return false;
  NavAgent::State& s = agent._state.value;
  s.destination = target;
  s.hasDestination = true;
  s.pathPending = true;
  s.hasPath = false;
  s.remainingDistance = INFINITY;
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
  if (World* world = FindWorld(slot->world); world && slot->index >= 0) world->crowd().resetMoveTarget(slot->index);
}

float NavigationCore::RemainingDistance(const NavAgent& agent) {
  AgentSlot* slot = SlotOf(agent);
  // Beyond the corners in view the whole path is measured when asked for, once a frame.
  if (!slot || slot->index < 0 || slot->phase != Phase::Walking || slot->endInView)
    return agent._state.value.remainingDistance;
  if (!slot->wholePathKnown) {
    World& world = WorldFor(slot->world);
    const dtCrowdAgent& ag = *world.crowd().getAgent(slot->index);
    slot->wholePath = world.PathLength(ToVector(ag.npos), ToVector(ag.targetPos), ag.corridor.getPath(),
                                       ag.corridor.getPathCount());
    slot->wholePathKnown = true;
  }
  return slot->wholePath;
}

void NavigationCore::CompleteLink(NavAgent& agent) {
  AgentSlot* slot = SlotOf(agent);
  if (!slot || slot->phase != Phase::OnLink) return;
  World& world = WorldFor(slot->world);
  NavAgent::State& s = agent._state.value;
  const Vector3 end = s.link.endPos;
  s.link = {};
  slot->phase = s.hasDestination ? Phase::Requested : Phase::Idle;
  slot->request = s.hasDestination;
  agent.transform().SetPosition(end + Vector3::up() * agent.baseOffset);
  if (Place(*slot, agent, world, end + Vector3::up() * agent.baseOffset) && slot->request) Request(*slot, agent, world);
}

bool NavigationCore::Warp(NavAgent& agent, Vector3 position) {
  AgentSlot* slot = SlotOf(agent);
  if (!slot) return false;
  Refresh();
  World& world = WorldFor(slot->world);
  Vector3 onMesh;
  if (!world.NearestPoly(position, *world.crowd().getFilter(world.FilterFor(agent.areaMask)), onMesh)) return false;
  LeaveCrowd(*slot, world);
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

dtCrowdAgentParams NavigationCore::ParamsFor(NavAgent& agent, World& world, const dtCrowdAgent* current) const {
  dtCrowdAgentParams p{};
  p.radius = std::max(agent.radius, 0.01f);
  p.height = std::max(agent.height, 0.01f);
  p.maxAcceleration = std::max(agent.acceleration, 0.0f);
  p.maxSpeed = std::max(agent.speed, 0.0f);
  p.collisionQueryRange = p.radius * kNeighbourhoodRadii;
  p.pathOptimizationRange = p.radius * 30;
  p.separationWeight = 2;
  p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
  // Avoidance samples velocities on a grid, which would make the speed jump while the agent
  // comes to rest; it steers only among neighbours, and not while braking.
  if (agent.obstacleAvoidance && current && current->nneis > 0)
    p.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
  p.obstacleAvoidanceType = 0;
  p.queryFilterType = uint8_t(world.FilterFor(agent.areaMask));
  return p;
}

bool NavigationCore::Place(AgentSlot& slot, NavAgent& agent, World& world, Vector3 pivot) {
  LeaveCrowd(slot, world);
  if (slot.solo) return PlaceSolo(slot, agent, world, pivot);
  const Vector3 onMesh = pivot - Vector3::up() * agent.baseOffset;
  dtCrowdAgentParams params = ParamsFor(agent, world, nullptr);
  int index = world.AddAgent(onMesh, params);
  if (index < 0) {
    if (world.crowdFull() && slot.failedVersion != world.version())
      _engine.log().Error("navigation: a crowd holds at most " + std::to_string(World::kMostAgents) + " agents; '" +
                          agent.gameObject().path() + "' stands still");
    slot.failedVersion = world.version();
    return false;
  }
  if (world.crowd().getAgent(index)->state == DT_CROWDAGENT_STATE_INVALID) {
    world.RemoveAgent(index);
    slot.failedVersion = world.version();
    return false;
  }
  slot.index = index;
  slot.written = pivot;
  slot.placedVersion = world.version();
  slot.failedVersion = 0;
  return true;
}

void NavigationCore::LeaveCrowd(AgentSlot& slot, World& world) {
  if (slot.index >= 0) world.RemoveAgent(slot.index);
  slot.index = -1;
  slot.placed = false;
}

void NavigationCore::Request(AgentSlot& slot, NavAgent& agent, World& world) {
  if (slot.solo) return RequestSolo(slot, agent, world);
  slot.request = false;
  NavAgent::State& s = agent._state.value;
  dtCrowd& crowd = world.crowd();
  Vector3 target;
  dtPolyRef ref = world.NearestPoly(s.destination, *crowd.getFilter(world.FilterFor(agent.areaMask)), target);
  slot.target = target;
  if (!ref || !crowd.requestMoveTarget(slot.index, ref, F3(target))) {
    slot.phase = Phase::Idle;
    s.pathPending = false;
    s.hasPath = false;
    return;
  }
  slot.phase = Phase::Requested;
  s.pathPending = true;
}

void NavigationCore::PreStep(AgentSlot& slot, NavAgent& agent, World& world, float dt) {
  if (slot.phase == Phase::OnLink) return;
  const Vector3 pivot = agent.transform().position();
  if (slot.index < 0) {
    if (slot.failedVersion == world.version() || !Place(slot, agent, world, pivot)) return;
    slot.request = agent._state.value.hasDestination && slot.phase != Phase::Idle;
  } else if ((pivot - slot.written).sqrMagnitude() > kMovedByCode * kMovedByCode ||
             (world.crowd().getAgent(slot.index)->state == DT_CROWDAGENT_STATE_INVALID &&
              slot.placedVersion != world.version())) {
    // Moved by code, or the mesh under it went and the world has changed since.
    if (!Place(slot, agent, world, pivot)) return;
    slot.request = agent._state.value.hasDestination && slot.phase != Phase::Idle;
  }
  dtCrowd& crowd = world.crowd();
  dtCrowdAgentParams params = ParamsFor(agent, world, crowd.getAgent(slot.index));
  // Near the end the top speed follows a braking curve that the acceleration can keep to;
  // once arrived it decays. Within two radii of the end the crowd would scale the speed down
  // with the distance left, jumping past small speeds: from there the agent sets its velocity
  // itself.
  if ((slot.phase == Phase::Walking && slot.endInView) || slot.phase == Phase::Approaching) {
    const float room = std::max(agent._state.value.remainingDistance - agent.stoppingDistance, 0.0f);
    params.maxSpeed = std::min(params.maxSpeed, std::sqrt(params.maxAcceleration * room));
    if (room <= 2 * params.radius) slot.phase = Phase::Approaching;
  } else if (slot.phase == Phase::Braking) {
    slot.brakeSpeed *= BrakeDecay(dt, slot.brakeTime);
    slot.brakeClock += dt;
    params.maxSpeed = slot.brakeSpeed;
    params.updateFlags &= uint8_t(~(DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION));
  }
  crowd.updateAgentParameters(slot.index, &params);

  if (agent.isStopped != slot.stopped) {
    slot.stopped = agent.isStopped;
    if (slot.stopped)
      crowd.resetMoveTarget(slot.index);
    else
      slot.request = slot.phase == Phase::Requested || slot.phase == Phase::Walking || slot.phase == Phase::Approaching;
  }
  if (slot.stopped) return;
  if (slot.request) Request(slot, agent, world);
  if (slot.phase == Phase::Approaching) {
    const Vector3 ahead = slot.target - ToVector(crowd.getAgent(slot.index)->npos);
    crowd.requestMoveVelocity(slot.index, F3(Vector3{ahead.x, 0, ahead.z}.normalized() * params.maxSpeed));
  } else if (slot.phase == Phase::Braking) {
    crowd.requestMoveVelocity(slot.index, F3(slot.brakeDirection * slot.brakeSpeed));
  }

  const dtCrowdAgent& ag = *crowd.getAgent(slot.index);
  // The link the path turns onto next, so that its ends can be told once the crowd takes it.
  slot.nextLink = slot.beforeLink = 0;
  if (ag.ncorners > 0 && (ag.cornerFlags[ag.ncorners - 1] & DT_STRAIGHTPATH_OFFMESH_CONNECTION)) {
    const dtPolyRef link = ag.cornerPolys[ag.ncorners - 1];
    const dtPolyRef* path = ag.corridor.getPath();
    for (int i = 1; i < ag.corridor.getPathCount(); ++i)
      if (path[i] == link) {
        slot.nextLink = link;
        slot.beforeLink = path[i - 1];
        break;
      }
  }
}

void NavigationCore::PostStep(AgentSlot& slot, NavAgent& agent, World& world, float dt) {
  NavAgent::State& s = agent._state.value;
  if (slot.phase == Phase::OnLink) return HoldOnLink(s);
  if (slot.index < 0) {
    s.velocity = {};
    s.onNavMesh = false;
    s.hasPath = false;
    return;
  }
  dtCrowd& crowd = world.crowd();
  dtCrowdAgent& ag = *crowd.getEditableAgent(slot.index);
  s.onNavMesh = ag.state != DT_CROWDAGENT_STATE_INVALID;

  if (ag.state == DT_CROWDAGENT_STATE_OFFMESH) {
    if (!s.link.valid && slot.nextLink) {
      uint32_t id = 0;
      if (world.LinkEnds(slot.beforeLink, slot.nextLink, s.link.startPos, s.link.endPos, id)) {
        s.link.valid = true;
        s.link.link = id < _linkIds.size() ? _linkIds[id] : Ref<NavLink>();
      }
    }
    if (!agent.autoTraverseOffMeshLink && s.link.valid) {
      WritePose(slot, agent, ToVector(ag.npos), {}, dt);
      LeaveCrowd(slot, world);
      slot.phase = Phase::OnLink;
      s.velocity = {};
      s.pathPending = false;
      s.hasPath = true;
      return;
    }
  } else {
    s.link = {};
  }

  if (slot.phase == Phase::Requested && !Pending(ag)) {
    if (ag.targetState == DT_CROWDAGENT_TARGET_VALID) {
      slot.phase = Phase::Walking;
    } else if (ag.targetState == DT_CROWDAGENT_TARGET_FAILED) {
      slot.phase = Phase::Idle;
    }
  }
  s.pathPending = slot.phase == Phase::Requested;
  if (slot.phase == Phase::Walking || slot.phase == Phase::Requested) s.remainingDistance = Remaining(ag);
  slot.wholePathKnown = false;
  if (slot.phase == Phase::Approaching) s.remainingDistance = Vector3::Distance(ToVector(ag.npos), slot.target);

  Vector3 velocity = ToVector(ag.vel);
  if (slot.phase != Phase::Approaching)
    slot.endInView = ag.ncorners == 0 || (ag.cornerFlags[ag.ncorners - 1] & DT_STRAIGHTPATH_END);
  if ((slot.phase == Phase::Walking || slot.phase == Phase::Approaching) && !slot.stopped &&
      ag.state == DT_CROWDAGENT_STATE_WALKING && slot.endInView &&
      s.remainingDistance <= agent.stoppingDistance + kArrivalDistance) {
    // Arrived: brake, gently enough for the acceleration, so as to rest about where the
    // stopping distance ends.
    const float speed = velocity.magnitude();
    const float room = std::max(s.remainingDistance - agent.stoppingDistance, 0.0f);
    slot.brakeSpeed = speed;
    slot.brakeClock = 0;
    slot.brakeTime = BrakeTime(speed, room, agent.acceleration);
    const Vector3 ahead = speed > 1e-4f ? velocity : slot.target - ToVector(ag.npos);
    slot.brakeDirection = Vector3{ahead.x, 0, ahead.z}.normalized();
    slot.phase = Phase::Braking;
  }
  if (slot.phase == Phase::Braking && slot.brakeClock > 0 && velocity.magnitude() < kRestSpeed) {
    crowd.resetMoveTarget(slot.index);
    std::fill(ag.vel, ag.vel + 3, 0.0f);
    std::fill(ag.dvel, ag.dvel + 3, 0.0f);
    std::fill(ag.nvel, ag.nvel + 3, 0.0f);
    velocity = {};
    slot.phase = Phase::Idle;
  }
  s.hasPath = slot.phase == Phase::Walking || slot.phase == Phase::Approaching;
  if (slot.phase == Phase::Idle || slot.phase == Phase::Braking)
    s.remainingDistance = s.hasDestination ? Vector3::Distance(ToVector(ag.npos), slot.target) : INFINITY;
  s.velocity = velocity;
  WritePose(slot, agent, ToVector(ag.npos), velocity, dt);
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

void NavigationCore::Update(float dt) {
  RecarveMoved(dt);
  Refresh();
  if (!(dt > 0)) return;  // paused: agents stand still
  bool crowded = false;
  World* world = nullptr;  // of the agent type met last: nearly every agent shares one
  int worldType = 0;
  for (AgentSlot& slot : _agents) {
    NavAgent* agent = slot.agent;
    if (!agent) continue;
    if (!world || slot.world != worldType) {
      world = &WorldFor(slot.world);
      worldType = slot.world;
    }
    if (slot.solo == agent->obstacleAvoidance) {
      // Avoidance switched: it walks on in the crowd or alone, from where it stands.
      const Vector3 pivot = agent->transform().position();
      LeaveCrowd(slot, *world);
      slot.solo = !agent->obstacleAvoidance;
      slot.ClearPath();
      slot.failedVersion = 0;
      if (slot.phase != Phase::OnLink && Place(slot, *agent, *world, pivot))
        slot.request = agent->_state.value.hasDestination && slot.phase != Phase::Idle;
    }
    if (slot.solo) {
      StepSolo(slot, *agent, *world, dt);
    } else {
      PreStep(slot, *agent, *world, dt);
      crowded = true;
    }
  }
  if (!crowded) return;
  for (auto& [type, each] : _worlds) each->crowd().update(dt, nullptr);
  for (AgentSlot& slot : _agents) {
    NavAgent* agent = slot.agent;
    if (!agent || slot.solo) continue;
    PostStep(slot, *agent, WorldFor(slot.world), dt);
  }
}

}  // namespace platform::detour
