#pragma once
// Sound effects and loops. Every sound played goes into the trace ("sound", with its name);
// a device makes it heard when one is attached. Without a device (headless, tests) playing is
// only recorded, so gameplay code never asks whether sound works.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/random.h"
#include "platform/scene.h"

namespace platform {

class AudioDevice;  // platform/audio_device.h
class Engine;

/// A sound asset ("asset:sounds/hit"): which recording to play and how loud, with a little
/// random spread so that a sound repeated many times does not sound mechanical.
struct Sound {
  std::string clip;
  float volume = 1;
  float volumeSpread = 0.1f;
  float pitchSpread = 0.05f;
};

class AudioService {
 public:
  explicit AudioService(Engine& engine);
  ~AudioService();

  /// Plays the sound once, with its random spread; nothing while muted.
  void Play(const Sound& sound);
  /// Plays a component's sound field: nothing when the data leaves it out.
  void Play(const std::shared_ptr<const Sound>& sound) {
    if (sound) Play(*sound);
  }
  /// Plays a sound that only dresses up what happened (a stone's knock, a tick): its spread
  /// comes from the service's own generator, so that adding one never shifts the game's random
  /// sequence. Traced and muted like any other.
  void PlayIncidental(const Sound& sound);
  void PlayIncidental(const std::shared_ptr<const Sound>& sound) {
    if (sound) PlayIncidental(*sound);
  }
  /// Starts the sound as a loop (a second call for the same clip leaves the first playing).
  void PlayLoop(const Sound& sound);
  void StopLoop(const Sound& sound);

  /// The master mute: while on, nothing is heard and nothing is traced as played.
  void SetMuted(bool muted);
  bool muted() const { return _muted; }

  /// How many sounds have been played (muted ones not counted).
  int playedCount() const { return _played; }

  void SetDevice(std::unique_ptr<AudioDevice> device);

 private:
  // The device's handle of the clip, loaded on first use; nullopt when it has no file
  // (warned once).
  std::optional<int> Loaded(const std::string& clip);
  void Play(const Sound& sound, Random& spread);

  Engine& _engine;
  std::unique_ptr<AudioDevice> _device;
  std::map<std::string, std::optional<int>, std::less<>> _clips;
  std::map<std::string, bool, std::less<>> _loops;  // running loops by clip
  bool _muted = false;
  int _played = 0;
  Random _incidental;  // its own, so that incidental sounds never shift the game's sequence
};

/// Plays a sound at moments the data wires: an event hook calls Play, or the sound starts
/// by itself when the object becomes active.
class SoundEffect final : public Component {
 public:
  std::shared_ptr<const Sound> sound;
  bool playOnEnable = false;
  bool loop = false;

  void Play();
  void Stop();

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace platform
