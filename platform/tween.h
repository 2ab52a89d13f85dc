#pragma once
// Tweens and sequences, advanced once per frame by the tween service.

namespace platform {

class Engine;

class TweenService {
 public:
  explicit TweenService(Engine& engine) : _engine(engine) {}
  /// Advances every running tween and sequence by the frame time, in creation order.
  void Update(float deltaTime);

 private:
  Engine& _engine;
};

}  // namespace platform
