#pragma once
// --watch-data: a level, template or asset file saved during a windowed run is loaded again,
// and the level in play starts over where it was; a file that fails its checks is reported
// on screen and in the log, and the game goes on with the last good version.

#include <filesystem>
#include <vector>

namespace platform {
class Engine;
}

namespace app {

/// From now on looks at the data files of these folders twice a second. Call once the main
/// scene is loaded: the report of a broken file goes on its interface.
void WatchDataFiles(platform::Engine& engine, std::vector<std::filesystem::path> folders);

}  // namespace app
