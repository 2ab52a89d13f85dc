#pragma once
// Timed input: one action a line, "at SECONDS ACTION ARGS" ("#" starts a comment). Times are
// real seconds since the start, so a paused game still gets its input.
//
//   at 1.25 press 540 960            primary pointer down at pixel (540, 960), origin bottom left
//   at 1.30 move 600 960             pointer moves while held
//   at 1.50 release                  (or "release X Y")
//   at 0.50 click /UI/StartPanel/Play    press and release at the centre of that element
//   at 3.00 call KorvBaseManager.GetLastLevel false   first active component of that type
//   at 4.00 watch /Player position    the field's value at the end of that frame, as a "value"
//                                     trace event; "... every 10 frames", "... until 6" (each frame)
//
// A recording (app/recorder.h) adds what else drove its run: "at T press X Y touch" (a finger),
// "at T screen W H" (the size the pointer lives on), "at T level K" (the level the menu's
// buttons start), and the lines "seed K", "level K" (before start-up), "station K" and
// "frame-times S S ...".

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data_value.h"
#include "platform/math.h"
#include "platform/registry.h"

namespace platform {
class Engine;
}

namespace app {

/// What a watch reads: a registered field of a component, or one of an object's own
/// (position, rotation, ...).
struct WatchedField {
  std::string name;                          // as written: "Gun.shootingDelay", "position"
  const platform::TypeInfo* type = nullptr;  // the component's; null for an object's own field
  const platform::FieldInfo* field = nullptr;
  /// An object's own field, as data files write it.
  std::string (*objectField)(const platform::GameObject&) = nullptr;
  int every = 0;                // frames between two readings; 0 reads once unless until is set
  std::optional<double> until;  // reads each frame (or every N) until this time [Units: s]
};

struct ScriptAction {
  enum class Kind { Press, Move, Release, Click, Call, Watch, Screen, Level };
  double at = 0;  // since the start of the run [Units: s]
  Kind kind = Kind::Press;
  int line = 0;
  std::optional<platform::Vector2> position;               // press, move, release; screen: its size [Units: px]
  bool touch = false;                                      // press: by a finger
  int level = 0;                                           // level
  std::string path;                                        // click, watch: object path
  const platform::TypeInfo* type = nullptr;                // call
  std::vector<const platform::OperationInfo*> operations;  // call: the overloads that fit the arguments
  std::vector<platform::DataValue> args;                   // call
  WatchedField watched;                                    // watch
  std::string text;                                        // the action as written after its time
};

struct Script {
  std::string file;
  std::vector<ScriptAction> actions;  // by time; equal times in file order
  // What a recording sets up besides its actions; the command line's own choice comes first.
  std::optional<uint32_t> seed;   // the game's random numbers
  std::optional<int> level;       // stored as the level to play before start-up, as --level does
  std::optional<int> station;     // where each level starts, as --station makes it
  std::vector<float> frameTimes;  // the first frames' times, in order [Units: s]
};

class Recorder;

/// Makes level the one the menu's buttons start: the game's level number and the stored one.
void ChooseLevel(platform::Engine& engine, int level);

/// Parses a script; nullopt with "file:line: reason" in error.
std::optional<Script> ParseScript(std::string_view text, std::string_view file, std::string& error);
std::optional<Script> LoadScript(const std::filesystem::path& file, std::string& error);

/// Carries a script out on an engine, frame by frame.
class ScriptRunner {
 public:
  ScriptRunner(platform::Engine& engine, Script script);
  ~ScriptRunner();
  ScriptRunner(const ScriptRunner&) = delete;
  ScriptRunner& operator=(const ScriptRunner&) = delete;
  /// Carries out the actions due by the end of the coming frame; call before each Step.
  /// Pointer actions join the frame's input; calls run inside the frame, right after its
  /// input, so that what they do belongs to that frame.
  void RunDue(float upcomingDeltaTime);
  /// Actions that could not be carried out; each was logged as an error.
  int failures() const { return _failures; }
  bool finished() const { return _next == _script.actions.size(); }
  /// The recording hears the actions that are not the pointer's as they are carried out.
  void SetRecorder(Recorder* recorder) { _recorder = recorder; }

 private:
  void Run(const ScriptAction& action);
  void Call(const ScriptAction& action);
  /// Writes the watched field's value to the trace; false, after failing the action, when
  /// there is nothing to read.
  bool Watch(const ScriptAction& action);
  void Fail(const ScriptAction& action, const std::string& why);

  platform::Engine& _engine;
  Script _script;
  size_t _next = 0;
  int _failures = 0;
  Recorder* _recorder = nullptr;
};

}  // namespace app
