#pragma once
// The crosshair: its pointer follows a point in front of the aim camera on screen (the aim
// ray goes through it), and while the sling is held it shrinks and changes colour window by
// window of the hold timing, swelling red at the end. It shows only while the player can aim.

#include <cstdint>
#include <memory>

#include "platform/audio.h"
#include "platform/math.h"
#include "platform/scene.h"
#include "platform/ui.h"

class SlingCrosshair : public platform::Component {
 public:
  /// The hold window the pointer's look belongs to.
  enum class CrosshairState : int32_t { Yellow = 0, Green = 1, Red = 2, Green2 = 3 };

  platform::Ref<platform::GameObject> crosshairParent;
  platform::Ref<platform::UiImage> pointer;
  platform::Ref<platform::Transform> raycastPoint;
  platform::Vector3 pointerScale = platform::Vector3::one();
  platform::Color defaultColor = platform::Color::white();
  platform::Color yellowStateColor = platform::Color::yellow();
  platform::Color greenStateColor = platform::Color::green();
  platform::Color green2StateColor = platform::Color::green();
  platform::Color redStateColor = platform::Color::red();
  platform::Ref<platform::Transform> aimMarks;
  platform::Ref<platform::UiImage> greenPulse;
  std::shared_ptr<const platform::Sound> greenSound;

  /// How long the pulse of the green window takes to swell and fade. [Units: s]
  static constexpr float kPulseTime = 0.35f;

  void OnPhysicsStep() override;
  void OnFrame() override;
  void OnAfterFrame() override;

  /// Sets the pointer's scale and colour for a progress of 0..1 through a window.
  void DrawingCrosshairAnimation(float _holdingDuration, CrosshairState _crosshairState);
  /// Restores the resting look.
  void ResetSlider();
  /// Asks for the crosshair to be shown or hidden; it shows only while the player can aim,
  /// and an ask to show lapses when the aiming pose ends (the next one draws and asks again).
  void CrosshairActivator(bool isActive);
  /// The gun's aim ray moved onto (true) or off an insect.
  void SpotEnemy(bool condition);

  /// Where the pointer stands, in pixels.
  platform::Vector2 pointerPosition() const;

 private:
  void ApplyShown();

  bool _isShown = false;
  bool _greenShown = false;      // this hold has shown its green window opening
  float _pulseAge = kPulseTime;  // [Units: s]  // the gun asked for it and the aiming pose has not ended since
};
