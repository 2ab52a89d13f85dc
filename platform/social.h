#pragma once
// The social-network SDK, initialised once at start-up with no callbacks.

namespace platform {

class Engine;

class SocialSdk {
 public:
  explicit SocialSdk(Engine& engine) : _engine(engine) {}
  /// Records "initialised" in the trace ("social").
  void Initialize();
  bool initialized() const { return _initialized; }

 private:
  Engine& _engine;
  bool _initialized = false;
};

}  // namespace platform
