#pragma once
// What the player is asked to do, on the gameplay panel: a pip for each rat of the station
// (lit while it lives) and a bar of the level's stations (cleared, current, ahead).

#include <vector>

#include "platform/math.h"
#include "platform/scene.h"
#include "platform/ui.h"

class LevelState;

class GoalHud : public platform::Component {
 public:
  platform::Ref<platform::UiRect> ratPips;
  platform::Ref<platform::UiRect> stationBar;
  float pipSpacing = 64;
  float segmentGap = 10;
  platform::Color livingColor = platform::Color::white();
  platform::Color deadColor{1, 1, 1, 0.25f};
  platform::Color clearedColor{0.24f, 0.75f, 0.36f, 1};
  platform::Color currentColor{1, 0.84f, 0.29f, 1};
  platform::Color aheadColor{1, 1, 1, 0.25f};

  void OnAfterFrame() override;

 private:
  // The first count children of a row, shown, and the rest hidden.
  std::vector<platform::GameObject*> Items(platform::UiRect& row, size_t count);
  void ShowPips(int total, int living);
  void ShowStations(int count, int current);

  platform::Ref<LevelState> _level;  // the level shown
  int _station = -1;                 // the station whose rats the pips count
  int _stationRats = 0;
  bool _warnedShort = false;
  int _shownLiving = -1, _shownStations = -1, _shownCurrent = -1;
};
