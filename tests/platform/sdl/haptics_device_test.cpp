#include <gtest/gtest.h>

#include "platform/engine.h"
#include "platform/sdl/haptics_device.h"
#include "platform/trace.h"

using namespace platform;

// No controller is plugged in where the tests run: the pulse is recorded and nothing fails.
TEST(ControllerRumble, PulsesAreRecordedWithOrWithoutAController) {
  Engine engine;
  int recorded = 0;
  Subscription tracing = engine.Service<Trace>().AddListener(
      [&](const TraceEvent& e) { recorded += e.kind == "haptic"; });
  auto& haptics = engine.Service<HapticService>();
  AttachControllerRumble(haptics);
  haptics.SoftImpact();
  haptics.SoftImpact();
  EXPECT_EQ(haptics.pulseCount(), 2);
  EXPECT_EQ(recorded, 2);
}
