#pragma once
// The log console: plain lines, warnings and errors, to standard error and to listeners
// (the run's trace is one).

#include <string>
#include <string_view>

#include "platform/listeners.h"

namespace platform {

enum class LogLevel { Line, Warning, Error };

/// Name used in the trace: "log", "warning" or "error".
std::string_view LogLevelName(LogLevel level);

class Log {
 public:
  using Listener = Listeners<LogLevel, std::string_view>::Listener;

  void Line(std::string_view text) { Write(LogLevel::Line, text); }
  void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
  void Error(std::string_view text) { Write(LogLevel::Error, text); }
  void Write(LogLevel level, std::string_view text);

  /// Listeners hear every line in the order they were added, until their subscription goes.
  Subscription AddListener(Listener listener) { return _listeners.Add(std::move(listener)); }

  /// Standard error can be silenced (tests); listeners still hear everything.
  void SetEcho(bool echo) { _echo = echo; }

 private:
  Listeners<LogLevel, std::string_view> _listeners;
  bool _echo = true;
};

}  // namespace platform
