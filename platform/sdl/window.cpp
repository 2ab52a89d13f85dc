#include "platform/window.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "platform/gl/scene_renderer.h"
#include "platform/render.h"
#include "platform/sdl/library.h"
#include "platform/sdl/pointer_events.h"

namespace platform {

#ifdef __EMSCRIPTEN__
constexpr bool kInBrowser = true;
#else
constexpr bool kInBrowser = false;
#endif

namespace {
bool IsSet(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value;
}
}  // namespace

// An empty result means that opening may go ahead; a driver named in SDL_VIDEODRIVER is enough,
// since it may need no display.
std::string NoDisplayReason() {
  if (IsSet("SDL_VIDEODRIVER") || IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY")) return "";
  return "no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set; to draw without one, "
         "try xvfb-run)";
}

struct Window::Impl {
  Engine& engine;
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  bool sdlStarted = false;
  bool fixedFrameTime = false;
  std::string error;
  sdl::PointerEvents pointer;

  explicit Impl(Engine& e) : engine(e) {}

  Vector2 windowSize() const {
    int w = 0, h = 0;
    sdl::Sdl().SDL_GetWindowSize(window, &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
  }
  Vector2 drawableSize() const {
    int w = 0, h = 0;
    sdl::Sdl().SDL_GL_GetDrawableSize(window, &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
  }
  void ApplySettings() {
#ifndef __EMSCRIPTEN__  // the browser paces its frames (platform/web/run_window.cpp)
    // Without vertical sync the frame cap of the loop paces the frames; frames at a fixed
    // frame time are paced by neither.
    sdl::Sdl().SDL_GL_SetSwapInterval(engine.app().vSyncCount > 0 && !fixedFrameTime ? 1 : 0);
#endif
  }
  bool Open(const WindowOptions& options) {
    fixedFrameTime = options.fixedDeltaTime > 0;
    if (error = NoDisplayReason(); !error.empty()) return false;
    std::string why;
    if (!sdl::OpenSdl(why)) {
      error = "cannot load SDL: " + why;
      return false;
    }
    // Touches arrive as touches only, so that a finger is not also a mouse.
    sdl::Sdl().SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    sdl::Sdl().SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // With only X named, no probe for a Wayland server that is not there.
    if (!std::getenv("SDL_VIDEODRIVER") && !IsSet("WAYLAND_DISPLAY"))
      sdl::Sdl().SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (sdl::Sdl().SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      const char* display = std::getenv("DISPLAY");
      error = IsSet("SDL_VIDEODRIVER") || !IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY")
                  ? std::string("cannot start the video system: ") + sdl::Sdl().SDL_GetError()
                  : "cannot reach the display '" + std::string(display) + "' that DISPLAY names (" +
                        sdl::Sdl().SDL_GetError() + ")";
      return false;
    }
    sdlStarted = true;
    // With no display to reach, SDL falls back to drawing off screen: a window nobody would
    // see, so only a run that names that driver in SDL_VIDEODRIVER gets one.
    bool offscreen = std::string_view(sdl::Sdl().SDL_GetCurrentVideoDriver()) == "offscreen";
    if (offscreen && !std::getenv("SDL_VIDEODRIVER")) {
      error =
          "no display to show the window on (none of the display servers that DISPLAY and WAYLAND_DISPLAY "
          "name can be reached)";
      return false;
    }
#ifdef __EMSCRIPTEN__  // WebGL 2
    sdl::Sdl().SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    sdl::Sdl().SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    sdl::Sdl().SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
#else
    sdl::Sdl().SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    sdl::Sdl().SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    sdl::Sdl().SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
#endif
    sdl::Sdl().SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    sdl::Sdl().SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);

    int width = std::max(options.width, 16), height = std::max(options.height, 16);
    SDL_Rect usable;
    // A page's canvas takes the size the page gives it, whatever the screen.
    if (!kInBrowser && !offscreen && sdl::Sdl().SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 0 &&
        height > usable.h * 9 / 10) {
      float shrink = usable.h * 0.9f / height;
      const int asked = width, askedHeight = height;
      width = std::max(16, static_cast<int>(width * shrink));
      height = std::max(16, static_cast<int>(height * shrink));
      engine.log().Warning("window: " + std::to_string(asked) + "x" + std::to_string(askedHeight) +
                           " does not fit the screen's " + std::to_string(usable.w) + "x" + std::to_string(usable.h) +
                           " usable pixels; it opens at " + std::to_string(width) + "x" + std::to_string(height));
      // A picture of another size than asked for would pass unnoticed.
      if (!options.screenshotPath.empty())
        engine.log().Warning(
            "window: give the display more height for a screenshot of the size asked for "
            "(xvfb-run -s \"-screen 0 1280x1280x24\")");
    }
    window = sdl::Sdl().SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                         height, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) {
      error = std::string("cannot open the window: ") + sdl::Sdl().SDL_GetError();
      return false;
    }
    context = sdl::Sdl().SDL_GL_CreateContext(window);
    if (!context) {
      error = std::string("cannot make an OpenGL 3.3 core context: ") + sdl::Sdl().SDL_GetError();
      return false;
    }
    sdl::Sdl().SDL_GL_MakeCurrent(window, context);
    ApplySettings();
    engine.input().screenSize = drawableSize();
    return true;
  }
  ~Impl() {
    if (context) {
      // The renderer's buffers belong to this context: free them while it is current.
      if (Renderer* renderer = engine.FindService<Renderer>()) renderer->DropGraphics();
      sdl::Sdl().SDL_GL_DeleteContext(context);
    }
    if (window) sdl::Sdl().SDL_DestroyWindow(window);
    if (sdlStarted) sdl::Sdl().SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
};

// The result of Open can be dropped because every failure in it leaves the context null, which
// isOpen tests.
Window::Window(Engine& engine, const WindowOptions& options) : _impl(std::make_unique<Impl>(engine)) {
  _impl->Open(options);
}

// Defined here because destroying the unique_ptr needs the complete Impl.
Window::~Window() = default;

bool Window::isOpen() const { return _impl->context != nullptr; }

const std::string& Window::error() const { return _impl->error; }

bool Window::PumpEvents() {
  Impl& w = *_impl;
  bool open = true;
  SDL_Event event;
  while (sdl::Sdl().SDL_PollEvent(&event)) {
    if (event.type == SDL_QUIT) open = false;
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
      w.engine.input().screenSize = w.drawableSize();
    w.pointer.Handle(event, w.engine.input(), w.windowSize(), w.drawableSize(), w.engine.app().multiTouchEnabled);
  }
  w.ApplySettings();  // the game may change them at any time
  return open;
}

void Window::Present() { sdl::Sdl().SDL_GL_SwapWindow(_impl->window); }

bool Window::SaveScreenshot(const std::string& path) {
  Vector2 size = _impl->drawableSize();
  return gl::SaveFramebufferPng(path, static_cast<int>(size.x), static_cast<int>(size.y), _impl->error);
}

}  // namespace platform
