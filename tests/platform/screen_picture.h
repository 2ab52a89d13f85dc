#pragma once
// Drawing for tests: Mesa's software renderer, a screenshot read back for checks, and the
// leaks of the system's GL and X libraries that the leak checker must not blame on us.
// Include it once per test program.

#include <dlfcn.h>
#include <stb_image.h>

#include <cstdlib>

#include <string>
#include <vector>

#include "platform/math.h"

// Mesa and X keep allocations for the life of the process; they are not ours to free.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libGLX\nleak:libGL\nleak:libX11\nleak:libxcb\nleak:libLLVM\nleak:dri\nleak:libSDL2\n"
         "leak:libdbus\nleak:libglapi\nleak:libgallium\n";
}

namespace platform::test {

/// Draws with Mesa's software renderer unless the environment says otherwise.
inline void UseSoftwareGl() {
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
  // Mesa unloads its software driver when the context goes; kept loaded, the leak checker can
  // still name it at exit and the suppressions above apply.
  dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_LAZY | RTLD_NODELETE);
}

struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  // Screen pixels count from the bottom left; the picture's rows from the top.
  Color At(Vector2 screen) const {
    int x = Clamp(static_cast<int>(screen.x), 0, width - 1);
    int y = Clamp(height - 1 - static_cast<int>(screen.y), 0, height - 1);
    const unsigned char* c = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return {c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f};
  }
  /// At a projected point (its depth ignored).
  Color At(Vector3 screen) const { return At(Vector2{screen.x, screen.y}); }
};

/// The PNG at path; an empty picture when it cannot be read.
inline Picture LoadPicture(const std::string& path) {
  Picture picture;
  int channels = 0;
  unsigned char* data = stbi_load(path.c_str(), &picture.width, &picture.height, &channels, 3);
  if (data)
    picture.rgb.assign(data, data + static_cast<size_t>(picture.width) * picture.height * 3);
  stbi_image_free(data);
  return picture;
}

}  // namespace platform::test
