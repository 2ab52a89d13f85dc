// What `sling check` and every load say about a level's rats, link modules and jump data.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/data.h"

namespace fs = std::filesystem;

namespace {

// One station: a floor, a link from z = 1 to z = 3 with a module over each end, and one rat.
constexpr std::string_view kLevel =
    R"({"name": "Level_9", "components": [{"type": "LevelManager", "fpsStartpos": "Start",
  "stations": [{"insects": ["Rat"], "stationNavMeshes": ["Floor"], "stationNavMesLinks": ["Link"], "pointFps": "Start",
    "fpsCameraOffsetData": "CameraOffsetDatas/station", "fpsCoverTypeData": "CoverTypeDatas/Ready"}]}],
  "children": [
    {"name": "Start"},
    {"name": "Walkway", "components": [{"type": "NavSurface", "agentTypeID": 1}], "children": [
      {"name": "Road", "position": [0, -0.1, 0], "scale": [3, 0.2, 3], "components": [{"type": "BoxCollider"}]}]},
    {"name": "Floor", "components": [{"type": "NavSurface"}], "children": [
      {"name": "Slab", "position": [0, -0.1, 2], "scale": [6, 0.2, 6], "components": [{"type": "BoxCollider"}]}]},
    {"name": "Link", "components": [{"type": "NavLink", "startPoint": [0, 0, 1], "endPoint": [0, 0, 3]}]},
    {"name": "ModuleA", "tag": "LinkModule", "position": [0, 0, 1], "components": [{"type": "BoxCollider", "isTrigger": true}, {"type": "AgentJump", "jumpData": "jump/Jump"}]},
    {"name": "ModuleB", "tag": "LinkModule", "position": [0, 0, 3], "components": [{"type": "BoxCollider", "isTrigger": true}, {"type": "AgentJump", "jumpData": "jump/Fall"}]},
    {"name": "Target", "position": [1, 0, 1]},
    {"name": "Rat", "active": false, "components": [
      {"type": "Insect", "health": 1, "hac": ".", "agent": ".", "deadRat": "Templates/DeadRat",
       "insectTargetsList": [{"targetPosition": "Target", "delay": 1}],
       "insectMovement": {"idleAnimations": [{"clip": "anim/RatIdleSniff"}], "walkAnimation": {"clip": "anim/RatWalk"}}},
      {"type": "NavAgent", "speed": 1.6}, {"type": "AgentLinkMover"}, {"type": "AnimationPlayer"},
      {"type": "Rigidbody", "isKinematic": true}, {"type": "CapsuleCollider"}],
     "children": [{"name": "Head", "layer": "Head", "components": [{"type": "SphereCollider"}]}]}]})";

// The level with one piece of text replaced, checked as `sling check` does, beside a jump asset
// of its own and the bundled data.
std::vector<std::string> Check(std::string_view from, std::string_view to) {
  // Only the first match is replaced, so a case must pick text whose first occurrence is the one
  // it means: "position": [0, 0, 3] hits ModuleB, while the link's end at the same point is
  // written "endPoint" and stays.
  std::string text(kLevel);
  if (!from.empty()) {
    const size_t at = text.find(from);
    // ASSERT cannot be used in a function that returns a value, so a failure here does not stop
    // the call. The condition below keeps replace from throwing on npos, and the level is then
    // checked unchanged.
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
  }
  // The process id keeps test processes running at the same time out of each other's folder. Calls
  // within one process reuse the name, so each removes the folder before it returns.
  const fs::path folder = fs::path(::testing::TempDir()) / ("sling_insect_check_" + std::to_string(::getpid()));
  fs::create_directories(folder / "Levels");
  fs::create_directories(folder / "jump");
  // Each stream is a temporary that closes at the end of its statement, so the files are fully
  // written before CheckFile reads them.
  std::ofstream(folder / "Levels/Level_9.json") << text;
  // Two faulty jumps that cases put in place of ModuleB's jump/Fall: this one flies without giving
  // curve keys, the next one lasts 0 s.
  std::ofstream(folder / "jump/Flat.json") << R"({"type": "JumpData", "jumpType": "Fly"})";
  std::ofstream(folder / "jump/Instant.json") << R"({"type": "JumpData", "jumpType": "Jump", "duration": 0})";
  // The two jumps above come from the temporary folder; names it does not hold, such as
  // Templates/DeadRat, are found in the bundled data.
  const std::vector<fs::path> folders = {folder, platform::BundledDataFolder()};
  std::vector<platform::DataError> errors;
  platform::CheckFile(folder / "Levels/Level_9.json", folders, errors);
  fs::remove_all(folder);
  std::vector<std::string> out;
  for (const auto& e : errors) out.push_back(e.ToString());
  return out;
}

// Makes one edit per case and looks for an error that contains the case's text. Further errors are
// allowed, since one edit may break more than one rule.
TEST(InsectData, WhatARatNeedsIsReportedWithItsField) {
  struct Case {
    const char* what;
    std::string_view from, to;
    const char* error;
  };
  // Edits must leave valid JSON, so removed text takes its comma along. The health entry doubles
  // as the place to insert a field: it is replaced by itself plus the new one. The link runs from
  // z = 1 to z = 3, so moving ModuleB from 3 to 5 uncovers its far end; blocking Floor, the
  // station's one surface, leaves the rat none to choose.
  const Case cases[] = {
      {"no health", R"("health": 1, )", "", "Insect.health: needs a value in 1..1000; its default, 0, is not"},
      {"a bad pause", R"("health": 1, )", R"("health": 1, "durationBeforeMove": [8, 5], )", "durationBeforeMove"},
      {"a negative wait", R"("health": 1, )", R"("health": 1, "targetedMovementInitialDelay": -1, )",
       "targetedMovementInitialDelay"},
      {"a chain step without its point", R"("targetPosition": "Target", )", "", "a chain target needs its point"},
      {"a negative chain delay", R"("delay": 1)", R"("delay": -1)", "insectTargetsList[0].delay"},
      {"no idle", R"([{"clip": "anim/RatIdleSniff"}])", "[]", "at least one idle animation"},
      {"no walk", R"(, "walkAnimation": {"clip": "anim/RatWalk"})", "", "needs a walk animation"},
      {"a corpse without DeadInsect", "Templates/DeadRat", "Templates/Blood", "needs a DeadInsect at its root"},
      {"an agent that cannot walk", R"("speed": 1.6)", R"("speed": 0)", "a speed above 0"},
      {"a body that falls", R"("isKinematic": true)", R"("isKinematic": false)", "kinematic Rigidbody"},
      {"no head", R"("layer": "Head")", R"("layer": "Enemy")", "head collider on the layer \"Head\""},
      {"no link mover", R"({"type": "AgentLinkMover"}, )", "", "needs an AgentLinkMover"},
      {"a rat in no station", R"("insects": ["Rat"])", R"("insects": [])", "listed in 0 stations"},
      {"every surface blocked", R"("health": 1, )",
       R"("health": 1, "canChangeSurface": true, "blockedNavSurfaces": ["Floor"], )", "every surface is blocked"},
      {"a link end without a module", R"("position": [0, 0, 3])", R"("position": [0, 0, 5])",
       "link '/Level_9/Link' needs a \"LinkModule\""},
      {"a module without the tag", R"("name": "ModuleA", "tag": "LinkModule")", R"("name": "ModuleA")",
       "link '/Level_9/Link' needs a \"LinkModule\""},
      {"a curve without keys", "jump/Fall", "jump/Flat", "a curved crossing needs the keys of its curve"},
      {"a crossing of no time", "jump/Fall", "jump/Instant", "duration"},
  };
  // The unedited level must give no errors, or one already there could satisfy a case below
  // without its edit.
  EXPECT_THAT(Check("", ""), testing::IsEmpty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_THAT(Check(c.from, c.to), testing::Contains(testing::HasSubstr(c.error)));
  }
}

}  // namespace
