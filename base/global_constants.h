#pragma once
// Definitions shared by the player, weapon and enemy code: the pose modes, the station
// record and the camera assets.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/animation.h"
#include "platform/layers.h"
#include "platform/math.h"
#include "platform/navigation.h"
#include "platform/scene.h"

class Insect;

/// A camera pose: the virtual camera's offset and the aim point's local placement.
struct CameraOffsetData {
  platform::Vector3 cameraOffset;
  platform::Vector3 followObjPos;
  platform::Vector3 lookatRotation;
};

/// The cover pose the character takes on arriving at a station.
struct CoverTypeData {
  platform::AnimationTransition animation;
};

class GlobalConstants {
 public:
  /// The pose of the character and camera.
  enum class PoseMods : int32_t { Move = 0, Free = 1, Aim = 2 };

  /// A stop where the character halts, aims and clears the insects before walking on.
  struct Station {
    /// The station's insects still alive; a dying one leaves through RemoveEnemy.
    std::vector<platform::Ref<Insect>> insects;
    std::vector<platform::Ref<platform::NavSurface>> stationNavMeshes;
    std::vector<platform::Ref<platform::NavLink>> stationNavMesLinks;
    platform::Ref<platform::Transform> pointFps;
    std::shared_ptr<const CameraOffsetData> fpsCameraOffsetData;
    std::shared_ptr<const CoverTypeData> fpsCoverTypeData;
    float verticalArmLength = 2.7f;
    bool isClampFps = false;
    platform::Vector2 clampDataFpsHorizontal{-33, 33};
    platform::Vector2 clampDataFpsVertical{-90, 90};
    bool isAnimationStage = false;
  };

  /// The animations of one insect.
  struct InsectMovement {
    std::vector<platform::AnimationTransition> idleAnimations;
    platform::AnimationTransition walkAnimation;
    platform::AnimationTransition navMeshChanging;
  };

  /// Mask of the layer named "Enemy" in the layer table; empty when no layer has that name.
  static platform::LayerMask enemyLayer();
  /// The camera pose of walking between stations, "CameraOffsetDatas/center"; null when the
  /// engine has no such asset.
  static std::shared_ptr<const CameraOffsetData> centerOffset(platform::Engine& engine);
};
