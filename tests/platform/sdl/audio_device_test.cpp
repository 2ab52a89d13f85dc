#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/data.h"
#include "platform/engine.h"
#include "platform/resources.h"
#include "platform/sdl/audio_device.h"

using namespace platform;
namespace fs = std::filesystem;

// Every bundled sound asset loads and its recording plays through the mixer, on the silent
// driver the tests and headless runs use: nothing warns, nothing fails. The silent output stays
// open when a mixer goes, and the next engine's mixer plays on it.
TEST(Mixer, EveryBundledSoundPlaysOnTheSilentDriver) {
  for (int engineInTurn = 0; engineInTurn < 2; ++engineInTurn) {
    Engine engine;
    std::vector<std::string> complaints;
    engine.log().SetEcho(false);
    Subscription logging = engine.log().AddListener([&](LogLevel level, std::string_view text) {
      if (level != LogLevel::Line) complaints.emplace_back(text);
    });
    UseDataFolders(engine, {BundledDataFolder()});
    auto& audio = engine.Service<AudioService>();
    ASSERT_TRUE(AttachMixer(audio, true)) << engineInTurn;

    int sounds = 0;
    for (const auto& entry : fs::directory_iterator(BundledDataFolder() / "sounds")) {
      if (entry.path().extension() != ".json") continue;
      auto sound = engine.Service<ResourceLoader>().Load<Sound>("sounds/" + entry.path().stem().string());
      ASSERT_TRUE(sound) << entry.path();
      audio.Play(*sound);
      audio.PlayLoop(*sound);
      audio.StopLoop(*sound);
      ++sounds;
    }
    EXPECT_GE(sounds, 15);
    EXPECT_EQ(audio.playedCount(), sounds);
    EXPECT_TRUE(complaints.empty()) << complaints.front();
  }
}
