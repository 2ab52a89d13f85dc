/*
 * Keeps a row of pips and a bar of segments in line with the session's current level. After each
 * frame it compares the level, station and counts with those last shown, and redraws a row only
 * when something differs. Both Show methods note their values first, then let Items fit the row's
 * children to the count, and last place and colour what Items returned.
 */
#include "ui/goal_hud.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "base/game_session.h"
#include "base/level_state.h"
#include "platform/data_check.h"
#include "platform/engine.h"
#include "platform/registry.h"

void GoalHud::OnAfterFrame() {
  LevelState* level = GameSession::Of(engine()).currentLevel.get();
  // With no level the rows stay as they were last drawn.
  if (!level) return;
  const int stations = static_cast<int>(level->stations.size());
  // An index past the end shows the last station as current: index 3 of 3 gives 2. The inner max
  // keeps the upper limit from falling to -1 with no stations, as clamp needs its low limit not
  // above its high one.
  const int current = std::clamp(level->currentStationIndex, 0, std::max(stations - 1, 0));
  const GlobalConstants::Station* station = level->CurrentStation();
  // A dying rat leaves the list a moment after its death.
  const int living = station ? static_cast<int>(station->insects.size()) : 0;
  // A station's rats leave its list as they die: the count on arrival is its whole.
  const bool newStation = level->currentStationIndex != _station || _level.get() != level;
  // This must come after newStation is worked out, which compares against the old _level. Setting
  // -1 forces the bar to be redrawn even if the new level has the same count and index.
  if (_level.get() != level) {
    _level = level;
    _shownStations = -1;
  }
  if (newStation) {
    _station = level->currentStationIndex;
    _stationRats = 0;
  }
  // Arriving at 4 rats shows 4 lit pips; after one death living is 3 while the total stays 4, so
  // one goes dark. Rats added later raise the total. The newStation test is needed when the next
  // station starts with as many rats as were last shown living, since its total may differ.
  if (living > _stationRats || newStation || living != _shownLiving) {
    _stationRats = std::max(_stationRats, living);
    ShowPips(_stationRats, living);
  }
  if (stations != _shownStations || current != _shownCurrent) ShowStations(stations, current);
}

// May return fewer than count when the row has too few children, so callers must use the size of
// the result.
std::vector<platform::GameObject*> GoalHud::Items(platform::UiRect& row, size_t count) {
  const auto children = row.transform().children();
  // The flag is shared by both rows, so the log gets one warning in all rather than one a frame.
  if (children.size() < count && !_warnedShort) {
    engine().log().Warning("GoalHud: '" + row.gameObject().path() + "' has " + std::to_string(children.size()) +
                           " items for " + std::to_string(count) + "; it shows the first ones");
    _warnedShort = true;
  }
  std::vector<platform::GameObject*> items;
  for (size_t i = 0; i < children.size(); ++i) {
    children[i]->gameObject().SetActive(i < count);
    if (i < count) items.push_back(&children[i]->gameObject());
  }
  return items;
}

void GoalHud::ShowPips(int total, int living) {
  // Noted before the row is looked up, so a missing row does not cause a new call every frame.
  _shownLiving = living;
  platform::UiRect* row = ratPips.get();
  if (!row) return;
  // The max keeps a negative total from turning into a huge size_t.
  const auto pips = Items(*row, static_cast<size_t>(std::max(total, 0)));
  for (size_t i = 0; i < pips.size(); ++i) {
    // Centres the pips on the row's anchor: at a spacing of 64, three stand at -64, 0 and 64, and
    // two at -32 and 32.
    if (auto* rect = pips[i]->GetComponent<platform::UiRect>())
      rect->anchoredPosition.x = (static_cast<float>(i) - static_cast<float>(pips.size() - 1) / 2) * pipSpacing;
    // The dead go out from the right, so the lit ones read as the count left.
    if (auto* image = pips[i]->GetComponent<platform::UiImage>())
      image->color = static_cast<int>(i) < living ? livingColor : deadColor;
  }
}

void GoalHud::ShowStations(int count, int current) {
  _shownStations = count;
  _shownCurrent = current;
  platform::UiRect* bar = stationBar.get();
  if (!bar) return;
  const auto segments = Items(*bar, static_cast<size_t>(std::max(count, 0)));
  for (size_t i = 0; i < segments.size(); ++i) {
    // The number of segments really shown, so they fill the bar even when it has fewer than the
    // level has stations.
    const float n = static_cast<float>(segments.size());
    if (auto* rect = segments[i]->GetComponent<platform::UiRect>()) {
      // Each segment is anchored to an equal share of the bar: the second of four spans 0.25 to
      // 0.5. The negative width below then makes it segmentGap narrower than that share, at any
      // bar size.
      rect->SetAnchors({static_cast<float>(i) / n, 0}, {static_cast<float>(i + 1) / n, 1});
      rect->anchoredPosition = {};
      rect->sizeDelta = {-segmentGap, 0};
    }
    const int at = static_cast<int>(i);
    if (auto* image = segments[i]->GetComponent<platform::UiImage>())
      image->color = at < current ? clearedColor : at == current ? currentColor : aheadColor;
  }
}

SLING_COMPONENT(GoalHud) {
  type.Field("ratPips", &GoalHud::ratPips,
             {.meaning = "the row of the station's rats; its children are the pips, one a rat"})
      .Field("stationBar", &GoalHud::stationBar,
             {.meaning = "the bar of the level's stations; its children are the segments, one a station"})
      .Field("pipSpacing", &GoalHud::pipSpacing,
             {.units = "canvas units", .meaning = "from one pip's centre to the next"})
      .Field("segmentGap", &GoalHud::segmentGap,
             {.units = "canvas units", .meaning = "between two segments of the bar"})
      .Field("livingColor", &GoalHud::livingColor, {.meaning = "a pip of a rat still alive"})
      .Field("deadColor", &GoalHud::deadColor, {.meaning = "a pip of a rat killed"})
      .Field("clearedColor", &GoalHud::clearedColor, {.meaning = "a station cleared"})
      .Field("currentColor", &GoalHud::currentColor, {.meaning = "the station at or walked to"})
      .Field("aheadColor", &GoalHud::aheadColor, {.meaning = "a station still to come"})
      .Check([](const GoalHud& hud, platform::DataCheck& check) {
        // A row left unset passes, as the Show methods skip it; a row that is set but has no
        // children is an error.
        for (auto [field, row] :
             {std::pair{"ratPips", hud.ratPips.get()}, std::pair{"stationBar", hud.stationBar.get()}})
          if (row && row->transform().children().empty()) check.Error(field, "needs its items as children");
      });
}
