#pragma once
// A run written down as a script that plays it again (--record FILE, then --script FILE): the
// seed, the level and the station it started with, then frame by frame the screen's size when it changes,
// the pointer's events, the script's calls and watches and the bot's choice of level, each at
// the middle of the frame it joined, and every frame's time.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/listeners.h"
#include "platform/math.h"

namespace platform {
class Engine;
}

namespace app {

class Recorder {
 public:
  /// Starts the recording, once the preferences and the seed are set: null with the reason in
  /// error when the file cannot be written.
  static std::unique_ptr<Recorder> Open(platform::Engine& engine, const std::filesystem::path& file, uint32_t seed,
                                        std::optional<int> station, std::string& error);
  /// Writes the frame times not yet written.
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  /// An action, as a script writes it after its time ("call UIManager.Pause"), that the coming
  /// frame carries out besides the pointer's.
  void Note(std::string action);

 private:
  Recorder(platform::Engine& engine, std::FILE* out);
  void Frame(std::span<const platform::Input::Event> events);
  void Write(const std::string& line);
  void WriteFrameTimes();

  platform::Engine& _engine;
  std::FILE* _out;
  platform::Subscription _listener;
  std::vector<std::string> _notes;
  std::vector<float> _frameTimes;  // not yet written [Units: s]
  platform::Vector2 _screen{-1, -1};
};

}  // namespace app
