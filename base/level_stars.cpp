/*
 * Rates a win by stones thrown and keeps each level's best rating in the preferences, under a key
 * ending in the level number.
 */
#include "base/level_stars.h"

#include <algorithm>
#include <string>

#include "base/names.h"
#include "platform/prefs.h"

namespace {

constexpr int kMostStars = 3;

std::string StarsKey(int levelNumber) {
  return std::string(names::pref::kLevelStarsPrefix) + std::to_string(levelNumber);
}

}  // namespace

int StarsForStones(std::span<const int> starStones, int stonesThrown) {
  int stars = 1;
  // With a table of {5, 8}, 5 stones earn three stars, 8 earn two and 9 earn one; the stricter
  // test comes last to override.
  if (starStones.size() == 2) {
    if (stonesThrown <= starStones[1]) stars = 2;
    if (stonesThrown <= starStones[0]) stars = 3;
  }
  return stars;
}

int StoredStars(const platform::PrefsStore& prefs, int levelNumber) {
  const int stored = prefs.GetInt(StarsKey(levelNumber), 0);
  return stored >= 0 && stored <= kMostStars ? stored : 0;
}

int RecordStars(platform::PrefsStore& prefs, int levelNumber, int stars) {
  const int held = StoredStars(prefs, levelNumber);
  // Held is already within 0 to 3, so the bounds are never reversed, which std::clamp requires.
  const int best = std::clamp(stars, held, kMostStars);
  // A damaged value is written over; an equal one is left alone.
  if (best != prefs.GetInt(StarsKey(levelNumber), 0)) prefs.SetInt(StarsKey(levelNumber), best);
  return best;
}
