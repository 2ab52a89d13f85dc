/*
 * Draws the scene through a SceneRenderer, or repeats a kept picture during a hold, then lets the
 * overlays draw on top. The graphics objects are made by the first Render and again by the next
 * one after DropGraphics.
 */
#include <algorithm>

#include "platform/camera.h"
#include "platform/gl/scene_renderer.h"
#include "platform/render.h"

namespace platform {

Renderer::Renderer(Engine& engine) : Subsystem(SubsystemOrder::kRenderer), _engine(engine) {}

Renderer::~Renderer() = default;

void Renderer::AddOverlay(Overlay* overlay) {
  if (overlay && std::find(_overlays.begin(), _overlays.end(), overlay) == _overlays.end())
    _overlays.push_back(overlay);
}

void Renderer::RemoveOverlay(Overlay* overlay) { std::erase(_overlays, overlay); }

void Renderer::Render() {
  if (!_gl) _gl = std::make_unique<gl::SceneRenderer>(_engine.log());
  Vector2 size = _engine.input().screenSize;
  // At least one pixel each way, since the aspect ratio divides by the height.
  int width = std::max(1, static_cast<int>(size.x)), height = std::max(1, static_cast<int>(size.y));
  // A hold shows the picture drawn when it began, kept once; the kick waits for its end.
  ViewFeel* feel = _engine.FindService<ViewFeel>();
  bool held = feel && feel->isHolding();
  // A resize during a hold makes ShowKeptPicture fail, so the scene is drawn and kept again at the
  // new size.
  if (!held || feel->holdNumber() != _keptHold || !_gl->ShowKeptPicture(width, height)) {
    _stats = _gl->Draw(_engine.scene(), _engine.scene().FindFirst<Camera>(), width, height,
                       feel ? feel->kickRotation() : Quaternion::identity(), flatShading);
    if (held) {
      _gl->KeepPicture(width, height);
      _keptHold = feel->holdNumber();
    }
  }
  if (feel) feel->Advance(_engine.time().unscaledDeltaTime);
  // A copy: an overlay may remove itself while drawing.
  std::vector<Overlay*> overlays = _overlays;
  // Drawn after KeepPicture, so overlays stay live during a hold.
  for (Overlay* overlay : overlays) overlay->DrawOverlay(width, height);
}

void Renderer::DropGraphics() {
  _gl.reset();
  for (Overlay* overlay : _overlays) overlay->DropGraphics();
}

}  // namespace platform
