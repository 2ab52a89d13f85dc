/*
 * Runs the sling from the draw to the applied hit. Physics steps keep the aim point fresh, a draw
 * starts a routine that turns holding time into launch force, and a shot sends a bullet to the
 * last aim point, spends a stone and starts the input delay. Bullets queue their hits on the gun,
 * and a shared list of waiting guns is resolved at set places around the physics step and the
 * frame. Only then do targets react, with words and view effects for rats. Scene objects are
 * looked up at each use, and what is absent is skipped or logged.
 */
#include "weapon/gun.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "base/data_limits.h"
#include "base/game_flow.h"
#include "base/game_session.h"
#include "base/global_variable.h"
#include "base/level_state.h"
#include "base/names.h"
#include "base/scene_hub.h"
#include "enemies/dead_insect.h"
#include "enemies/insect.h"
#include "enemies/interactable_objects.h"
#include "platform/camera.h"
#include "platform/data_check.h"
#include "platform/engine.h"
#include "platform/haptics.h"
#include "platform/registry.h"
#include "platform/render.h"
#include "player/character_animation_controller.h"
#include "player/fps_character.h"
#include "player/fps_mode.h"
#include "ui/hit_popups.h"
#include "ui/ui_manager.h"
#include "weapon/bullet_controller.h"
#include "weapon/hold_windows.h"
#include "weapon/sling_crosshair.h"

using platform::Vector3;

namespace {
// Both the crosshair's appearance and the start of the hold count wait this long, so the slider
// begins to move as the crosshair shows.
constexpr float kCrosshairShowDelay = 0.48f;  // after a draw, the crosshair appears [Units: s]
constexpr float kFovDelay = 0.25f;            // wait before the drawing zoom starts [Units: s]
constexpr float kHapticStopDelay = 0.1f;      // one pulse per shot, then the routine stops [Units: s]
constexpr float kHapticInterval = 0.2f;       // between pulses of the running routine [Units: s]
constexpr float kDelayedHapticWait = 0.6f;    // [Units: s]

// Null when the scene hub or its crosshair is absent, so callers test the result.
SlingCrosshair* Crosshair(platform::Engine& engine) {
  SceneHub* hub = SceneHub::Instance(engine);
  return hub ? hub->slingCrosshair.get() : nullptr;
}

void SetCrosshairShown(platform::Engine& engine, bool shown) {
  if (SlingCrosshair* crosshair = Crosshair(engine)) crosshair->CrosshairActivator(shown);
}

void RefreshAmmo(platform::Engine& engine, int count) {
  if (UIManager* ui = UIManager::Instance(engine)) ui->RefreshAmmoText(count);
}

// How a hit on a rat is seen: words rising over it and, on a kill, the view holding a beat and
// kicking. Nothing here reaches the game: the view's feel is the picture's alone.
constexpr float kKillHold = 0.07f;          // [Units: s]
constexpr float kKillKick = 0.9f;           // [Units: degrees]
constexpr float kKillKickDuration = 0.22f;  // [Units: s]
constexpr float kWordsAbove = 0.35f;        // over the rat's feet [Units: m]
constexpr platform::Color kKillWords{1.0f, 0.88f, 0.48f, 1};
constexpr platform::Color kHeadshotWords{1.0f, 0.36f, 0.29f, 1};

// A headshot that does not kill shows its words but leaves the view alone. A kill by headshot
// shows the headshot words instead of "+1" and also holds and kicks the view. A plain hit that
// does not kill shows nothing.
void FeelHit(platform::Engine& engine, const Insect& rat, bool isHeadshot, bool killed) {
  if (!isHeadshot && !killed) return;
  if (HitPopups* popups = HitPopups::Instance(engine))
    popups->Show(isHeadshot ? "HEADSHOT!" : "+1", rat.transform().position() + Vector3(0, kWordsAbove, 0),
                 isHeadshot ? kHeadshotWords : kKillWords);
  if (!killed) return;
  auto& feel = engine.Service<platform::ViewFeel>();
  feel.Hold(kKillHold);
  feel.Kick(kKillKick, kKillKickDuration);
}
// The guns that have hits waiting to be applied.
class ReportedHits {
 public:
  explicit ReportedHits(platform::Engine& /*engine*/) {}

  // A gun is listed once however many hits it has, because ResolveHits works through its whole
  // queue.
  void Add(Gun& gun) {
    if (std::ranges::find(_guns, platform::Ref<Gun>(gun)) == _guns.end()) _guns.emplace_back(gun);
  }
  void Resolve() {
    std::vector<platform::Ref<Gun>> guns;
    // The list is emptied before any hit is applied. A hit may report another and call Add, which
    // would otherwise grow the vector being walked; a gun added meanwhile waits for the next
    // Resolve, which does nothing if its queue has already been worked off.
    guns.swap(_guns);
    for (const platform::Ref<Gun>& gun : guns)
      if (Gun* live = gun.get()) live->ResolveHits();
  }

 private:
  std::vector<platform::Ref<Gun>> _guns;
};

// Where reported hits are applied: after the components' physics steps, for the hits a shot
// found sweeping ahead of the step (so that they move bodies in that step); after the step's
// contacts; and after the frame's steps, for hits reported outside a physics step.
template <int kOrder>
class HitResolution : public platform::Subsystem {
 public:
  // Both orders share the one ReportedHits service, so whichever runs first takes the waiting guns
  // and the other finds only what was reported since.
  explicit HitResolution(platform::Engine& engine) : Subsystem(kOrder), _hits(engine.Service<ReportedHits>()) {}

  void PhysicsStep(float /*step*/) override { _hits.Resolve(); }
  void FrameUpdate(float /*deltaTime*/) override { _hits.Resolve(); }

 private:
  ReportedHits& _hits;
};

using HitsBeforeWorldStep = HitResolution<platform::SubsystemOrder::kBeforeWorldStep>;
using HitsAfterContacts = HitResolution<platform::SubsystemOrder::kAfterContacts>;

}  // namespace

void Gun::OnCreate() {
  // Made now, so that they take part in the physics step of the first hit.
  engine().Service<HitsBeforeWorldStep>();
  engine().Service<HitsAfterContacts>();
  // The trembling state exists in the player from the start while nothing shows it.
  if (platform::AnimationPlayer* player = animationPlayer.get()) {
    platform::AnimationState& state = player->Play(shakingHold, -1, platform::FadeMode::None);
    state.SetWeight(0);
    state.Stop();
  }
}

void Gun::OnPhysicsStep() { CastAimRay(); }

void Gun::CastAimRay() {
  // Over the interface the earlier hit and aim point stay as they were, so touching a button does
  // not move the aim.
  if (UIManager::IsPointerOverUIObject(engine())) return;
  SceneHub* hub = SceneHub::Instance(engine());
  platform::Camera* camera = hub ? hub->mainCamera.get() : nullptr;
  SlingCrosshair* crosshair = hub ? hub->slingCrosshair.get() : nullptr;
  if (!camera || !crosshair) return;
  platform::Vector2 screen = crosshair->pointerPosition();
  platform::Ray ray = camera->ScreenPointToRay({screen.x, screen.y, camera->lens.nearClipPlane + 1});
  // Trigger volumes (link modules, zones) are invisible: the aim goes through them to what the
  // player sees.
  hit = engine().Service<platform::Physics>().Raycast(ray, platform::Physics::kInfinity, layers,
                                                      platform::QueryTriggers::Ignore);
  if (!hit) {
    // A miss goes on along the ray, not to the world origin of the empty hit.
    _aimPoint = ray.GetPoint(kMissDistance);
    return;
  }
  _aimPoint = hit.point;
  int layer = hit.collider->gameObject().layer;
  bool spotted = platform::LayerMask::GetMask({names::layer::kEnemy, names::layer::kHead}).Contains(layer);
  // The crosshair is told only when the state changes, not on every physics step spent over the
  // same target.
  if (spotted != _isSpotted) {
    _isSpotted = spotted;
    crosshair->SpotEnemy(_isSpotted);
  }
}

// Fires one stone at the aim point CastAimRay last stored. With none left it does nothing at all,
// so no delay starts and no animation plays. It does not test isShootingDelay itself; keeping
// input out during the delay is up to the caller.
void Gun::Shoot() {
  if (_currentBulletCount < 1) return;
  isShootingDelay = true;
  _shotAt = engine().time().time;
  ChangeCameraFOV(defaultFOV, 0.3f, false);
  SetCrosshairShown(engine(), false);
  if (platform::GameObject* model = fakeBullet.get()) model->SetActive(false);

  SceneHub* hub = SceneHub::Instance(engine());
  platform::Transform* muzzle = shootPoint.get();
  if (hub && hub->bullet && muzzle) {
    platform::GameObject& shot = scene().Instantiate(hub->bullet->root(), muzzle->position(),
                                                     platform::Quaternion::identity());
    shot.transform().LookAt(_aimPoint);
    if (BulletController* bullet = shot.GetComponent<BulletController>()) {
      // The flag has to be on the bullet before its first frame, when the bullet decides from it
      // whether to show its explosive effect.
      if (LevelState* level = GameSession::Of(engine()).currentLevel.get())
        bullet->isExplosiveLevel = level->isExplosiveLevel;
      // The bullet reads its launch force from the scene hub's gun during this call, so
      // bulletForce must already hold the value of the finished hold.
      bullet->SetVariables(_aimPoint);
      // The count is lowered further down, so the last stone still sees 1 here: with three stones,
      // the third shot starts the failure while its bullet is only just launched.
      if (_currentBulletCount == 1) FailOutOfShots();
    } else {
      engine().log().Error("Gun: the bullet template '" + hub->bullet->name() + "' has no BulletController");
    }
  } else if (hub) {
    engine().log().Error(!muzzle ? "Gun: shootPoint is not set" : "Gun: GameController.bullet is not set");
  }

  // From here on the steps run whether or not a bullet could be made, so a shot that only logged
  // an error still uses up a stone and starts the delay.
  StopHoldingCounter();
  PlayAnimation(shoot, -1, platform::FadeMode::None);
  --_currentBulletCount;
  RefreshAmmo(engine(), _currentBulletCount);
  engine().log().Line("_currentBulletCount: " + std::to_string(_currentBulletCount));
  onShoot.Invoke();
  if (hub)
    if (CharacterAnimationController* cac = hub->fpsCac.get()) cac->Shoot();

  auto& tweens = engine().tweens();
  tweens.Sequence(this).AppendInterval(shootingDelay).OnComplete([this] { isShootingDelay = false; });
  // The routine is started without its opening wait, and the stop after 0.1 s comes before the
  // second pulse, due 0.2 s after the first.
  if (!_continuousHapticRoutine) _continuousHapticRoutine = StartRoutine(ContinuousHapticRoutine(false));
  tweens.Sequence(this).AppendInterval(kHapticStopDelay).OnComplete([this] { StopContiniousHaptic(); });
}

// Share of the input delay that has passed, from 0 to 1. With a delay of 0.8 s it gives 0.25 at
// 0.2 s after the shot. It is 1 when no delay runs, and also for a delay of zero, which would
// otherwise be divided by.
float Gun::shootingDelayProgress() const {
  if (!isShootingDelay || !(shootingDelay > 0)) return 1;
  return std::clamp(static_cast<float>((engine().time().time - _shotAt) / shootingDelay), 0.0f, 1.0f);
}

void Gun::Draw() {
  if (platform::GameObject* model = fakeBullet.get()) model->SetActive(true);
  // A count that is already held is not started again, so two routines never advance the same
  // hold.
  if (!holdingRoutine) holdingRoutine = StartRoutine(HoldingCounter());
  PlayAnimation(draw, -1, platform::FadeMode::None);
  engine().Service<platform::AudioService>().Play(drawSound);
  ChangeCameraFOV(drawingFOV, 0.8f, true);
  engine().tweens().Sequence(this).AppendInterval(kCrosshairShowDelay).OnComplete([this] {
    SetCrosshairShown(engine(), true);
  });
}

void Gun::Hold() { PlayAnimation(hold, -1, platform::FadeMode::None); }

void Gun::ShakingHold() {
  PlayAnimation(shakingHold, -1, platform::FadeMode::None);
  engine().Service<platform::AudioService>().Play(shakingHoldSound);
}

// Ends a draw without a shot: besides the resting animation, the hold count stops and the
// crosshair's slider goes back.
void Gun::Idle() {
  PlayAnimation(idle, -1, platform::FadeMode::None);
  StopHoldingCounter();
}

// Moves the lens to fov and starts the matching vertigo effect. The two values are told apart by
// exact comparison, which works because callers pass the fields themselves; any other value zooms
// without the effect. The drawing effect waits kFovDelay whatever isDelayed says, so a drawing
// zoom must be asked for with isDelayed set, as Draw does, to stay in step.
void Gun::ChangeCameraFOV(float fov, float duration, bool isDelayed) {
  // The earlier zoom is dropped first; a shot during the drawing zoom would otherwise leave two
  // tweens writing the same field of view.
  fovSequence.Kill();
  auto& tweens = engine().tweens();
  fovSequence = tweens.Sequence(this);
  if (isDelayed) fovSequence.AppendInterval(kFovDelay);
  SceneHub* hub = SceneHub::Instance(engine());
  platform::VirtualCamera* camera = hub ? hub->fpsVirtualCamera.get() : nullptr;
  if (camera)
    fovSequence.Append(tweens.To(camera->lens.fieldOfView, fov, duration, camera).SetEase(platform::Ease::OutCubic));
  FpsMode* mode = hub ? hub->fpsMode.get() : nullptr;
  if (!mode) return;
  if (fov == drawingFOV)
    mode->VertigoEffect(duration, kFovDelay, false);
  else if (fov == defaultFOV)
    mode->VertigoEffect(duration, 0, true);
}

// Hands one hit to whichever targets it names; each pointer may be null. The headshot banner and
// sound come first, before the target reacts.
void Gun::LateShoot(Insect* _enemy, InteractableObjects* _interactableObject, DeadInsect* _deadEnemy, Vector3 _hitPos,
                    bool _isHeadshot) {
  if (_isHeadshot) Headshot();
  if (_enemy) _enemy->GetHit(_hitPos);
  if (_interactableObject) _interactableObject->GetHit(_hitPos);
  if (_deadEnemy) _deadEnemy->DeadInsectHitted(_hitPos);
}

// Only queues the hit, because bullets report from inside contact handling. The target's reaction
// waits until ReportedHits resolves this gun.
void Gun::ReportHit(const Hit& report) {
  _reportedHits.push_back(report);
  engine().Service<ReportedHits>().Add(*this);
}

void Gun::ResolveHits() {
  // By index: a hit applied may report more.
  for (size_t i = 0; i < _reportedHits.size(); ++i) {
    // A copy, not a reference: applying the hit may push another one, and the vector may then move
    // its elements.
    const Hit reported = _reportedHits[i];
    Insect* rat = reported.enemy.get();
    // Taken before the hit is applied, so that a kill is the change from alive to dead. Hitting a
    // rat that was dead already brings no kill words and no kick.
    const bool wasAlive = rat && !rat->IsDeath();
    LateShoot(rat, reported.interactableObject.get(), reported.deadEnemy.get(), reported.point, reported.isHeadshot);
    if (rat) FeelHit(engine(), *rat, reported.isHeadshot, wasAlive && rat->IsDeath());
  }
  // Cleared only after the loop, which by then has also applied the hits reported while it ran.
  _reportedHits.clear();
}

void Gun::FailOutOfShots() {
  SceneHub* hub = SceneHub::Instance(engine());
  if (FpsMode* mode = hub ? hub->fpsMode.get() : nullptr) mode->FreeMod(true);
  engine().log().Line("FAILED!");
  if (GameFlow* manager = GameFlow::Instance(engine())) manager->FailState();
}

void Gun::Headshot() {
  engine().log().Line("Headshot!");
  engine().Service<platform::AudioService>().Play(headshotSound);
  // The sound has already started, so without the interface or its panel a headshot is still
  // heard.
  UIManager* ui = UIManager::Instance(engine());
  platform::GameObject* panel = ui ? ui->headshotPanel.get() : nullptr;
  if (platform::Animator* animator = panel ? panel->GetComponent<platform::Animator>() : nullptr)
    animator->SetTrigger(names::trigger::kIsHeadshot);
}

// Fills up to bulletCount rather than adding to what is left: with 2 of 5 stones remaining the
// count becomes 5. It also lifts the character's out-of-ammo mark.
void Gun::ReloadNoAnimation() {
  SceneHub* hub = SceneHub::Instance(engine());
  if (FpsCharacter* character = hub ? hub->fpsCharacter.get() : nullptr) character->isOutOfAmmo = false;
  _currentBulletCount = bulletCount;
  RefreshAmmo(engine(), _currentBulletCount);
}

void Gun::PlayReload(float fadeDuration) { PlayAnimation(reload, fadeDuration, platform::FadeMode::None); }

void Gun::Reload() {
  // The refill waits for the length of the animation. A sling without a player still waits, since
  // PlayAnimation then returns the clip's own length.
  float duration = PlayAnimation(reload, -1, platform::FadeMode::None);
  engine().tweens().Sequence(this).AppendInterval(duration).OnComplete([this] { ReloadNoAnimation(); });
}

// Stops the count and puts the slider and the hold progress back to their start. It leaves
// bulletForce as the hold last set it, and does nothing when no count was started.
void Gun::StopHoldingCounter() {
  if (!holdingRoutine) return;
  StopRoutine(holdingRoutine);
  if (SlingCrosshair* crosshair = Crosshair(engine())) crosshair->ResetSlider();
  holdingDuration = defaultHoldingDuration;
}

// Advances the hold once a frame through the table of windows, moving the crosshair and setting
// bulletForce as each window asks. It ends by itself at kFullHold, or earlier through
// StopHoldingCounter.
platform::Routine Gun::HoldingCounter() {
  co_await platform::WaitSeconds{kCrosshairShowDelay};
  holdingDuration = defaultHoldingDuration;
  // Each window runs its own timer, from its start to its end.
  std::array<float, kHoldWindows.size()> timers{};
  for (;;) {
    float d = holdingDuration;
    // This test also bounds the search below: it stays inside the table as long as the last window
    // reaches at least kFullHold.
    if (d >= kFullHold) co_return;
    size_t i = 0;
    while (d >= kHoldWindows[i].to) ++i;
    const HoldWindow& window = kHoldWindows[i];
    timers[i] += window.rate * engine().time().deltaTime;
    // For a window from 0.2 to 0.6 with rate 2, say, 0.1 s of holding brings its timer to 0.2 and
    // d to 0.28. At a timer of 1, d equals the window's end exactly, so the next frame moves on to
    // the following window.
    d = std::lerp(window.from, window.to, std::clamp(timers[i], 0.0f, 1.0f));
    // Measured against progressSpan, not the window's width, so the two may differ; the span must
    // not be zero.
    const float progress = (d - window.from) / window.progressSpan;
    if (window.shown)
      if (SlingCrosshair* crosshair = Crosshair(engine()))
        crosshair->DrawingCrosshairAnimation(progress, *window.shown);
    // The least force is added after the clamp, so it raises both bounds. With bounds 0 and 0.8
    // and a least force of 0.2, for example, a progress of 0.5 gives 0.7 and any progress above
    // 0.8 gives 1.
    if (window.setsForce) bulletForce = std::clamp(progress, window.forceLow, window.forceHigh) + kLeastForce;
    holdingDuration = d;
    co_await platform::NextFrame{};
  }
}

// Never ends by itself; whoever starts it has to arrange the stop, as Shoot does with
// StopContiniousHaptic.
platform::Routine Gun::ContinuousHapticRoutine(bool isDelayed) {
  if (isDelayed) co_await platform::WaitSeconds{kDelayedHapticWait};
  for (;;) {
    engine().Service<platform::HapticService>().SoftImpact();
    co_await platform::WaitSeconds{kHapticInterval};
  }
}

void Gun::StopContiniousHaptic() { StopRoutine(_continuousHapticRoutine); }

float Gun::PlayAnimation(const platform::AnimationTransition& animationClip, float fadeDuration,
                         platform::FadeMode fadeMode) {
  // A sling without a model animates nothing.
  platform::AnimationPlayer* player = animationPlayer.get();
  if (!player) return animationClip.length();
  platform::AnimationState& state = player->Play(animationClip, fadeDuration, fadeMode);
  // Rewinds the state, so that playing a clip again shows it from its beginning. The returned
  // duration is what Reload waits for.
  state.SetTime(0);
  return state.duration();
}

void Gun::SpawnBulletCoil() {
  SceneHub* hub = SceneHub::Instance(engine());
  platform::Camera* camera = hub ? hub->mainCamera.get() : nullptr;
  platform::Transform* point = shellPoint.get();
  if (!hub || !hub->bulletShell || !camera || !point) return;
  platform::Transform& view = camera->transform();
  platform::GameObject& shell = scene().Instantiate(hub->bulletShell->root(), point->position(), view.rotation());
  // A negative index means there is no layer of that name, and the shell then keeps its template's
  // layer.
  if (int layer = platform::LayerTable::Global().NameToLayer(names::layer::kDefault); layer >= 0) shell.layer = layer;
  if (platform::Rigidbody* body = shell.GetComponent<platform::Rigidbody>()) {
    float r = engine().random().Range(-5.0f, 5.0f);
    int b = engine().random().Range(1, 3);
    body->AddTorque(view.right() * r, platform::ForceMode::Force);
    // Directions come from the camera, so the shell leaves to the right and upwards as the player
    // sees it, however the sling is turned. The torque's random sign makes it tumble either way.
    body->AddForce(view.right() + view.up() * static_cast<float>(b), platform::ForceMode::Impulse);
  }
}

void Gun::CreateBulletHole() {
  SceneHub* hub = SceneHub::Instance(engine());
  if (!hub || !hub->bulletHole) return;
  platform::GameObject& hole = scene().Instantiate(hub->bulletHole->root(), hit.point,
                                                   platform::Quaternion::identity());
  // Uses the hit stored by the aim ray and turns the hole's forward axis out of the surface: at
  // (0, 1, 5) with normal (0, 0, -1) it looks at (0, 1, 4).
  hole.transform().LookAt(hit.point + hit.normal);
}

namespace {
// The aim ray must see through the player and through invisible volumes, or the shot goes
// for them instead of what the crosshair shows.
void CheckAimLayers(const Gun& gun, platform::DataCheck& check) {
  // The check starts from the topmost object and includes inactive children, so it covers
  // everything the gun is mounted on, not just the gun.
  const platform::GameObject& root = gun.transform().root().gameObject();
  bool player = root.CompareTag(names::tag::kPlayer);
  for (const platform::Collider* collider : root.GetComponentsInChildren<platform::Collider>(true)) {
    const platform::GameObject& object = collider->gameObject();
    // Under a player root every collider on a masked layer is an error; under another root only
    // trigger colliders are.
    if (!gun.layers.Contains(object.layer) || !(collider->isTrigger || player)) continue;
    check.Error("layers", "the aim ray would stop on " + std::string(player ? "the player's " : "the trigger volume ") +
                              "'" + object.name + "' (layer " + std::to_string(object.layer) +
                              "); leave that layer out of the mask");
  }
}
}  // namespace

SLING_COMPONENT(Gun) {
  using platform::AtLeast;
  using platform::InRange;
  type.Field("bulletCount", &Gun::bulletCount, {.limit = CountLimit(), .meaning = "bullets after a refill"})
      .Field("shootPoint", &Gun::shootPoint, {.meaning = "where bullets are created"})
      .Field("shellPoint", &Gun::shellPoint, {.meaning = "where spent shells are created"})
      .Field("fakeBullet", &Gun::fakeBullet, {.meaning = "the projectile shown in the sling while it is drawn"})
      .Field("layers", &Gun::layers, {.meaning = "what the aim ray can hit; never trigger volumes or the player"})
      .Field("defaultFOV", &Gun::defaultFOV,
             {.units = "degrees", .limit = InRange(1, 179), .meaning = "lens field of view when not drawing"})
      .Field("drawingFOV", &Gun::drawingFOV,
             {.units = "degrees", .limit = InRange(1, 179), .meaning = "lens field of view while drawing"})
      .Field("shootingDelay", &Gun::shootingDelay,
             {.units = "s", .limit = WaitLimit(), .meaning = "input is ignored this long after a shot"})
      .Field("animationPlayer", &Gun::animationPlayer, {.meaning = "plays the sling's own animations"})
      .Field("idle", &Gun::idle, {.meaning = "the sling at rest"})
      .Field("draw", &Gun::draw, {.meaning = "the band pulled back as a draw begins"})
      .Field("hold", &Gun::hold, {.meaning = "the band held drawn"})
      .Field("shakingHold", &Gun::shakingHold, {.meaning = "the drawn band trembling late in the hold"})
      .Field("shoot", &Gun::shoot, {.meaning = "the band let go"})
      .Field("reload", &Gun::reload, {.meaning = "a new stone put in the band"})
      .Field("onShoot", &Gun::onShoot, {.meaning = "invoked once per shot"})
      .Field("drawSound", &Gun::drawSound, {.meaning = "the band stretching as a draw begins"})
      .Field("shakingHoldSound", &Gun::shakingHoldSound,
             {.meaning = "the strained band when the hold starts to tremble"})
      .Field("headshotSound", &Gun::headshotSound, {.meaning = "played with the headshot banner"})
      .Field("defaultHoldingDuration", &Gun::defaultHoldingDuration,
             {.limit = InRange(0, kFullHold),
              .meaning = "hold progress each hold starts from, on the scale of the windows"})
      .Check(CheckAimLayers)
      .Check([](const Gun& gun, platform::DataCheck& check) {
        // Without this point Shoot creates no bullet and only logs an error.
        if (!gun.shootPoint.get()) check.Error("shootPoint", "a gun needs the point its shots leave from");
      })
      .Operation("Draw", &Gun::Draw)
      .Operation("Hold", &Gun::Hold)
      .Operation("ShakingHold", &Gun::ShakingHold)
      .Operation("Shoot", &Gun::Shoot)
      .Operation("Headshot", &Gun::Headshot)
      .Operation("Idle", &Gun::Idle)
      .Operation("Reload", &Gun::Reload)
      .Operation("ReloadNoAnimation", &Gun::ReloadNoAnimation)
      .Operation("StopHoldingCounter", &Gun::StopHoldingCounter)
      .Operation("SpawnBulletCoil", &Gun::SpawnBulletCoil)
      .Operation("CreateBulletHole", &Gun::CreateBulletHole);
}
