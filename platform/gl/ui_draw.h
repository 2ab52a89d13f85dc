#pragma once
// Draws the interface's draw list with OpenGL 3.3: coloured and textured quads, and text from
// a glyph atlas of DejaVu Sans. Needs a current GL context; GL objects are made on first draw.

#include <memory>
#include <span>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace platform {

namespace detail {
struct UiDrawerGl;
}

class UiDrawer {
 public:
  explicit UiDrawer(Log& log);
  ~UiDrawer();
  UiDrawer(const UiDrawer&) = delete;
  UiDrawer& operator=(const UiDrawer&) = delete;

  /// Draws the items in order over whatever is in the frame buffer, on a screen of that size.
  void Draw(std::span<const UiDrawItem> items, int widthPx, int heightPx);
  /// Frees the GL objects while their context is current; the next Draw makes them anew.
  void DropGraphics();

 private:
  Log& _log;
  std::unique_ptr<detail::UiDrawerGl> _gl;
};

/// The interface drawn over the 3D view: engine.Service<UiOverlay>() once in a windowed run
/// adds it to the renderer's overlays.
class UiOverlay final : public Overlay {
 public:
  explicit UiOverlay(Engine& engine);
  ~UiOverlay();
  UiOverlay(const UiOverlay&) = delete;
  UiOverlay& operator=(const UiOverlay&) = delete;

  void DrawOverlay(int widthPx, int heightPx) override;
  void DropGraphics() override { _drawer.DropGraphics(); }

 private:
  Engine& _engine;
  UiDrawer _drawer;
};

}  // namespace platform
