#pragma once
// The run's trace: one event a line (log lines, analytics, preference writes, haptics, game
// state, panels, social). Services emit here; the binary writes JSON lines, tests listen.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace platform {

class Engine;

struct TraceEvent {
  using Value = std::variant<std::string, int64_t, double, bool>;
  std::string kind;  // "log", "warning", "error", "analytics", "prefs", "haptic", "state", "panel", "social"
  std::vector<std::pair<std::string, Value>> fields;

  /// A field by name, or null.
  const Value* Find(std::string_view name) const;
  /// A string field, or "" when absent or not a string.
  std::string Text(std::string_view name) const;
};

class Trace {
 public:
  using Listener = std::function<void(const TraceEvent&)>;

  /// Hears the engine's log and carries it as "log", "warning" and "error" events.
  explicit Trace(Engine& engine);
  ~Trace();

  void Emit(const TraceEvent& event);
  /// {"kind": kind, "value": value}: the game state, the panel shown.
  void EmitValue(std::string_view kind, std::string value);

  uint64_t AddListener(Listener listener);
  void RemoveListener(uint64_t id);

 private:
  Engine& _engine;
  uint64_t _logListener = 0;
  std::vector<std::pair<uint64_t, Listener>> _listeners;
  uint64_t _nextId = 1;
};

}  // namespace platform
