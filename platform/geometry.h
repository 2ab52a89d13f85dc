#pragma once
// Solid geometry that other services can read without knowing who holds it: navigation bakes
// its surfaces from the sources below a surface's object, and cuts the solid shapes of its
// obstacles out of them.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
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

/// Implemented by components that fill a box of space (collider shapes): services that keep
/// clear of solids read how far one reaches without knowing its shape.
class SolidShape {
 public:
  virtual ~SolidShape() = default;
  /// The box the shape fills, in its object's own space; none for one that fills nothing solid
  /// (a trigger).
  virtual std::optional<Bounds> SolidBox() const = 0;
};

/// Why a triangle list does not index vertexCount vertices as triples, or "".
inline std::string TriangleIndexProblem(std::span<const int> triangles, size_t vertexCount) {
  if (triangles.size() % 3 != 0)
    return "holds " + std::to_string(triangles.size()) + " indices, which is not a whole number of triangles";
  for (size_t i = 0; i < triangles.size(); ++i)
    if (triangles[i] < 0 || static_cast<size_t>(triangles[i]) >= vertexCount)
      return "index " + std::to_string(triangles[i]) + " at [" + std::to_string(i) + "] is outside the " +
             std::to_string(vertexCount) + " vertices";
  return "";
}

}  // namespace platform
