/*
 * Fills tables of function pointers for SDL and its mixer, by name from the shared libraries
 * natively, or from linked addresses in the browser build. The open functions publish each table
 * through a global that Sdl() and Mixer() read, so an open must succeed before either is called.
 * Natively the first attempt decides: its result, success or failure, is what later calls get.
 */
#include "platform/sdl/library.h"

#ifndef __EMSCRIPTEN__
#include <dlfcn.h>
#endif

#include <cstdlib>

namespace platform::sdl {

namespace {

#ifdef __EMSCRIPTEN__
template <class Table>
const Table* Linked(Table table) {
  static const Table linked = table;
  return &linked;
}
#else
// Every function of the table from the library of that name, or null with why.
template <class Table, class Fill>
const Table* Opened(const char* file, Fill fill, std::string& why) {
  // One set per instantiation, so SDL and the mixer keep separate results. After a failed try,
  // later calls return null with the same reason.
  static const Table* opened = nullptr;
  static std::string failure;
  static bool tried = false;
  if (!tried) {
    tried = true;
    // Kept open until the process ends: SDL's threads may outlive any owner here.
    if (void* handle = dlopen(file, RTLD_NOW | RTLD_LOCAL)) {
      static Table table;
      // A table with a missing function is never published, so callers need not check single
      // pointers.
      const char* missing = fill(handle, table);
      if (!missing)
        opened = &table;
      else
        failure = std::string(file) + " has no " + missing;
    } else {
      failure = dlerror();
    }
  }
  if (!opened) why = failure;
  return opened;
}

template <class Pointer>
bool Resolve(void* handle, const char* name, Pointer& pointer) {
  pointer = reinterpret_cast<Pointer>(dlsym(handle, name));
  return pointer != nullptr;
}
#endif

const Library* g_sdl = nullptr;
const MixerLibrary* g_mixer = nullptr;

}  // namespace

#define SLING_LINK(name) table.name = &::name;
// Returns from the enclosing fill function at the first name that does not resolve, which becomes
// the one named in the failure.
#define SLING_RESOLVE(name) \
  if (!Resolve(handle, #name, table.name)) return #name;

const Library* OpenSdl(std::string& why) {
#ifdef __EMSCRIPTEN__
  (void)why;
  Library table;
  SLING_SDL_FUNCTIONS(SLING_LINK)
  return g_sdl = Linked(table);
#else
  return g_sdl = Opened<Library>(
             "libSDL2-2.0.so.0",
             [](void* handle, Library& table) -> const char* {
               SLING_SDL_FUNCTIONS(SLING_RESOLVE)
               return nullptr;
             },
             why);
#endif
}

const MixerLibrary* OpenMixer(std::string& why) {
  // SDL goes first, so Sdl() is usable whenever this succeeds.
  if (!OpenSdl(why)) return nullptr;
#ifdef __EMSCRIPTEN__
  MixerLibrary table;
  SLING_MIXER_FUNCTIONS(SLING_LINK)
  return g_mixer = Linked(table);
#else
  return g_mixer = Opened<MixerLibrary>(
             "libSDL2_mixer-2.0.so.0",
             [](void* handle, MixerLibrary& table) -> const char* {
               SLING_MIXER_FUNCTIONS(SLING_RESOLVE)
               return nullptr;
             },
             why);
#endif
}

#undef SLING_LINK
#undef SLING_RESOLVE

const Library& Sdl() {
  if (!g_sdl) std::abort();  // a caller that did not open it first
  return *g_sdl;
}

const MixerLibrary& Mixer() {
  if (!g_mixer) std::abort();
  return *g_mixer;
}

}  // namespace platform::sdl
