#pragma once
// A solid box for navigation tests and benchmarks to bake, and a prop for agents to walk round:
// size in the object's own space, centred on its pivot.

#include <optional>

#include "platform/geometry.h"
#include "platform/navigation.h"
#include "platform/scene.h"

namespace platform::testing {

class BoxGeometry : public Component, public GeometrySource {
 public:
  Vector3 size = Vector3::one();  // [Units: m]

  void AppendWorldTriangles(std::vector<Vector3>& vertices, std::vector<uint32_t>& indices) const override {
    const uint32_t base = uint32_t(vertices.size());
    for (int c = 0; c < 8; ++c)
      vertices.push_back(transform().TransformPoint(
          Vector3::Scale(size * 0.5f, {c & 1 ? 1.0f : -1.0f, c & 2 ? 1.0f : -1.0f, c & 4 ? 1.0f : -1.0f})));
    static constexpr uint32_t kFaces[12][3] = {{0, 1, 3}, {0, 3, 2}, {4, 6, 7}, {4, 7, 5}, {0, 4, 5}, {0, 5, 1},
                                               {2, 3, 7}, {2, 7, 6}, {0, 2, 6}, {0, 6, 4}, {1, 5, 7}, {1, 7, 3}};
    for (const auto& f : kFaces)
      for (uint32_t i : f) indices.push_back(base + i);
  }
};

class Crate : public Component, public NavCarver, public SolidShape {
 public:
  Vector3 size = Vector3::one();  // [Units: m]
  std::optional<Bounds> SolidBox() const override { return Bounds{{}, size * 0.5f}; }
};

/// A box whose top face lies at topY, centred on (x, z) in the world.
inline GameObject& AddBox(Scene& scene, Vector3 size, float x, float topY, float z, Transform* parent = nullptr) {
  GameObject& o = scene.CreateObject("Box", parent);
  o.transform().SetPosition({x, topY - size.y * 0.5f, z});
  o.AddComponent<BoxGeometry>().size = size;
  return o;
}

}  // namespace platform::testing
