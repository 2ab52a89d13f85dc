// Broken data and broken scripts met by the sling binary, in a run and by `check`; and the
// data that ships or is documented, checked clean.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/data.h"
#include "tests/app/binary.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

using app_test::Binary;

// The script's call loads the level once the run is under way, so the fault counts as an error of
// the run: status 1 and a message that starts with "error: ". The whole level is written on one
// line, hence the ":1:" in the expected text.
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
  "components": [{"type": "LevelManager", "fpsStartpos": "Start", "stations": [{"pointFps": "Point", "insects": ["Insect"], "stationNavMeshes": ["Floor"], "fpsCameraOffsetData": "CameraOffsetDatas/station", "fpsCoverTypeData": "CoverTypeDatas/Ready"}]}],
  "children": [
    {"name": "Start", "position": [0, 0, -1]}, {"name": "Point"}, {"name": "Insect", "active": false, "components": [{"type": "Insect", "health": 1, "hac": ".", "agent": ".", "deadRat": "Templates/DeadRat", "insectMovement": {"idleAnimations": [{"clip": "anim/RatIdleSniff"}], "walkAnimation": {"clip": "anim/RatWalk"}}}, {"type": "NavAgent"}, {"type": "AgentLinkMover"}, {"type": "AnimationPlayer"}, {"type": "Rigidbody", "isKinematic": true}], "children": [{"name": "Head", "layer": "Head", "components": [{"type": "SphereCollider"}]}]},
    {"name": "Walkway", "position": [0, -0.1, 0], "components": [{"type": "NavSurface", "agentTypeID": 1}, {"type": "BoxCollider", "size": [4, 0.2, 4]}]},
    {"name": "Floor", "position": [0, -0.1, 0], "components": [{"type": "NavSurface"}, {"type": "BoxCollider", "size": [4, 0.2, 4]}]},
    {"name": "Rock", "components": [{"type": "MeshCollider", "mesh": "asset:Meshes/Rock"}]}
  ]
})";
// The level's components stand on the third line of its text and the rock's triangles on the
// second, which is where the ":3:" and ":2:" of the expected errors come from. A line break added
// to either text moves them. With three vertices the valid indices are 0 to 2.
constexpr std::string_view kRock = R"({"type": "CollisionMesh", "vertices": [[0, 0, 0], [1, 0, 0], [0, 0, 1]],
  "triangles": [0, 1, 2]})";

// Each case breaks one part of a level, or of the mesh that level refers to, then expects check
// and a run to exit with 1 and to give the same message. The unbroken pair is checked first, so
// that a later refusal can be put down to the replaced part.
TEST_F(Binary, WhatARunRefusesCheckRefusesFirst) {
  struct Case {
    const char* what;
    std::string from, to;  // replaced in the level or the rock
    std::string error;
  };
  // Built from the same folder that --data is given, so these paths match the ones the binary
  // prints both when it finds the files itself and when check is handed the level by name.
  const std::string level = (folder / "mine/Levels/Level_1.json").string();
  const std::string rock = (folder / "mine/Meshes/Rock.json").string();
  // A replacement has to leave valid JSON behind. The first case cuts from the type's name to the
  // end of the stations list, which leaves {"type": "AgentJump"}. Where a key is removed, its
  // comma goes with it.
  const Case cases[] = {
      {"no LevelManager",
       R"("LevelManager", "fpsStartpos": "Start", "stations": [{"pointFps": "Point", "insects": ["Insect"], )"
       R"("stationNavMeshes": ["Floor"], "fpsCameraOffsetData": "CameraOffsetDatas/station", )"
       R"("fpsCoverTypeData": "CoverTypeDatas/Ready"}])",
       R"("AgentJump")", level + ":1: /Level_1: a level template needs a LevelManager on its root"},
      {"no station",
       R"([{"pointFps": "Point", "insects": ["Insect"], "stationNavMeshes": ["Floor"], )"
       R"("fpsCameraOffsetData": "CameraOffsetDatas/station", "fpsCoverTypeData": "CoverTypeDatas/Ready"}])",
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
  // Check is given the level alone. The rock's faults must therefore be found by following the
  // level's "asset:Meshes/Rock" reference, and they are reported under the rock's own file.
  const std::string check = "--data " + (folder / "mine").string() + " check " + level;
  // Replaces the first occurrence of from; an empty from writes the text as it is. A from that the
  // text does not hold also leaves the file whole, and the case then fails because check exits
  // with 0. The text is taken by value, so each case starts from the unbroken constant.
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
    // The path at the start of the expected error tells which of the two files the case breaks.
    bool inRock = std::string(c.error).starts_with(rock);
    // Both files are written anew for each case, one of them whole, which undoes what the case
    // before it broke.
    write(level, std::string(kDesignedLevel), inRock ? "" : c.from, c.to);
    write(rock, std::string(kRock), inRock ? c.from : "", c.to);
    EXPECT_EQ(Run(check, err), 1);
    EXPECT_NE(err.find(c.error), std::string::npos) << err;
    // Run replaces the content of err, so the message looked for next comes from the run and
    // cannot be left over from check.
    EXPECT_EQ(Run(run, err), 1);
    EXPECT_NE(err.find(c.error), std::string::npos) << err;
  }
}

// A bundled file with one fault a run cannot play through: check refuses it, and so does a run
// that starts its level, with the same message naming the file, the object and the field.
TEST_F(Binary, WhatARunCannotPlayIsRefusedByCheckAndByTheRun) {
  struct Case {
    std::string file;      // under the data folder, without ".json"
    std::string from, to;  // replaced in the bundled file; without from, the whole file is to
    std::string error;     // after "FILE:LINE: "
  };
  std::string crowd = R"({"name": "Start", "position": [0, 0, -6]})";
  // This list takes the place of the level's Start object and begins with that same object, so the
  // level keeps its start point. It adds 8190 agents, Agent0 to Agent8189. With the level's own
  // three that makes 8193, one more than the 8192 allowed.
  for (int i = 0; i < 8190; ++i)
    crowd += R"(, {"name": "Agent)" + std::to_string(i) + R"(", "components": [{"type": "NavAgent"}]})";
  // Each from must match the bundled file's text exactly, spaces and digits included, so an edit
  // to those files can call for one here. The distances follow from the replaced coordinates: an
  // insect lifted from y 0.2 to 2.7 stands 2.5 m off the surface, and one put at z -3.6 is 3.0 m
  // from the nearest point at z -0.6.
  const Case cases[] = {
      {"scenes/Main", R"("shootPoint": "/Player/Body/FreeLook/Hands/LeftHand/Sling/Muzzle",)", "",
       "/Player/Sling: components.Gun.shootPoint: a gun needs the point its shots leave from"},
      {"scenes/Main", R"("fpsGun": "/Player/Sling",)", "",
       "/Managers: components.GameController.fpsGun: the game needs this part of the player"},
      {"scenes/Main", "", "[]",
       "the main scene needs a KorvBaseManager, which runs the game's flow; the game cannot start"},
      {"scenes/Main", R"("winEvent": [)",
       R"("loadLevelEvent": [{"target": ".", "operation": "KorvBaseManager.GetLastLevel", "argument": false}], )"
       R"("winEvent": [)",
       "/Managers: components.KorvBaseManager.loadLevelEvent: the hook reaches itself: its entry calls "
       "KorvBaseManager.GetLastLevel on '/Managers', which invokes loadLevelEvent; a run cuts such a loop 16 hooks "
       "deep and skips the calls past the cut"},
      {"scenes/Main", R"("shootingDelay": 1,)", R"("shootingDelay": 3e38,)",
       "/Player/Sling: components.Gun.shootingDelay: must be in 0..600, found 3e+38"},
      {"Levels/Level_6", R"("duration": 3.5)", R"("duration": 3e38)",
       "/Level_6/Station1/Zone: components.OnTriggerEvents.duration: must be in 0..600, found 3e+38"},
      {"Levels/Level_6", "[2.4, 1, 0, 0]", "[3e38, 1, 0, 0]",
       "/Level_6/Station1/StageShot: components.CameraFollowEvent.positionCurve: must be in 0..600, found "
       R"({"keys": [[0, 0], [3e+38, 1]]})"},
      {"Levels/Level_1", R"("verticalArmLength": 1.6)", R"("verticalArmLength": 3e38)",
       "/Level_1: components.LevelManager.stations[0].verticalArmLength: must be above 0 and at most 1000, found "
       "3e+38"},
      {"Levels/Level_1", "[-2.0, 0.2, 5.0]", "[-2.0, 0.2, 3e38]",
       "/Level_1/Station0/Insect0: position: must be in -100000..100000 m along each axis, found [-2, 0.2, 3e+38]"},
      {"Levels/Level_1", R"("color": "#A34A3A")", R"("color": [2, -1, 0.5])",
       "/Level_1/Walkway/Way: components.MeshRenderer.material.color: a colour's channels are numbers from 0 to 1, "
       "found [2, -1, 0.5]"},
      {"Levels/Level_1", R"({"name": "Start", "position": [0, 0, -6]})", crowd,
       "/Level_1: the level has 8193 navigation agents; the navigation moves at most 8192"},
      {"Levels/Level_1", R"("stationNavMeshes": ["Station0/Floor", "Station0/Table"])", R"("stationNavMeshes": [])",
       "/Level_1: stations[0].stationNavMeshes: a station with rats needs the surfaces they walk on"},
      {"Levels/Level_1", "[-2.0, 0.2, 5.0]", "[-2.0, 2.7, 5.0]",
       "/Level_1: stations[0].insects: insect '/Level_1/Station0/Insect0' stands 2.5 m off its station's surfaces "
       "(the nearest point is (-2.0, 0.2, 5.0))"},
      {"Levels/Level_1", "[-2.0, 0.2, 5.0]", "[0, 0.2, -3.6]",
       "/Level_1: stations[0].insects: insect '/Level_1/Station0/Insect0' is on the character's walkway and stands "
       "3.0 m off its station's surfaces (the nearest point is (0.0, 0.2, -0.6))"},
      {"Levels/Level_1", R"("endPoint": [0.29999999999999993, 1.0, 5.0])",
       R"("endPoint": [0.29999999999999993, 4.0, 5.0])",
       "/Level_1: stations[0].stationNavMesLinks: link '/Level_1/Station0/TableClimbLink': its end (0.3, 4.0, 5.0) "
       "lies 3.0 m from its station's surfaces, beyond its snapRadius of 0.4 m: no rat can take it"},
      {"Levels/Level_1", R"("endPoint": [0.29999999999999993, 1.0, 5.0], "bidirectional": false, "snapRadius": 0.4)",
       R"("endPoint": [0.29999999999999993, 1.6, 5.0], "bidirectional": false, "snapRadius": 1.0)",
       "/Level_1: stations[0].stationNavMesLinks: link '/Level_1/Station0/TableClimbLink': the navigation drops it: "
       "its end (0.3, 1.6, 5.0) lies 0.07 m across and 0.58 m above the nearest surface, and joins a floor only within "
       "its snapRadius (1 m) across and the step height (agentClimb) of the surface under its start up or down"},
      {"Levels/Level_3", R"("stationNavMesLinks": ["Station0/HurdleOverLink", "Station0/HurdleBackLink"])",
       R"("stationNavMesLinks": ["Station0/HurdleBackLink"])",
       "/Level_3: stations[0].insects: insect '/Level_3/Station0/Insect0' target 0 '/Level_3/Station0/Targets/T0' is "
       "out of reach: no path over the station's surfaces and links leads there from where the insect starts (it ends "
       "2.4 m short, at (-2.0, 0.2, 5.6))"},
      {"Levels/Level_6", R"(, {"target": ".", "operation": "OnTriggerEvents.Skip"})", "",
       "/Level_6: stations[1].insects: a station without rats is never cleared: give it rats, or a zone over its "
       "stand point whose OnEnterEvent calls OnTriggerEvents.Skip"},
  };
  // GetLastLevel starts the stored level, which the run below sets with --level, so the level that
  // holds the fault is the one loaded.
  fs::path script = Script("at 0.1 call KorvBaseManager.GetLastLevel false\n");
  // Whether a line of err reports the error in file (at whatever line of it).
  auto reported = [](const std::string& err, const std::string& file, const std::string& error) {
    // The start and the end of a line are compared separately and the line number between them is
    // left open. A message passes whether it says ":12: " or ":40: ", so moving lines about in a
    // bundled file does not break a case.
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);)
      if (line.starts_with(file + ":") && line.ends_with(" " + error)) return true;
    return false;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + ": " + c.error);
    // Clears the previous case's file, so that one fault at a time is in the designer's folder.
    // What that folder lacks comes from the bundled data.
    fs::remove_all(folder / "mine");
    const fs::path file = folder / "mine" / (c.file + ".json");
    fs::create_directories(file.parent_path());
    std::ifstream bundled(BundledDataFolder() / (c.file + ".json"));
    std::string text(std::istreambuf_iterator<char>(bundled), {});
    // An empty from stands for the whole file and gives 0, which lets the case past the assertion
    // below.
    const size_t at = c.from.empty() ? 0 : text.find(c.from);
    // Text that is no longer in the bundled file ends the test here, before replace is called with
    // a position outside the string, which would throw.
    ASSERT_NE(at, std::string::npos);
    std::ofstream(file) << (c.from.empty() ? c.to : text.replace(at, c.from.size(), c.to));
    // "Levels/Level_" is 13 characters long, so "Levels/Level_6" gives "6". A fault in the main
    // scene is met whichever level is played, and those cases use level 1.
    const std::string level = c.file.starts_with("Levels/Level_") ? c.file.substr(13) : "1";
    std::string err;
    EXPECT_EQ(Run("--data " + (folder / "mine").string() + " check " + file.string(), err), 1);
    EXPECT_TRUE(reported(err, file.string(), c.error)) << err;
    EXPECT_EQ(Run("--headless --frames 30 --prefs :memory: --level " + level + " --data " + (folder / "mine").string() +
                      " --script " + script.string(),
                  err),
              1);
    // A run puts "error: " before the file's path, where check begins the line with the path
    // itself.
    EXPECT_TRUE(reported(err, "error: " + file.string(), c.error)) << err;
  }
}

TEST_F(Binary, AMalformedScriptStopsTheRunBeforeItStarts) {
  fs::path script = Script("at 0.5 press 10 10\nat 1 fly away\n");
  std::string err;
  EXPECT_EQ(Run("--headless --frames 60 --prefs :memory: --script " + script.string(), err), 2);
  EXPECT_EQ(err, "sling: " + script.string() +
                     ":2: unknown action 'fly' (press, move, release, click, call, watch, screen, level)\n");
}

// Covers the three exit statuses of check: 0 when the files have no errors, 1 when at least one of
// them does, and 2 when the command itself cannot be carried out.
TEST_F(Binary, CheckExitsNonZeroOnAnyError) {
  std::ofstream(folder / "good.json") << R"({"name": "A"})";
  // The line break puts the layer on the second line, which the expected ":2:" relies on.
  std::ofstream(folder / "bad.json") << "{\"name\": \"A\",\n \"layer\": \"Nope\"}";
  std::string err;
  EXPECT_EQ(Run("check " + (folder / "good.json").string(), err), 0) << err;
  EXPECT_EQ(Run("check " + (folder / "good.json").string() + " " + (folder / "bad.json").string(), err), 1);
  // An exact comparison, so the good file named in the same command must add no line of its own.
  EXPECT_EQ(err,
            (folder / "bad.json").string() + ":2: /A: layer: unknown layer 'Nope' (layers are named in layers.json)\n");
  // The folder "none" is never created. The file to check is a good one, so the status can come
  // only from --data.
  EXPECT_EQ(Run("--data " + (folder / "none").string() + " check " + (folder / "good.json").string(), err), 2);
  EXPECT_EQ(err, "sling: --data: '" + (folder / "none").string() + "' is not a folder\n");
}

// A designer's layer table without a layer the game's code names: check fails on it, and a run
// says so first (here over a main scene that needs no layer, and has nothing else either).
TEST_F(Binary, ALayerTableWithoutALayerTheGameNamesIsReportedByCheckAndAtStartUp) {
  fs::create_directories(folder / "mine/scenes");
  // Has three named layers but no 'Default', the one the expected message names.
  std::ofstream(folder / "mine/layers.json") << R"({"layers": {"UI": 5, "Enemy": 11, "Head": 19}})";
  std::ofstream(folder / "mine/scenes/Main.json") << R"({"name": "Stage"})";
  const std::string error = (folder / "mine/layers.json").string() +
                            ": no layer is named 'Default', which the game's code uses\n";
  const std::string mine = "--data " + (folder / "mine").string();
  std::string err;
  EXPECT_EQ(Run(mine + " check " + (folder / "mine/scenes/Main.json").string(), err), 1);
  // Only the start of the output is fixed: the layer message must come first, and others may
  // follow it.
  EXPECT_TRUE(err.starts_with(error)) << err;
  // No script and no level are given, so the layer table has to be reported by start-up alone.
  EXPECT_EQ(Run(mine + " --headless --frames 10 --prefs :memory:", err), 1);
  EXPECT_TRUE(err.starts_with("error: " + error)) << err;
}

// Copies each JSON example of the document into a file of its own and checks them together in one
// command. A fence counts only when the line is exactly "```json" or "```"; an indented fence, or
// one with more text after it, is not recognised.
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
      // getline drops the line break. Putting it back keeps the line numbers in check's messages
      // in step with the example.
      example += line + "\n";
      continue;
    }
    // Numbered from 1 in the order of the document, so a failure on example_3.json points to the
    // third example.
    fs::path file = folder / ("example_" + std::to_string(++count) + ".json");
    std::ofstream(file) << example;
    files += " " + file.string();
    example.clear();
    inExample = false;
  }
  // Without a minimum, a change in how the fences are written could leave the loop with few
  // examples or none, and the test would no longer show much.
  ASSERT_GE(count, 6);
  std::string err;
  // Each path in files brings its own leading space, so none is needed after "check".
  EXPECT_EQ(Run("check" + files, err), 0) << err;
}

// The committed reference is what the registrations say: the binary rewrites a copy of the
// document, and a difference names its first line.
TEST_F(Binary, TheDataFormatsReferenceIsTheOneTheRegistrationsWrite) {
  // The docs command rewrites the file it is given, so it gets a copy and the committed document
  // stays as it was.
  const fs::path copy = folder / "data-format.md";
  fs::copy_file(SLING_DATA_FORMAT_DOC, copy);
  std::string err;
  ASSERT_EQ(Run("docs " + copy.string(), err), 0) << err;
  auto text = [](const fs::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string committed = text(SLING_DATA_FORMAT_DOC), written = text(copy);
  // Given both ends, mismatch stops at the shorter text. When one text is the beginning of the
  // other, differs points to where the shorter one ends.
  const auto differs = std::mismatch(committed.begin(), committed.end(), written.begin(), written.end()).first;
  EXPECT_TRUE(committed == written) << "docs/data-format.md differs from what the registered fields and operations "
                                       "say, from line "
                                    << 1 + std::count(committed.begin(), differs, '\n')
                                    << "; run `make docs` and commit the result";
}

// Walks the bundled folder and its subfolders, so a new .json file is covered without a change
// here. layers.json is left out because it holds the table of layer names rather than an object or
// an asset.
TEST_F(Binary, EveryBundledDataFileChecksClean) {
  std::string files;
  for (const auto& entry : fs::recursive_directory_iterator(BundledDataFolder()))
    if (entry.path().extension() == ".json" && entry.path().filename() != "layers.json")
      files += " " + entry.path().string();
  // With no files found, check would be run without arguments and its result would say nothing
  // about the data.
  ASSERT_FALSE(files.empty());
  std::string err;
  EXPECT_EQ(Run("check" + files, err), 0) << err;
}

}  // namespace
