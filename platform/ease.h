#pragma once
// The easing equations of tweens, by name in data files.

#include <cstdint>

namespace platform {

/// Penner's easing equations; data files name them ("OutQuad").
enum class Ease : uint8_t {
  Linear,
  InSine,
  OutSine,
  InOutSine,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InQuart,
  OutQuart,
  InOutQuart,
  InQuint,
  OutQuint,
  InOutQuint,
  InExpo,
  OutExpo,
  InOutExpo,
  InCirc,
  OutCirc,
  InOutCirc,
  InBack,
  OutBack,
  InOutBack,
  InElastic,
  OutElastic,
  InOutElastic,
  InBounce,
  OutBounce,
  InOutBounce,
};

/// The ease of a tween that names none.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

/// Eased fraction at normalised time t in 0..1: 0 at 0, 1 at 1 (Back and Elastic overshoot
/// in between). t outside 0..1 is clamped.
float Evaluate(Ease ease, float t);

}  // namespace platform
