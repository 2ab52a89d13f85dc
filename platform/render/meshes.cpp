/*
 * Turns the built-in shapes and loaded models into vertex and index lists. The shapes go through
 * Builder, which hands out vertex indices, turns each triangle to match its normals and gives up
 * the finished mesh through Take(). Models bypass it: their triangles are copied in the winding
 * they came with, and broken ones are counted for the caller.
 */
#include "platform/render/meshes.h"

#include <cmath>
#include <utility>

namespace platform::render {
namespace {

class Builder {
 public:
  uint32_t Vertex(Vector3 position, Vector3 normal) {
    _mesh.vertices.push_back({position, normal});
    return static_cast<uint32_t>(_mesh.vertices.size() - 1);
  }
  // Winds the triangle so that its front faces the way its vertex normals point.
  void Triangle(uint32_t a, uint32_t b, uint32_t c) {
    // The three vertices must already be added, as their positions and normals decide the winding.
    const auto& v = _mesh.vertices;
    Vector3 face = Vector3::Cross(v[b].position - v[a].position, v[c].position - v[a].position);
    if (face.sqrMagnitude() < 1e-12f) return;  // collapsed at a pole
    // Callers may therefore list corners in either direction; the normals must point outwards.
    if (Vector3::Dot(face, v[a].normal + v[b].normal + v[c].normal) < 0) std::swap(b, c);
    _mesh.indices.insert(_mesh.indices.end(), {a, b, c});
  }
  // Corners go around the outline in order. Splitting along a to c lets one half survive where an
  // edge shrinks to a point at a pole.
  void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    Triangle(a, b, c);
    Triangle(a, c, d);
  }
  // Joins two rings of segments + 1 vertices (the seam doubled) into a band.
  void Band(uint32_t ring0, uint32_t ring1, int segments) {
    for (int i = 0; i < segments; ++i) Quad(ring0 + i, ring0 + i + 1, ring1 + i + 1, ring1 + i);
  }
  // Moves the mesh out, so it comes last.
  MeshData Take() { return std::move(_mesh); }

 private:
  MeshData _mesh;
};

// Segments around the Y axis, and rings pole to pole (even).
struct Tessellation {
  // An even ring count puts a ring exactly on the equator, where Round() splits the halves.
  int segments, rings;
};
Tessellation For(Detail detail) { return detail == Detail::Fine ? Tessellation{16, 12} : Tessellation{8, 6}; }

Vector3 Around(float angle, float radius, float y) { return {radius * std::cos(angle), y, radius * std::sin(angle)}; }

MeshData Box() {
  Builder b;
  for (int axis = 0; axis < 3; ++axis) {
    for (float sign : {-1.0f, 1.0f}) {
      Vector3 n, u, v;
      n[axis] = sign;
      u[(axis + 1) % 3] = 0.5f;
      v[(axis + 2) % 3] = 0.5f;
      Vector3 c = n * 0.5f;
      // The order in which the arguments run is unspecified, but each index stays with its own
      // corner. Faces share no vertices, which keeps the edges sharp: 24 in all.
      b.Quad(b.Vertex(c - u - v, n), b.Vertex(c + u - v, n), b.Vertex(c + u + v, n), b.Vertex(c - u + v, n));
    }
  }
  return b.Take();
}

// A sphere of radius 0.5 whose upper half is raised by stretch and lower half lowered by it;
// the two equators are joined by a straight band (the capsule's body).
MeshData Round(float stretch, Tessellation t) {
  const int segments = t.segments, rings = t.rings;
  Builder b;
  uint32_t previous = 0;
  // With 6 rings, r runs from 0 to 7: 0 to 3 are the upper half, and 4 repeats ring 3 shifted
  // down. At stretch 0 the two equators coincide and Triangle() drops the band between them.
  for (int r = 0; r <= rings + 1; ++r) {
    // The equator appears twice, once for each half.
    int ring = r <= rings / 2 ? r : r - 1;
    float shift = r <= rings / 2 ? stretch : -stretch;
    float polar = kPi * ring / rings;
    uint32_t first = 0;
    // The last vertex repeats the first one's place, closing the seam as Band() expects.
    for (int s = 0; s <= segments; ++s) {
      Vector3 n = Around(2 * kPi * s / segments, std::sin(polar), std::cos(polar));
      uint32_t index = b.Vertex(n * 0.5f + Vector3(0, shift, 0), n);
      if (s == 0) first = index;
    }
    if (r > 0) b.Band(previous, first, segments);
    previous = first;
  }
  return b.Take();
}

MeshData Cylinder(Tessellation t) {
  const int segments = t.segments;
  Builder b;
  uint32_t rings[2];
  for (int side = 0; side < 2; ++side) {
    float y = side == 0 ? 1.0f : -1.0f;
    for (int s = 0; s <= segments; ++s) {
      float a = 2 * kPi * s / segments;
      uint32_t index = b.Vertex(Around(a, 0.5f, y), Around(a, 1, 0));
      if (s == 0) rings[side] = index;
    }
  }
  b.Band(rings[0], rings[1], segments);
  // The caps get rim vertices of their own, because their normals point along Y while the side's
  // point outwards.
  for (float y : {1.0f, -1.0f}) {
    Vector3 n{0, y, 0};
    uint32_t centre = b.Vertex({0, y, 0}, n);
    uint32_t first = 0;
    for (int s = 0; s <= segments; ++s) {
      uint32_t index = b.Vertex(Around(2 * kPi * s / segments, 0.5f, y), n);
      if (s == 0) first = index;
    }
    for (int s = 0; s < segments; ++s) b.Triangle(centre, first + s, first + s + 1);
  }
  return b.Take();
}

MeshData Plane() {
  Builder b;
  Vector3 up = Vector3::up();
  b.Quad(b.Vertex({-5, 0, -5}, up), b.Vertex({5, 0, -5}, up), b.Vertex({5, 0, 5}, up), b.Vertex({-5, 0, 5}, up));
  return b.Take();
}

}  // namespace

// Detail changes only the round shapes; Box and Plane are the same at either level.
MeshData BuildPrimitive(PrimitiveShape shape, Detail detail) {
  switch (shape) {
    case PrimitiveShape::Box: return Box();
    case PrimitiveShape::Sphere: return Round(0, For(detail));
    case PrimitiveShape::Capsule: return Round(0.5f, For(detail));
    case PrimitiveShape::Cylinder: return Cylinder(For(detail));
    case PrimitiveShape::Plane: return Plane();
  }
  return Box();
}

MeshData BuildModel(const Model& model, int& skipped) {
  MeshData mesh;
  skipped = 0;
  const int count = static_cast<int>(model.vertices.size());
  // A normal count that does not match falls back to flat shading.
  const bool smooth = model.normals.size() == model.vertices.size();
  for (size_t t = 0; t + 2 < model.triangles.size(); t += 3) {
    int i[3] = {model.triangles[t], model.triangles[t + 1], model.triangles[t + 2]};
    if (i[0] < 0 || i[1] < 0 || i[2] < 0 || i[0] >= count || i[1] >= count || i[2] >= count) {
      ++skipped;
      continue;
    }
    Vector3 a = model.vertices[i[0]], b = model.vertices[i[1]], c = model.vertices[i[2]];
    // Follows the model's own winding, so a triangle listed backwards gets a normal facing the
    // other way.
    Vector3 n = Vector3::Cross(b - a, c - a).normalized();
    auto normal = [&](int k) { return smooth ? model.normals[i[k]] : n; };
    // Each triangle gets three fresh vertices, as a shared one could not hold a different flat
    // normal for each face.
    auto base = static_cast<uint32_t>(mesh.vertices.size());
    mesh.vertices.insert(mesh.vertices.end(), {{a, normal(0)}, {b, normal(1)}, {c, normal(2)}});
    mesh.indices.insert(mesh.indices.end(), {base, base + 1, base + 2});
  }
  // Leftover indices count as one skipped triangle: 7 indices give two triangles and one skipped.
  if (model.triangles.size() % 3 != 0) ++skipped;
  return mesh;
}

}  // namespace platform::render
