#pragma once
// The sling binary run as a person at the command line would: in a folder of the test's own,
// with scripts written there and the trace read back. The trace's events are JSON; a test
// that looks into them includes <nlohmann/json.hpp>.

#include <gtest/gtest.h>
#include <nlohmann/json_fwd.hpp>

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace app_test {

/// The events of a trace file, a line each.
std::vector<nlohmann::json> TraceEvents(const std::filesystem::path& trace);

class Binary : public ::testing::Test {
 protected:
  Binary();
  ~Binary() override;

  /// Runs sling in folder with arguments (after `env` arguments when given); the exit status,
  /// with standard error in err.
  int Run(const std::string& args, std::string& err, const std::string& environment = "");
  /// Starts sling in folder with arguments, standard error to err.txt there; its process id.
  pid_t Start(const std::string& args, const std::string& err = "err.txt");
  /// The exit status of a started run; -1 when it has not ended within the time, and is killed.
  static int Await(pid_t run, std::chrono::milliseconds within);
  /// Waits for a started run's trace to hold text; false after ten seconds.
  static bool AwaitTraced(const std::filesystem::path& trace, const std::string& text);
  /// Writes a script into the folder; its path.
  std::filesystem::path Script(const std::string& text, const std::string& name = "s.txt");
  /// Plays a script headless on fresh preferences; the events it traced.
  std::vector<nlohmann::json> Play(const std::string& script, int frames);

  const std::filesystem::path folder;
};

}  // namespace app_test
