#pragma once
// The aim camera control: while the character stands at a station, the finger's drag on the
// look pad turns the aim point, smoothed, held within the station's limits, slowed near the
// yaw limits, and turned by itself while the finger rests at the screen's left or right edge.

#include <cstdint>

#include "platform/math.h"
#include "platform/scene.h"

class CameraController : public platform::Component {
 public:
  enum class CharacterShooter : int32_t { Fps = 0, Tps = 1 };

  float smooth = 10;
  float sensitivity = 0.5f;
  float screenLimit = 87;
  float limitSwerveSpeed = 5;
  CharacterShooter characterShooter = CharacterShooter::Fps;
  platform::Ref<platform::Transform> followObject;
  /// The first-person camera's forward direction on arriving at a station.
  platform::Vector3 charForward;

  void OnFrame() override;

  /// Turns the aim point by this frame's look input.
  void OnCameraMove();
  /// The angle, in degrees, moved into -180..180.
  static float GetAngle(float angle);
  /// Per component: 1 if positive, -1 if negative, 0 if zero.
  static platform::Vector2 CameraSmoothSensivity(platform::Vector2 newInput);

  /// Smoothed look input, in pixels per frame.
  platform::Vector2 smoothedLook() const { return lookAt; }

 private:
  // The limits in use, in degrees: the last clamped station's, or the defaults.
  float verticalDefaultX = -33;
  float verticalDefaultY = 33;
  float horizontalDefaultX = -90;
  float horizontalDefaultY = 90;
  platform::Vector2 lookAt;
};
