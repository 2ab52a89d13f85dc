#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include "platform/data.h"
#include "tests/app/binary.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

using app_test::Binary;

// The bot plays every shipped level through the pointer alone, as a player would, and wins
// each, with nothing warned or failed on the way.
TEST_F(Binary, TheBotWinsEveryShippedLevel) {
  int levels = 0;
  while (fs::exists(BundledDataFolder() / "Levels" / ("Level_" + std::to_string(levels + 1) + ".json"))) ++levels;
  ASSERT_GE(levels, 1);
  std::string err;
  fs::path trace = folder / "t.jsonl";
  EXPECT_EQ(Run("--headless --autoplay --levels 1-" + std::to_string(levels) + " --prefs :memory: --trace " +
                    trace.string(),
                err),
            0)
      << err;
  std::vector<int> won;
  for (nlohmann::json& event : app_test::TraceEvents(trace)) {
    EXPECT_NE(event["kind"], "warning") << event;
    EXPECT_NE(event["kind"], "error") << event;
    if (event["kind"] == "autoplay" && event["won"] == true) won.push_back(event["level"]);
  }
  std::vector<int> all(levels);
  std::iota(all.begin(), all.end(), 1);
  EXPECT_EQ(won, all);
}

}  // namespace
