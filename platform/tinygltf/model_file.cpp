// Models from glTF binaries (.glb): "models/hands#FistLeft" is the mesh FistLeft of
// <data>/models/hands.glb, its triangles with their vertices' normals. glTF is right-handed with
// fronts wound anticlockwise; our world is left-handed with fronts clockwise: z is mirrored,
// which leaves a triangle as it looks on screen, and each triangle is wound the other way. A
// mesh is taken in its own space: the placement of the nodes that hold it is the scene's.

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#include <tiny_gltf.h>

#include "platform/render.h"
#include "platform/resources.h"

namespace platform {
namespace {

// The bytes of an accessor of count elements of width bytes each, or why there are none.
struct Elements {
  const unsigned char* first = nullptr;
  size_t stride = 0;
  size_t count = 0;
};

std::string Span(const tinygltf::Model& file, int index, int componentType, int type, Elements& out) {
  if (index < 0 || index >= static_cast<int>(file.accessors.size()))
    return "names no accessor " + std::to_string(index);
  const tinygltf::Accessor& accessor = file.accessors[index];
  if (accessor.componentType != componentType || accessor.type != type)
    return "accessor " + std::to_string(index) + " holds another kind of number";
  if (accessor.sparse.isSparse) return "accessor " + std::to_string(index) + " is sparse";
  if (accessor.bufferView < 0 || accessor.bufferView >= static_cast<int>(file.bufferViews.size()))
    return "accessor " + std::to_string(index) + " has no buffer view";
  const tinygltf::BufferView& view = file.bufferViews[accessor.bufferView];
  if (view.buffer < 0 || view.buffer >= static_cast<int>(file.buffers.size()))
    return "buffer view " + std::to_string(accessor.bufferView) + " has no buffer";
  const std::vector<unsigned char>& bytes = file.buffers[view.buffer].data;
  const size_t width = static_cast<size_t>(tinygltf::GetComponentSizeInBytes(componentType)) *
                       static_cast<size_t>(tinygltf::GetNumComponentsInType(type));
  const size_t stride = view.byteStride ? view.byteStride : width;
  const size_t start = view.byteOffset + accessor.byteOffset;
  if (accessor.count > 0 &&
      (stride < width || start + (accessor.count - 1) * stride + width > view.byteOffset + view.byteLength ||
       view.byteOffset + view.byteLength > bytes.size()))
    return "accessor " + std::to_string(index) + " reaches past its buffer";
  out = {bytes.data() + start, stride, accessor.count};
  return "";
}

Vector3 Mirrored(const unsigned char* at) {
  float v[3];
  std::memcpy(v, at, sizeof v);
  return {v[0], v[1], -v[2]};
}

// Appends one triangle list to model; why it cannot, or "".
std::string Append(const tinygltf::Model& file, const tinygltf::Primitive& primitive, Model& model) {
  if (primitive.mode != TINYGLTF_MODE_TRIANGLES) return "has a part that is not a triangle list";
  auto position = primitive.attributes.find("POSITION");
  auto normal = primitive.attributes.find("NORMAL");
  if (position == primitive.attributes.end()) return "has a part without positions";
  if (normal == primitive.attributes.end()) return "has a part without normals";
  Elements positions, normals, indices;
  if (std::string why = Span(file, position->second, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, positions);
      !why.empty())
    return "positions: " + why;
  if (std::string why = Span(file, normal->second, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, normals);
      !why.empty())
    return "normals: " + why;
  if (normals.count != positions.count) return "has a part whose normals and positions differ in number";
  const int indexType = primitive.indices >= 0 && primitive.indices < static_cast<int>(file.accessors.size())
                            ? file.accessors[primitive.indices].componentType
                            : -1;
  if (std::string why = Span(file, primitive.indices, indexType, TINYGLTF_TYPE_SCALAR, indices); !why.empty())
    return "indices: " + why;
  if (indexType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT && indexType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT &&
      indexType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE)
    return "indices: not whole numbers";

  const size_t base = model.vertices.size();
  for (size_t i = 0; i < positions.count; ++i) {
    model.vertices.push_back(Mirrored(positions.first + i * positions.stride));
    model.normals.push_back(Mirrored(normals.first + i * normals.stride).normalized());
  }
  if (indices.count % 3 != 0) return "has a triangle list whose length is not a multiple of 3";
  for (size_t i = 0; i < indices.count; ++i) {
    // a, b, c is taken as a, c, b.
    const size_t corner = i % 3 == 0 ? i : (i % 3 == 1 ? i + 1 : i - 1);
    const unsigned char* at = indices.first + corner * indices.stride;
    uint32_t index = 0;
    if (indexType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE)
      index = *at;
    else if (indexType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT)
      index = static_cast<uint32_t>(at[0] | at[1] << 8);
    else
      std::memcpy(&index, at, sizeof index);
    if (index >= positions.count) return "has a triangle with a vertex it does not have";
    model.triangles.push_back(static_cast<int>(base + index));
  }
  return "";
}

// The file last read, as it was saved then: the hands and the sling are each a file of many
// meshes, which are asked for one after another.
struct LastRead {
  std::filesystem::path path;
  std::filesystem::file_time_type saved;
  tinygltf::Model file;
};

const tinygltf::Model* Read(const std::filesystem::path& path, std::string& error) {
  static LastRead last;
  std::error_code ec;
  const std::filesystem::file_time_type saved = std::filesystem::last_write_time(path, ec);
  if (!ec && !last.path.empty() && last.path == path && last.saved == saved) return &last.file;
  last.path.clear();
  tinygltf::TinyGLTF reader;
  std::string err, warn;
  if (!reader.LoadBinaryFromFile(&last.file, &err, &warn, path.string())) {
    error = "is not a glTF binary that can be read" + (err.empty() ? std::string() : ": " + err);
    while (!error.empty() && error.back() == '\n') error.pop_back();
    return nullptr;
  }
  if (!ec) {
    last.path = path;
    last.saved = saved;
  }
  return &last.file;
}

std::shared_ptr<const void> ReadGlb(const std::filesystem::path& path, std::string_view part, std::string& error) {
  const tinygltf::Model* read = Read(path, error);
  if (!read) return nullptr;
  const tinygltf::Model& file = *read;
  std::string names;
  for (const tinygltf::Mesh& mesh : file.meshes) {
    if (mesh.name != part) {
      names += (names.empty() ? "" : ", ") + mesh.name;
      continue;
    }
    auto model = std::make_shared<Model>();
    for (const tinygltf::Primitive& primitive : mesh.primitives)
      if (std::string why = Append(file, primitive, *model); !why.empty()) {
        error = "mesh '" + mesh.name + "' " + why;
        return nullptr;
      }
    return model;
  }
  error = "has no mesh named '" + std::string(part) + "' (it has " + (names.empty() ? "none" : names) + ")";
  return nullptr;
}

[[maybe_unused]] const bool kGlbModels = AddAssetFileReader(typeid(Model), {".glb", &ReadGlb});

}  // namespace
}  // namespace platform
