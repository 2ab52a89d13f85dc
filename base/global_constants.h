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
  platform::Vector3 cameraOffset;    // world units, in the camera's own axes
  platform::Vector3 followObjPos;    // local position of the aim camera's follow target
  platform::Vector3 lookatRotation;  // local Euler angles of the follow target, degrees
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
    /// The walkable surfaces the insects roam; their objects are active only while current.
    std::vector<platform::Ref<platform::NavSurface>> stationNavMeshes;
    /// The links between those surfaces; their objects are active only while current.
    std::vector<platform::Ref<platform::NavLink>> stationNavMesLinks;
    /// Where the character stands and which way it faces.
    platform::Ref<platform::Transform> pointFps;
    std::shared_ptr<const CameraOffsetData> fpsCameraOffsetData;
    std::shared_ptr<const CoverTypeData> fpsCoverTypeData;
    float verticalArmLength = 2.7f;  // world units, > 0
    /// Limits the aim to the two ranges below while at this station.
    bool isClampFps = false;
    platform::Vector2 clampDataFpsHorizontal{-33, 33};  // yaw lower (x) and upper (y), degrees
    platform::Vector2 clampDataFpsVertical{-90, 90};    // pitch lower (x) and upper (y), degrees
    /// An animated stop: the camera stays where it is on arrival.
    bool isAnimationStage = false;
  };

  /// The animations of one insect.
  struct InsectMovement {
    /// One is picked at random when the insect idles.
    std::vector<platform::AnimationTransition> idleAnimations;
    platform::AnimationTransition walkAnimation;
    platform::AnimationTransition runAnimation;
    /// Played when the insect starts crossing a link.
    platform::AnimationTransition navMeshChanging;
  };

  /// Mask of the layer named "Enemy" in the layer table; empty when no layer has that name.
  static platform::LayerMask enemyLayer();
  /// The camera pose of walking between stations, "CameraOffsetDatas/center"; null when the
  /// engine has no such asset.
  static std::shared_ptr<const CameraOffsetData> centerOffset(platform::Engine& engine);
};
