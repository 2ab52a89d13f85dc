#pragma once
// Drawing for tests: Mesa's software renderer and a screenshot read back for checks.
// Include it once per test program.

#include <stb_image.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gl/sanitizer_leaks.h"
#include "platform/math.h"

namespace platform::test {

/// Draws with Mesa's software renderer unless the environment says otherwise.
inline void UseSoftwareGl() {
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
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
