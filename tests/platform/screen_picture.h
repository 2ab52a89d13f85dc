#pragma once
// Drawing for tests: a fixture that draws frames in a real window with Mesa's software renderer
// and reads the last one back as a picture. Include it once per test program.

#include <stb_image.h>

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "platform/gl/sanitizer_leaks.h"
#include "platform/engine.h"
#include "platform/math.h"
#include "platform/window.h"
#include "tests/platform/virtual_display.h"

namespace platform::test {

struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  // Screen pixels count from the bottom left; the picture's rows from the top.
  Color At(Vector2 screen) const {
    int x = Clamp(static_cast<int>(screen.x), 0, width - 1);
    int y = Clamp(height - 1 - static_cast<int>(screen.y), 0, height - 1);
    const unsigned char* c = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return {c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f};
  }
  /// At a projected point (its depth ignored).
  Color At(Vector3 screen) const { return At(Vector2{screen.x, screen.y}); }
};

/// The PNG at path; an empty picture when it cannot be read.
inline Picture LoadPicture(const std::string& path) {
  Picture picture;
  int channels = 0;
  unsigned char* data = stbi_load(path.c_str(), &picture.width, &picture.height, &channels, 3);
  if (data) picture.rgb.assign(data, data + static_cast<size_t>(picture.width) * picture.height * 3);
  stbi_image_free(data);
  return picture;
}

/// An engine that draws into a window; skipped, with the reason, when no display can be had.
/// The picture of a failed test stays behind for a look (and always when keepVariable is set).
class DrawingTest : public ::testing::Test {
 protected:
  explicit DrawingTest(const char* keepVariable) : _keepVariable(keepVariable) {}

  void SetUp() override {
    if (std::string why = display->Ensure(); !why.empty()) GTEST_SKIP() << why;
    UseSoftwareGl();
    engine.log().SetEcho(false);
    engine.app().vSyncCount = 0;
    engine.app().targetFrameRate = 60;
    path = (std::filesystem::temp_directory_path() /
            ("sling_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
             std::to_string(getpid()) + ".png"))
               .string();
    if (const char* keep = std::getenv(_keepVariable)) path = keep;
  }
  void TearDown() override {
    if (HasFailure() || std::getenv(_keepVariable))
      std::cerr << "screenshot kept at " << path << "\n";
    else
      std::filesystem::remove(path);
  }

  /// Runs a window for that many frames of 1/30 s and reads back the last; empty when the
  /// window or the picture failed (the log says why).
  Picture Draw(int64_t frames) {
    WindowOptions options;
    options.frames = frames;
    options.screenshotPath = path;
    options.fixedDeltaTime = 1.0f / 30;
    std::filesystem::remove(path);
    // Under a full parallel test run a window now and then finds the test's display not yet
    // taking connections; one that did not even open (no frame ran) is tried once more.
    int64_t before = engine.time().frameCount;
    int status = RunWindow(engine, options);
    if (status != 0 && engine.time().frameCount == before) status = RunWindow(engine, options);
    if (status != 0) return {};
    return LoadPicture(path);
  }

  Engine engine;
  std::string path;

 private:
  const char* _keepVariable;
};

}  // namespace platform::test
