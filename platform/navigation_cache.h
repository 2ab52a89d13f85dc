#pragma once
// Where baked navigation surfaces are kept between runs. Apart from navigation.h, which every
// game source includes, so that they need not read the file system library.

#include <filesystem>

namespace platform {

/// Where baked surfaces are kept between runs, for every engine of the process and for the data
/// checks; the game keeps them in DefaultNavigationCacheFolder(). A surface whose triangles and
/// settings were baked before is read back from there instead of baked; a file there that was
/// written for other ones, by another version, or is damaged is baked again and replaced, with
/// no error. Empty, the default, bakes every time.
void SetNavigationCacheFolder(std::filesystem::path folder);
const std::filesystem::path& NavigationCacheFolder();
/// $XDG_CACHE_HOME/sling/navigation, else ~/.cache/sling/navigation; empty without HOME.
std::filesystem::path DefaultNavigationCacheFolder();

}  // namespace platform
