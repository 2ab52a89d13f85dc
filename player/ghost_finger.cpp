/*
 * Plays a looping hint over the first living rat of the station: a picture fades in below the rat,
 * slides onto it, rests there and fades out. OnAfterFrame drives it all from one clock, _age.
 * While that is negative, it asks Due whether to begin; from then on it adds the frame time and
 * has Place turn the clock into position, scale and alpha. End hides the picture and disables the
 * component, so an instance plays the lesson at most once.
 */
#include "player/ghost_finger.h"

#include <algorithm>
#include <cmath>

#include "base/game_session.h"
#include "base/level_state.h"
#include "base/names.h"
#include "base/scene_hub.h"
#include "enemies/insect.h"
#include "platform/camera.h"
#include "platform/data_check.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "platform/registry.h"

using platform::Vector3;

namespace {

// The parts of one cycle, in seconds from its start.
constexpr float kPressEnd = 0.35f;
constexpr float kDragEnd = 1.15f;
constexpr float kHoldEnd = 1.95f;
// The bounds must stay ascending, since Place divides by their differences. With a 2.6 s cycle the
// picture is hidden from 2.25 s to the end, a gap of 0.35 s between two throws.
constexpr float kReleaseEnd = 2.25f;
constexpr float kPressedScale = 0.82f;
constexpr float kRatHeight = 0.12f;  // the finger points this far over the rat's feet [Units: m]

float Smooth(float t) {
  // Place passes values outside 0 to 1: before the drag t is negative and gives 0, after it t is
  // over 1 and gives 1.
  t = std::clamp(t, 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

// The first living rat of the current station.
Insect* RatToShow(platform::Engine& engine) {
  GlobalConstants::Station* station = CurrentStation(engine);
  if (!station) return nullptr;
  for (const platform::Ref<Insect>& rat : station->insects)
    if (Insect* living = rat.get(); living && !living->IsDeath()) return living;
  return nullptr;
}

}  // namespace

void GhostFinger::OnCreate() {
  if (platform::UiRect* rect = finger.get()) rect->gameObject().SetActive(false);
}

// False here is not final: OnAfterFrame asks again after the next frame, until the player aims at
// the first station of level 1.
bool GhostFinger::Due() const {
  GameSession& session = GameSession::Of(engine());
  if (!session.showGhostFinger || session.currentLevelIndex != 1) return false;
  if (session.poseMod != GlobalConstants::PoseMods::Aim) return false;
  LevelState* level = session.currentLevel.get();
  if (!level || level->currentStationIndex != 0) return false;
  return engine().Service<platform::PrefsStore>().GetInt(names::pref::kIsGhostFingerShown, 0) != 1;
}

void GhostFinger::OnAfterFrame() {
  if (_age < 0) {
    if (!Due() || !RatToShow(engine())) return;
    // Stored as it starts: a lesson cut short by a press is still one seen.
    engine().Service<platform::PrefsStore>().SetInt(names::pref::kIsGhostFingerShown, 1);
    _age = 0;
  } else {
    _age += engine().time().deltaTime;
  }
  // Looked up anew each frame, so when the rat shown dies the finger goes over to the next living
  // one. With the defaults, 2 cycles of 2.6 s, the lesson runs out at 5.2 s.
  Insect* rat = RatToShow(engine());
  // A press of the player's own, the aim given up, or no rat left to show ends it.
  if (!rat || engine().input().GetPointerDown() ||
      GameSession::Of(engine()).poseMod != GlobalConstants::PoseMods::Aim ||
      _age >= cycleDuration * static_cast<float>(cycles))
    return End();
  Place(rat->transform().position() + Vector3{0, kRatHeight, 0});
}

void GhostFinger::Place(Vector3 rat) {
  platform::UiRect* rect = finger.get();
  SceneHub* hub = SceneHub::Instance(engine());
  platform::Camera* camera = hub ? hub->mainCamera.get() : nullptr;
  if (!rect || !camera) return;
  const Vector3 screen = camera->WorldToScreenPoint(rat);
  platform::UiImage* image = rect->gameObject().GetComponent<platform::UiImage>();
  const float t = std::fmod(_age, cycleDuration);
  // A point behind the camera still projects to some x and y, so the depth has to be tested before
  // they are used.
  if (screen.z <= 0 || t >= kReleaseEnd) {
    rect->gameObject().SetActive(false);
    return;
  }
  rect->gameObject().SetActive(true);
  const float pixels = rect->transform().lossyScale().y;                    // screen pixels per canvas unit
  // At t = 0.75 the drag is half done, so the finger is 130 of its 260 units short of the rat.
  const float drag = 1 - Smooth((t - kPressEnd) / (kDragEnd - kPressEnd));  // 1 at the press, 0 on the rat
  float scale = 1, alpha = 1;
  if (t < kPressEnd) {
    alpha = t / kPressEnd;
    scale = std::lerp(1.0f, kPressedScale, Smooth(t / kPressEnd));
  } else if (t < kHoldEnd) {
    scale = kPressedScale;
  } else {
    const float k = (t - kHoldEnd) / (kReleaseEnd - kHoldEnd);
    scale = std::lerp(kPressedScale, 1.1f, k);
    alpha = 1 - k;
  }
  rect->transform().SetPosition({screen.x, screen.y - drag * dragDistance * pixels, 0});
  rect->transform().SetLocalScale(Vector3::one() * scale);
  if (image) image->color.a = alpha * opacity;
}

void GhostFinger::End() {
  // Below 0 is the state OnAfterFrame takes for a lesson not running.
  _age = -1;
  if (platform::UiRect* rect = finger.get()) rect->gameObject().SetActive(false);
  // Once: the lesson never comes again, even in this run.
  SetEnabled(false);
}

// The lower limit of cycleDuration equals kReleaseEnd; a shorter cycle would wrap round before the
// release had faded out.
SLING_COMPONENT(GhostFinger) {
  type.Field("finger", &GhostFinger::finger, {.meaning = "the finger's picture; hidden but for the lesson"})
      .Field("dragDistance", &GhostFinger::dragDistance,
             {.units = "canvas units", .limit = platform::InRange(0, 2000), .meaning = "from the press to the rat"})
      .Field("cycleDuration", &GhostFinger::cycleDuration,
             {.units = "s", .limit = platform::InRange(2.25, 10), .meaning = "one press, drag, hold and release"})
      .Field("cycles", &GhostFinger::cycles,
             {.units = "times", .limit = platform::InRange(1, 10), .meaning = "how often the lesson plays"})
      .Field("opacity", &GhostFinger::opacity,
             {.limit = platform::InRange(0, 1), .meaning = "the finger's alpha at its clearest"})
      .Check([](const GhostFinger& ghost, platform::DataCheck& check) {
        if (!ghost.finger.get()) check.Error("finger", "the lesson needs the finger's picture");
      });
}
