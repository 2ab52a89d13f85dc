#pragma once
// The side of sound that an adapter implements (platform/sdl/audio_device.h): the audio
// service hands it the recordings to load and the plays to mix.

#include <filesystem>
#include <optional>

namespace platform {

/// Where sound is heard: a mixer over the machine's audio output.
class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  /// Loads a recording; nullopt when it cannot be read.
  virtual std::optional<int> Load(const std::filesystem::path& file) = 0;
  /// Plays a loaded recording once. pitch 1 is as recorded.
  virtual void Play(int sound, float volume, float pitch) = 0;
  /// Plays a loaded recording over and over until StopLoop.
  virtual void PlayLoop(int sound, float volume) = 0;
  virtual void StopLoop(int sound) = 0;
  /// Silences everything, running loops included, until unmuted.
  virtual void SetMuted(bool muted) = 0;
};

}  // namespace platform
