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

  float smooth = 10;         // rate at which the look input is followed [Units: 1/s] [Limit: >= 0]
  float sensitivity = 0.5f;  // rotation per pixel of smoothed look input [Units: degrees/px]
  float screenLimit = 87;  // share of the screen width beyond which the edge turn starts [Units: %] [Limit: (50, 100]]
  float limitSwerveSpeed = 5;  // yaw speed factor of the edge turn [Units: degrees per frame per unit drive]
  /// Only Fps drives the camera.
  CharacterShooter characterShooter = CharacterShooter::Fps;
  /// The aim point that the drag rotates.
  platform::Ref<platform::Transform> followObject;
  /// The first-person camera's forward direction on arriving at a station.
  platform::Vector3 charForward;

  void OnFrame() override;

  /// Turns the aim point by this frame's look input.
  void OnCameraMove();
  /// The angle moved into -180..180. [Units: degrees]
  static float GetAngle(float angle);
  /// Per component: 1 if positive, -1 if negative, 0 if zero.
  static platform::Vector2 CameraSmoothSensivity(platform::Vector2 newInput);

  /// Smoothed look input. [Units: px per frame]
  platform::Vector2 smoothedLook() const { return lookAt; }

 private:
  // The limits in use: the last clamped station's, or the defaults. [Units: degrees]
  float verticalDefaultX = -33;
  float verticalDefaultY = 33;
  float horizontalDefaultX = -90;
  float horizontalDefaultY = 90;
  platform::Vector2 lookAt;
};
