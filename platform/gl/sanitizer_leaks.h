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

[[maybe_unused]] static void* const keptSoftwareDriver = dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
                                                                RTLD_LAZY | RTLD_NODELETE);
#endif
