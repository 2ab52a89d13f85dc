#pragma once
// Sanitizer builds of programs that draw: Mesa, X and SDL keep allocations for the life of the
// process, which are not ours to free. Mesa's software driver is kept loaded to the end, so that
// the leak checker can still name it when it reports. Include this in one file per program.

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libGLX\nleak:libGL\nleak:libX11\nleak:libxcb\nleak:libLLVM\nleak:dri\nleak:libSDL2\n"
         "leak:libdbus\nleak:libglapi\nleak:libgallium\n";
}

// The leak checker finds the thread-local blocks of loaded libraries by guessing their layout
// from their address; for the software driver's it can guess a range that is not memory and
// crash at exit, depending on where the driver happened to be loaded. Those blocks hold nothing
// of ours.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }

[[maybe_unused]] static void* const keptSoftwareDriver = dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
                                                                RTLD_LAZY | RTLD_NODELETE);
#endif
