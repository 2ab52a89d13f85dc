/*
 * Copies the back buffer into memory, turns it upright, makes it opaque and writes it out as a
 * PNG. It works on the context that is current, so the frame must be drawn already.
 */
#include <vector>

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "platform/gl/scene_renderer.h"

namespace platform::gl {

bool SaveFramebufferPng(const std::string& path, int widthPx, int heightPx, std::string& error) {
  if (widthPx <= 0 || heightPx <= 0) {
    error = "nothing to save: the drawable is empty";
    return false;
  }
  const size_t row = static_cast<size_t>(widthPx) * 4;
  std::vector<unsigned char> pixels(row * heightPx);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // Read before the buffers are swapped: after a swap the back buffer's contents are undefined.
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, widthPx, heightPx, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  // GL rows run bottom-up; the image's top-down. Blending leaves alpha below one: opaque it.
  std::vector<unsigned char> image(pixels.size());
  for (int y = 0; y < heightPx; ++y) {
    // With a height of 3, image row 0 comes from GL row 2.
    const unsigned char* from = pixels.data() + row * (heightPx - 1 - y);
    unsigned char* to = image.data() + row * y;
    for (size_t i = 0; i < row; i += 4) {
      to[i] = from[i], to[i + 1] = from[i + 1], to[i + 2] = from[i + 2], to[i + 3] = 255;
    }
  }
  if (!stbi_write_png(path.c_str(), widthPx, heightPx, 4, image.data(), static_cast<int>(row))) {
    error = "cannot write '" + path + "'";
    return false;
  }
  return true;
}

}  // namespace platform::gl
