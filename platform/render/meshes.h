#pragma once
// Triangle geometry of the built-in shapes and of model assets, ready for the GPU.

#include <cstdint>
#include <vector>

#include "platform/render.h"

namespace platform::render {

struct MeshVertex {
  Vector3 position;
  Vector3 normal;
};

/// Triangles clockwise seen from the front, the way the renderer culls.
struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<uint32_t> indices;
};

/// How finely curved shapes are cut: coarse is for shadows, whose outline alone shows.
enum class Detail { Fine, Coarse };

MeshData BuildPrimitive(PrimitiveShape shape, Detail detail = Detail::Fine);
/// Copy of a model, shaded flat unless it has its vertices' normals; triangles with an index out
/// of range are left out and counted in skipped.
MeshData BuildModel(const Model& model, int& skipped);

}  // namespace platform::render
