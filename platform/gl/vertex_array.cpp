/*
 * Sets up a vertex array whose attribute locations follow the order of the list, so that order
 * must match the shader's.
 */
#include "platform/gl/vertex_array.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

namespace platform::gl {

void MakeVertexArray(unsigned& vao, unsigned& vbo, size_t stride, std::initializer_list<FloatAttribute> attributes) {
  glGenVertexArrays(1, &vao);
  glGenBuffers(1, &vbo);
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  GLuint location = 0;
  for (const FloatAttribute& a : attributes) {
    glEnableVertexAttribArray(location);
    // Records the buffer bound at this moment, so the bind above must come first.
    glVertexAttribPointer(location++, a.floats, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride),
                          reinterpret_cast<const void*>(a.offset));
  }
}

}  // namespace platform::gl
