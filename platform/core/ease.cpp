/*
 * Maps a progress of 0 to 1 onto an eased progress, and registers the curve names so that data can
 * select one by name. Evaluate settles the ends first and then applies one formula per curve; the
 * bounce curves share OutBounce, mirrored or halved as needed.
 */
#include "platform/ease.h"

#include <cmath>
#include <utility>

#include "platform/math.h"
#include "platform/registry.h"

namespace platform {

namespace {

// These strings are the spellings registered for data, so renaming one breaks files that use it,
// and a new Ease needs an entry here as well as a case in Evaluate.
constexpr std::pair<const char*, Ease> kEaseNames[] = {
    {"Linear", Ease::Linear},           {"InSine", Ease::InSine},
    {"OutSine", Ease::OutSine},         {"InOutSine", Ease::InOutSine},
    {"InQuad", Ease::InQuad},           {"OutQuad", Ease::OutQuad},
    {"InOutQuad", Ease::InOutQuad},     {"InCubic", Ease::InCubic},
    {"OutCubic", Ease::OutCubic},       {"InOutCubic", Ease::InOutCubic},
    {"InQuart", Ease::InQuart},         {"OutQuart", Ease::OutQuart},
    {"InOutQuart", Ease::InOutQuart},   {"InQuint", Ease::InQuint},
    {"OutQuint", Ease::OutQuint},       {"InOutQuint", Ease::InOutQuint},
    {"InExpo", Ease::InExpo},           {"OutExpo", Ease::OutExpo},
    {"InOutExpo", Ease::InOutExpo},     {"InCirc", Ease::InCirc},
    {"OutCirc", Ease::OutCirc},         {"InOutCirc", Ease::InOutCirc},
    {"InBack", Ease::InBack},           {"OutBack", Ease::OutBack},
    {"InOutBack", Ease::InOutBack},     {"InElastic", Ease::InElastic},
    {"OutElastic", Ease::OutElastic},   {"InOutElastic", Ease::InOutElastic},
    {"InBounce", Ease::InBounce},       {"OutBounce", Ease::OutBounce},
    {"InOutBounce", Ease::InOutBounce},
};

SLING_ENUM(Ease, Ease) {
  for (const auto& [name, ease] : kEaseNames) type.Value(name, ease);
}

// Four parabolas of equal steepness, each centred on its own low point. Since n equals d squared,
// neighbouring arcs meet at exactly 1: at t = 1/d the first gives 1, and the second gives 0.25 +
// 0.75. Changing one constant alone would open a jump.
float OutBounce(float t) {
  constexpr float n = 7.5625f, d = 2.75f;
  auto arc = [](float u, float lift) { return n * u * u + lift; };
  if (t < 1 / d) return arc(t, 0);
  if (t < 2 / d) return arc(t - 1.5f / d, 0.75f);
  if (t < 2.5f / d) return arc(t - 2.25f / d, 0.9375f);
  return arc(t - 2.625f / d, 0.984375f);
}

}  // namespace

float Evaluate(Ease ease, float t) {
  constexpr float back = 1.70158f;
  constexpr float backInOut = back * 1.525f;
  constexpr float elastic = 2 * kPi / 3;
  constexpr float elasticInOut = 2 * kPi / 4.5f;
  // The ends are returned exactly because some formulas miss them: InExpo at 0 would give 2^-10,
  // about 0.001. The negated test also sends NaN to 0.
  if (!(t > 0)) return 0;
  if (t >= 1) return 1;
  // Distance from the end. An Out curve is its In curve mirrored, 1 - in(u).
  float u = 1 - t;
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::InSine: return 1 - std::cos(t * kPi / 2);
    case Ease::OutSine: return std::sin(t * kPi / 2);
    case Ease::InOutSine: return (1 - std::cos(kPi * t)) / 2;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1 - u * u;
    // The halves meet at 0.5. At t = 0.25 the first gives 0.125; at t = 0.75, u is 0.25 and the
    // second gives 0.875.
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - 2 * u * u;
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: return 1 - u * u * u;
    case Ease::InOutCubic: return t < 0.5f ? 4 * t * t * t : 1 - 4 * u * u * u;
    case Ease::InQuart: return t * t * t * t;
    case Ease::OutQuart: return 1 - u * u * u * u;
    case Ease::InOutQuart: return t < 0.5f ? 8 * t * t * t * t : 1 - 8 * u * u * u * u;
    case Ease::InQuint: return t * t * t * t * t;
    case Ease::OutQuint: return 1 - u * u * u * u * u;
    case Ease::InOutQuint: return t < 0.5f ? 16 * t * t * t * t * t : 1 - 16 * u * u * u * u * u;
    case Ease::InExpo: return std::exp2(10 * t - 10);
    case Ease::OutExpo: return 1 - std::exp2(-10 * t);
    case Ease::InOutExpo: return t < 0.5f ? std::exp2(20 * t - 10) / 2 : (2 - std::exp2(10 - 20 * t)) / 2;
    case Ease::InCirc: return 1 - std::sqrt(1 - t * t);
    case Ease::OutCirc: return std::sqrt(1 - u * u);
    case Ease::InOutCirc: return t < 0.5f ? (1 - std::sqrt(1 - 4 * t * t)) / 2 : (std::sqrt(1 - 4 * u * u) + 1) / 2;
    // Back curves leave the 0 to 1 range on purpose: at t = 0.5 this gives about -0.088. Callers
    // must cope with such values, as with the elastic curves.
    case Ease::InBack: return (back + 1) * t * t * t - back * t * t;
    case Ease::OutBack: return 1 - ((back + 1) * u * u * u - back * u * u);
    case Ease::InOutBack:
      return t < 0.5f ? (4 * t * t * ((backInOut + 1) * 2 * t - backInOut)) / 2
                      : 1 - (4 * u * u * ((backInOut + 1) * 2 * u - backInOut)) / 2;
    case Ease::InElastic: return -std::exp2(10 * t - 10) * std::sin((10 * t - 10.75f) * elastic);
    case Ease::OutElastic: return std::exp2(-10 * t) * std::sin((10 * t - 0.75f) * elastic) + 1;
    case Ease::InOutElastic:
      return t < 0.5f ? -(std::exp2(20 * t - 10) * std::sin((20 * t - 11.125f) * elasticInOut)) / 2
                      : std::exp2(10 - 20 * t) * std::sin((20 * t - 11.125f) * elasticInOut) / 2 + 1;
    case Ease::InBounce: return 1 - OutBounce(u);
    case Ease::OutBounce: return OutBounce(t);
    // Each half runs a full bounce at double speed and half height. At t = 0.25, OutBounce(0.5) is
    // 0.765625, so the result is about 0.117.
    case Ease::InOutBounce: return t < 0.5f ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
  }
  // A value outside the enum falls back to linear.
  return t;
}

}  // namespace platform
