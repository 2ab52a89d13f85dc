#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "app/trace_file.h"

namespace {

TEST(TraceFile, EventsBecomeOneJsonObjectALineWithFrameAndTime) {
  // Three float frame times of 1/60 s add up to a hair over 0.05.
  EXPECT_EQ(app::TraceLine({"prefs", {{"key", std::string("LastLevelIndex")}, {"value", int64_t{2}}}}, 3,
                           3.0 * static_cast<double>(1.0f / 60)),
            R"({"frame":3,"time":0.05,"kind":"prefs","key":"LastLevelIndex","value":2})");
  EXPECT_EQ(app::TraceLine({"log", {{"text", std::string("say \"hi\"\n\xff")}}}, 0, 0),
            R"({"frame":0,"time":0.0,"kind":"log","text":"say \"hi\"\n�"})");
  // A position to the tenth of a millimetre, not to a float's every digit.
  EXPECT_EQ(app::TraceLine({"effect",
                            {{"name", std::string("Blood")}, {"position", platform::Vector3(0.1f, -2, 3.00004f)}}},
                           9, 0.15),
            R"({"frame":9,"time":0.15,"kind":"effect","name":"Blood","position":[0.1,-2.0,3.0]})");
}

}  // namespace
