#include "platform/trace.h"

#include <algorithm>

#include "platform/engine.h"

namespace platform {

const TraceEvent::Value* TraceEvent::Find(std::string_view name) const {
  for (const auto& [key, value] : fields)
    if (key == name) return &value;
  return nullptr;
}

std::string TraceEvent::Text(std::string_view name) const {
  const Value* v = Find(name);
  const std::string* s = v ? std::get_if<std::string>(v) : nullptr;
  return s ? *s : std::string();
}

Trace::Trace(Engine& engine) : _engine(engine) {
  _logListener = engine.log().AddListener([this](LogLevel level, std::string_view text) {
    Emit({std::string(LogLevelName(level)), {{"text", std::string(text)}}});
  });
}

Trace::~Trace() { _engine.log().RemoveListener(_logListener); }

void Trace::Emit(const TraceEvent& event) {
  auto listeners = _listeners;  // a listener may add or remove listeners
  for (auto& [id, listener] : listeners) listener(event);
}

void Trace::EmitValue(std::string_view kind, std::string value) {
  Emit({std::string(kind), {{"value", std::move(value)}}});
}

uint64_t Trace::AddListener(Listener listener) {
  _listeners.emplace_back(_nextId, std::move(listener));
  return _nextId++;
}

void Trace::RemoveListener(uint64_t id) {
  std::erase_if(_listeners, [id](auto& l) { return l.first == id; });
}

}  // namespace platform
