/*
 * Describes to the registry the data that levels are built from: camera offsets, cover poses,
 * insect movements and stations. It also supplies two shared lookups, the centred camera offset
 * and the enemy layer mask. The records refer to each other, a station holding a camera offset and
 * a cover pose, so the station's check is where those references are tested together.
 */
#include "level/global_constants.h"

#include "enemies/insect.h"
#include "platform/engine.h"
#include "platform/registry.h"
#include "platform/resources.h"

// The result is const because the asset is shared: a change made through one pointer would show up
// for every other holder.
std::shared_ptr<const CameraOffsetData> GlobalConstants::centerOffset(platform::Engine& engine) {
  // The loader caches assets, so every caller shares one.
  return engine.Service<platform::ResourceLoader>().Load<CameraOffsetData>("CameraOffsetDatas/center");
}

// The mask is looked up by name on each call, so no layer number is fixed in the code.
platform::LayerMask GlobalConstants::enemyLayer() { return platform::LayerMask::GetMask({"Enemy"}); }

SLING_ASSET(CameraOffsetData, CameraOffsetData) {
  type.Field("cameraOffset", &CameraOffsetData::cameraOffset,
             {.units = "m", .meaning = "the virtual camera's offset, in its own axes"})
      .Field("followObjPos", &CameraOffsetData::followObjPos,
             {.units = "m", .meaning = "local position of the aim camera's follow target"})
      .Field("lookatRotation", &CameraOffsetData::lookatRotation,
             {.units = "degrees", .meaning = "local Euler angles of the follow target"});
}

// The clip is not tested here but in the check of the station that uses the pose.
SLING_ASSET(CoverTypeData, CoverTypeData) {
  type.Field("animation", &CoverTypeData::animation,
             {.meaning = "the pose played on arriving at a station; it needs a clip"});
}

SLING_ENUM(PoseMods, GlobalConstants::PoseMods) {
  using enum GlobalConstants::PoseMods;
  type.Value("Move", Move).Value("Free", Free).Value("Aim", Aim);
}

SLING_RECORD(InsectMovement, GlobalConstants::InsectMovement) {
  using M = GlobalConstants::InsectMovement;
  // The random pick is why the idle list must not be empty; a single entry is enough and is then
  // played each time.
  type.Field("idleAnimations", &M::idleAnimations,
             {.meaning = "one is picked at random when the insect idles; at least one, each with a clip"})
      .Field("walkAnimation", &M::walkAnimation, {.meaning = "the walk; it needs a clip"})
      .Field("navMeshChanging", &M::navMeshChanging, {.meaning = "played when the insect starts crossing a link"});
}

SLING_RECORD(Station, GlobalConstants::Station) {
  using S = GlobalConstants::Station;
  // In both clamp ranges x is the lower and y the upper limit, so (-30, 45) for yaw allows 75
  // degrees in all. The ranges matter only while isClampFps is set.
  type.Field("insects", &S::insects, {.meaning = "the station's insects; each is listed in exactly one station"})
      .Field("stationNavMeshes", &S::stationNavMeshes,
             {.meaning = "the walkable surfaces the insects roam; their objects are active only while current"})
      .Field("stationNavMesLinks", &S::stationNavMesLinks,
             {.meaning = "the links between those surfaces; their objects are active only while current"})
      .Field("pointFps", &S::pointFps, {.meaning = "where the character stands and which way it faces"})
      .Field("fpsCameraOffsetData", &S::fpsCameraOffsetData,
             {.meaning = "the camera pose on arrival; needed unless the station is an animation stage"})
      .Field("fpsCoverTypeData", &S::fpsCoverTypeData, {.meaning = "the cover pose played on arrival"})
      .Field("verticalArmLength", &S::verticalArmLength,
             {.units = "m", .limit = platform::Above(0), .meaning = "length of the camera arm at this station"})
      .Field("isClampFps", &S::isClampFps, {.meaning = "limits the aim to the two ranges below while at this station"})
      .Field("clampDataFpsHorizontal", &S::clampDataFpsHorizontal,
             {.units = "degrees", .meaning = "yaw lower (x) and upper (y)"})
      .Field("clampDataFpsVertical", &S::clampDataFpsVertical,
             {.units = "degrees", .meaning = "pitch lower (x) and upper (y)"})
      .Field("isAnimationStage", &S::isAnimationStage,
             {.meaning = "an animated stop: the camera stays where it is on arrival"})
      .Check([](const S& station, platform::DataCheck& check) {
        // The three tests are independent, so one station can report three errors. An animation
        // stage is excused from the camera pose alone; it still needs its point and its cover
        // pose. Empty lists of insects, surfaces or links raise no error here.
        if (!station.pointFps.get()) check.Error("pointFps", "a station needs the point the character stands at");
        // The asset is tested before its clip, so a station without a cover pose is reported
        // rather than read through a null pointer.
        if (!station.fpsCoverTypeData || !station.fpsCoverTypeData->animation.clip)
          check.Error("fpsCoverTypeData", "a station needs a cover pose with a clip, played on arrival");
        if (!station.fpsCameraOffsetData && !station.isAnimationStage)
          check.Error("fpsCameraOffsetData", "a station needs its camera pose, unless it is an animation stage");
      });
}
