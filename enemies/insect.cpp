/*
 * Runs a living insect from activation to death: it roams or follows a scripted chain, idles,
 * takes hits and leaves a corpse. Moves are queued on movementSequence, whose callbacks send the
 * agent off through HeadFor; OnAfterFrame then watches for arrival or standstill and queues the
 * next move. The flags isAgentArrived, isTargetedMoving and isJumping decide which of these checks
 * apply, so each change of state must keep them in step. Death works in two stages, with the
 * corpse made at once and the insect removed shortly afterwards.
 */
#include "enemies/insect.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "base/data_limits.h"
#include "base/checked.h"
#include "base/game_flow.h"
#include "base/game_session.h"
#include "base/level_state.h"
#include "base/names.h"
#include "base/scene_hub.h"
#include "enemies/agent_jump.h"
#include "enemies/agent_link_mover.h"
#include "enemies/dead_insect.h"
#include "platform/data_check.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/registry.h"

using platform::Ref;
using platform::Vector3;

namespace {
// How long an insect without idle animations stands before it looks for a move again. [Units: s]
constexpr float kIdleWithoutClip = 1;
// Shortest wait of one idle round, so that a clip of no length cannot spin. [Units: s]
constexpr float kShortestIdle = 0.1f;
// Bounds of the agent's speed at the moment its arrival is noticed. [Units: m/s]
constexpr float kArrivalSpeedMin = 0.05f;
constexpr float kArrivalSpeedMax = 0.1f;
// The move after a crossing waits this long before an arrival may be noticed. [Units: s]
constexpr float kJumpSettle = 0.2f;
// Before the corpse takes over the insect's placement. [Units: s]
constexpr float kCorpseDelay = 0.01f;
constexpr float kBloodLifetime = 3;  // [Units: s]
}  // namespace

void Insect::OnCreate() {
  _agentLinkMover = gameObject().GetComponent<AgentLinkMover>();
  if (AgentLinkMover* mover = _agentLinkMover.get()) {
    // The link mover drives the crossing itself; these listeners only keep the insect's flag and
    // animations in step with it.
    _jumpStartListener = mover->OnLinkStart.AddListener([this](const JumpData& data) { JumpStart(data); });
    _jumpEndListener = mover->OnLinkEnd.AddListener([this](const JumpData& data) { JumpEnd(data); });
  }
}

void Insect::OnEnable() {
  movementSequence = engine().tweens().Sequence(this);
  // A scripted chain takes precedence, and TargetedInsectMove relies on this test because it reads
  // the last entry of the list.
  if (!insectTargetsList.empty())
    StartRoutine(TargetedInsectMove(targetedMovementInitialDelay));
  else
    InsectMove(false);
  currentHealth = health;
  _lastPos = transform().position();
}

// Each kind of warning has its own flag, passed in by reference, so one kind does not silence
// another.
void Insect::WarnOnce(bool& warned, std::string_view what) {
  if (!warned) engine().log().Warning("Insect: '" + gameObject().path() + "' " + std::string(what));
  warned = true;
}

void Insect::StartIdling() {
  // A routine that is already running is kept, since several paths ask for idling and two routines
  // would fight over the animation.
  if (!randomIdleHandle) randomIdleHandle = StartRoutine(RandomIdleRoutine());
}

void Insect::InsectMove(bool isDelayed) {
  const float delay = isDelayed ? engine().random().Range(durationBeforeMove.x, durationBeforeMove.y) : 0;
  platform::NavSurface* surface = nullptr;
  if (canChangeSurface) {
    // Only among the surfaces that can be chosen, so that the draw always ends.
    std::vector<platform::NavSurface*> eligible;
    if (auto* station = CurrentStation(engine()))
      for (const auto& candidate : station->stationNavMeshes)
        if (candidate && std::ranges::find(blockedNavSurfaces, candidate) == blockedNavSurfaces.end())
          eligible.push_back(candidate.get());
    // The size is passed as the upper end, so the index is valid only because the integer draw
    // leaves that end out.
    if (!eligible.empty()) surface = eligible[engine().random().Range(0, static_cast<int>(eligible.size()))];
  } else {
    surface = GetNavSurface();
  }
  // Reached when no station is current, or when it offers no usable surface. The earlier navMesh
  // and any queued move are left as they were.
  if (!surface) {
    WarnOnce(_warnedNoSurface, "has no surface of its station to roam; it stays where it is");
    StartIdling();
    return;
  }
  // Set before the move begins, because the link mover reads it for the up direction when this
  // move crosses a link.
  navMesh = surface;
  // The surface's rotation and scale are not applied: its bounds are read as if upright.
  const Vector3 target = GetRandomPointInBounds(surface->navMeshDataBounds()) + surface->transform().position();
  // Dropping the old sequence discards a move still waiting in it, so the insect does not turn
  // back to an older target later on.
  movementSequence.Kill();
  movementSequence = engine().tweens().Sequence(this);
  MoveSequence(delay, target);
}

// Compares distances to the position of each surface's object, not to the mesh itself, and skips
// empty references. Gives null when there is no current station.
platform::NavSurface* Insect::GetNavSurface() {
  auto* station = CurrentStation(engine());
  if (!station) return nullptr;
  platform::NavSurface* best = nullptr;
  float bestDistance = 0;
  const Vector3 here = transform().position();
  for (const auto& ref : station->stationNavMeshes) {
    platform::NavSurface* surface = ref.get();
    if (!surface) continue;
    const float distance = Vector3::Distance(here, surface->transform().position());
    if (distance < bestDistance || bestDistance == 0) {
      best = surface;
      bestDistance = distance;
    }
  }
  return best;
}

Vector3 Insect::GetRandomPointInBounds(platform::Bounds bounds) {
  const Vector3 c = bounds.center, e = bounds.extents;
  const float x = engine().random().Range(c.x - e.x, c.x + e.x);
  const float z = engine().random().Range(c.z - e.z, c.z + e.z);
  // The height is the bottom of the box, and InsectMove adds the surface's position afterwards. A
  // centre of (0, 1, 0) with extents (5, 1, 3) gives x from -5 to 5, z from -3 to 3 and y = 0.
  return {x, c.y - e.y, z};
}

void Insect::MoveSequence(float delay, Vector3 targetPos) {
  // Idling stops now rather than after the delay, so that no new idle clip is picked during the
  // wait or over the walk.
  StopRandomIdle();
  // Calls add up on the same sequence: delays of 2 and 3 s send the insect off at 2 s and at 5 s.
  // The sequence counts time only and does not wait for an arrival in between.
  movementSequence.AppendInterval(delay).AppendCallback([this, targetPos] { HeadFor(targetPos); });
}

void Insect::HeadFor(Vector3 targetPos) {
  auto& navigation = engine().Service<platform::Navigation>();
  const platform::NavQueryFilter filter{platform::kAllAreas,
                                        platform::Navigation::GetAreaFromName(names::area::kWalkable)};
  const auto hit = navigation.SamplePosition(targetPos, kNavMeshSearchRadius, filter);
  if (!hit) {
    engine().log().Warning("Could not find a valid point on navmesh.");
  } else if (platform::NavAgent* navAgent = Checked(*this, agent, "agent")) {
    // The bake can leave pieces of mesh that no path reaches (inside solid blocks): head for the
    // end of the path instead, the reachable point nearest to the one drawn.
    Vector3 destination = hit->position;
    // The search uses the agent's own area mask and type, so the path found is one that this agent
    // may take. An empty path leaves the sampled point as the destination.
    const auto path = navigation.FindPath(transform().position(), destination,
                                          {navAgent->areaMask, navAgent->agentTypeID});
    if (!path.empty()) destination = path.back();
    navAgent->SetDestination(destination);
    // Makes the arrival and standstill checks in OnAfterFrame apply to the new move.
    isAgentArrived = false;
  }
  if (platform::AnimationPlayer* player = hac.get()) player->Play(insectMovement.walkAnimation);
}

void Insect::StopRandomIdle() { StopRoutine(randomIdleHandle); }

// Has no end of its own: it plays one random clip after another until StopRandomIdle stops it.
platform::Routine Insect::RandomIdleRoutine() {
  for (;;) {
    const auto& idles = insectMovement.idleAnimations;
    float wait = kIdleWithoutClip;
    if (idles.empty()) {
      WarnOnce(_warnedNoIdle, "has no idle animation");
    } else {
      const auto& idle = idles[static_cast<size_t>(engine().random().Range(0, static_cast<int>(idles.size())))];
      if (platform::AnimationPlayer* player = hac.get()) player->Play(idle);
      wait = std::max(idle.length(), kShortestIdle);
    }
    co_await platform::WaitSeconds{wait};
    // Clearing the flag after a round lets the standstill timer run again, so an insect that only
    // idles is eventually given a new move.
    isAgentArrived = false;
  }
}

platform::Routine Insect::TargetedInsectMove(float initialDelay) {
  // Set before the initial wait, so that OnAfterFrame does not send the insect roaming before the
  // chain has started.
  isTargetedMoving = true;
  StartIdling();
  co_await platform::WaitSeconds{initialDelay};
  isTargetedMoving = true;
  // Clears whatever was queued during the initial wait, so that the chain starts on an empty
  // sequence.
  movementSequence.Kill();
  movementSequence = engine().tweens().Sequence(this);
  // The whole chain is queued in this one pass; the sequence then plays it over time.
  for (size_t i = 0; i < insectTargetsList.size(); ++i) {
    const InsectTargets& entry = insectTargetsList[i];
    const platform::Transform* target = entry.targetPosition.get();
    if (!target) {
      engine().log().Error("Insect: '" + gameObject().path() + "' insectTargetsList[" + std::to_string(i) +
                           "].targetPosition is not set");
      // A skipped entry adds neither its move nor its delay, so the later targets come sooner.
      continue;
    }
    MoveSequence(entry.delay, target->position());
  }
  // The roaming may begin before the last target is reached: the timer starts with the chain.
  const float lastDelay = insectTargetsList.back().delay;
  // Delays of 2 and 3 s start moves at 2 s and 5 s, and the flag clears at 2 * 3 = 6 s. The timer
  // has its own sequence, so killing movementSequence does not cancel it.
  engine().tweens().Sequence(this).AppendInterval(2 * lastDelay).OnComplete([this] { isTargetedMoving = false; });
}

void Insect::OnAfterFrame() {
  const Vector3 here = transform().position();
  // Counts only unbroken standstill: one frame with movement resets the timer. The limit is per
  // frame, so at 60 frames a second it is about 0.006 m/s. The pause after a noticed arrival is
  // not counted.
  if (!isAgentArrived && !isTargetedMoving && Vector3::Distance(_lastPos, here) < 0.0001f)
    stuckTimer += engine().time().deltaTime;
  else
    stuckTimer = 0;
  _lastPos = here;

  if (stuckTimer > kStuckTime && !isTargetedMoving && !isAgentArrived) {
    stuckTimer = 0;
    _lastPos = here;
    // Idling comes first so that it goes on if InsectMove finds no surface; when a move is queued,
    // MoveSequence stops it again.
    StartIdling();
    InsectMove(false);
  }

  const platform::NavAgent* navAgent = agent.get();
  // Arrival is judged only for a living insect that is not crossing a link and whose agent has no
  // path left.
  if (!navAgent || currentHealth < 1 || isJumping || isAgentArrived || navAgent->hasPath()) return;
  const float speed = navAgent->velocity().magnitude();
  // Arrival is caught while the agent slows down: 0.07 m/s counts, 0.03 does not. An agent that
  // drops below the band unnoticed is left to the standstill timer above.
  if (speed > kArrivalSpeedMax || speed < kArrivalSpeedMin || navAgent->pathPending() || !navAgent->isOnNavMesh())
    return;
  isAgentArrived = true;
  StartIdling();
  // During a scripted chain the next target is already queued, so an arrival there only starts the
  // idling.
  if (!isTargetedMoving) InsectMove(true);
}

void Insect::JumpStart(const JumpData& jumpData) {
  // Holds back the arrival check, since the link mover places the body itself during the crossing.
  isJumping = true;
  if (IsAirborne(jumpData.jumpType))
    if (platform::AnimationPlayer* player = hac.get()) player->Play(insectMovement.navMeshChanging);
}

void Insect::JumpEnd(const JumpData& jumpData) {
  // The flag outlasts the crossing by 0.2 s, while the walk animation of an airborne crossing
  // resumes at once.
  engine().tweens().Sequence(this).AppendInterval(kJumpSettle).OnComplete([this] { isJumping = false; });
  if (IsAirborne(jumpData.jumpType))
    if (platform::AnimationPlayer* player = hac.get()) player->Play(insectMovement.walkAnimation);
}

// Only records the hit; no health is lost here, as that happens in GetHit.
void Insect::GetHitted(Hit& hit) {
  // The first test keeps a blast's -1 out of the comparison, whatever the lookup gives for an
  // unknown layer name.
  if (hit.hittedLayer >= 0 && hit.hittedLayer == platform::LayerTable::Global().NameToLayer(names::layer::kHead))
    hit.isHeadshot = true;
  hit.enemy = this;
}

void Insect::GetHit(Vector3 tr) {
  // Destruction may already be under way when a hit is resolved; such a hit has no sound and no
  // effect.
  if (gameObject().isDestroying()) return;
  engine().Service<platform::AudioService>().Play(hitSound);
  // Every call costs one point, wherever it struck: with a health of 2, the first call returns
  // below and the second reaches Death.
  --currentHealth;
  if (currentHealth > 0) return;
  // Death only schedules the removal, so the transform and colliders are still there for
  // NearestOnBody below.
  Death(tr);
  SceneHub* hub = SceneHub::Instance(engine());
  if (!hub || !hub->bloodParticle) return;
  // Placed before it starts: the burst sprays from where its object stands when it appears.
  platform::GameObject& blood = scene().Instantiate(hub->bloodParticle->root(), NearestOnBody(tr),
                                                    platform::Quaternion::identity());
  scene().Destroy(blood, kBloodLifetime);
}

Vector3 Insect::NearestOnBody(Vector3 point) const {
  // The point a shot went for may lie past the rat (a stone led at a runner); the blood shows
  // on the rat, where its colliders' boxes come nearest to that point.
  Vector3 best = transform().position();
  // Starting at infinity lets the first collider win; with no colliders the insect's own position
  // is returned.
  float bestDistance = std::numeric_limits<float>::infinity();
  for (const platform::Collider* collider : gameObject().GetComponentsInChildren<platform::Collider>()) {
    const platform::Bounds box = collider->bounds();
    const Vector3 low = box.center - box.extents, high = box.center + box.extents;
    // Clamping each axis gives the nearest point of the box: for a box from (0, 0, 0) to (1, 1,
    // 1), the point (3, 0.5, -2) becomes (1, 0.5, 0). A point inside the box stays as it is.
    const Vector3 onBox{std::clamp(point.x, low.x, high.x), std::clamp(point.y, low.y, high.y),
                        std::clamp(point.z, low.z, high.z)};
    if (const float distance = Vector3::Distance(onBox, point); distance < bestDistance) {
      best = onBox;
      bestDistance = distance;
    }
  }
  return best;
}

void Insect::Death(Vector3 hitPosition) {
  // The insect lives on briefly after dying, and a further hit in that time must not make a second
  // corpse.
  if (isDeath) return;
  isDeath = true;
  engine().log().Line("death");
  engine().Service<platform::AudioService>().Play(deathSound);
  Ref<DeadInsect> corpse;
  if (deadRat) {
    platform::GameObject& copy = scene().Instantiate(*deadRat);
    corpse = copy.GetComponent<DeadInsect>();
    if (corpse) {
      // Listed at once, before the corpse has been placed.
      GameSession::Of(engine()).deadInsectsList.push_back(corpse);
    } else {
      engine().log().Error("Insect: the corpse '" + deadRat->name() + "' of '" + gameObject().path() +
                           "' has no DeadInsect at its root");
      // A copy without the component could not be pushed or listed, so it is removed again.
      scene().Destroy(copy);
    }
  } else {
    engine().log().Error("Insect: deadRat of '" + gameObject().path() + "' is not set; it leaves no corpse");
  }
  // Runs even when there is no corpse, because the insect must still leave the level. The corpse
  // is tested again inside, as it may be gone by then.
  engine().tweens().Sequence(this).AppendInterval(kCorpseDelay).OnComplete([this, corpse, hitPosition] {
    if (DeadInsect* dead = corpse.get()) {
      platform::Transform& body = dead->transform();
      body.SetPositionAndRotation(transform().position(), transform().rotation());
      body.SetLocalScale(transform().localScale());
      // Must follow the placement: the push is worked out from the corpse's own position, which
      // until then is not the insect's.
      dead->DeathAnimation(hitPosition);
    }
    // The level drops the insect from its enemies before the object is destroyed.
    if (LevelState* level = GameSession::Of(engine()).currentLevel.get()) level->RemoveEnemy(this);
    scene().Destroy(gameObject());
  });
}

SLING_RECORD(InsectTargets, Insect::InsectTargets) {
  type.Field("targetPosition", &Insect::InsectTargets::targetPosition, {.meaning = "the point to head for"})
      .Field("delay", &Insect::InsectTargets::delay,
             {.units = "s", .limit = WaitLimit(), .meaning = "wait before heading for it, from the previous step"})
      .Check([](const Insect::InsectTargets& target, platform::DataCheck& check) {
        // Reported as a data error here; at run time TargetedInsectMove logs such an entry and
        // skips it.
        if (!target.targetPosition.get()) check.Error("targetPosition", "a chain target needs its point");
      });
}

SLING_COMPONENT(Insect) {
  type.Base<InsectBase>()
      .Field("health", &Insect::health, {.limit = CountLimit(), .meaning = "hit points given at activation"})
      .Field("hac", &Insect::hac, {.meaning = "the insect's own AnimationPlayer"})
      .Field("insectMovement", &Insect::insectMovement, {.meaning = "its idle, walk and link animations"})
      .Field("agent", &Insect::agent, {.meaning = "its own NavAgent, with a speed above 0"})
      .Field("deadRat", &Insect::deadRat,
             {.meaning = "the corpse left on death; its root carries a DeadInsect with its spineObj"})
      .Field("canChangeSurface", &Insect::canChangeSurface,
             {.meaning = "random moves may go to any unblocked surface of the station instead of the nearest"})
      .Field("navMesh", &Insect::navMesh,
             {.meaning = "the surface of the latest random move; the link mover turns the insect on its plane"})
      .Field("targetedMovementInitialDelay", &Insect::targetedMovementInitialDelay,
             {.units = "s", .limit = WaitLimit(), .meaning = "before a scripted chain starts"})
      .Field("durationBeforeMove", &Insect::durationBeforeMove,
             {.units = "s", .limit = WaitLimit(), .meaning = "pause after an arrival: shortest x, longest y"})
      .Field("blockedNavSurfaces", &Insect::blockedNavSurfaces, {.meaning = "surfaces the random surface choice skips"})
      .Field("insectTargetsList", &Insect::insectTargetsList,
             {.meaning = "a scripted chain of targets, walked before roaming"})
      .Field("hitSound", &Insect::hitSound, {.meaning = "every hit, the killing one too"})
      .Field("deathSound", &Insect::deathSound, {.meaning = "the squeak of its death"})
      .Check([](const Insect& insect, platform::DataCheck& check) {
        // Written as a negated comparison so that a NaN fails too. A pair of x = 2 and y = 1 is
        // rejected, while equal values give a fixed pause.
        if (!(insect.durationBeforeMove.x <= insect.durationBeforeMove.y))
          check.Error("durationBeforeMove", "the shortest pause (x) must not exceed the longest (y)");
        const auto& movement = insect.insectMovement;
        if (movement.idleAnimations.empty())
          check.Error("insectMovement.idleAnimations", "an insect needs at least one idle animation");
        for (const auto& idle : movement.idleAnimations)
          if (!idle.clip || idle.length() <= 0)
            check.Error("insectMovement.idleAnimations", "every idle animation needs a clip longer than 0 s");
        if (!movement.walkAnimation.clip)
          check.Error("insectMovement.walkAnimation", "an insect needs a walk animation");
        if (!insect.hac.get()) check.Error("hac", "an insect needs its AnimationPlayer");
        const platform::NavAgent* navAgent = insect.agent.get();
        if (!navAgent)
          check.Error("agent", "an insect needs its NavAgent");
        else if (!(navAgent->speed > 0))
          check.Error("agent", "the insect's NavAgent needs a speed above 0");
        // The tests build on each other: the spine is looked at only once the template and its
        // DeadInsect are known to exist, so one fault gives one message.
        if (!insect.deadRat) {
          check.Error("deadRat", "an insect needs its corpse template");
        } else if (const auto* corpse = insect.deadRat->root().GetComponent<DeadInsect>(); !corpse) {
          check.Error("deadRat", "the corpse '" + insect.deadRat->name() + "' needs a DeadInsect at its root");
        } else if (!corpse->spineObj.get()) {
          check.Error("deadRat", "the corpse '" + insect.deadRat->name() + "' needs its spineObj");
        }
        const platform::GameObject& self = insect.gameObject();
        const auto* body = self.GetComponent<platform::Rigidbody>();
        if (!body || !body->isKinematic)
          check.Error("", "an insect needs a kinematic Rigidbody, so that bullets and link modules meet it");
        const auto colliders = self.GetComponentsInChildren<platform::Collider>(true);
        const int head = platform::LayerTable::Global().NameToLayer(names::layer::kHead);
        if (colliders.empty()) check.Error("", "an insect needs colliders for bullets to hit");
        // True for an empty list as well, so an insect without colliders gets this error besides
        // the one above.
        if (std::ranges::none_of(colliders,
                                 [head](const platform::Collider* c) { return c->gameObject().layer == head; }))
          check.Error("", "an insect needs a head collider on the layer \"" + std::string(names::layer::kHead) + "\"");
        if (!self.GetComponent<AgentLinkMover>()) check.Error("", "an insect needs an AgentLinkMover to cross links");
      })
      .Operation("GetHit", &Insect::GetHit)
      .Operation("Death", &Insect::Death)
      .Operation("InsectMove", &Insect::InsectMove)
      .Operation("StopRandomIdle", &Insect::StopRandomIdle);
}

SLING_RECORD(InsectMovement, GlobalConstants::InsectMovement) {
  using M = GlobalConstants::InsectMovement;
  // The insect's own data check enforces the idle and walk clips; navMeshChanging is not checked
  // there, and only airborne crossings play it.
  type.Field("idleAnimations", &M::idleAnimations,
             {.meaning = "one is picked at random when the insect idles; at least one, each with a clip"})
      .Field("walkAnimation", &M::walkAnimation, {.meaning = "the walk; it needs a clip"})
      .Field("navMeshChanging", &M::navMeshChanging, {.meaning = "played when the insect starts crossing a link"});
}
