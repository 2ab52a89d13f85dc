#pragma once
// The log console: plain lines, warnings and errors, to standard error and to listeners
// (the run's trace is one).

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class LogLevel { Line, Warning, Error };

/// Input echoed in a message, cut after kEchoedLength characters ("..." marks the cut, whole
/// UTF-8 characters kept) so that a huge line in a file does not flood the log and the trace.
constexpr size_t kEchoedLength = 160;  // bytes
std::string Shortened(std::string_view input);
/// Shortened input in single quotes: "'Dor'".
std::string Quoted(std::string_view input);

/// Name used in the trace: "log", "warning" or "error".
std::string_view LogLevelName(LogLevel level);

class Log {
 public:
  using Listener = std::function<void(LogLevel, std::string_view)>;

  void Line(std::string_view text) { Write(LogLevel::Line, text); }
  void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
  void Error(std::string_view text) { Write(LogLevel::Error, text); }
  void Write(LogLevel level, std::string_view text);

  /// Listeners hear every line in the order they were added; the id removes one.
  uint64_t AddListener(Listener listener);
  void RemoveListener(uint64_t id);

  /// Standard error can be silenced (tests); listeners still hear everything.
  void SetEcho(bool echo) { _echo = echo; }

 private:
  struct Entry {
    uint64_t id;
    Listener listener;
  };
  std::vector<Entry> _listeners;
  uint64_t _nextId = 1;
  bool _echo = true;
};

}  // namespace platform
