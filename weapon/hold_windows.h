#pragma once
// The windows of a hold. While the finger stays down the hold's progress runs through them in
// order, each at its own rate; the crosshair shows each window in its colour, and the window
// the release falls in sets how hard the stone is thrown.

#include <array>
#include <optional>

#include "weapon/sling_crosshair.h"

struct HoldWindow {
  float from, to;  // progress at the window's start and end
  float rate;      // share of the window covered per second [Units: 1/s]
  /// What the crosshair shows through the window; none keeps its last look.
  std::optional<SlingCrosshair::CrosshairState> shown;
  /// Progress per unit of the crosshair's animation through the window.
  float progressSpan;
  /// Whether the window sets the force; then it is clamp(animation, forceLow, forceHigh) plus
  /// kLeastForce.
  bool setsForce;
  float forceLow, forceHigh;
};

/// Launch multiplier of a stone released in the first window.
inline constexpr float kLeastForce = 0.2f;

inline constexpr std::array<HoldWindow, 5> kHoldWindows{{
    {0.0f, 1.2f, 2.8f, SlingCrosshair::CrosshairState::Yellow, 1.2f, true, 0.0f, 0.0f},
    {1.2f, 2.2f, 2.8f, SlingCrosshair::CrosshairState::Green, 1.0f, true, 0.0f, 0.5f},
    {2.2f, 3.2f, 1.947f, SlingCrosshair::CrosshairState::Green2, 1.0f, true, 0.6f, 0.8f},
    {3.2f, 5.2f, 0.75f, std::nullopt, 1.0f, false, 0.0f, 0.0f},  // a pause before the red
    {5.2f, 7.2f, 0.1f, SlingCrosshair::CrosshairState::Red, 2.0f, false, 0.0f, 0.0f},
}};

/// Where the hold ends: the last window's end.
inline constexpr float kFullHold = kHoldWindows.back().to;
