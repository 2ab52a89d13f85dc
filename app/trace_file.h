#pragma once
// The run's trace as JSON lines: {"frame": 3, "time": 0.05, "kind": "log", "text": "Load Level"}.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/trace.h"

namespace platform {
class Engine;
}

namespace app {

/// One line of the trace, without the line break.
std::string TraceLine(const platform::TraceEvent& event, int64_t frame, double time);

/// Writes every event of an engine's trace to a file while it lives; each line is flushed,
/// so that a run that dies still leaves its trace up to that point.
class TraceFile {
 public:
  /// Null with the reason in error when the file cannot be written.
  static std::unique_ptr<TraceFile> Open(platform::Engine& engine, const std::filesystem::path& file,
                                         std::string& error);
  ~TraceFile();
  TraceFile(const TraceFile&) = delete;
  TraceFile& operator=(const TraceFile&) = delete;

 private:
  TraceFile(platform::Engine& engine, std::FILE* out);

  platform::Engine& _engine;
  std::FILE* _out;
  platform::Subscription _listener;
};

}  // namespace app
