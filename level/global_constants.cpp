#include "level/global_constants.h"

#include "enemies/insect.h"
#include "platform/engine.h"
#include "platform/registry.h"
#include "platform/resources.h"

std::shared_ptr<const CameraOffsetData> GlobalConstants::centerOffset(platform::Engine& engine) {
  // The loader caches assets, so every caller shares one.
  return engine.Service<platform::ResourceLoader>().Load<CameraOffsetData>("CameraOffsetDatas/center");
}

platform::LayerMask GlobalConstants::enemyLayer() { return platform::LayerMask::GetMask({"Enemy"}); }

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

SLING_RECORD(InsectMovement, GlobalConstants::InsectMovement) {
  using M = GlobalConstants::InsectMovement;
  type.Field("idleAnimations", &M::idleAnimations)
      .Field("walkAnimation", &M::walkAnimation)
      .Field("runAnimation", &M::runAnimation)
      .Field("navMeshChanging", &M::navMeshChanging);
}

SLING_RECORD(Station, GlobalConstants::Station) {
  using S = GlobalConstants::Station;
  type.Field("insects", &S::insects)
      .Field("stationNavMeshes", &S::stationNavMeshes)
      .Field("stationNavMesLinks", &S::stationNavMesLinks)
      .Field("pointFps", &S::pointFps)
      .Field("fpsCameraOffsetData", &S::fpsCameraOffsetData)
      .Field("fpsCoverTypeData", &S::fpsCoverTypeData)
      .Field("verticalArmLength", &S::verticalArmLength, {.limit = platform::Above(0)})
      .Field("isClampFps", &S::isClampFps)
      .Field("clampDataFpsHorizontal", &S::clampDataFpsHorizontal)
      .Field("clampDataFpsVertical", &S::clampDataFpsVertical)
      .Field("isAnimationStage", &S::isAnimationStage)
      .Check([](const S& station, platform::DataCheck& check) {
        if (!station.pointFps.get()) check.Error("pointFps", "a station needs the point the character stands at");
        if (!station.fpsCoverTypeData || !station.fpsCoverTypeData->animation.clip)
          check.Error("fpsCoverTypeData", "a station needs a cover pose with a clip, played on arrival");
        if (!station.fpsCameraOffsetData && !station.isAnimationStage)
          check.Error("fpsCameraOffsetData", "a station needs its camera pose, unless it is an animation stage");
      });
}
