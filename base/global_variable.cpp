/*
 * Decides whether the player can aim by testing pose, game state and live camera in turn.
 */
#include "base/global_variable.h"

#include "base/game_flow.h"
#include "base/scene_hub.h"
#include "platform/camera.h"

bool GlobalVariable::CanAim(platform::Engine& engine) {
  if (!IsFpsAim(engine)) return false;
  GameFlow* manager = GameFlow::Instance(engine);
  if (!manager || manager->gameState != GameFlow::GameStates::Play) return false;
  SceneHub* hub = SceneHub::Instance(engine);
  platform::VirtualCamera* aim = hub ? hub->fpsVirtualCamera.get() : nullptr;
  // The null test keeps a missing aim camera from matching a missing live one.
  return aim && engine.Service<platform::CameraRig>().LiveCamera() == aim;
}
