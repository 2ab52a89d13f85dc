#pragma once
// The command line of the sling binary.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace app {

struct Options {
  /// Levels one run of the bot may be given: far more than a night's play, and a plan that fits in memory.
  static constexpr int kMaxLevels = 100000;
  /// The shortest frame time a run takes. The game counts its timers in float, which past a
  /// level's four minutes drop anything under 8 us a frame: shorter frames leave it standing. [Units: s]
  static constexpr float kMinFrameTime = 1e-4f;
  enum class Command { Play, Check, Docs, Help };
  Command command = Command::Play;
  bool headless = false;
  /// The terminal shows every log line, not only warnings, errors and the bot's results.
  bool verbose = false;
  int frames = 0;           // frames to run; 0 keeps the window open [Limit: >= 1]
  float dt = 1.0f / 60.0f;  // frame time headless and for screenshots [Units: s] [Limit: kMinFrameTime..1/3]
  bool dtGiven = false;     // --dt was given: a window's frames step at it too, not at the clock's
  std::optional<std::filesystem::path> screenshot;  // the last frame drawn, as PNG
  std::optional<std::filesystem::path> script;      // timed input
  std::optional<std::filesystem::path> record;      // the run written as a script that plays it again
  std::optional<std::filesystem::path> trace;       // JSON lines of the run's events
  std::optional<std::filesystem::path> prefs;       // the preferences store; ":memory:" keeps none
  std::optional<std::filesystem::path> data;        // searched before the bundled data folder
  std::optional<uint32_t> seed;                     // the game's random numbers
  std::optional<int> level;                         // stored as "LastLevelIndex" before start-up [Limit: >= 1]
  std::optional<int> station;                       // each level starts at this station [Limit: >= 0]
  bool autoplay = false;                            // the bot plays instead of a person or a script
  bool ghostFinger = false;                         // --ghost-finger: the first play's lesson in any run
  bool debugView = false;                           // the window also draws what the player never sees
  bool topDown = false;                             // the debug view, seen from above the station's room
  bool watchData = false;                           // data files saved during the run are loaded again
  int firstLevel = 0, lastLevel = 0;  // --levels A-B for the bot; 0: the stored level [Limit: >= 1, kMaxLevels of them]
  int windowWidth = 540;              // the window's size [Units: px] [Limit: 16..8192]
  int windowHeight = 960;
  std::vector<std::filesystem::path> checkFiles;  // `check FILE...`
  std::optional<std::filesystem::path> docsFile;  // `docs FILE`: the document whose reference it rewrites
};

/// Whether the run may show the first play's ghost finger: a game a person plays in a window,
/// or any run that asks with --ghost-finger.
bool ShowsGhostFinger(const Options& o);
/// Parses the arguments after the program name; nullopt with the reason in error.
std::optional<Options> ParseOptions(std::span<const std::string_view> args, std::string& error);
/// Why a headless run without a frame count is refused.
extern const char* const kHeadlessNeedsFrames;
/// What --help prints.
std::string UsageText();

}  // namespace app
