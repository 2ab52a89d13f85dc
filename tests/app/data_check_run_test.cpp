// Broken data and broken scripts met by the sling binary, in a run and by `check`; and the
// data that ships or is documented, checked clean.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/data.h"
#include "tests/app/binary.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

using app_test::Binary;

TEST_F(Binary, ADesignersBrokenLevelMetDuringTheRunFailsIt) {
  fs::create_directories(folder / "mine" / "Levels");
  std::ofstream(folder / "mine" / "Levels" / "Level_1.json") << "{\"name\": \"Level_1\", \"layer\": \"Nope\"}";
  fs::path script = Script("at 0.1 call KorvBaseManager.GetLastLevel false\n");
  std::string err;
  EXPECT_EQ(Run("--headless --frames 10 --prefs :memory: --data " + (folder / "mine").string() + " --script " +
                    script.string(),
                err),
            1);
  EXPECT_NE(err.find("error: " + (folder / "mine" / "Levels" / "Level_1.json").string() +
                     ":1: /Level_1: layer: unknown layer 'Nope'"),
            std::string::npos)
      << err;
}

// A designer's level, whole or with one part broken: what a run refuses, check refuses first.
constexpr std::string_view kDesignedLevel = R"({
  "name": "Level_1",
  "components": [{"type": "LevelManager", "fpsStartpos": "Start", "stations": [{"pointFps": "Point", "insects": ["Insect"], "fpsCameraOffsetData": "CameraOffsetDatas/station", "fpsCoverTypeData": "CoverTypeDatas/Ready"}]}],
  "children": [
    {"name": "Start", "position": [0, 0, -1]}, {"name": "Point"}, {"name": "Insect", "active": false, "components": [{"type": "Insect", "health": 1, "hac": ".", "agent": ".", "deadRat": "Templates/DeadRat", "insectMovement": {"idleAnimations": [{"clip": "anim/RatIdleSniff"}], "walkAnimation": {"clip": "anim/RatWalk"}}}, {"type": "NavAgent"}, {"type": "AgentLinkMover"}, {"type": "AnimationPlayer"}, {"type": "Rigidbody", "isKinematic": true}], "children": [{"name": "Head", "layer": "Head", "components": [{"type": "SphereCollider"}]}]},
    {"name": "Walkway", "position": [0, -0.1, 0], "components": [{"type": "NavSurface", "agentTypeID": 1}, {"type": "BoxCollider", "size": [4, 0.2, 4]}]},
    {"name": "Rock", "components": [{"type": "MeshCollider", "mesh": "asset:Meshes/Rock"}]}
  ]
})";
constexpr std::string_view kRock = R"({"type": "CollisionMesh", "vertices": [[0, 0, 0], [1, 0, 0], [0, 0, 1]],
  "triangles": [0, 1, 2]})";

TEST_F(Binary, WhatARunRefusesCheckRefusesFirst) {
  struct Case {
    const char* what;
    std::string from, to;  // replaced in the level or the rock
    std::string error;
  };
  const std::string level = (folder / "mine/Levels/Level_1.json").string();
  const std::string rock = (folder / "mine/Meshes/Rock.json").string();
  const Case cases[] = {
      {"no LevelManager",
       R"("LevelManager", "fpsStartpos": "Start", "stations": [{"pointFps": "Point", "insects": ["Insect"], )"
       R"("fpsCameraOffsetData": "CameraOffsetDatas/station", "fpsCoverTypeData": "CoverTypeDatas/Ready"}])",
       R"("AgentJump")", level + ":1: /Level_1: a level template needs a LevelManager on its root"},
      {"no station",
       R"([{"pointFps": "Point", "insects": ["Insect"], "fpsCameraOffsetData": "CameraOffsetDatas/station", )"
       R"("fpsCoverTypeData": "CoverTypeDatas/Ready"}])",
       "[]", level + ":3: /Level_1: components.LevelManager.stations: a level needs at least one station"},
      {"a station without its point", R"("pointFps": "Point", )", "",
       level + ":3: /Level_1: components.LevelManager.stations[0].pointFps: a station needs the point the character "
               "stands at"},
      {"no start point", R"("fpsStartpos": "Start",)", "",
       level + ":3: /Level_1: components.LevelManager.fpsStartpos: a level needs the character's start point"},
      {"a triangle past the vertices", "[0, 1, 2]", "[0, 1, 3]",
       rock + ":2: triangles: index 3 at [2] is outside the 3 vertices"},
      {"a negative index", "[0, 1, 2]", "[0, -1, 2]",
       rock + ":2: triangles: index -1 at [1] is outside the 3 vertices"},
      {"not triples", "[0, 1, 2]", "[0, 1, 2, 0]",
       rock + ":2: triangles: holds 4 indices, which is not a whole number of triangles"},
  };
  fs::create_directories(folder / "mine/Levels");
  fs::create_directories(folder / "mine/Meshes");
  fs::path script = Script("at 0.1 call KorvBaseManager.GetLastLevel false\n");
  const std::string run = "--headless --frames 10 --prefs :memory: --data " + (folder / "mine").string() +
                          " --script " + script.string();
  const std::string check = "--data " + (folder / "mine").string() + " check " + level;
  auto write = [](const std::string& file, std::string text, const std::string& from, const std::string& to) {
    if (size_t at = text.find(from); !from.empty() && at != std::string::npos) text.replace(at, from.size(), to);
    std::ofstream(file) << text;
  };
  std::string err;
  write(level, std::string(kDesignedLevel), "", "");
  write(rock, std::string(kRock), "", "");
  EXPECT_EQ(Run(check, err), 0) << err;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool inRock = std::string(c.error).starts_with(rock);
    write(level, std::string(kDesignedLevel), inRock ? "" : c.from, c.to);
    write(rock, std::string(kRock), inRock ? c.from : "", c.to);
    EXPECT_EQ(Run(check, err), 1);
    EXPECT_NE(err.find(c.error), std::string::npos) << err;
    EXPECT_EQ(Run(run, err), 1);
    EXPECT_NE(err.find(c.error), std::string::npos) << err;
  }
}

TEST_F(Binary, AMalformedScriptStopsTheRunBeforeItStarts) {
  fs::path script = Script("at 0.5 press 10 10\nat 1 fly away\n");
  std::string err;
  EXPECT_EQ(Run("--headless --frames 60 --prefs :memory: --script " + script.string(), err), 2);
  EXPECT_EQ(err, "sling: " + script.string() + ":2: unknown action 'fly' (press, move, release, click, call)\n");
}

TEST_F(Binary, CheckExitsNonZeroOnAnyError) {
  std::ofstream(folder / "good.json") << R"({"name": "A"})";
  std::ofstream(folder / "bad.json") << "{\"name\": \"A\",\n \"layer\": \"Nope\"}";
  std::string err;
  EXPECT_EQ(Run("check " + (folder / "good.json").string(), err), 0) << err;
  EXPECT_EQ(Run("check " + (folder / "good.json").string() + " " + (folder / "bad.json").string(), err), 1);
  EXPECT_EQ(err,
            (folder / "bad.json").string() + ":2: /A: layer: unknown layer 'Nope' (layers are named in layers.json)\n");
  EXPECT_EQ(Run("--data " + (folder / "none").string() + " check " + (folder / "good.json").string(), err), 2);
  EXPECT_EQ(err, "sling: --data: '" + (folder / "none").string() + "' is not a folder\n");
}

// A designer's layer table without a layer the game's code names: check fails on it, and a run
// says so first and plays on (here a scene that needs no layer).
TEST_F(Binary, ALayerTableWithoutALayerTheGameNamesIsReportedByCheckAndAtStartUp) {
  fs::create_directories(folder / "mine/scenes");
  std::ofstream(folder / "mine/layers.json") << R"({"layers": {"UI": 5, "Enemy": 11, "Head": 19}})";
  std::ofstream(folder / "mine/scenes/Main.json") << R"({"name": "Stage"})";
  const std::string error = (folder / "mine/layers.json").string() +
                            ": no layer is named 'Default', which the game's code uses\n";
  const std::string mine = "--data " + (folder / "mine").string();
  std::string err;
  EXPECT_EQ(Run(mine + " check " + (folder / "mine/scenes/Main.json").string(), err), 1);
  EXPECT_EQ(err, error);
  EXPECT_EQ(Run(mine + " --headless --frames 10 --prefs :memory:", err), 1);
  EXPECT_EQ(err, "error: " + error);
}

TEST_F(Binary, EveryExampleInTheDataFormatChecksClean) {
  std::ifstream doc(SLING_DATA_FORMAT_DOC);
  ASSERT_TRUE(doc) << SLING_DATA_FORMAT_DOC;
  std::string files, example;
  bool inExample = false;
  int count = 0;
  for (std::string line; std::getline(doc, line);) {
    if (!inExample) {
      inExample = line == "```json";
      continue;
    }
    if (line != "```") {
      example += line + "\n";
      continue;
    }
    fs::path file = folder / ("example_" + std::to_string(++count) + ".json");
    std::ofstream(file) << example;
    files += " " + file.string();
    example.clear();
    inExample = false;
  }
  ASSERT_GE(count, 6);
  std::string err;
  EXPECT_EQ(Run("check" + files, err), 0) << err;
}

// The committed reference is what the registrations say: the binary rewrites a copy of the
// document, and a difference names its first line.
TEST_F(Binary, TheDataFormatsReferenceIsTheOneTheRegistrationsWrite) {
  const fs::path copy = folder / "data-format.md";
  fs::copy_file(SLING_DATA_FORMAT_DOC, copy);
  std::string err;
  ASSERT_EQ(Run("docs " + copy.string(), err), 0) << err;
  auto text = [](const fs::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string committed = text(SLING_DATA_FORMAT_DOC), written = text(copy);
  const auto differs = std::mismatch(committed.begin(), committed.end(), written.begin(), written.end()).first;
  EXPECT_TRUE(committed == written) << "docs/data-format.md differs from what the registered fields and operations "
                                       "say, from line "
                                    << 1 + std::count(committed.begin(), differs, '\n')
                                    << "; run `make docs` and commit the result";
}

TEST_F(Binary, EveryBundledDataFileChecksClean) {
  std::string files;
  for (const auto& entry : fs::recursive_directory_iterator(BundledDataFolder()))
    if (entry.path().extension() == ".json" && entry.path().filename() != "layers.json")
      files += " " + entry.path().string();
  ASSERT_FALSE(files.empty());
  std::string err;
  EXPECT_EQ(Run("check" + files, err), 0) << err;
}

}  // namespace
