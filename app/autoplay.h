#pragma once
// The autoplay bot: plays levels as a person would, through the pointer alone. It looks at
// what the screen shows (the rats' bodies where the camera puts them, the crosshair's place,
// size and colour, the panels' buttons) and answers with presses, drags and releases, so that
// every rule of the game applies to it as to a finger.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/listeners.h"
#include "platform/math.h"
#include "platform/object.h"

namespace platform {
class Engine;
class GameObject;
}  // namespace platform

namespace app {

class Recorder;

struct LevelResult {
  int level = 0;
  bool won = false;
  int attempts = 0;
  int shots = 0;       // of the last attempt
  double seconds = 0;  // game time of the last attempt [Units: s]
};

class Autoplay {
 public:
  /// Plays levels first..last in turn (a number past the shipped levels wraps round to 1),
  /// or with first = 0 the level the game would start, once.
  Autoplay(platform::Engine& engine, int first, int last);
  ~Autoplay();
  Autoplay(const Autoplay&) = delete;
  Autoplay& operator=(const Autoplay&) = delete;

  /// Looks at the screen and queues this frame's pointer input; call before each Step.
  void BeforeStep();
  bool finished() const { return _phase == Phase::Done; }
  const std::vector<LevelResult>& results() const { return _results; }
  /// Levels the bot was given: the plan's, or the game's own one.
  size_t plannedLevels() const { return _plan.empty() ? 1 : _plan.size(); }
  /// Whether every level planned was played and won in the end.
  bool wonAll() const;
  /// The recording hears which level the bot makes the menu start.
  void SetRecorder(Recorder* recorder) { _recorder = recorder; }

  /// Tries a level gets before the bot moves on.
  static constexpr int kAttempts = 5;
  /// Game time an attempt may take before the bot gives it up. [Units: s]
  static constexpr double kAttemptTimeout = 240;

 private:
  enum class Phase { Menu, Starting, Playing, Holding, Cooldown, Over, Done };

  void StartAttempt();
  // The press of a start button has been answered: the level in play, or the reason it is not.
  void CheckStart();
  // Ends the bot's run on a level it cannot play; nothing is reported for that level.
  void StopOnBrokenLevel(const std::string& why);
  void Play();
  void Hold();
  void FinishAttempt(bool won);
  void Press(platform::Vector2 at);
  void Release();
  // The rat to shoot: the one in sight nearest the crosshair on screen; with inSightOnly false,
  // else one out of sight. Null when there is none.
  platform::GameObject* ChooseTarget(bool inSightOnly) const;
  // Why the screen does not show that point of the rat plainly ("off screen", "behind /Wall"),
  // or "" when it does.
  std::string HiddenBy(platform::GameObject& rat, platform::Vector3 point) const;
  // The rats a lost attempt left at its station: where each is, and whether the bot saw it.
  std::string RatsLeft() const;
  // Where the screen shows the target's body, and how fast it moves. [Units: px, m/s]
  std::optional<platform::Vector3> Aim(platform::GameObject& target) const;
  int Wrapped(int level) const;
  // After a release: the crosshair still shows a draw, so the sling did not throw.
  bool StillDrawn() const;

  platform::Engine& _engine;
  Recorder* _recorder = nullptr;
  std::vector<int> _plan;  // levels to play, in order; empty: the game's own choice
  size_t _planned = 0;
  int _shippedLevels = 0;
  std::vector<LevelResult> _results;
  platform::Subscription _trace;

  Phase _phase = Phase::Menu;
  std::string _state;  // the game state the trace last showed
  int _attempt = 0;
  int _unansweredPresses = 0;  // start buttons pressed for this attempt without the game starting
  std::string _loadError;      // the first error logged since the start button was pressed
  int _levelInPlay = 0;        // the level begun last, as the game numbers it
  int _shots = 0;
  double _attemptStart = 0;
  double _phaseStart = 0;
  platform::Vector2 _finger;
  platform::Ref<platform::GameObject> _target;   // the rat being aimed at
  platform::Ref<platform::GameObject> _tracked;  // the rat whose motion is being followed
  platform::Vector3 _trackedPosition;            // where its body was last seen [Units: m]
  platform::Vector3 _trackedVelocity;            // its smoothed motion [Units: m/s]
  double _trackedAt = 0;                         // game time of that sighting [Units: s]
  double _lastSighting = 0;                      // game time a rat was last in plain sight [Units: s]
  float _lastScale = 0;                          // the crosshair's size at the last look
  bool _sawDraw = false;                         // the crosshair has shown this hold's draw
  int _steadyFrames = 0;                         // frames the crosshair has kept its resting size while drawn
  float _closest = 0;                            // nearest the crosshair came to the target this hold [Units: px]
  double _closestSince = 0;                      // game time of that [Units: s]
};

}  // namespace app
