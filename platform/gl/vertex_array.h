#pragma once
// Vertex arrays over one buffer of interleaved float attributes.

#include <cstddef>
#include <initializer_list>

namespace platform::gl {

/// One attribute of a vertex: `floats` components, `offset` bytes from the vertex's start.
struct FloatAttribute {
  int floats;     // [Limit: 1..4]
  size_t offset;  // [Units: bytes]
};

/// Makes a vertex array and its array buffer, reading `attributes` at locations 0, 1, ... from
/// vertices `stride` bytes apart. Leaves both bound, for the caller to fill the buffer. Needs
/// a current context.
void MakeVertexArray(unsigned& vao, unsigned& vbo, size_t stride, std::initializer_list<FloatAttribute> attributes);

}  // namespace platform::gl
