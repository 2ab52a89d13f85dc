#pragma once
// --station K: every level that starts begins at its station K (counted from 0, as the level's
// stations are), for a designer to try a late station without playing the ones before it.

namespace platform {
class Engine;
}

namespace app {

/// From now on each level, as it starts, switches on station `station` alone and puts the
/// character at the stand point of the one before, walking on to it as after clearing that one.
void StartLevelsAtStation(platform::Engine& engine, int station);
/// The same for the next level that starts alone (a level loaded again where it was played).
void StartNextLevelAtStation(platform::Engine& engine, int station);

}  // namespace app
