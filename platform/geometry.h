#pragma once
// Solid geometry that other services can read without knowing who holds it: navigation bakes
// its surfaces from the sources below a surface's object.

#include <cstdint>
#include <vector>

#include "platform/math.h"

namespace platform {

/// Implemented by components that carry solid triangles (colliders, meshes).
class GeometrySource {
 public:
  virtual ~GeometrySource() = default;
  /// Appends this source's triangles in world space; indices refer into vertices.
  virtual void AppendWorldTriangles(std::vector<Vector3>& vertices, std::vector<uint32_t>& indices) const = 0;
};

}  // namespace platform
