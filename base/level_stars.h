#pragma once
// A won level's stars, one to three from the stones thrown against the level's own table, and
// the best stars of each level kept in the stored preferences.

#include <span>

namespace platform {
class PrefsStore;
}

/// Stars of a win: three within the table's first count of stones, two within its second, one
/// beyond; one when the level has no table.
int StarsForStones(std::span<const int> starStones, int stonesThrown);

/// The best stars stored for a level number, 0 to 3; 0 when none are, or when the stored value
/// is no number of stars (a damaged store).
int StoredStars(const platform::PrefsStore& prefs, int levelNumber);

/// Keeps the stars of a win, unless the level holds more already; the stars it holds now.
int RecordStars(platform::PrefsStore& prefs, int levelNumber, int stars);
