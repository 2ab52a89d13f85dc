/*
 * Writes log messages to stderr and to listeners, and shortens text quoted in them.
 */
#include "platform/log.h"

#include <cstdio>

namespace platform {

std::string_view LogLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Line: return "log";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "log";
}

std::string Shortened(std::string_view input) {
  if (input.size() <= kEchoedLength) return std::string(input);
  // Steps back over UTF-8 continuation bytes, so a character straddling the limit is dropped
  // whole.
  size_t cut = kEchoedLength;
  while (cut > 0 && (static_cast<unsigned char>(input[cut]) & 0xC0) == 0x80) --cut;
  return std::string(input.substr(0, cut)) + "...";
}

std::string Quoted(std::string_view input) { return "'" + Shortened(input) + "'"; }

void Log::Write(LogLevel level, std::string_view text, bool notice) {
  // Echoing filters stderr alone; listeners get each message. Plain lines need _echoLines or
  // notice, while warnings and errors need just _echo.
  if (_echo && (level != LogLevel::Line || _echoLines || notice)) {
    const char* prefix = level == LogLevel::Line ? "" : level == LogLevel::Warning ? "warning: " : "error: ";
    std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(text.size()), text.data());
  }
  _listeners.Call(level, text);
}

}  // namespace platform
