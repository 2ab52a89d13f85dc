/*
 * Turns the placement, aim, offset and noise settings of virtual cameras into views, and eases the
 * rendering camera between them. Once a frame LateUpdate lets each active virtual camera compute
 * its view, picks the winner by priority and activation stamp, blends if the winner changed, and
 * writes the result to the rendering camera's transform and lens. Damped arm position, noise phase
 * and last output carry over between frames, so views depend on earlier frames as well as current
 * settings. The records at the end bind these settings to named data fields with their limits.
 */
#include "platform/camera.h"

#include <algorithm>
#include <cmath>

#include <stb/stb_perlin.h>

#include "platform/registry.h"

namespace platform {
namespace {

// Keeps a degenerate window (minimised, zero height) from dividing by zero.
Vector2 SafeScreen(Vector2 size) { return {std::max(size.x, 1.0f), std::max(size.y, 1.0f)}; }

// The clamp matches the one in projectionMatrix, so screen rays and screen points agree with the
// drawn picture, and it keeps the tangent finite and above zero. A 60 degree lens gives tan(30°),
// about 0.577.
float HalfFovTangent(const CameraLens& lens) {
  return std::tan(Clamp(lens.fieldOfView, 1.0f, 179.0f) * 0.5f * kDeg2Rad);
}

// Only the shoulder uses the yaw-only heading, so it stays level while the target pitches; arm and
// distance use the full rotation and swing the camera around it. With the default arm and an
// unrotated target at the origin, the shoulder is (0.5, -0.4, 0), the hand (0.5, 0, 0) and the
// camera (0.5, 0, -2).
Vector3 ArmPosition(const ThirdPersonFollow& arm, Vector3 targetPosition, Quaternion targetRotation) {
  Quaternion heading = Quaternion::Euler(0, targetRotation.eulerAngles().y, 0);
  Vector3 shoulder = targetPosition + heading * arm.shoulderOffset;
  Vector3 hand = shoulder + targetRotation * Vector3(0, arm.verticalArmLength, 0);
  return hand - targetRotation * Vector3(0, 0, arm.cameraDistance);
}

// Share of the remaining gap closed this frame by a lag with time constant tau.
float CatchUp(float tau, float deltaTime) {
  // Zero lag closes the whole gap at once and never reaches the division; the negated test sends
  // NaN the same way.
  if (!(tau > 0)) return 1;
  // The exponential makes the lag independent of frame rate: two half steps leave the same gap as
  // one full step. With tau 0.5 and a 0.1 s frame, about 18% of the gap closes.
  return 1 - std::exp(-std::max(deltaTime, 0.0f) / tau);
}

// Slope is zero at both ends, so a blend starts and stops without a jerk; 0.25 maps to about
// 0.156.
float EaseInOut(float t) {
  t = Clamp01(t);
  return t * t * (3 - 2 * t);
}

}  // namespace

Vector2 Camera::screenSize() const { return SafeScreen(engine().input().screenSize); }

Matrix4x4 Camera::projectionMatrix() const {
  Vector2 size = screenSize();
  // The floors keep near above zero and far strictly beyond it, whatever the lens holds, so the
  // projection's depth range cannot collapse.
  float nearClip = std::max(lens.nearClipPlane, 1e-4f);
  float farClip = std::max(lens.farClipPlane, nearClip * 1.001f);
  return Matrix4x4::Perspective(Clamp(lens.fieldOfView, 1.0f, 179.0f), size.x / size.y, nearClip, farClip);
}

Matrix4x4 Camera::worldToCameraMatrix() const {
  // Unit scale keeps any scaling of the transform out of the view.
  return Matrix4x4::TRS(transform().position(), transform().rotation(), Vector3::one()).inverse();
}

Ray Camera::ScreenPointToRay(Vector3 screenPoint) const {
  Vector2 size = screenSize();
  float tanY = HalfFovTangent(lens);
  // Maps pixels to -1..1, then onto the plane one unit ahead. At 1920x1080 and 60 degrees, the
  // middle of the right edge gives about (1.026, 0, 1).
  Vector3 local{(2 * screenPoint.x / size.x - 1) * tanY * size.x / size.y, (2 * screenPoint.y / size.y - 1) * tanY, 1};
  Quaternion rotation = transform().rotation();
  return {transform().position() + rotation * (local * lens.nearClipPlane), (rotation * local).normalized()};
}

Vector3 Camera::WorldToScreenPoint(Vector3 worldPoint) const {
  Vector2 size = screenSize();
  float tanY = HalfFovTangent(lens);
  Vector3 local = Quaternion::Inverse(transform().rotation()) * (worldPoint - transform().position());
  // Avoids dividing by zero in the camera's own plane while keeping the side the point is on.
  // Behind the camera the negative depth mirrors x and y, so callers must check the returned z
  // before using them.
  float depth = std::fabs(local.z) < 1e-6f ? std::copysign(1e-6f, local.z) : local.z;
  float ndcX = local.x / (depth * tanY * size.x / size.y);
  float ndcY = local.y / (depth * tanY);
  return {(ndcX + 1) * 0.5f * size.x, (ndcY + 1) * 0.5f * size.y, local.z};
}

// Forgetting the arm makes the first placement snap to the target instead of sweeping in from an
// old position. The fresh stamp makes this camera win ties in Best.
void VirtualCamera::OnEnable() {
  _hasArm = false;
  _activationStamp = engine().Service<CameraRig>().NextActivationStamp();
}

void VirtualCamera::UpdateView(float deltaTime) {
  Transform& self = transform();
  Vector3 position = self.position();
  Quaternion rotation = self.rotation();
  Transform* target = follow.get();
  if (target) {
    rotation = target->rotation();
    Vector3 desired = ArmPosition(thirdPersonFollow, target->position(), rotation);
    if (!_hasArm) {
      _armPosition = desired;
    } else {
      // Measured in the target's axes, so the damping components act on sideways, vertical and
      // forward lag separately.
      Vector3 gap = Quaternion::Inverse(rotation) * (desired - _armPosition);
      const Vector3& damping = thirdPersonFollow.damping;
      Vector3 step{gap.x * CatchUp(damping.x, deltaTime), gap.y * CatchUp(damping.y, deltaTime),
                   gap.z * CatchUp(damping.z, deltaTime)};
      _armPosition += rotation * step;
    }
    // Cleared only by OnEnable, so switching to another follow target glides over from the old arm
    // position.
    _hasArm = true;
    position = _armPosition;
  }
  if (Transform* aim = lookAt.get()) {
    Vector3 toAim = aim->position() - position;
    // Too close to the aim point there is no usable direction, so the rotation chosen above
    // stands.
    if (toAim.sqrMagnitude() > kEqualSqrDistance) rotation = Quaternion::LookRotation(toAim);
  }
  // Moving a camera that carries its own follow target would chase itself.
  if (!target || !target->IsChildOf(self)) self.SetPositionAndRotation(position, rotation);

  // Applied after the transform is written. A camera without a follow target reads that transform
  // back next frame, so an offset or shake stored there would pile up.
  position += rotation * cameraOffset.offset;

  // Accumulating phase, rather than multiplying total time by frequency, lets the frequency change
  // without a jump in the shake. It advances even while the amplitude gain is 0.
  _noiseTime += std::max(deltaTime, 0.0f) * std::max(noise.profile.frequency, 0.0f) *
                std::max(noise.frequencyGain, 0.0f);
  float gain = std::max(noise.amplitudeGain, 0.0f);
  if (gain > 0) {
    float n[6];
    // One seed per channel keeps the axes from moving in step: 0 to 2 shift the position, 3 to 5
    // turn the view.
    for (int i = 0; i < 6; ++i) n[i] = stb_perlin_noise3_seed(_noiseTime, 0, 0, 0, 0, 0, i);
    const NoiseProfile& p = noise.profile;
    position += rotation *
                Vector3(p.positionAmplitude.x * n[0], p.positionAmplitude.y * n[1], p.positionAmplitude.z * n[2]) *
                gain;
    // Multiplying on the right turns the view about its own axes.
    rotation = rotation * Quaternion::Euler(p.rotationAmplitude.x * n[3] * gain, p.rotationAmplitude.y * n[4] * gain,
                                            p.rotationAmplitude.z * n[5] * gain);
  }
  _viewPosition = position;
  _viewRotation = rotation;
}

CameraView CameraView::Lerp(const CameraView& a, const CameraView& b, float t) {
  return {Vector3::Lerp(a.position, b.position, t),
          Quaternion::Slerp(a.rotation, b.rotation, t),
          {LerpUnclamped(a.lens.fieldOfView, b.lens.fieldOfView, t),
           LerpUnclamped(a.lens.nearClipPlane, b.lens.nearClipPlane, t),
           LerpUnclamped(a.lens.farClipPlane, b.lens.farClipPlane, t)}};
}

VirtualCamera* CameraRig::LiveCamera() const {
  // Asks the scene afresh, so the answer can already differ from the camera LateUpdate last
  // switched to.
  _engine.scene().FindAll(_cameras);
  return Best(_cameras);
}

VirtualCamera* CameraRig::Best(const std::vector<VirtualCamera*>& cameras) {
  VirtualCamera* best = nullptr;
  for (VirtualCamera* c : cameras) {
    // Priority decides first, then the stamp: among priorities 10, 10 and 8 with stamps 3, 5 and
    // 9, the camera stamped 5 wins.
    if (!best || c->priority > best->priority ||
        (c->priority == best->priority && c->activationStamp() > best->activationStamp()))
      best = c;
  }
  return best;
}

Camera* CameraRig::OutputCamera() const { return _engine.scene().FindFirst<Camera>(); }

void CameraRig::LateUpdate(float deltaTime) {
  _engine.scene().FindAll(_cameras);
  for (VirtualCamera* c : _cameras) c->UpdateView(deltaTime);
  VirtualCamera* live = Best(_cameras);
  // With no active virtual camera, the rendering camera and any running blend stay as they are.
  if (!live) return;
  if (_live.get() != live) {
    // The first camera ever cuts in; later changes ease over from what was on screen.
    _blendLeft = _hasOutput && _live.id() ? std::max(blendTime, 0.0f) : 0.0f;
    // Holds what was last output, even a half-finished blend, so interrupting one blend with
    // another does not jump.
    _blendFrom = _output;
    _live = live;
  }
  CameraView view{live->viewPosition(), live->viewRotation(), live->lens};
  if (_blendLeft > 0) {
    // Time is taken off before blending, so the first frame already moves: with a 1 s blend and a
    // 0.25 s frame, 0.75 s remain and the eased share is about 0.156. At 0 left the share is
    // exactly 1.
    _blendLeft = std::max(0.0f, _blendLeft - std::max(deltaTime, 0.0f));
    view = CameraView::Lerp(_blendFrom, view, EaseInOut(1 - _blendLeft / blendTime));
  }
  // Stored even when there is no rendering camera, so a later blend starts from the current view.
  _output = view;
  _hasOutput = true;
  if (Camera* out = OutputCamera()) {
    out->transform().SetPositionAndRotation(view.position, view.rotation);
    // Overwrites the rendering camera's lens each frame a virtual camera is live; lens changes
    // belong on the virtual camera.
    out->lens = view.lens;
  }
}

SLING_RECORD(CameraLens, CameraLens) {
  type.Field("fieldOfView", &CameraLens::fieldOfView,
             {.units = "degrees", .limit = InRange(1, 179), .meaning = "vertical field of view"})
      .Field("nearClipPlane", &CameraLens::nearClipPlane,
             {.units = "m", .limit = Above(0), .meaning = "nearest distance drawn"})
      .Field("farClipPlane", &CameraLens::farClipPlane,
             {.units = "m", .meaning = "farthest distance drawn; beyond nearClipPlane"})
      .Check([](const CameraLens& lens, DataCheck& check) {
        // Compares two fields, which a limit on one cannot express; the negated form also rejects
        // NaN.
        if (!(lens.farClipPlane > lens.nearClipPlane)) check.Error("farClipPlane", "must be beyond nearClipPlane");
      });
}

SLING_RECORD(ThirdPersonFollow, ThirdPersonFollow) {
  type.Field("shoulderOffset", &ThirdPersonFollow::shoulderOffset,
             {.units = "m", .meaning = "the shoulder, in the target's heading frame (yaw only)"})
      .Field("verticalArmLength", &ThirdPersonFollow::verticalArmLength,
             {.units = "m", .meaning = "the hand above the shoulder, along the target's up"})
      .Field("cameraDistance", &ThirdPersonFollow::cameraDistance,
             {.units = "m", .limit = AtLeast(0), .meaning = "the camera behind the hand, along the target's forward"})
      .Field("damping", &ThirdPersonFollow::damping,
             {.units = "s",
              .limit = AtLeast(0),
              .meaning =
                  "lag of the camera in its own axes (x, y, z): the time constant of the catch-up; 0 follows rigidly"});
}

SLING_RECORD(CameraOffset, CameraOffset) {
  type.Field("offset", &CameraOffset::offset,
             {.units = "m", .meaning = "shift of the finished view in its own axes (x right, y up, z forward)"});
}

SLING_RECORD(NoiseProfile, NoiseProfile) {
  type.Field("positionAmplitude", &NoiseProfile::positionAmplitude,
             {.units = "m", .meaning = "shake per axis of the view"})
      .Field("rotationAmplitude", &NoiseProfile::rotationAmplitude,
             {.units = "degrees", .meaning = "shake in pitch, yaw and roll"})
      .Field("frequency", &NoiseProfile::frequency,
             {.units = "Hz", .limit = AtLeast(0), .meaning = "how fast the shake moves"});
}

SLING_RECORD(CameraNoise, CameraNoise) {
  type.Field("profile", &CameraNoise::profile, {.meaning = "shape of the shake before the gains scale it"})
      .Field("amplitudeGain", &CameraNoise::amplitudeGain,
             {.limit = AtLeast(0), .meaning = "scales the profile's amplitudes; 0 is still"})
      .Field("frequencyGain", &CameraNoise::frequencyGain,
             {.limit = AtLeast(0), .meaning = "scales the profile's frequency; 0 freezes the shake where it is"});
}

SLING_COMPONENT(Camera) {
  type.Field("lens", &Camera::lens, {.meaning = "field of view and clip distances of the rendered view"})
      .Field("backgroundColor", &Camera::backgroundColor, {.meaning = "colour the frame is cleared to"});
}

// Arm position, noise phase and activation stamp are left out: they are runtime state, not data.
SLING_COMPONENT(VirtualCamera) {
  type.Field("priority", &VirtualCamera::priority, {.meaning = "higher wins among the active virtual cameras"})
      .Field("follow", &VirtualCamera::follow,
             {.meaning = "target of the third-person follow arm; without one the camera stands at its transform"})
      .Field("lookAt", &VirtualCamera::lookAt,
             {.meaning = "point the view aims at; without one it takes the follow target's (or its own) rotation"})
      .Field("lens", &VirtualCamera::lens, {.meaning = "field of view and clip distances while this camera is live"})
      .Field("thirdPersonFollow", &VirtualCamera::thirdPersonFollow,
             {.meaning = "placement of the view behind the follow target"})
      .Field("cameraOffset", &VirtualCamera::cameraOffset, {.meaning = "shift of the finished view"})
      .Field("noise", &VirtualCamera::noise, {.meaning = "shake of the view"});
}

}  // namespace platform
