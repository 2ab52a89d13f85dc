// Baked surfaces kept in the navigation cache folder between runs.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine.h"
#include "platform/navigation.h"
#include "platform/navigation_cache.h"
#include "tests/platform/box_geometry.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// An L of two floors under one surface (on root): a path across it turns a corner. child makes
// an object under root, in a scene or a template.
void BuildFloors(GameObject& root, float armLength, const std::function<GameObject&()>& child) {
  for (auto [size, at] : {std::pair{Vector3{12, 1, 3}, Vector3{0, -0.5f, 0}},
                          std::pair{Vector3{3, 1, armLength}, Vector3{4.5f, -0.5f, armLength / 2}}}) {
    GameObject& box = child();
    box.transform().SetLocalPosition(at);
    box.AddComponent<testing::BoxGeometry>().size = size;
  }
  root.AddComponent<NavSurface>();
}

struct Played {
  std::vector<Vector3> path;
  NavigationStats stats;
  std::vector<std::string> warnings;
};

// A fresh engine with the floors, and a crate on them where asked, asked for a path across them.
Played Play(float armLength = 12, std::optional<Vector3> crate = std::nullopt) {
  Engine engine;
  engine.log().SetEcho(false);
  Played played;
  Subscription logging = engine.log().AddListener([&played](LogLevel level, std::string_view text) {
    if (level != LogLevel::Line) played.warnings.emplace_back(text);
  });
  GameObject& floors = engine.scene().CreateObject("Floors");
  BuildFloors(floors, armLength,
              [&]() -> GameObject& { return engine.scene().CreateObject("Box", &floors.transform()); });
  if (crate) {
    GameObject& prop = engine.scene().CreateObject("Crate", &floors.transform());
    prop.AddComponent<testing::Crate>().size = {0.2f, 1, 0.2f};  // narrower than the floor, with room round it
    prop.transform().SetPosition(*crate);
  }
  auto& navigation = engine.Service<Navigation>();
  played.path = navigation.FindPath({-5, 0, 0}, {4.5f, 0, armLength - 1});
  played.stats = navigation.stats();
  return played;
}

bool SameBits(const std::vector<Vector3>& a, const std::vector<Vector3>& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](Vector3 p, Vector3 q) { return std::memcmp(&p, &q, sizeof p) == 0; });
}

class NavigationCacheTest : public ::testing::Test {
 protected:
  NavigationCacheTest() {
    fs::remove_all(folder);
    SetNavigationCacheFolder(folder);
  }
  ~NavigationCacheTest() override {
    SetNavigationCacheFolder({});
    fs::remove_all(folder);
  }
  std::vector<fs::path> Files() const {
    std::vector<fs::path> out;
    for (const auto& entry : fs::directory_iterator(folder)) out.push_back(entry.path());
    return out;
  }

  const fs::path folder = fs::path(::testing::TempDir()) / ("sling_navigation_cache_" + std::to_string(::getpid()));
};

TEST_F(NavigationCacheTest, ALaterLoadReadsTheBakeBackAndWalksTheSame) {
  const Played cold = Play();
  ASSERT_GE(cold.path.size(), 3u) << "the path turns the corner";
  EXPECT_EQ(cold.stats.surfacesBaked, 1);
  EXPECT_EQ(Files().size(), 1u);

  const Played warm = Play();
  EXPECT_EQ(warm.stats.surfacesBaked, 0);
  EXPECT_EQ(warm.stats.surfacesLoaded, 1);
  EXPECT_TRUE(SameBits(warm.path, cold.path));
  EXPECT_TRUE(warm.warnings.empty());

  // Other geometry is another bake, in a file of its own.
  const Played longer = Play(14);
  EXPECT_EQ(longer.stats.surfacesBaked, 1);
  EXPECT_EQ(Files().size(), 2u);
}

// What a surface is cut round is part of its bake: a crate standing elsewhere is another bake,
// walked round where it now stands.
TEST_F(NavigationCacheTest, APropStandingElsewhereIsAnotherBake) {
  const Played here = Play(12, Vector3{0, 0.5f, 0});
  EXPECT_EQ(here.stats.surfacesBaked, 1);
  EXPECT_EQ(Play(12, Vector3{0, 0.5f, 0}).stats.surfacesLoaded, 1);
  const Played there = Play(12, Vector3{-3, 0.5f, 0});
  EXPECT_EQ(there.stats.surfacesBaked, 1);
  EXPECT_EQ(Files().size(), 2u);
  ASSERT_FALSE(here.path.empty());
  ASSERT_FALSE(there.path.empty());
  EXPECT_FALSE(SameBits(here.path, there.path));
  EXPECT_FALSE(SameBits(here.path, Play().path));
}

// What cannot be used is baked again and replaced, without a word; the next load reads the new file.
TEST_F(NavigationCacheTest, AStaleOrDamagedFileIsBakedAgainWithNoError) {
  const Played fresh = Play();
  ASSERT_EQ(Files().size(), 1u);
  const fs::path file = Files().front();
  std::string good;
  {
    std::ifstream in(file, std::ios::binary);
    good.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_GT(good.size(), 64u);
  // Another bake's file under this one's name: what a stale cache holds.
  Play(14);
  std::string other;
  for (const fs::path& f : Files())
    if (f != file) {
      std::ifstream in(f, std::ios::binary);
      other.assign(std::istreambuf_iterator<char>(in), {});
    }
  ASSERT_FALSE(other.empty());

  struct Case {
    const char* what;
    std::function<std::string(std::string)> spoil;
  };
  const Case cases[] = {
      {"another bake's file", [&other](std::string) { return other; }},
      {"of another format", [](std::string s) { return s[8] ^= 1, s; }},
      {"cut short", [](std::string s) { return s.substr(0, s.size() / 2); }},
      {"a byte flipped inside", [](std::string s) { return s[s.size() / 2] ^= 0x40, s; }},
      {"longer than written", [](std::string s) { return s + "trailing"; }},
      {"empty", [](std::string) { return std::string(); }},
  };
  for (const Case& c : cases) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << c.spoil(good);
    const Played again = Play();
    EXPECT_EQ(again.stats.surfacesBaked, 1) << c.what;
    EXPECT_TRUE(again.warnings.empty()) << c.what << ": " << again.warnings.front();
    EXPECT_TRUE(SameBits(again.path, fresh.path)) << c.what;
    EXPECT_EQ(Play().stats.surfacesLoaded, 1) << c.what << ": the file was replaced";
  }
}

// A data check's probe bakes a template's surface where it stands; the level made from the
// template finds that bake when it is played.
TEST_F(NavigationCacheTest, AProbeOfTheTemplateAndThePlayedLevelShareOneBake) {
  Template level("Level");
  GameObject& floors = level.CreateObject("Floors", nullptr);
  BuildFloors(floors, 12, [&]() -> GameObject& { return level.CreateObject("Box", &floors); });
  NavigationProbe probe;
  probe.Add(*floors.GetComponent<NavSurface>());
  const std::vector<Vector3> probed = probe.FindPath({-5, 0, 0}, {4.5f, 0, 11});
  ASSERT_EQ(Files().size(), 1u);

  Engine engine;
  engine.scene().Instantiate(level);
  auto& navigation = engine.Service<Navigation>();
  EXPECT_TRUE(SameBits(navigation.FindPath({-5, 0, 0}, {4.5f, 0, 11}), probed));
  EXPECT_EQ(navigation.stats().surfacesBaked, 0);
  EXPECT_EQ(navigation.stats().surfacesLoaded, 1);
}

// A check bakes a level's surfaces ahead, together, for its probes: a probe takes the bake made
// ahead while its surface stays as it was, and bakes a surface changed since afresh.
TEST_F(NavigationCacheTest, AProbeTakesABakeMadeAheadOnlyForTheSurfaceAsItWas) {
  Template level("Level");
  GameObject& floors = level.CreateObject("Floors", nullptr);
  GameObject* arm = nullptr;
  BuildFloors(floors, 12, [&]() -> GameObject& { return *(arm = &level.CreateObject("Box", &floors)); });
  const NavSurface* surface = floors.GetComponent<NavSurface>();
  const NavigationBakes ahead({&surface, 1});
  for (const fs::path& file : Files()) fs::remove(file);  // only the bake made ahead is left

  NavigationProbe probe(&ahead);
  probe.Add(*surface);
  EXPECT_TRUE(Files().empty()) << "the probe baked the surface again";
  const Vector3 armEnd{4.5f, 0, 11};
  EXPECT_TRUE(probe.SamplePosition(armEnd, 0.5f));

  arm->GetComponent<testing::BoxGeometry>()->size.z = 6;  // the arm ends halfway now
  NavigationProbe changed(&ahead);
  changed.Add(*surface);
  EXPECT_EQ(Files().size(), 1u) << "the changed surface was baked afresh";
  EXPECT_FALSE(changed.SamplePosition(armEnd, 0.5f));
}

}  // namespace
}  // namespace platform
