// The sling binary: play in a window, run headless on scripted input, or check data files.

#include <algorithm>
#include <cstdio>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

#include "app/autoplay.h"
#include "app/options.h"
#include "app/script.h"
#include "app/trace_file.h"
#include "app/windowed.h"
#include "platform/data.h"
#include "platform/data_store.h"
#include "platform/engine.h"
#include "platform/navigation.h"
#include "platform/prefs.h"
#include "platform/sdl/audio_device.h"
#include "platform/window.h"

namespace fs = std::filesystem;

namespace {

using app::Options;

// These become the process's exit status, and the usage text in app/options.cpp promises the same
// numbers, so the two have to change together.
constexpr int kRunFailed = 1;  // errors in the data or during the run
constexpr int kMisused = 2;    // a wrong command line or script

// Prints the reason and yields the exit status in one expression, so a caller can return it
// directly. It needs no engine or log, which lets it serve refusals made before either exists.
int Refuse(const std::string& why) {
  std::fprintf(stderr, "sling: %s\n", why.c_str());
  return kMisused;
}

// The order is the search order: a --data folder comes first, so that its files are found before
// the bundled ones. The list is never empty, since the bundled folder is added either way.
std::vector<fs::path> DataFolders(const Options& o) {
  std::vector<fs::path> folders;
  if (o.data) folders.push_back(*o.data);
  folders.push_back(platform::BundledDataFolder());
  return folders;
}

// Why the --data folder cannot be used, or "".
std::string DataFolderProblem(const Options& o) {
  // With an error code passed in, is_directory does not throw; a path that is missing or cannot be
  // looked up gives false and gets the message below.
  std::error_code ec;
  if (o.data && !fs::is_directory(*o.data, ec)) return "--data: '" + o.data->string() + "' is not a folder";
  return "";
}

int RunCheck(const Options& o) {
  if (std::string why = DataFolderProblem(o); !why.empty()) return Refuse(why);
  // Counts files, not errors: a file with three errors adds one. A broken file does not stop the
  // loop, so one run reports on every file named.
  int broken = 0;
  for (const fs::path& file : o.checkFiles) {
    std::vector<platform::DataError> errors;
    if (platform::CheckFile(file, DataFolders(o), errors)) {
      std::printf("%s: ok\n", file.c_str());
      continue;
    }
    ++broken;
    for (const platform::DataError& e : errors) std::fprintf(stderr, "%s\n", e.ToString().c_str());
  }
  return broken ? kRunFailed : 0;
}

// Runs the frames asked for, or without a count until the bot is done.
int RunHeadless(platform::Engine& engine, const std::function<void(float)>& beforeStep, const app::Autoplay* bot,
                const Options& o) {
  // With frames at 0 the count never ends the loop and only a finished bot does, which is why
  // ParseOptions refuses a headless run that has neither. With both, whichever comes first ends
  // it.
  for (int frame = 0; o.frames == 0 || frame < o.frames; ++frame) {
    if (bot && bot->finished()) break;
    if (beforeStep) beforeStep(o.dt);
    engine.Step(o.dt);
  }
  return 0;
}

int RunGame(const Options& o) {
  std::string error;
  std::optional<app::Script> script;
  // An empty result means the script could not be loaded and error says why. This comes before the
  // engine is built, so a bad script ends the run early.
  if (o.script && !(script = app::LoadScript(*o.script, error))) return Refuse(error);
  if (std::string why = DataFolderProblem(o); !why.empty()) return Refuse(why);

  int loggedErrors = 0;                         // a broken level met during the run, a script action that failed, ...
  platform::Engine engine(o.seed.value_or(1));  // after the count, which its teardown may still raise
  // The comparison adds 1 for an error and 0 for any other level, so warnings do not affect the
  // exit status.
  platform::Subscription countErrors = engine.log().AddListener(
      [&loggedErrors](platform::LogLevel level, std::string_view) {
        loggedErrors += level == platform::LogLevel::Error;
      });
  std::unique_ptr<app::TraceFile> trace;
  if (o.trace && !(trace = app::TraceFile::Open(engine, *o.trace, error))) return Refuse(error);
  // Before the sound starts, whose libraries have complaints of their own on such a machine.
  if (std::string why = o.headless ? "" : platform::NoDisplayReason(); !why.empty()) {
    engine.log().Error("window: " + why);
    // Not a misuse: the command line was right but the machine has no display, hence 1 and not 2.
    return kRunFailed;
  }

  std::vector<fs::path> folders = DataFolders(o);
  platform::UseDataFolders(engine, folders);
  fs::path store = o.prefs.value_or(platform::DefaultStorePath());
  if (store.empty()) {
    engine.log().Warning("preferences: no user data folder is known (HOME is not set); this run keeps them in memory");
    store = ":memory:";
  }
  platform::UseUserStore(engine, store);
  // Runs that no one listens to (headless, screenshots) mix on the silent driver.
  if (!platform::AttachMixer(engine.Service<platform::AudioService>(), o.headless || o.screenshot.has_value()))
    engine.log().Line("audio: no sound output could be opened; the game plays silently");
  // Goes after the user store is attached and before the scene loads, as the usage text promises
  // the level is stored before start-up.
  if (o.level) engine.Service<platform::PrefsStore>().SetInt("LastLevelIndex", *o.level);

  // Declared after the engine they refer to, so they are destroyed before it, and before the
  // callback that captures them by reference, so they outlive it.
  std::unique_ptr<app::ScriptRunner> runner;
  std::unique_ptr<app::Autoplay> bot;
  std::function<void(float)> beforeStep;
  if (script) {
    runner = std::make_unique<app::ScriptRunner>(engine, std::move(*script));
    beforeStep = [&runner](float dt) { runner->RunDue(dt); };
  } else if (o.autoplay) {
    bot = std::make_unique<app::Autoplay>(engine, o.firstLevel, o.lastLevel);
    beforeStep = [&bot](float) { bot->BeforeStep(); };
  }

  std::string refusal;
  // Two ways to fail: a refusal carries its own reason and is tested first; no path and no refusal
  // means no folder has the file.
  auto mainScene = platform::LocateDataFile(folders, "scenes/Main", &refusal);
  if (!refusal.empty()) return Refuse("the main scene 'scenes/Main' " + refusal);
  if (!mainScene) return Refuse("no main scene: scenes/Main.json is in none of the data folders");
  std::vector<platform::DataError> errors;
  platform::LoadSceneFile(engine, *mainScene, errors);
  if (!errors.empty()) {
    for (const platform::DataError& e : errors) engine.log().Error(e.ToString());
    return kRunFailed;
  }

  int code = o.headless ? RunHeadless(engine, beforeStep, bot.get(), o) : app::RunWindowed(engine, beforeStep, o);
  // Only a clean code is replaced, so a more specific failure from the run is kept.
  if (code == 0 && loggedErrors > 0) code = kRunFailed;
  if (bot) {
    int won = static_cast<int>(
        std::count_if(bot->results().begin(), bot->results().end(), [](const app::LevelResult& r) { return r.won; }));
    engine.log().Line("autoplay: " + std::to_string(won) + " of " + std::to_string(bot->results().size()) +
                      " levels won");
    // wonAll is false for an empty list too, so a run whose frames end before any level is settled
    // exits with 1, as does one that won 3 levels of 4.
    if (code == 0 && !bot->wonAll()) code = kRunFailed;
  }
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  std::string error;
  auto options = app::ParseOptions(args, error);
  if (!options) {
    std::fprintf(stderr, "sling: %s\nTry 'sling --help'.\n", error.c_str());
    return kMisused;
  }
  // Checks and runs alike keep their bakes in the user's cache folder, and load levels from it.
  platform::SetNavigationCacheFolder(platform::DefaultNavigationCacheFolder());
  switch (options->command) {
    case Options::Command::Help: std::fputs(app::UsageText().c_str(), stdout); return 0;
    case Options::Command::Check: return RunCheck(*options);
    case Options::Command::Play: return RunGame(*options);
  }
  return kMisused;
}
