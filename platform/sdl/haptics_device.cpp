#include "platform/sdl/haptics_device.h"

#include <memory>
#include <string>

#include "platform/sdl/library.h"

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
    if (_controller) sdl::Sdl().SDL_GameControllerClose(_controller);
    sdl::Sdl().SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  }
  Rumble(const Rumble&) = delete;
  Rumble& operator=(const Rumble&) = delete;

  void Soft() {
    // Controllers come and go; look again whenever the last one is gone.
    if (_controller && !sdl::Sdl().SDL_GameControllerGetAttached(_controller)) {
      sdl::Sdl().SDL_GameControllerClose(_controller);
      _controller = nullptr;
    }
    for (int i = 0; !_controller && i < sdl::Sdl().SDL_NumJoysticks(); ++i)
      if (sdl::Sdl().SDL_IsGameController(i)) _controller = sdl::Sdl().SDL_GameControllerOpen(i);
    if (_controller)
      sdl::Sdl().SDL_GameControllerRumble(_controller, kSoftLowFrequency, kSoftHighFrequency, kSoftDuration);
  }

 private:
  SDL_GameController* _controller = nullptr;
};

}  // namespace

bool AttachControllerRumble(HapticService& haptics) {
  std::string why;
  if (!sdl::OpenSdl(why) || sdl::Sdl().SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return false;
  auto rumble = std::make_shared<Rumble>();
  haptics.SetDevice([rumble] { rumble->Soft(); });
  return true;
}

}  // namespace platform
