/*
 * Maps each kind of link crossing to the way the agent is moved, and tells which kinds count as
 * airborne. The asset check reuses that mapping, so data is judged by the same rule that picks the
 * movement.
 */
#include "enemies/jump_data.h"

#include "base/data_limits.h"
#include "platform/data_check.h"
#include "platform/registry.h"

// Jump, Fall, Hurdle and Diving leave the switch and share the parabola. They are listed instead
// of being left to a default, which lets a compiler warn about a kind that was forgotten.
LinkMoveMethod MoveMethodFor(JumpType jumpType) {
  switch (jumpType) {
    case JumpType::Walk: return LinkMoveMethod::NormalSpeed;
    case JumpType::Fly:
    case JumpType::Climb: return LinkMoveMethod::Curve;
    case JumpType::Teleport: return LinkMoveMethod::Teleport;
    case JumpType::Jump:
    case JumpType::Fall:
    case JumpType::Hurdle:
    case JumpType::Diving: break;
  }
  return LinkMoveMethod::Parabola;
}

// Defined by exclusion: Climb counts as airborne, and so would a newly added kind.
bool IsAirborne(JumpType jumpType) { return jumpType != JumpType::Walk && jumpType != JumpType::Teleport; }

SLING_ENUM(JumpType, JumpType) {
  using enum JumpType;
  type.Value("Walk", Walk)
      .Value("Fly", Fly)
      .Value("Jump", Jump)
      .Value("Fall", Fall)
      .Value("Climb", Climb)
      .Value("Hurdle", Hurdle)
      .Value("Teleport", Teleport)
      .Value("Diving", Diving);
}

SLING_ENUM(LinkMoveMethod, LinkMoveMethod) {
  using enum LinkMoveMethod;
  type.Value("Teleport", Teleport).Value("NormalSpeed", NormalSpeed).Value("Parabola", Parabola).Value("Curve", Curve);
}

SLING_ASSET(JumpData, JumpData) {
  type.Field("jumpType", &JumpData::jumpType, {.meaning = "the kind of crossing"})
      .Field("height", &JumpData::height,
             {.units = "m",
              .limit = DistanceLimit(),
              .meaning = "peak of a parabolic crossing above the straight line"})
      .Field("duration", &JumpData::duration,
             {.units = "s",
              .limit = DurationLimit(),
              .meaning = "of the crossing (parabola, curve) or of the turn (walk)"})
      .Field("jumpCurve", &JumpData::jumpCurve,
             {.units = "m",
              .meaning = "height above the straight line over normalised time 0..1, for curved crossings"})
      .Check([](const JumpData& data, platform::DataCheck& check) {
        // Only Fly and Climb map to Curve, so a Jump asset with an empty jumpCurve passes while a
        // Climb asset without keys is an error.
        if (MoveMethodFor(data.jumpType) == LinkMoveMethod::Curve && data.jumpCurve.keyCount() == 0)
          check.Error("jumpCurve", "a curved crossing needs the keys of its curve");
      });
}
