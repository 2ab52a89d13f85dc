#pragma once
// The rendering camera and the rig of virtual cameras that places it.
//
// Each frame (phase 8) the rig computes every active virtual camera's view: placement by the
// third-person follow arm (or the camera's own transform), aim by the look-at target (or the
// follow target's rotation, or the transform's), then the offset in the view's own axes and
// the noise. The live virtual camera is the active one with the highest priority, ties going
// to the most recently activated; the rendering camera shows it, easing over from the previous
// view when the live camera changes.

#include <cstdint>
#include <vector>

#include "platform/engine.h"
#include "platform/math.h"
#include "platform/scene.h"

namespace platform {

/// What a camera sees through: vertical field of view and clip distances.
struct CameraLens {
  float fieldOfView = 60;
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;
};

/// The rendering camera: its transform and lens are the view the renderer draws.
class Camera final : public Component {
 public:
  CameraLens lens;
  Color backgroundColor{0.49f, 0.64f, 0.80f, 1};

  /// Size of the screen the camera draws on in pixels, from the input's screen size.
  Vector2 screenSize() const;
  /// Camera space to clip space for the current screen's aspect.
  Matrix4x4 projectionMatrix() const;
  /// World space to camera space (+Z forward).
  Matrix4x4 worldToCameraMatrix() const;

  /// Ray from the near plane through a screen point (px, origin bottom left; z is ignored).
  Ray ScreenPointToRay(Vector3 screenPoint) const;
  /// Screen point of a world point: x and y in px (origin bottom left), z the distance in
  /// front of the camera along its forward axis [m] (negative behind it).
  Vector3 WorldToScreenPoint(Vector3 worldPoint) const;
};

/// Placement of the view behind a target, like a camera held over the shoulder.
/// The shoulder sits at shoulderOffset in the target's heading frame (yaw only), the hand
/// verticalArmLength above it along the target's up, the camera cameraDistance behind the hand
/// along the target's forward. The view takes the target's rotation.
struct ThirdPersonFollow {
  Vector3 shoulderOffset{0.5f, -0.4f, 0};
  float verticalArmLength = 0.4f;
  float cameraDistance = 2;
  Vector3 damping{0.1f, 0.5f, 0.3f};
};

/// Shift of the finished view in its own axes (x right, y up, z forward).
struct CameraOffset {
  Vector3 offset;
};

/// Shape of the shake before the gains scale it.
struct NoiseProfile {
  Vector3 positionAmplitude{0, 0, 0};
  Vector3 rotationAmplitude{0.6f, 0.6f, 0.2f};
  float frequency = 0.5f;
};

/// Perlin shake of the view; amplitudeGain and frequencyGain scale the profile.
struct CameraNoise {
  NoiseProfile profile;
  float amplitudeGain = 0;
  float frequencyGain = 1;
};

/// A view the rendering camera can show while this camera is live.
class VirtualCamera final : public Component {
 public:
  int priority = 10;
  Ref<Transform> follow;
  Ref<Transform> lookAt;
  CameraLens lens;
  ThirdPersonFollow thirdPersonFollow;
  CameraOffset cameraOffset;
  CameraNoise noise;

  /// The view as last computed: position and rotation with offset and noise applied.
  Vector3 viewPosition() const { return _viewPosition; }
  Quaternion viewRotation() const { return _viewRotation; }
  /// Order of activation; larger is more recent.
  uint64_t activationStamp() const { return _activationStamp; }

  void OnEnable() override;

 private:
  friend class CameraRig;
  /// Computes this frame's view; the transform takes the placement before offset and noise.
  void UpdateView(float deltaTime);

  Vector3 _viewPosition;
  Quaternion _viewRotation;
  Vector3 _armPosition;  // damped camera position of the follow arm
  bool _hasArm = false;  // false until the first placement, which is not damped
  float _noiseTime = 0;  // noise phase in cycles, advanced by frequency
  uint64_t _activationStamp = 0;
};

/// The blend between two views, for the rendering camera.
struct CameraView {
  Vector3 position;
  Quaternion rotation;
  CameraLens lens;
  static CameraView Lerp(const CameraView& a, const CameraView& b, float t);
};

/// Drives the rendering camera from the live virtual camera (phase 8).
class CameraRig final : public Subsystem {
 public:
  explicit CameraRig(Engine& engine) : Subsystem(SubsystemOrder::kCameraRig), _engine(engine) {}

  /// Length of the ease-in-out from one live camera to the next, in seconds, 0 or more.
  float blendTime = 1.0f;

  /// The active virtual camera with the highest priority, ties to the most recently
  /// activated; null when none is active.
  VirtualCamera* LiveCamera() const;
  /// The camera the rig drives: the first active rendering camera.
  Camera* OutputCamera() const;
  /// True while easing from one live camera to the next.
  bool isBlending() const { return _blendLeft > 0; }

  void LateUpdate(float deltaTime) override;

 private:
  friend class VirtualCamera;
  uint64_t NextActivationStamp() { return ++_activationCount; }
  static VirtualCamera* Best(const std::vector<VirtualCamera*>& cameras);

  Engine& _engine;
  mutable std::vector<VirtualCamera*> _cameras;  // the active ones, as last asked for
  uint64_t _activationCount = 0;
  Ref<VirtualCamera> _live;
  CameraView _output;  // what the rendering camera showed last frame
  bool _hasOutput = false;
  CameraView _blendFrom;
  float _blendLeft = 0;  // s
};

}  // namespace platform
