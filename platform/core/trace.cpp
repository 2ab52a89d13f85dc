/*
 * Passes events to the registered listeners and turns each log line into an event whose kind is
 * the level's name.
 */
#include "platform/trace.h"

#include "platform/engine.h"

namespace platform {

const TraceEvent::Value* TraceEvent::Find(std::string_view name) const {
  for (const auto& [key, value] : fields)
    if (key == name) return &value;
  return nullptr;
}

// Empty both for a missing field and for one that holds no string; use Find to tell them apart.
std::string TraceEvent::Text(std::string_view name) const {
  const Value* v = Find(name);
  const std::string* s = v ? std::get_if<std::string>(v) : nullptr;
  return s ? *s : std::string();
}

Trace::Trace(Engine& engine)
    : _logLines(engine.log().AddListener([this](LogLevel level, std::string_view text) {
        Emit({std::string(LogLevelName(level)), {{"text", std::string(text)}}});
      })) {}

void Trace::Emit(const TraceEvent& event) { _listeners.Call(event); }

void Trace::EmitValue(std::string_view kind, std::string value) {
  Emit({std::string(kind), {{"value", std::move(value)}}});
}

}  // namespace platform
