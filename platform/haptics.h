#pragma once
// Haptic pulses. Every pulse is recorded; a device pulses too when one is attached.

#include <functional>

namespace platform {

class Engine;

class HapticService {
 public:
  explicit HapticService(Engine& engine) : _engine(engine) {}
  /// A short, soft pulse (one per shot). Recorded in the trace ("haptic", pattern "soft");
  /// nothing at all while switched off.
  void SoftImpact();
  /// The player's vibration switch.
  void SetEnabled(bool enabled) { _enabled = enabled; }
  bool enabled() const { return _enabled; }
  /// Pulses given (none while switched off).
  int pulseCount() const { return _pulses; }
  /// The device side, e.g. a game controller's rumble.
  void SetDevice(std::function<void()> softImpact) { _device = std::move(softImpact); }

 private:
  Engine& _engine;
  std::function<void()> _device;
  int _pulses = 0;
  bool _enabled = true;
};

}  // namespace platform
