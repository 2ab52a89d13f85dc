/*
 * Rotates the aim transform once a frame from the look pad's input. OnFrame decides whether the
 * aim may move; OnCameraMove then smooths the input, picks a yaw drive (the drag or a constant
 * edge turn), damps it near the yaw limits and clamps the outcome. The smoothed look and the four
 * limits persist between frames, so each step depends on the ones before it.
 */
#include "player/camera_controller.h"

#include <algorithm>
#include <cmath>

#include "base/game_flow.h"
#include "base/game_session.h"
#include "base/global_variable.h"
#include "base/level_state.h"
#include "platform/data_check.h"
#include "platform/engine.h"
#include "platform/registry.h"
#include "player/fp_input.h"
#include "player/fp_lookpad.h"

using platform::Quaternion;
using platform::Vector2;
using platform::Vector3;

namespace {
float Sign(float v) { return v > 0 ? 1.0f : (v < 0 ? -1.0f : 0.0f); }

// The yaw slow-down compares with a limit's quaternion component; a limit of 0 gives none.
bool UsableDivisor(float d) { return d != 0 && std::isfinite(d); }

bool Finite(Quaternion q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}
}  // namespace

// The remainder keeps the sign of its input, so both ends need a correction: 350 becomes -10, -190
// becomes 170, and 540 becomes 180, which stays as it is.
float CameraController::GetAngle(float angle) {
  // The remainder first, so that a huge angle takes no more than one turn to wrap.
  angle = std::fmod(angle, 360.0f);
  if (angle < -180) angle += 360;
  if (angle > 180) angle -= 360;
  return angle;
}

Vector2 CameraController::CameraSmoothSensivity(Vector2 newInput) { return {Sign(newInput.x), Sign(newInput.y)}; }

void CameraController::OnFrame() {
  if (characterShooter == CharacterShooter::Fps && GlobalVariable::CanSwerveFps(engine())) OnCameraMove();
}

void CameraController::OnCameraMove() {
  platform::Transform* follow = followObject.get();
  if (!follow) return;
  auto& engine = this->engine();
  float dt = engine.time().deltaTime;

  FP_Input* input = FP_Input::Instance(engine);
  // Without an input the look counts as zero, yet the step goes on, so the smoothed motion dies
  // away instead of stopping dead.
  Vector2 look = input ? input->LookInput() : Vector2{};
  Vector2 signs = CameraSmoothSensivity(look);

  // The share of the gap closed this frame: at smooth 10 and a 0.02 s frame it is 0.2. The upper
  // bound keeps a frame longer than 0.1 s from overshooting the input.
  float t = std::clamp(smooth * dt, 0.0f, 1.0f);
  lookAt.x += (look.x - lookAt.x) * t;
  lookAt.y += (look.y - lookAt.y) * t;

  float h = lookAt.x;
  // The player's own factor, set on the pause panel's slider.
  const float turn = sensitivity * GameSession::Of(engine).aimSensitivity;
  float k = turn;
  const platform::PointerState& pointer = engine.input().pointer();
  float width = engine.input().screenSize.x;
  FP_Lookpad* pad = FP_Lookpad::Instance(engine);
  bool padPressed = pad && pad->IsPressed();
  // With screenLimit 87 and a width of 1000, the edge turn starts right of 870 or left of 130. It
  // replaces both the drive and its factor, so the player's sensitivity does not affect it: at
  // limitSwerveSpeed 5 the yaw moves 2.5 degrees a frame before damping.
  if (pointer.held && padPressed && pointer.position.x > screenLimit * width / 100) {
    h = 0.5f;
    k = limitSwerveSpeed;
  } else if (pointer.held && padPressed && pointer.position.x < (1 - screenLimit / 100) * width) {
    h = -0.5f;
    k = limitSwerveSpeed;
  }

  if (characterShooter == CharacterShooter::Fps)
    if (const GlobalConstants::Station* station = CurrentStation(engine); station && station->isClampFps) {
      verticalDefaultX = station->clampDataFpsVertical.x;
      verticalDefaultY = station->clampDataFpsVertical.y;
      horizontalDefaultX = station->clampDataFpsHorizontal.x;
      horizontalDefaultY = station->clampDataFpsHorizontal.y;
    }

  // Slows the yaw from 70 % of the limit's quaternion component, stops it at the limit, and
  // pushes back beyond it.
  Quaternion limits = Quaternion::Euler(horizontalDefaultX, horizontalDefaultY, 0);
  Quaternion current = follow->localRotation();
  constexpr float kSlowFrom = 0.7f, kSlowRate = 3.3333333f;
  float e = 1;
  // A resting finger gives no sign, so the edge turn's exact 0.5 or -0.5 tells the direction
  // instead. Changing those constants above means changing them here too.
  bool right = signs.x > 0 || (signs.x == 0 && h == 0.5f);
  bool left = signs.x < 0 || (signs.x == 0 && h == -0.5f);
  // For a component at 0.85 of its limit, e is 1 - 0.15 * 3.333, about 0.5; at the limit it is
  // about 0, and beyond it negative, which reverses the yaw step. Only motion towards that side is
  // damped, so turning back keeps full speed.
  if (right && UsableDivisor(limits.y) && current.y > kSlowFrom * limits.y)
    e = 1 - (current.y / limits.y - kSlowFrom) * kSlowRate;
  else if (left && UsableDivisor(limits.x) && current.y < kSlowFrom * limits.x)
    e = 1 - (current.y / limits.x - kSlowFrom) * kSlowRate;

  Vector3 euler = follow->localEulerAngles();
  // Pitch uses the plain turn factor even during an edge turn, and is not damped, only clamped
  // below.
  Quaternion stepped = Quaternion::Euler(euler.x - turn * lookAt.y, euler.y + k * h * e, euler.z);
  Vector3 back = stepped.eulerAngles();
  // The limits are signed, so an angle such as 350 must become -10 before it is compared with
  // them.
  float pitch = GetAngle(back.x);
  float yaw = GetAngle(back.y);
  // A NaN fails both comparisons and passes through unchanged, to be caught by the Finite test
  // below.
  pitch = pitch < verticalDefaultX ? verticalDefaultX : (pitch > verticalDefaultY ? verticalDefaultY : pitch);
  yaw = yaw < horizontalDefaultX ? horizontalDefaultX : (yaw > horizontalDefaultY ? horizontalDefaultY : yaw);
  Quaternion result = Quaternion::Euler(pitch, yaw, 0);
  // A step that comes out not finite keeps the aim where it was.
  if (Finite(result)) follow->SetLocalRotation(result);
}

SLING_ENUM(CharacterShooter, CameraController::CharacterShooter) {
  type.Value("Fps", CameraController::CharacterShooter::Fps).Value("Tps", CameraController::CharacterShooter::Tps);
}

SLING_COMPONENT(CameraController) {
  using C = CameraController;
  type.Field("smooth", &C::smooth,
             {.units = "1/s", .limit = platform::AtLeast(0), .meaning = "rate at which the look input is followed"})
      .Field("sensitivity", &C::sensitivity,
             {.units = "degrees/px", .meaning = "rotation per pixel of smoothed look input"})
      .Field("screenLimit", &C::screenLimit,
             {.units = "%",
              .limit = platform::Limit{.low = 50, .high = 100, .lowOpen = true},
              .meaning = "share of the screen width beyond which the edge turn starts"})
      .Field("limitSwerveSpeed", &C::limitSwerveSpeed,
             {.units = "degrees per frame per unit drive", .meaning = "yaw speed factor of the edge turn"})
      .Field("characterShooter", &C::characterShooter, {.meaning = "only Fps drives the camera"})
      .Field("followObject", &C::followObject, {.meaning = "the aim point that the drag rotates"})
      .Check([](const C& aim, platform::DataCheck& check) {
        // OnCameraMove returns silently without this reference, so the data check is where its
        // absence is reported.
        if (!aim.followObject.get()) check.Error("followObject", "the aim needs the point that the drag rotates");
      });
}
