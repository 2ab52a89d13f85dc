/*
 * Looks up the walking camera pose and the enemy layer by the names in base/names.h, and describes
 * two asset types and the pose enum to the registry, field by field.
 */
#include "base/global_constants.h"

#include "base/data_limits.h"
#include "base/names.h"
#include "platform/engine.h"
#include "platform/registry.h"
#include "platform/resources.h"

std::shared_ptr<const CameraOffsetData> GlobalConstants::centerOffset(platform::Engine& engine) {
  // The loader caches assets, so every caller shares one.
  return engine.Service<platform::ResourceLoader>().Load<CameraOffsetData>(names::path::kWalkCameraOffset);
}

// Asks the layer table on each call, so the mask follows the table's numbering.
platform::LayerMask GlobalConstants::enemyLayer() { return platform::LayerMask::GetMask({names::layer::kEnemy}); }

SLING_ASSET(CameraOffsetData, CameraOffsetData) {
  // OffsetLimit holds both positions to -1000 to 1000 m on each axis; the rotation declares a unit
  // but no limit.
  type.Field("cameraOffset", &CameraOffsetData::cameraOffset,
             {.units = "m", .limit = OffsetLimit(), .meaning = "the virtual camera's offset, in its own axes"})
      .Field("followObjPos", &CameraOffsetData::followObjPos,
             {.units = "m", .limit = OffsetLimit(), .meaning = "local position of the aim camera's follow target"})
      .Field("lookatRotation", &CameraOffsetData::lookatRotation,
             {.units = "degrees", .meaning = "local Euler angles of the follow target"});
}

SLING_ASSET(CoverTypeData, CoverTypeData) {
  type.Field("animation", &CoverTypeData::animation,
             {.meaning = "the pose played on arriving at a station; it needs a clip"});
}

SLING_ENUM(PoseMods, GlobalConstants::PoseMods) {
  using enum GlobalConstants::PoseMods;
  // The quoted names are separate from the enumerators, so renaming an enumerator leaves the
  // registered name as it was.
  type.Value("Move", Move).Value("Free", Free).Value("Aim", Aim);
}
