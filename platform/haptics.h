#pragma once
// Haptic pulses. Every pulse is recorded; a device pulses too when one is attached.

#include <functional>

namespace platform {

class Engine;

class HapticService {
 public:
  explicit HapticService(Engine& engine) : _engine(engine) {}
  /// A short, soft pulse (one per shot). Recorded in the trace ("haptic", pattern "soft").
  void SoftImpact();
  int pulseCount() const { return _pulses; }
  /// The device side, e.g. a game controller's rumble.
  void SetDevice(std::function<void()> softImpact) { _device = std::move(softImpact); }

 private:
  Engine& _engine;
  std::function<void()> _device;
  int _pulses = 0;
};

}  // namespace platform
