// The sling binary in a window (a virtual display when there is no other): its screenshots,
// a script acting on it, and the refusal when there is no display at all.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/data.h"
#include "platform/math.h"
#include "tests/app/binary.h"
#include "tests/platform/screen_picture.h"
#include "tests/platform/virtual_display.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

using app_test::Binary;

TEST_F(Binary, AHitOnThePlayerFlashesTheScreenAsItsRuleSays) {
  if (std::string why = test::display->Ensure(); !why.empty()) GTEST_SKIP() << why;
  test::UseSoftwareGl();
  // Frame 64 of a level started from the menu, with and without a hit in frame 60.
  auto draw = [&](const std::string& name, bool hit) {
    fs::path script = Script(std::string("at 0.3 click /UI/StartPanel/Play\n") +
                                 (hit ? "at 1.0 call DamageManager.Damage 1\n" : ""),
                             name + ".txt");
    fs::path png = folder / (name + ".png");
    std::string err;
    EXPECT_EQ(Run("--screenshot " + png.string() + " --frames 64 --prefs :memory: --script " + script.string(), err), 0)
        << err;
    return test::LoadPicture(png.string());
  };
  test::Picture calm = draw("calm", false), hit = draw("hit", true);
  ASSERT_FALSE(calm.rgb.empty() || hit.rgb.empty());
  // The overlay's alpha after the five frame steps from the hit on: it rises at power x twice the
  // rise time left, which starts at 0.5 and runs down at power per second (power 2 in the scene).
  float alpha = 0, timer = 0.5f, step = 1.0f / 60 * 2;
  for (int frame = 60; frame <= 64; ++frame) {
    alpha += timer > 0 ? step * 2 * timer : -step;
    timer -= step;
  }
  ASSERT_NEAR(alpha, 0.144f, 0.001f);
  // Over the room below the interface, where nothing else differs: hit = calm + (overlay - calm)
  // x alpha, in blue, where the red overlay and the room differ most. The room is the level's, so
  // the test takes the first places blue enough to measure by.
  const float overlayBlue = 0.05f;
  int measured = 0;
  for (float y = 760; y >= 560 && measured < 3; y -= 40)
    for (float x = 60; x <= 480 && measured < 3; x += 60) {
      Vector2 at{x, y};
      float room = calm.At(at).b;
      if (room - overlayBlue <= 0.3f) continue;
      ++measured;
      EXPECT_NEAR((hit.At(at).b - room) / (overlayBlue - room), alpha, 0.015f) << at.x << "," << at.y;
    }
  EXPECT_EQ(measured, 3) << "too few places blue enough to measure the overlay by";
}

TEST_F(Binary, AScreenshotShowsTheMainSceneDrawnInAWindow) {
  if (std::string why = test::display->Ensure(); !why.empty()) GTEST_SKIP() << why;
  test::UseSoftwareGl();
  fs::path png = folder / "shot.png";
  std::string err;
  ASSERT_EQ(Run("--screenshot " + png.string() + " --frames 3 --prefs :memory:", err), 0) << err;
  test::Picture picture = test::LoadPicture(png.string());
  ASSERT_FALSE(picture.rgb.empty()) << "no picture at " << png;
  // The window's default size, which the display here has room for.
  EXPECT_EQ(picture.width, 540);
  EXPECT_EQ(picture.height, 960);
  // Sky at the top, the lit ground below the horizon: a frame that was drawn, not one colour.
  float middle = picture.width / 2.0f;
  Color sky = picture.At(Vector2{middle, picture.height * 0.9f});
  Color ground = picture.At(Vector2{middle, picture.height * 0.1f});
  EXPECT_NE(sky, ground);
  EXPECT_NE(ground, Color(0, 0, 0));
}

// At the first station of level 1, aiming, once the walking camera's blend into the first-person
// one is over: the hands and the sling's red band in view below the crosshair, over the station's
// floor.
TEST_F(Binary, TheAimingPoseShowsTheHandsAndTheSlingAtTheStation) {
  if (std::string why = test::display->Ensure(); !why.empty()) GTEST_SKIP() << why;
  test::UseSoftwareGl();
  fs::path script = Script("at 0.1 call KorvBaseManager.GetLastLevel false\n");
  fs::path png = folder / "aim.png";
  std::string err;
  ASSERT_EQ(Run("--screenshot " + png.string() + " --frames 240 --prefs :memory: --script " + script.string(), err), 0)
      << err;
  test::Picture picture = test::LoadPicture(png.string());
  ASSERT_FALSE(picture.rgb.empty()) << "no picture at " << png;
  int skin = 0, band = 0, floor = 0, lowerHalf = 0;
  for (int y = 0; y < picture.height / 2; ++y)
    for (int x = 0; x < picture.width; ++x, ++lowerHalf) {
      Color c = picture.At(Vector2{static_cast<float>(x), static_cast<float>(y)});
      skin += c.r > 0.78f && c.g > 0.5f && c.g < 0.85f && c.b > 0.35f && c.b < 0.7f;
      band += c.r > 0.5f && c.g < 0.3f && c.b < 0.3f;
      floor += std::abs(c.r - c.g) < 0.15f && c.r > 0.4f && c.r < 0.8f && c.b < c.g;
    }
  EXPECT_GT(skin, lowerHalf / 100) << "no hands";  // small ones: the next test bounds them from above
  EXPECT_GT(band, lowerHalf / 2000) << "no sling";
  EXPECT_GT(floor, lowerHalf / 4) << "no station floor";
}

// The bundled main scene with every colour of the hands and the sling (and of nothing else)
// turned magenta, which no level shows: what is magenta on screen is theirs.
std::string SceneWithMarkedHands() {
  std::ifstream in(platform::BundledDataFolder() / "scenes/Main.json");
  std::stringstream text;
  text << in.rdbuf();
  std::string scene = text.str();
  size_t name = scene.find("\"name\": \"Hands\"");
  size_t open = name == std::string::npos ? name : scene.rfind('{', name);
  if (open == std::string::npos) return "";
  size_t close = open;
  for (int depth = 0; close < scene.size(); ++close) {
    depth += scene[close] == '{' ? 1 : (scene[close] == '}' ? -1 : 0);
    if (depth == 0) break;
  }
  std::string hands = scene.substr(open, close + 1 - open);
  // Every "#RRGGBB" of a colour field (no regex: the sanitizer build's compiler warns inside <regex>).
  const std::string field = "\"color\": \"#";
  for (size_t at = hands.find(field); at != std::string::npos; at = hands.find(field, at + field.size()))
    hands.replace(at + field.size(), 6, "FF00FF");
  return scene.replace(open, close + 1 - open, hands);
}

bool Magenta(Color c) { return c.r > 0.2f && c.b > 0.2f && c.g < 0.5f * c.r && c.g < 0.5f * c.b; }

// Aiming, drawn and just after a throw, with the wooden sling and the steel one: the hands and
// the sling keep to the bottom of the screen, out of the middle where the rats are aimed at.
TEST_F(Binary, TheHandsAndTheSlingKeepOutOfTheMiddleOfTheScreen) {
  if (std::string why = test::display->Ensure(); !why.empty()) GTEST_SKIP() << why;
  test::UseSoftwareGl();
  std::string scene = SceneWithMarkedHands();
  ASSERT_FALSE(scene.empty()) << "no Hands in the main scene";
  fs::create_directories(folder / "marked/scenes");
  std::ofstream(folder / "marked/scenes/Main.json") << scene;
  struct Case {
    const char* name;
    int level;
    int frames;
    const char* input;
  } cases[] = {
      {"aiming", 1, 420, ""},
      {"drawn", 1, 450, "at 7.0 press 300 400\n"},
      {"thrown", 1, 455, "at 7.0 press 300 400\nat 7.5 release\n"},
      {"steel", 6, 420, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path script = Script(std::string("at 0.2 call KorvBaseManager.GetLastLevel false\n") + c.input,
                             std::string(c.name) + ".txt");
    fs::path png = folder / (std::string(c.name) + ".png");
    std::string err;
    ASSERT_EQ(Run("--screenshot " + png.string() + " --frames " + std::to_string(c.frames) + " --level " +
                      std::to_string(c.level) + " --data " + (folder / "marked").string() +
                      " --prefs :memory: --script " + script.string(),
                  err),
              0)
        << err;
    test::Picture picture = test::LoadPicture(png.string());
    ASSERT_FALSE(picture.rgb.empty()) << "no picture at " << png;
    int marked = 0, inMiddle = 0, high = 0;
    for (int y = 0; y < picture.height; ++y)
      for (int x = 0; x < picture.width; ++x) {
        if (!Magenta(picture.At(Vector2{static_cast<float>(x), static_cast<float>(y)}))) continue;
        ++marked;
        float u = static_cast<float>(x) / picture.width, v = static_cast<float>(y) / picture.height;
        inMiddle += u > 0.3f && u < 0.7f && v > 0.3f && v < 0.7f;
        high += v > 0.4f;
      }
    const int screen = picture.width * picture.height;
    EXPECT_GT(marked, screen / 50) << "no hands";
    EXPECT_LT(marked, screen / 5) << "the hands cover more than a fifth of the screen";
    EXPECT_EQ(inMiddle, 0) << "the hands reach into the middle of the screen";
    EXPECT_EQ(high, 0) << "the hands reach above the lower part of the screen";
  }
}

// Level 4's first station, as a designer checks it: over the plain view the debug view tints
// the rats' floor green and draws their ways in red (six seconds in, while a rat walks); from
// above, four seconds in, the floor fills the picture.
TEST_F(Binary, TheDebugViewTintsTheWalkableFloorAndDrawsTheRatsWays) {
  if (std::string why = test::display->Ensure(); !why.empty()) GTEST_SKIP() << why;
  test::UseSoftwareGl();
  fs::path script = Script("at 0.2 call KorvBaseManager.GetLastLevel false\n");
  struct Counts {
    int green = 0, red = 0, seenFromAbove = 0;
  };
  auto draw = [&](const std::string& view, int frames) {
    fs::path png = folder / ("level4" + view + ".png");
    std::string err;
    EXPECT_EQ(Run("--level 4 --prefs :memory: --script " + script.string() + " --screenshot " + png.string() +
                      " --frames " + std::to_string(frames) + " " + view,
                  err),
              0)
        << err;
    test::Picture picture = test::LoadPicture(png.string());
    EXPECT_EQ(picture.width * picture.height, 540 * 960) << view;
    Counts counts;
    for (int y = 0; y < picture.height; ++y)
      for (int x = 0; x < picture.width; ++x) {
        Color c = picture.At(Vector2{static_cast<float>(x), static_cast<float>(y)});
        const bool floor = y < picture.height / 2;  // the lower half, in the aiming pose
        counts.green += floor && c.g > c.r + 0.15f && c.g > c.b + 0.15f;
        counts.red += floor && c.r > 0.8f && c.g < 0.3f && c.b < 0.3f;
        counts.seenFromAbove += c.g > c.r + 0.15f && c.g > c.b + 0.15f;
      }
    return counts;
  };
  const int lowerHalf = 540 * 480;
  const Counts plain = draw("", 360), debug = draw("--debug-view", 360), above = draw("--top-down", 240);
  EXPECT_LT(plain.green, lowerHalf / 100);
  EXPECT_GT(debug.green, lowerHalf / 4) << "no walkable floor";
  EXPECT_GT(debug.red, plain.red + 50) << "no rat's way";
  EXPECT_GT(above.seenFromAbove, 540 * 960 / 2) << "not the room from above";
}

TEST_F(Binary, AScriptActsOnAWindowedRunToo) {
  if (std::string why = test::display->Ensure(); !why.empty()) GTEST_SKIP() << why;
  test::UseSoftwareGl();
  fs::path script = Script("at 0.02 click /World/Ground\n");
  std::string err;
  EXPECT_EQ(Run("--frames 3 --prefs :memory: --script " + script.string(), err), 1);
  EXPECT_NE(err.find(script.string() + ":1: click /World/Ground: '/World/Ground' is not an interface element"),
            std::string::npos)
      << err;
}

TEST_F(Binary, AWindowWithNoDisplayToShowItOnIsRefusedWithThatReasonFirst) {
  std::string err;
  EXPECT_EQ(Run("--prefs :memory:", err, "-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR"), 1);
  EXPECT_TRUE(
      err.starts_with("error: window: no display to show the window on (neither DISPLAY nor "
                      "WAYLAND_DISPLAY is set; to draw without one, try xvfb-run)\n"))
      << err;
  EXPECT_EQ(Run("--prefs :memory:", err, "-u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR DISPLAY=:4242"), 1);
  EXPECT_NE(err.find("error: window: cannot reach the display ':4242' that DISPLAY names ("), std::string::npos) << err;
}

}  // namespace
