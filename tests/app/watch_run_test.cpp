// A script's watches on the bundled game: the crosshair and the aim read through a hold, as a
// tester would, without a line of C++.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/binary.h"
#include "weapon/hold_windows.h"

namespace fs = std::filesystem;

namespace {

using app_test::Binary;
using app_test::TraceEvents;

// The character draws as it reaches the first station, and the finger then holds on: through
// each window the crosshair's pointer shrinks to that window's end, and stays there through the
// pause before the red, while the still finger leaves the aim's yaw where it was.
TEST_F(Binary, AWatchReadsTheCrosshairsScaleAndTheAimsYawAtTheHoldsWindowBounds) {
  fs::path script = Script(
      "at 0.5 click /UI/StartPanel/Play\n"
      "at 2 watch /UI/Crosshair/Shown/Pointer localScale until 7\n"
      "at 2 watch /Player/AimTarget localRotation every 10 frames until 7\n"
      "at 4 press 270 500\n"
      "at 7.5 release\n");
  std::string err;
  ASSERT_EQ(Run("--headless --frames 460 --prefs :memory: --trace t.jsonl --script " + script.string(), err), 0) << err;
  const double frame = 1.0 / 60;
  double drawn = -1;  // when the draw began [Units: s]
  std::vector<std::pair<double, float>> scales;
  std::vector<float> yaws;
  for (const nlohmann::json& e : TraceEvents(folder / "t.jsonl")) {
    if (e["kind"] == "sound" && e["name"] == "sounds/draw" && drawn < 0) drawn = e["time"];
    if (e["kind"] != "value") continue;
    if (e["field"] == "localScale") scales.emplace_back(e["time"], e["value"][0]);
    if (e["field"] == "localRotation") yaws.push_back(e["value"][1]);
  }
  ASSERT_GT(drawn, 0) << "no draw";
  ASSERT_EQ(scales.size(), 301u);  // each frame from the one ending at 2 s to the one ending at 7 s
  // When the pointer first shows each window's end, counted from the draw: the crosshair waits
  // 0.48 s, then each window takes 1 / its rate.
  struct Bound {
    float scale;
    double after;  // [Units: s]
  };
  const double start = drawn + 0.48;
  const Bound bounds[] = {
      {1.55f, start + 1 / kHoldWindows[0].rate},
      {1.25f, start + 1 / kHoldWindows[0].rate + 1 / kHoldWindows[1].rate},
      {1.0f, start + 1 / kHoldWindows[0].rate + 1 / kHoldWindows[1].rate + 1 / kHoldWindows[2].rate},
  };
  for (const Bound& bound : bounds) {
    SCOPED_TRACE(bound.scale);
    auto first = std::find_if(scales.begin(), scales.end(),
                              [&](const auto& s) { return s.first > start && s.second == bound.scale; });
    ASSERT_NE(first, scales.end()) << "the pointer never shows the window's end";
    EXPECT_NEAR(first->first, bound.after, 1.5 * frame);
  }
  // The yellow window begins at three times the resting size, and the pause keeps the last.
  auto shown = std::find_if(scales.begin(), scales.end(), [&](const auto& s) { return s.first > start; });
  ASSERT_NE(shown, scales.end());
  EXPECT_NEAR(shown->second, 3.0f, 0.1f);
  const double pauseEnd = bounds[2].after + 1 / kHoldWindows[3].rate;
  for (const auto& [time, scale] : scales)
    if (time >= bounds[2].after + frame && time < pauseEnd - frame) {
      EXPECT_EQ(scale, 1.0f) << time;
    }
  ASSERT_EQ(yaws.size(), 31u);
  for (float yaw : yaws) EXPECT_EQ(yaw, yaws.front());
}

}  // namespace
