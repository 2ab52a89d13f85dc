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

void Log::Write(LogLevel level, std::string_view text) {
  if (_echo) {
    const char* prefix = level == LogLevel::Line ? "" : level == LogLevel::Warning ? "warning: " : "error: ";
    std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(text.size()), text.data());
  }
  _listeners.Call(level, text);
}

}  // namespace platform
