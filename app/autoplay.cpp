#include "app/autoplay.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>

#include <fmt/format.h>
#include <unistd.h>

#include "app/recorder.h"
#include "app/script.h"
#include "base/names.h"
#include "flow/level_templates.h"
#include "enemies/insect.h"
#include "flow/korv_base_manager.h"
#include "base/level_state.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/resources.h"
#include "platform/trace.h"
#include "platform/ui.h"
#include "weapon/sling_crosshair.h"

namespace app {

using platform::Vector2;
using platform::Vector3;

namespace {

// The buttons a player presses to start a level, by what they are called on screen.
constexpr std::string_view kStartButtons[] = {names::object::kNextButton, names::object::kRetryButton,
                                              names::object::kPlayButton};

// The drag that turns the aim, as a share of the crosshair's distance from its target on
// screen, each frame: small enough that the view's own smoothing never overshoots.
constexpr float kDragGain = 0.04f;
constexpr float kMaxDragStep = 20;     // a finger's move in one frame [Units: px]
constexpr float kAimAbove = 0.6f;      // how far up the body the aim goes, in half heights
constexpr float kShotSpeed = 25;       // how fast a stone flies, as a player learns it [Units: m/s]
constexpr float kOnTarget = 0.35f;     // release when the crosshair is this close, in body sizes on screen
constexpr float kMinOnTarget = 3;      // ... but never asked to be closer than this [Units: px]
constexpr double kDrawPatience = 4.0;  // a press that draws nothing is given up after this [Units: s]
constexpr double kShotWait = 1.3;      // after a release, the sling is ready again [Units: s]
constexpr int kSteadyFrames = 3;       // a drawn crosshair that keeps its size this long is fully drawn
constexpr float kDrawingScale = 1.2f;  // a crosshair this much wider than at rest is being drawn
constexpr float kDrawnScale = 1.05f;   // ... and this close to its resting size is fully drawn
constexpr double kReleaseTaken = 0.2;  // a throw hides the crosshair within this [Units: s]
constexpr float kStillSpeed = 0.3f;    // a rat slower than this is standing still [Units: m/s]
constexpr double kWaitForStill = 3.0;  // how long a drawn sling waits for a running rat to stop [Units: s]
constexpr float kStalledShot = 3;      // a stalled aim this many body sizes off is still thrown
constexpr double kTurnRoundAfter = 3;  // with no rat in sight this long, turn for one out of it [Units: s]
constexpr double kLatePress =
    1.0;  // a draw showing this long after the press (past the sling's own delay) was not ours [Units: s]
constexpr double kGiveUpTarget = 1.0;    // a rat the crosshair stops closing in on for this long is left [Units: s]
constexpr double kNoButtonTimeout = 30;  // a start button that never shows ends the bot's run [Units: s]

// A rat's body: the box of its largest solid collider, or its position when it has none.
std::optional<platform::Bounds> BodyOf(platform::GameObject& rat) {
  std::optional<platform::Bounds> best;
  for (platform::Collider* c : rat.GetComponentsInChildren<platform::Collider>()) {
    if (c->isTrigger) continue;
    platform::Bounds b = c->bounds();
    if (b.extents.sqrMagnitude() == 0) continue;
    if (!best || b.extents.sqrMagnitude() > best->extents.sqrMagnitude()) best = b;
  }
  return best;
}

platform::Camera* ScreenCamera(platform::Engine& engine) { return engine.scene().FindFirst<platform::Camera>(); }

// The process's resident memory, so that a long run shows whether it grows. [Units: MiB]
double ResidentMiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  if (!(statm >> pages >> resident)) return 0;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

}  // namespace

Autoplay::Autoplay(platform::Engine& engine, int first, int last) : _engine(engine) {
  auto& resources = engine.Service<platform::ResourceLoader>();
  while (resources.LocateFile(LevelTemplatePath(_shippedLevels + 1), ".json")) ++_shippedLevels;
  // Counted from first, so that a range ending at the largest number does not run past it.
  for (int offset = 0; first > 0 && offset <= last - first; ++offset) _plan.push_back(first + offset);
  _trace = engine.Service<platform::Trace>().AddListener([this](const platform::TraceEvent& e) {
    if (e.kind == "state") _state = e.Text("value");
    if (e.kind == "error" && _phase == Phase::Starting && _loadError.empty()) _loadError = e.Text("text");
    // Every throw is felt in the hand.
    if (e.kind == "haptic" && (_phase == Phase::Holding || _phase == Phase::Cooldown)) ++_shots;
  });
}

Autoplay::~Autoplay() = default;

bool Autoplay::wonAll() const {
  return _results.size() == plannedLevels() &&
         std::all_of(_results.begin(), _results.end(), [](const LevelResult& r) { return r.won; });
}

int Autoplay::Wrapped(int level) const { return _shippedLevels > 0 ? (level - 1) % _shippedLevels + 1 : level; }

void Autoplay::Press(Vector2 at) {
  _finger = at;
  _engine.input().QueuePress(at, true);
}

void Autoplay::Release() { _engine.input().QueueRelease(_finger); }

void Autoplay::BeforeStep() {
  double now = _engine.time().time;
  switch (_phase) {
    case Phase::Menu:
    case Phase::Over:
      // The first press waits for the menu to show, as a player's would.
      if (_phase == Phase::Menu && _state != "Main") return;
      StartAttempt();
      if ((_phase == Phase::Menu || _phase == Phase::Over) && now - _phaseStart > kNoButtonTimeout) {
        _engine.log().Error("autoplay: no button to start a level has shown for " +
                            std::to_string(static_cast<int>(kNoButtonTimeout)) + " s");
        _phase = Phase::Done;
      }
      return;
    case Phase::Starting:
      if (_state == "Play" || _state == "Main") return CheckStart();
      if (now - _phaseStart > 5) {
        if (_unansweredPresses >= kAttempts)
          return StopOnBrokenLevel(
              fmt::format("its start button was pressed {} times and the game never began it", _unansweredPresses));
        // The press went astray (a panel still fading in): press again once a button shows.
        _phase = Phase::Over;
        _phaseStart = now;
        StartAttempt();
      }
      return;
    case Phase::Playing:
    case Phase::Holding:
    case Phase::Cooldown:
      if (_state == "Win" || _state == "Fail") return FinishAttempt(_state == "Win");
      if (now - _attemptStart > kAttemptTimeout) {
        _engine.log().Warning(fmt::format("autoplay: gave up an attempt after {:.0f} s", kAttemptTimeout));
        return FinishAttempt(false);
      }
      if (_phase == Phase::Holding) return Hold();
      if (_phase == Phase::Cooldown && now - _phaseStart < kShotWait && !StillDrawn()) return;
      return Play();
    case Phase::Done: return;
  }
}

void Autoplay::StartAttempt() {
  if (!_plan.empty() && _planned >= _plan.size()) {
    _phase = Phase::Done;
    return;
  }
  if (!_plan.empty()) {
    // Which level comes is the command line's choice, as --level makes it before start-up: the
    // bot puts it where the game keeps the number of the level its buttons start. The game's
    // own advance after a win already agrees with the plan, but not a retry after the last level
    // failed (the numbering goes back to 1) nor a level given up.
    int level = Wrapped(_plan[_planned]);
    if (KorvBaseManager::currentLevelIndex(_engine) != level) {
      ChooseLevel(_engine, level);
      if (_recorder) _recorder->Note("level " + std::to_string(level));
    }
  }
  for (std::string_view path : kStartButtons) {
    platform::GameObject* button = _engine.scene().Find(path);
    auto* rect = button ? button->GetComponent<platform::UiRect>() : nullptr;
    if (!rect || !button->activeInHierarchy()) continue;
    _engine.Service<platform::UiSystem>().Layout();
    Vector2 at = rect->screenRect().center();
    _engine.input().QueuePress(at, true);
    _engine.input().QueueRelease(at);
    _phase = Phase::Starting;
    _phaseStart = _engine.time().time;
    _state.clear();
    _loadError.clear();
    ++_unansweredPresses;
    ++_attempt;
    return;
  }
  // No button shows yet (a panel on its way): look again next frame.
}

void Autoplay::CheckStart() {
  // A level that cannot be loaded sends the game back to the menu, or, for a number other than
  // 1, on to level 1 in its place; one that loads with errors would be played broken.
  if (_state == "Main") return StopOnBrokenLevel("the game went back to the menu");
  int inPlay = KorvBaseManager::currentLevelIndex(_engine);
  if (!_plan.empty() && inPlay != Wrapped(_plan[_planned]))
    return StopOnBrokenLevel("the game began level " + std::to_string(inPlay) + " in its place");
  if (!_loadError.empty()) return StopOnBrokenLevel("it logged an error as it began: " + _loadError);
  _levelInPlay = inPlay;
  _phase = Phase::Playing;
  _phaseStart = _attemptStart = _engine.time().time;
  _shots = 0;
  _unansweredPresses = 0;
}

void Autoplay::StopOnBrokenLevel(const std::string& why) {
  std::string level = _plan.empty() ? "the stored level" : "level " + std::to_string(Wrapped(_plan[_planned]));
  _engine.log().Error("autoplay: " + level + " cannot be played (" + why + "); the bot stops");
  _phase = Phase::Done;
}

void Autoplay::FinishAttempt(bool won) {
  if (_phase == Phase::Holding) Release();
  double seconds = _engine.time().time - _attemptStart;
  const int level = _levelInPlay;
  double memory = ResidentMiB();
  _engine.log().Notice(fmt::format("autoplay: level {} {} after {} shot{} in {:.1f} s (attempt {}, {:.1f} MiB)", level,
                                   won ? "won" : "lost", _shots, _shots == 1 ? "" : "s", seconds, _attempt, memory));
  if (!won) _engine.log().Notice(fmt::format("autoplay: level {} lost {}", level, RatsLeft()));
  _engine.Service<platform::Trace>().Emit({"autoplay",
                                           {{"level", int64_t{level}},
                                            {"won", won},
                                            {"shots", int64_t{_shots}},
                                            {"time", seconds},
                                            {"attempt", int64_t{_attempt}},
                                            {"memory_mib", memory}}});
  if (won || _attempt >= kAttempts) {
    _results.push_back({level, won, _attempt, _shots, seconds});
    _attempt = 0;
    ++_planned;
  }
  // Without a plan the bot plays the game's own level, once.
  _phase = _plan.empty() && (won || _attempt == 0) ? Phase::Done : Phase::Over;
  _phaseStart = _engine.time().time;
  _state.clear();
}

bool Autoplay::StillDrawn() const {
  // A release the sling did not take (it came while the aim was still being taken) leaves the
  // crosshair up; a throw hides it.
  if (_engine.time().time - _phaseStart < kReleaseTaken) return false;
  SlingCrosshair* crosshair = _engine.scene().FindFirst<SlingCrosshair>();
  platform::UiImage* pointer = crosshair ? crosshair->pointer.get() : nullptr;
  return pointer && pointer->gameObject().activeInHierarchy() && pointer->transform().localScale().x > kDrawnScale;
}

platform::GameObject* Autoplay::ChooseTarget(bool inSightOnly) const {
  platform::Camera* camera = ScreenCamera(_engine);
  SlingCrosshair* crosshair = _engine.scene().FindFirst<SlingCrosshair>();
  Vector2 screen = _engine.input().screenSize;
  Vector2 aim = crosshair ? crosshair->pointerPosition() : screen * 0.5f;
  platform::GameObject* best = nullptr;
  float bestDistance = std::numeric_limits<float>::infinity();
  for (Insect* rat : _engine.scene().FindAll<Insect>()) {
    auto body = BodyOf(rat->gameObject());
    if (!camera || !body) continue;
    Vector3 at = camera->WorldToScreenPoint(body->center);
    bool inSight = HiddenBy(rat->gameObject(), body->center).empty();
    if (inSightOnly && !inSight) continue;
    // Out of sight counts too, far off, so that the bot turns round for a rat it cannot see.
    float distance = inSight ? Vector2::Distance({at.x, at.y}, aim) : 1e6f;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = &rat->gameObject();
    }
  }
  return best;
}

std::string Autoplay::HiddenBy(platform::GameObject& rat, Vector3 point) const {
  platform::Camera* camera = ScreenCamera(_engine);
  if (!camera) return "no camera";
  Vector3 at = camera->WorldToScreenPoint(point);
  Vector2 screen = _engine.input().screenSize;
  if (!(at.z > 0 && at.x >= 0 && at.y >= 0 && at.x <= screen.x && at.y <= screen.y)) return "off screen";
  Vector3 from = camera->transform().position();
  Vector3 to = point - from;
  platform::RaycastHit hit = _engine.Service<platform::Physics>().Raycast(from, to, to.magnitude() + 0.5f,
                                                                          platform::LayerMask::All(),
                                                                          platform::QueryTriggers::Ignore);
  if (!hit) return "no solid part of it in the line of sight";
  if (hit.collider->gameObject().GetComponentInParent<Insect>() == rat.GetComponent<Insect>()) return "";
  return "behind " + hit.collider->gameObject().path();
}

std::string Autoplay::RatsLeft() const {
  LevelState* level = KorvBaseManager::currentLevel(_engine).get();
  GlobalConstants::Station* station = level ? level->CurrentStation() : nullptr;
  if (!station) return "no station in play";
  std::vector<Insect*> left;
  for (const platform::Ref<Insect>& rat : station->insects)
    if (Insect* insect = rat.get(); insect && !insect->IsDeath()) left.push_back(insect);
  std::string text = fmt::format("at station {} of {}, {} rat{} left", level->currentStationIndex + 1,
                                 level->stations.size(), left.size(), left.size() == 1 ? "" : "s");
  // A few say where the trouble is; a crowd would bury the line.
  constexpr size_t kListed = 5;
  platform::Camera* camera = ScreenCamera(_engine);
  for (size_t i = 0; i < std::min(left.size(), kListed); ++i) {
    platform::GameObject& rat = left[i]->gameObject();
    auto body = BodyOf(rat);
    Vector3 at = body ? body->center : rat.transform().position();
    float distance = camera ? Vector3::Distance(camera->transform().position(), at) : 0;
    std::string hidden = !rat.activeInHierarchy() ? "not out yet" : HiddenBy(rat, at);
    text += fmt::format("{} {} at ({:.1f}, {:.1f}, {:.1f}), {:.1f} m away, {}", i == 0 ? ":" : ";", rat.path(), at.x,
                        at.y, at.z, distance, hidden.empty() ? "in sight" : hidden);
  }
  if (left.size() > kListed) text += fmt::format("; and {} more", left.size() - kListed);
  return text;
}

std::optional<Vector3> Autoplay::Aim(platform::GameObject& target) const {
  platform::Camera* camera = ScreenCamera(_engine);
  auto body = BodyOf(target);
  if (!camera || !body) return std::nullopt;
  // The top of the back: a stone thrown from the hand, below the eye, clears the edge a rat
  // stands on more often than at its middle.
  Vector3 at = body->center + Vector3(0, body->extents.y * kAimAbove, 0);
  if (_tracked.get() == &target) {
    float flight = Vector3::Distance(camera->transform().position(), at) / kShotSpeed;
    at = at + _trackedVelocity * flight;
  }
  return camera->WorldToScreenPoint(at);
}

void Autoplay::Play() {
  // A rat in plain sight is worth a draw; one out of sight only once none has shown for a while
  // (the bot then turns round for it, which costs a throw).
  double now = _engine.time().time;
  platform::GameObject* target = ChooseTarget(true);
  if (target) _lastSighting = now;
  if (!target && now - _lastSighting > kTurnRoundAfter) target = ChooseTarget(false);
  if (!target) return;  // nothing to shoot at yet: the walk, or the station's rats still coming
  // Press where the finger has room to drag, away from the panels' buttons at the edges.
  Vector2 screen = _engine.input().screenSize;
  Press({screen.x * 0.5f, screen.y * 0.4f});
  _target = target;
  _phase = Phase::Holding;
  _phaseStart = _engine.time().time;
  _steadyFrames = 0;
  _lastScale = 0;
  _sawDraw = false;
  _closest = std::numeric_limits<float>::infinity();
  _closestSince = _engine.time().time;
}

void Autoplay::Hold() {
  double held = _engine.time().time - _phaseStart;
  SlingCrosshair* crosshair = _engine.scene().FindFirst<SlingCrosshair>();
  platform::GameObject* target = _target.get();
  if (!target || !target->activeInHierarchy() || !target->GetComponent<Insect>()) {
    target = ChooseTarget(true);
    if (!target) target = ChooseTarget(false);
    _target = target;
  }
  platform::UiImage* pointer = crosshair ? crosshair->pointer.get() : nullptr;
  // The crosshair shows the draw: it starts wide and shrinks window by window to its resting
  // size, which it keeps until the sling trembles and it swells again.
  float scale = pointer && pointer->gameObject().activeInHierarchy() ? pointer->transform().localScale().x : 0;
  if (scale > kDrawingScale && !_sawDraw) {
    _sawDraw = true;
    if (held > kLatePress) {
      // The draw began long after the press: the sling was drawn for the station, and the
      // finger that went down before the aim counts for nothing. Lift it and press again.
      Release();
      _phase = Phase::Cooldown;
      _phaseStart = _engine.time().time - kShotWait;
      return;
    }
  }
  if (!_sawDraw && held > kDrawPatience) {
    // The press did not draw (not aiming yet): let go; nothing is thrown without a draw.
    Release();
    _phase = Phase::Cooldown;
    _phaseStart = _engine.time().time;
    return;
  }
  if (!target || !crosshair) {
    if (_sawDraw) {
      // Every rat in sight is gone while drawn: the shot goes where it points.
      Release();
    } else {
      Release();
    }
    _phase = Phase::Cooldown;
    _phaseStart = _engine.time().time;
    return;
  }

  Vector2 aim = crosshair->pointerPosition();
  // A rat on the move is led by the time the stone takes to reach it.
  if (auto body = BodyOf(*target)) {
    double now = _engine.time().time;
    if (_tracked.get() == target && now > _trackedAt) {
      Vector3 velocity = (body->center - _trackedPosition) / static_cast<float>(now - _trackedAt);
      _trackedVelocity = _trackedVelocity * 0.8f + velocity * 0.2f;
    } else {
      _trackedVelocity = Vector3::zero();
    }
    _tracked = target;
    _trackedPosition = body->center;
    _trackedAt = now;
  }
  auto seen = Aim(*target);
  if (!seen) return;
  Vector2 error = seen->z > 0 ? Vector2{seen->x, seen->y} - aim : Vector2{aim.x > seen->x ? 400.0f : -400.0f, 0};
  Vector2 step = error * kDragGain;
  float length = step.magnitude();
  if (length > kMaxDragStep) step = step * (kMaxDragStep / length);
  _finger = _finger + step;
  _engine.input().QueueMove(_finger);

  bool swelling = _sawDraw && _steadyFrames >= kSteadyFrames && scale > _lastScale + 1e-4f;
  _steadyFrames = _sawDraw && std::abs(scale - _lastScale) < 1e-4f && scale < kDrawnScale ? _steadyFrames + 1 : 0;
  _lastScale = scale;
  bool fullyDrawn = _steadyFrames >= kSteadyFrames || swelling;

  // Close enough: within a share of the body's size on screen.
  auto body = BodyOf(*target);
  platform::Camera* camera = ScreenCamera(_engine);
  float size = kMinOnTarget;
  if (body && camera && seen->z > 0) {
    Vector3 top = camera->WorldToScreenPoint(body->center + Vector3(0, body->extents.y, 0));
    size = std::max(kMinOnTarget, kOnTarget * 2 * std::abs(top.y - seen->y));
  }
  bool onTarget = seen->z > 0 && error.magnitude() < size;
  // The crosshair may stop closing in (a rat at the station's turning limit): the best aim
  // it got is taken rather than holding on until the sling lets go by itself.
  bool stalled = false;
  if (fullyDrawn && !onTarget) {
    if (error.magnitude() < 0.9f * _closest) {
      _closest = error.magnitude();
      _closestSince = _engine.time().time;
    } else if (_engine.time().time - _closestSince > kGiveUpTarget) {
      // Nearly there is worth the throw; a rat past the turning limits is not: another in sight
      // is taken instead.
      stalled = error.magnitude() < kStalledShot * size;
      if (!stalled)
        if (platform::GameObject* other = ChooseTarget(true); other && other != target) {
          _target = other;
          _closest = std::numeric_limits<float>::infinity();
          _closestSince = _engine.time().time;
        }
    }
  }
  // A running rat is a poor mark: while the sling stays fully drawn, wait for it to pause.
  bool steady = _trackedVelocity.magnitude() < kStillSpeed || held > kWaitForStill;
  if (fullyDrawn && ((onTarget && steady) || stalled)) {
    Release();
    _phase = Phase::Cooldown;
    _phaseStart = _engine.time().time;
  }
}

}  // namespace app
