// The sling binary in a window (a virtual display when there is no other): its screenshots,
// a script acting on it, and the refusal when there is no display at all.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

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
  // Over the sky, where nothing else differs: hit = calm + (overlay - calm) x alpha, in blue,
  // where the red overlay and the sky differ most.
  const float overlayBlue = 0.05f;
  for (Vector2 at : {Vector2{270, 700}, Vector2{450, 650}, Vector2{120, 600}}) {
    float sky = calm.At(at).b;
    ASSERT_GT(sky - overlayBlue, 0.3f) << "not sky at " << at.x << "," << at.y;
    EXPECT_NEAR((hit.At(at).b - sky) / (overlayBlue - sky), alpha, 0.015f) << at.x << "," << at.y;
  }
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

// At the first station of level 1, aiming: the hands and the sling's red band in view below the
// crosshair, over the station's floor.
TEST_F(Binary, TheAimingPoseShowsTheHandsAndTheSlingAtTheStation) {
  if (std::string why = test::display->Ensure(); !why.empty()) GTEST_SKIP() << why;
  test::UseSoftwareGl();
  fs::path script = Script("at 0.1 call KorvBaseManager.GetLastLevel false\n");
  fs::path png = folder / "aim.png";
  std::string err;
  ASSERT_EQ(Run("--screenshot " + png.string() + " --frames 200 --prefs :memory: --script " + script.string(), err), 0)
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
  EXPECT_GT(skin, lowerHalf / 50) << "no hands";
  EXPECT_GT(band, lowerHalf / 2000) << "no sling";
  EXPECT_GT(floor, lowerHalf / 4) << "no station floor";
}

// Level 4's first station, as a designer checks it: over the plain view the debug view tints
// the rats' floor green and draws their ways in red; from above, the floor fills the picture.
TEST_F(Binary, TheDebugViewTintsTheWalkableFloorAndDrawsTheRatsWays) {
  if (std::string why = test::display->Ensure(); !why.empty()) GTEST_SKIP() << why;
  test::UseSoftwareGl();
  fs::path script = Script("at 0.2 call KorvBaseManager.GetLastLevel false\n");
  struct Counts {
    int green = 0, red = 0, seenFromAbove = 0;
  };
  auto draw = [&](const std::string& view) {
    fs::path png = folder / ("level4" + view + ".png");
    std::string err;
    EXPECT_EQ(Run("--level 4 --prefs :memory: --script " + script.string() + " --screenshot " + png.string() +
                      " --frames 240 " + view,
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
  const Counts plain = draw(""), debug = draw("--debug-view"), above = draw("--top-down");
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
