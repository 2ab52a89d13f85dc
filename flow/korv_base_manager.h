#pragma once
// The game-state manager: platform set-up at start, the stored level number and played count,
// loading a level in place of the previous one, and the moves between menu, play, win and fail.

#include <memory>
#include <string_view>
#include <vector>

#include "base/game_flow.h"
#include "base/singleton.h"
#include "platform/event_hook.h"
#include "platform/scene.h"

class DeadInsect;
class GameController;
class LevelState;

class KorvBaseManager : public Singleton<KorvBaseManager>, public GameFlow {
 public:
  using Singleton<KorvBaseManager>::Instance;

  // The level number, the loaded level and its corpses live in the game session.
  static int& currentLevelIndex(platform::Engine& engine) { return GameSession::Of(engine).currentLevelIndex; }
  static platform::Ref<LevelState>& currentLevel(platform::Engine& engine) {
    return GameSession::Of(engine).currentLevel;
  }
  static std::vector<platform::Ref<DeadInsect>>& deadInsectsList(platform::Engine& engine) {
    return GameSession::Of(engine).deadInsectsList;
  }


  /// Platform set-up and the stored progress.
  void OnCreate() override;
  /// The level text and the main menu, once the whole main scene exists.
  void OnFirstFrame() override;

  /// Makes levelIndex the current level number and loads its template in place of the level.
  void LoadLevel(int levelIndex);
  /// Loads the given template in place of the level; the level number stays.
  void LoadLevel(const std::shared_ptr<const platform::Template>& levelObj);
  /// Clears the corpses, then shows the main menu or (re)starts the current level.
  void GetLastLevel(bool isMainMenu);
  void WinState() override;
  void FailState() override;
  void FailFor(FailCauses cause) override;
  void PlayState();
  void MainMenuState();
  void SetGameState(GameStates state) override;

 private:
  /// False, with the game left in the main menu, when no template could be loaded.
  bool LoadLevelNumber(int levelIndex);
  void ShowLevelText();
  void ResetPlayerForLevel();
  void ResetPoseAndRoadCamera(GameController& hub);
  /// False, with a warning, when the attempt has already been won or failed.
  bool EndAttempt(std::string_view operation);
  void CountCompletedLevel();
  /// The stars of the level just won, kept for the win panel and stored with the best so far.
  void AwardStars();

  int playedLevelCount = 0;
  bool _isAttemptOver = false;  // won or failed since the last load
};
