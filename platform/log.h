#pragma once
// The log console: plain lines, warnings and errors, to standard error and to listeners
// (the run's trace is one).

#include <string>
#include <string_view>

#include "platform/listeners.h"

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
  using Listener = Listeners<LogLevel, std::string_view>::Listener;

  void Line(std::string_view text) { Write(LogLevel::Line, text); }
  /// A plain line that the terminal shows even while plain lines are quiet (a run's result).
  void Notice(std::string_view text) { Write(LogLevel::Line, text, true); }
  void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
  void Error(std::string_view text) { Write(LogLevel::Error, text); }
  void Write(LogLevel level, std::string_view text, bool notice = false);

  /// Listeners hear every line in the order they were added, until their subscription goes.
  Subscription AddListener(Listener listener) { return _listeners.Add(std::move(listener)); }

  /// Standard error can be silenced (tests); listeners still hear everything.
  void SetEcho(bool echo) { _echo = echo; }
  /// Whether plain lines reach standard error too, or only warnings, errors and notices.
  void SetEchoLines(bool lines) { _echoLines = lines; }

 private:
  Listeners<LogLevel, std::string_view> _listeners;
  bool _echo = true;
  bool _echoLines = true;
};

}  // namespace platform
