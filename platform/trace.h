#pragma once
// The run's trace: one event a line (log lines, analytics, preference writes, haptics, game
// state, panels, social, sounds, effects, watched values). Services emit here; the binary writes JSON lines, tests
// listen.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/listeners.h"
#include "platform/math.h"

namespace platform {

class Engine;

/// A value already written as JSON: a watched field, as data files write it.
struct JsonText {
  std::string text;
};

struct TraceEvent {
  /// A position is written as [x, y, z].
  using Value = std::variant<std::string, int64_t, double, bool, Vector3, JsonText>;
  /// "log", "warning", "error", "analytics", "prefs", "haptic", "state", "panel", "social", "sound",
  /// "effect", "value"
  std::string kind;
  std::vector<std::pair<std::string, Value>> fields;

  /// A field by name, or null.
  const Value* Find(std::string_view name) const;
  /// A string field, or "" when absent or not a string.
  std::string Text(std::string_view name) const;
};

class Trace {
 public:
  using Listener = Listeners<const TraceEvent&>::Listener;

  /// Hears the engine's log and carries it as "log", "warning" and "error" events.
  explicit Trace(Engine& engine);

  void Emit(const TraceEvent& event);
  /// {"kind": kind, "value": value}: the game state, the panel shown.
  void EmitValue(std::string_view kind, std::string value);

  /// Listeners hear every event until their subscription goes.
  Subscription AddListener(Listener listener) { return _listeners.Add(std::move(listener)); }

 private:
  Listeners<const TraceEvent&> _listeners;
  Subscription _logLines;
};

}  // namespace platform
