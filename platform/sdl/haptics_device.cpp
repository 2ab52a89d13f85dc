#include "platform/sdl/haptics_device.h"

#include <SDL.h>

#include <memory>

namespace platform {

namespace {

// A light tap: both motors at a quarter, briefly.
constexpr Uint16 kSoftLowFrequency = 0x4000;   // of 0xFFFF
constexpr Uint16 kSoftHighFrequency = 0x4000;  // of 0xFFFF
constexpr Uint32 kSoftDuration = 40;           // [Units: ms]

class Rumble {
 public:
  Rumble() = default;
  ~Rumble() {
    if (_controller) SDL_GameControllerClose(_controller);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  }
  Rumble(const Rumble&) = delete;
  Rumble& operator=(const Rumble&) = delete;

  void Soft() {
    // Controllers come and go; look again whenever the last one is gone.
    if (_controller && !SDL_GameControllerGetAttached(_controller)) {
      SDL_GameControllerClose(_controller);
      _controller = nullptr;
    }
    for (int i = 0; !_controller && i < SDL_NumJoysticks(); ++i)
      if (SDL_IsGameController(i)) _controller = SDL_GameControllerOpen(i);
    if (_controller) SDL_GameControllerRumble(_controller, kSoftLowFrequency, kSoftHighFrequency, kSoftDuration);
  }

 private:
  SDL_GameController* _controller = nullptr;
};

}  // namespace

bool AttachControllerRumble(HapticService& haptics) {
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return false;
  auto rumble = std::make_shared<Rumble>();
  haptics.SetDevice([rumble] { rumble->Soft(); });
  return true;
}

}  // namespace platform
