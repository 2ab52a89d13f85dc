#include "base/global_constants.h"

#include "base/names.h"
#include "platform/engine.h"
#include "platform/registry.h"
#include "platform/resources.h"

std::shared_ptr<const CameraOffsetData> GlobalConstants::centerOffset(platform::Engine& engine) {
  // The loader caches assets, so every caller shares one.
  return engine.Service<platform::ResourceLoader>().Load<CameraOffsetData>(names::path::kWalkCameraOffset);
}

platform::LayerMask GlobalConstants::enemyLayer() { return platform::LayerMask::GetMask({names::layer::kEnemy}); }

SLING_ASSET(CameraOffsetData, CameraOffsetData) {
  type.Field("cameraOffset", &CameraOffsetData::cameraOffset)
      .Field("followObjPos", &CameraOffsetData::followObjPos)
      .Field("lookatRotation", &CameraOffsetData::lookatRotation);
}

SLING_ASSET(CoverTypeData, CoverTypeData) { type.Field("animation", &CoverTypeData::animation); }

SLING_ENUM(PoseMods, GlobalConstants::PoseMods) {
  using enum GlobalConstants::PoseMods;
  type.Value("Move", Move).Value("Free", Free).Value("Aim", Aim);
}
