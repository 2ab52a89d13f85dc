#pragma once
// The names by which the code finds the game's content: tags and layers of objects, areas of
// the navigation mesh, keys of the stored preferences, animator triggers, resource paths and
// the paths of objects in the main scene. The data files spell the same names; a name changed
// here must change there too.

#include <array>
#include <string_view>

namespace names {

/// Object tags (GameObject::CompareTag).
namespace tag {
inline constexpr std::string_view kPlayer = "Player";
inline constexpr std::string_view kWall = "Wall";
inline constexpr std::string_view kBullet = "Bullet";
inline constexpr std::string_view kLinkModule = "LinkModule";

inline constexpr std::array kAll = {kPlayer, kWall, kBullet, kLinkModule};
}  // namespace tag

/// Object layers, numbered by the layer table (data/layers.json): the code asks the table for
/// a layer's number or mask by name, and a table without one of these says so at start-up.
namespace layer {
inline constexpr std::string_view kDefault = "Default";
inline constexpr std::string_view kUI = "UI";
inline constexpr std::string_view kEnemy = "Enemy";
inline constexpr std::string_view kHead = "Head";

inline constexpr std::array kAll = {kDefault, kUI, kEnemy, kHead};
}  // namespace layer

/// Areas of the navigation mesh (platform::Navigation::GetAreaFromName).
namespace area {
inline constexpr std::string_view kWalkable = "Walkable";
}  // namespace area

/// Keys of the stored preferences (platform::PrefsStore).
namespace pref {
inline constexpr std::string_view kLastLevelIndex = "LastLevelIndex";
inline constexpr std::string_view kPlayedLevelCount = "playedLevelCount";
inline constexpr std::string_view kPrimaryCurrency = "primaryCurrency";
inline constexpr std::string_view kSecondaryCurrency = "secondaryCurrency";
inline constexpr std::string_view kIsExplosiveActivated = "isExplosiveActivated";
inline constexpr std::string_view kIsExplosiveTutorial = "isExplosiveTutorial";
/// 1 while the player has muted the sound; absent or any other value: sound on.
inline constexpr std::string_view kIsSoundMuted = "isSoundMuted";
/// 1 while the player has switched vibration off; absent or any other value: vibration on.
inline constexpr std::string_view kIsVibrationOff = "isVibrationOff";
/// The player's factor on the aim's turn, in hundredths; absent: 100, as designed.
inline constexpr std::string_view kAimSensitivity = "aimSensitivity";
}  // namespace pref

/// Animator triggers.
namespace trigger {
/// Heard by the headshot banner's animator; the weapon sets it.
inline constexpr std::string_view kIsHeadshot = "isHeadshot";
}  // namespace trigger

/// Resource paths in the data folders.
namespace path {
inline constexpr std::string_view kMainScene = "scenes/Main";
/// The folder of the level templates.
inline constexpr std::string_view kLevelsFolder = "Levels/";
/// Followed by the level's number in decimal: "Levels/Level_12".
inline constexpr std::string_view kLevelTemplatePrefix = "Levels/Level_";
/// The camera pose of walking between stations.
inline constexpr std::string_view kWalkCameraOffset = "CameraOffsetDatas/center";
}  // namespace path

/// Paths of objects in the main scene.
namespace object {
inline constexpr std::string_view kPlayButton = "/UI/StartPanel/Play";
inline constexpr std::string_view kNextButton = "/UI/WinPanel/Card/Next";
inline constexpr std::string_view kRetryButton = "/UI/FailPanel/Card/Retry";
}  // namespace object

}  // namespace names
