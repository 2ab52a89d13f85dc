// Models read from glTF binaries by resource path: the mesh turned into our left-handed world,
// and a clear error for every file that cannot give one.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/data.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/resources.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// One triangle (0,0,0) (1,0,0) (0,1,0), wound anticlockwise towards +z as glTF has it, with
// normals towards +z; json replaces the file's own text when given.
std::string TriangleGlb(const std::string& json = "") {
  // The three arrays lie end to end: 36 bytes of positions, 36 of normals and 6 of indices, with 2
  // zero bytes to reach a multiple of four. The offsets 0, 36 and 72 and the length 80 are
  // repeated in the JSON below and must change with it.
  std::vector<unsigned char> bin(36 + 36 + 8);
  const float positions[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  const float normals[9] = {0, 0, 1, 0, 0, 1, 0, 0, 1};
  const uint16_t indices[3] = {0, 1, 2};
  std::memcpy(bin.data(), positions, sizeof positions);
  std::memcpy(bin.data() + 36, normals, sizeof normals);
  std::memcpy(bin.data() + 72, indices, sizeof indices);
  std::string text = json.empty() ? R"({"asset": {"version": "2.0"}, "buffers": [{"byteLength": 80}],
    "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36}, {"buffer": 0, "byteOffset": 36, "byteLength": 36},
                    {"buffer": 0, "byteOffset": 72, "byteLength": 6}],
    "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3"},
                  {"bufferView": 1, "componentType": 5126, "count": 3, "type": "VEC3"},
                  {"bufferView": 2, "componentType": 5123, "count": 3, "type": "SCALAR"}],
    "meshes": [{"name": "Tri", "primitives": [{"attributes": {"POSITION": 0, "NORMAL": 1}, "indices": 2}]}]})"
                                  : json;
  // A chunk of a binary glTF has a length divisible by four, and the JSON one is filled up with
  // spaces, which leave the text valid: 5 characters become (5 + 3) / 4 * 4 = 8.
  text.resize((text.size() + 3) / 4 * 4, ' ');
  // Copies the number's bytes as they lie in memory, so the headers come out right on a
  // little-endian machine, the order the format uses.
  auto word = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  // The file header takes 12 bytes and each of the two chunk headers 8. The text must be padded
  // before this sum, or the stated length would be short.
  const auto total = static_cast<uint32_t>(12 + 8 + text.size() + 8 + bin.size());
  // The second chunk's type ends in a zero byte, so its string is built with an explicit length;
  // from the bare literal it would stop after three characters.
  return "glTF" + word(2) + word(total) + word(static_cast<uint32_t>(text.size())) + "JSON" + text +
         word(static_cast<uint32_t>(bin.size())) + std::string("BIN\0", 4) + std::string(bin.begin(), bin.end());
}

class ModelFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number and the test's name keep tests that run at the same time out of each
    // other's files.
    folder = fs::temp_directory_path() / ("sling_model_" + std::to_string(getpid()) + "_" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder / "models");
    UseDataFolders(engine, {folder});
    engine.log().SetEcho(false);
    logging = engine.log().AddListener([this](LogLevel level, std::string_view text) {
      if (level == LogLevel::Error) errors.emplace_back(text);
    });
  }
  void TearDown() override { fs::remove_all(folder); }
  void Write(const std::string& name, const std::string& bytes) {
    // The stream is a temporary, closed and flushed at the end of this statement, so a load on the
    // next line sees the whole file.
    std::ofstream(folder / "models" / name, std::ios::binary) << bytes;
  }
  // The path leaves out the extension and names the mesh after '#'. A refused load gives null and
  // its reason arrives in errors.
  std::shared_ptr<const Model> Load(const std::string& path) {
    return engine.Service<ResourceLoader>().Load<Model>(path);
  }

  Engine engine;
  Subscription logging;
  fs::path folder;
  std::vector<std::string> errors;
};

TEST_F(ModelFileTest, AMeshComesMirroredInZWithItsFrontStillTowardsItsNormals) {
  Write("tri.glb", TriangleGlb());
  std::shared_ptr<const Model> model = Load("models/tri#Tri");
  ASSERT_TRUE(model) << (errors.empty() ? "" : errors.front());
  ASSERT_EQ(model->vertices.size(), 3u);
  ASSERT_EQ(model->normals.size(), 3u);
  ASSERT_EQ(model->triangles.size(), 3u);
  EXPECT_EQ(model->vertices[1], Vector3(1, 0, 0));
  EXPECT_EQ(model->normals[0], Vector3(0, 0, -1));
  // Clockwise seen from the front: the winding's normal is the one the vertices carry.
  const Vector3 a = model->vertices[model->triangles[0]], b = model->vertices[model->triangles[1]],
                c = model->vertices[model->triangles[2]];
  // Mirroring alone would turn the triangle's back to its normal. With corners in the old order
  // the cross product is (0,0,1) and its dot with (0,0,-1) is -1; with two corners swapped it is
  // 1.
  EXPECT_GT(Vector3::Dot(Vector3::Cross(b - a, c - a), model->normals[0]), 0);
  EXPECT_TRUE(errors.empty());
}

// Meshes of one file are read from one reading of it, until the file is saved again.
TEST_F(ModelFileTest, AFileSavedAgainIsReadAnew) {
  Write("tri.glb", TriangleGlb());
  ASSERT_TRUE(Load("models/tri#Tri"));
  std::string renamed = TriangleGlb();
  // The new name is as long as the old one, so the lengths in the headers still hold.
  renamed.replace(renamed.find("\"Tri\""), 5, "\"Fan\"");
  Write("tri.glb", renamed);
  // Two saves in quick succession could carry the same time; moving it a second ahead makes the
  // second save plainly newer.
  fs::last_write_time(folder / "models" / "tri.glb", fs::file_time_type::clock::now() + std::chrono::seconds(1));
  Engine again;
  UseDataFolders(again, {folder});
  again.log().SetEcho(false);
  EXPECT_TRUE(again.Service<ResourceLoader>().Load<Model>("models/tri#Fan"));
  EXPECT_FALSE(again.Service<ResourceLoader>().Load<Model>("models/tri#Tri"));
}

TEST_F(ModelFileTest, AFileThatGivesNoMeshIsRefusedWithWhy) {
  Write("tri.glb", TriangleGlb());
  Write("text.glb", "not a model");
  // Only the first accessor's count differs from the good file: 30 positions of 12 bytes need 360
  // bytes where its view has 36.
  Write("short.glb", TriangleGlb(R"({"asset": {"version": "2.0"}, "buffers": [{"byteLength": 80}],
    "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36}, {"buffer": 0, "byteOffset": 36, "byteLength": 36},
                    {"buffer": 0, "byteOffset": 72, "byteLength": 6}],
    "accessors": [{"bufferView": 0, "componentType": 5126, "count": 30, "type": "VEC3"},
                  {"bufferView": 1, "componentType": 5126, "count": 3, "type": "VEC3"},
                  {"bufferView": 2, "componentType": 5123, "count": 3, "type": "SCALAR"}],
    "meshes": [{"name": "Tri", "primitives": [{"attributes": {"POSITION": 0, "NORMAL": 1}, "indices": 2}]}]})"));
  struct Case {
    const char* path;
    const char* error;
  } cases[] = {
      {"models/none#Tri", "resource path 'models/none' names no .glb file"},
      {"models/tri#", "tri.glb: no part named after the '#'"},
      {"models/tri#Quad", "tri.glb: has no mesh named 'Quad' (it has Tri)"},
      {"models/text#Tri", "text.glb: is not a glTF binary that can be read"},
      {"models/short#Tri", "short.glb: mesh 'Tri' positions: accessor 0 reaches past its buffer"},
      {"../models/tri#Tri", "resource path '../models/tri' has a '..' part"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Emptied for each case, so the count of one below means this load reported its failure
    // exactly once.
    errors.clear();
    EXPECT_FALSE(Load(c.path));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
  }
}

}  // namespace
