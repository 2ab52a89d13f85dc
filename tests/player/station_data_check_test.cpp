// What `sling check` and every load say about the character's and the stations' data.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/data.h"

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// A zone over a stand point that skips its station, which has no rats.
std::string Skip(const std::string& point) {
  // `point` goes in unquoted, so it has to be JSON array text such as "[0, 0, 8]". The event's
  // target "." is the zone object itself, which carries the OnTriggerEvents that does the
  // skipping.
  return R"({"name": "Skip", "position": )" + point + R"(, "components": [{"type": "BoxCollider", "isTrigger": true},
      {"type": "OnTriggerEvents", "OnEnterEvent": [{"target": ".", "operation": "OnTriggerEvents.Skip"}]}]})";
}

// Two stations 8 m apart on a walkway from the start at z = -4 to z = `roadEnd`, each skipped.
std::string Level(std::string station0, std::string station1, float roadEnd = 9) {
  // The road box is centred at roadEnd - length / 2, so its near end stays at z = -5, a metre
  // behind the start, and only the far end moves. The default 9 gives a length of 14 centred at 2,
  // past the second station at z = 8; 4 ends between the stations, and -2 ends before the first.
  const float length = roadEnd + 5;
  return R"({"name": "Level_9", "components": [{"type": "LevelManager", "fpsStartpos": "Start", "stations": [
      {"insects": [], "stationNavMeshes": [], "stationNavMesLinks": [], "pointFps": "P0", )" +
         station0 + R"(},
      {"insects": [], "stationNavMeshes": [], "stationNavMesLinks": [], "pointFps": "P1", )" +
         station1 +
         R"(}]}],
    "children": [
      {"name": "Start", "position": [0, 0, -4]},
      {"name": "P0"},
      {"name": "P1", "position": [0, 0, 8]}, )" +
         Skip("[0, 0, 0]") + ", " + Skip("[0, 0, 8]") + R"(,
      {"name": "Walkway", "components": [{"type": "NavSurface", "agentTypeID": 1}], "children": [
        {"name": "Road", "position": [0, -0.1, )" +
         std::to_string(roadEnd - length / 2) + R"(], "scale": [3, 0.2, )" + std::to_string(length) +
         R"(], "components": [{"type": "BoxCollider"}]}]}]})";
}

// Bare members without braces, because Level splices them into a station object after a comma. A
// case can therefore append ", ..." to add a field or pass other text to leave one out.
const std::string kStation =
    R"("fpsCameraOffsetData": "CameraOffsetDatas/station", "fpsCoverTypeData": "CoverTypeDatas/Ready")";

// Runs the data check on one text as if it were a file of the game's data, and keeps the result
// after the files are gone.
struct Checked {
  explicit Checked(const std::string& text, const char* file = "Levels/Level_9.json") {
    // The process id keeps test processes running at the same time out of each other's folder.
    // Within a process the name repeats, which works because the constructor empties it before
    // returning.
    const fs::path folder = fs::path(::testing::TempDir()) / ("sling_station_check_" + std::to_string(::getpid()));
    const fs::path path = folder / file;
    fs::create_directories(path.parent_path());
    // The unnamed stream closes at the end of the statement, so the text is on disk before
    // CheckFile reads it.
    std::ofstream(path) << text;
    fs::create_directories(folder / "CoverTypeDatas");
    std::ofstream(folder / "CoverTypeDatas/Bare.json") << R"({"type": "CoverTypeData", "animation": {}})";
    // Both folders are needed: Bare exists only in the temporary one, while the camera pose and
    // the Ready cover come from the bundled data.
    const std::vector<fs::path> folders = {folder, platform::BundledDataFolder()};
    ok = platform::CheckFile(path, folders, errors);
    fs::remove_all(folder);
  }
  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (const auto& e : errors) out.push_back(e.ToString());
    return out;
  }
  bool ok = false;
  std::vector<platform::DataError> errors;
};

TEST(StationData, WhatAStationNeedsIsReportedWithItsField) {
  struct Case {
    const char* what;
    std::string text;
    const char* error;  // "" when the file is clean
  };
  // Each failing case departs from the complete level in one respect, and the index in the
  // expected text shows that the right station is blamed.
  const Case cases[] = {
      {"complete", Level(kStation, kStation), ""},
      {"no arm", Level(kStation, kStation + R"(, "verticalArmLength": 0)"),
       "stations[1].verticalArmLength: must be above 0"},
      {"no cover", Level(kStation, R"("fpsCameraOffsetData": "CameraOffsetDatas/station")"),
       "stations[1].fpsCoverTypeData: a station needs a cover pose with a clip"},
      {"cover without a clip",
       Level(kStation,
             R"("fpsCameraOffsetData": "CameraOffsetDatas/station", "fpsCoverTypeData": "CoverTypeDatas/Bare")"),
       "stations[1].fpsCoverTypeData: a station needs a cover pose with a clip"},
      {"no camera pose", Level(R"("fpsCoverTypeData": "CoverTypeDatas/Ready")", kStation),
       "stations[0].fpsCameraOffsetData: a station needs its camera pose"},
      {"an animation stage needs no camera pose",
       Level(R"("fpsCoverTypeData": "CoverTypeDatas/Ready", "isAnimationStage": true)", kStation), ""},
      {"walkway short of the second station", Level(kStation, kStation, 4), "does not reach station 1 from station 0"},
      {"walkway short of the first station", Level(kStation, kStation, -2),
       "does not reach station 0 from the start point"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Checked check(c.text);
    // A clean level must give no message at all, while a failing one may give others besides the
    // expected one.
    if (*c.error == 0) {
      EXPECT_TRUE(check.ok);
      EXPECT_THAT(check.messages(), testing::IsEmpty());
    } else {
      EXPECT_FALSE(check.ok);
      EXPECT_THAT(check.messages(), testing::Contains(HasSubstr(c.error)));
    }
  }
}

TEST(StationData, TheCharactersTimesAndGainsHaveTheirLimitsAndItsPartsMustBeSet) {
  struct Case {
    const char* field;
    const char* value;
    const char* error;
  };
  // Zero is tried on both kinds of limit: it fails where a value must be above 0 and passes for a
  // gain, whose limit includes it.
  const Case cases[] = {
      {"holdingDurationLimit", "0", "must be above 0"},
      {"targetResizeSpeed", "0", "must be above 0"},
      {"breathingAmplitudeGain", "-0.1", "must be at least 0"},
      {"heavyFrequencyGain", "-1", "must be at least 0"},
      {"breathingFrequencyGain", "0", ""},
  };
  {
    // The match is exact, so a further complaint fails the test too. The resize speed is given to
    // keep the list to the unset parts.
    Checked bare(R"({"name": "Rig", "components": [{"type": "FpsCharacter", "targetResizeSpeed": 1},
        {"type": "FpsMode"}, {"type": "PlayerPathFollower"}, {"type": "CharacterAnimationController"}]})",
                 "Templates/Rig.json");
    EXPECT_THAT(bare.messages(),
                testing::UnorderedElementsAre(HasSubstr("FpsCharacter.fpsMode:"),
                                              HasSubstr("FpsCharacter.playerPathf:"), HasSubstr("FpsMode.fpsParent:"),
                                              HasSubstr("FpsMode.freeLookParent:"), HasSubstr("FpsMode.cco:"),
                                              HasSubstr("PlayerPathFollower.path:"),
                                              HasSubstr("PlayerPathFollower.pathPlanner:"),
                                              HasSubstr("CharacterAnimationController.animationPlayer:")));
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    // A speed of 1 unless the case is about the speed.
    const std::string speed = std::string(c.field) == "targetResizeSpeed" ? "" : R"("targetResizeSpeed": 1, )";
    Checked check(R"({"name": "Rig", "components": [{"type": "FpsCharacter", )" + speed + "\"" + c.field +
                      "\": " + c.value + "}]}",
                  "Templates/Rig.json");
    // This rig leaves its parts unset and so draws other errors as well. Only messages with the
    // field between a dot and a colon, such as ".heavyFrequencyGain:", are kept, and a bad value
    // must give exactly one.
    std::vector<std::string> aboutTheField;
    for (const std::string& m : check.messages())
      if (m.find(std::string(".") + c.field + ":") != std::string::npos) aboutTheField.push_back(m);
    if (*c.error == 0)
      EXPECT_THAT(aboutTheField, testing::IsEmpty());
    else
      EXPECT_THAT(aboutTheField, ElementsAre(HasSubstr(std::string(c.field) + ": " + c.error)));
  }
}

}  // namespace
