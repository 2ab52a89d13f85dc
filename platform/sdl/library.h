#pragma once
// SDL and its mixer, opened when a run first asks for a window, a controller or a sound
// output. A headless run never loads them: with the mixer's decoders they are some sixty shared
// libraries, a third of a one-frame run's time. The web build links them and opens nothing.

#include <SDL.h>
#include <SDL_mixer.h>

#include <string>

namespace platform::sdl {

// clang-format off: a function a line
#define SLING_SDL_FUNCTIONS(X)     \
  X(SDL_CreateWindow)              \
  X(SDL_Delay)                     \
  X(SDL_DestroyWindow)             \
  X(SDL_free)                      \
  X(SDL_GameControllerClose)       \
  X(SDL_GameControllerGetAttached) \
  X(SDL_GameControllerOpen)        \
  X(SDL_GameControllerRumble)      \
  X(SDL_GetCurrentVideoDriver)     \
  X(SDL_GetDisplayUsableBounds)    \
  X(SDL_GetError)                  \
  X(SDL_GetPerformanceCounter)     \
  X(SDL_GetPerformanceFrequency)   \
  X(SDL_GetWindowSize)             \
  X(SDL_GL_CreateContext)          \
  X(SDL_GL_DeleteContext)          \
  X(SDL_GL_GetDrawableSize)        \
  X(SDL_GL_MakeCurrent)            \
  X(SDL_GL_SetAttribute)           \
  X(SDL_GL_SetSwapInterval)        \
  X(SDL_GL_SwapWindow)             \
  X(SDL_InitSubSystem)             \
  X(SDL_IsGameController)          \
  X(SDL_malloc)                    \
  X(SDL_NumJoysticks)              \
  X(SDL_PollEvent)                 \
  X(SDL_QuitSubSystem)             \
  X(SDL_SetHint)

#define SLING_MIXER_FUNCTIONS(X) \
  X(Mix_AllocateChannels)        \
  X(Mix_CloseAudio)              \
  X(Mix_FreeChunk)               \
  X(Mix_HaltChannel)             \
  X(Mix_LoadWAV)                 \
  X(Mix_MasterVolume)            \
  X(Mix_OpenAudio)               \
  X(Mix_PlayChannel)             \
  X(Mix_Volume)
// clang-format on

#define SLING_POINTER(name) decltype(&::name) name = nullptr;
struct Library {
  SLING_SDL_FUNCTIONS(SLING_POINTER)
};
struct MixerLibrary {
  SLING_MIXER_FUNCTIONS(SLING_POINTER)
};
#undef SLING_POINTER

/// SDL, opened on the first call; null, with why, when it cannot be.
const Library* OpenSdl(std::string& why);
/// SDL once OpenSdl has succeeded.
const Library& Sdl();
/// The mixer (and SDL), opened on the first call; null, with why, when it cannot be.
const MixerLibrary* OpenMixer(std::string& why);
/// The mixer once OpenMixer has succeeded.
const MixerLibrary& Mixer();

}  // namespace platform::sdl
