/*
 * Plays sounds through the audio service into a device that only records, then compares what
 * reached the device, the trace and the log. The fixture writes two tiny files into a temporary
 * folder, makes that the engine's data folder, and listens for warnings and for trace events of
 * kind "sound". The device writes into containers the fixture holds, so a test can still read them
 * once the service has taken the device over.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/audio_device.h"
#include "platform/data.h"
#include "platform/engine.h"
#include "platform/resources.h"
#include "platform/trace.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

struct Played {
  int sound;
  float volume;
  float pitch;
};

// Remembers what it was asked to play; "broken" files cannot be read.
class RecordingDevice final : public AudioDevice {
 public:
  explicit RecordingDevice(std::vector<Played>& played, std::map<int, bool>& loops, bool& muted)
      : _played(played), _loops(loops), _muted(muted) {}
  std::optional<int> Load(const fs::path& file) override {
    // SetUp writes broken.wav to disk, so this is a file that exists and is refused by the device,
    // unlike sounds/missing, which has no file at all.
    if (file.stem() == "broken") return std::nullopt;
    return _next++;
  }
  void Play(int sound, float volume, float pitch) override { _played.push_back({sound, volume, pitch}); }
  void PlayLoop(int sound, float) override { _loops[sound] = true; }
  void StopLoop(int sound) override { _loops[sound] = false; }
  void SetMuted(bool muted) override { _muted = muted; }

 private:
  std::vector<Played>& _played;
  std::map<int, bool>& _loops;
  bool& _muted;
  int _next = 0;
};

class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep tests that run side by side out of each other's
    // folder, which TearDown deletes whole.
    folder = fs::temp_directory_path() / ("sling_audio_" + std::to_string(getpid()) + "_" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder / "sounds");
    for (const char* name : {"hit", "broken"})
      std::ofstream(folder / "sounds" / (std::string(name) + ".wav")) << "RIFF";
    UseDataFolders(engine, {folder});
    engine.log().SetEcho(false);
    logging = engine.log().AddListener([this](LogLevel level, std::string_view text) {
      if (level == LogLevel::Warning) warnings.emplace_back(text);
    });
    tracing = engine.Service<Trace>().AddListener([this](const TraceEvent& e) {
      if (e.kind == "sound") traced.push_back(e.Text("name"));
    });
    audio().SetDevice(std::make_unique<RecordingDevice>(played, loops, deviceMuted));
  }
  void TearDown() override { fs::remove_all(folder); }
  AudioService& audio() { return engine.Service<AudioService>(); }

  Engine engine;
  Subscription logging, tracing;
  fs::path folder;
  std::vector<Played> played;
  std::map<int, bool> loops;
  bool deviceMuted = false;
  std::vector<std::string> warnings;
  std::vector<std::string> traced;
};

}  // namespace

TEST_F(AudioTest, EveryPlayIsTracedAndSpreadWithinItsLimits) {
  Sound hit{"sounds/hit", 0.8f, 0.25f, 0.1f};
  for (int i = 0; i < 200; ++i) audio().Play(hit);
  ASSERT_EQ(played.size(), 200u);
  EXPECT_EQ(traced, std::vector<std::string>(200, "sounds/hit"));
  EXPECT_EQ(audio().playedCount(), 200);
  // Each starting value lies beyond what a play may give (volume at most 0.8, pitch 0.9 to 1.1),
  // so the first play replaces it.
  float quietest = 1, lowest = 2, highest = 0;
  for (const Played& p : played) {
    EXPECT_LE(p.volume, 0.8f);
    quietest = std::min(quietest, p.volume);
    lowest = std::min(lowest, p.pitch);
    highest = std::max(highest, p.pitch);
  }
  // The volume spread of 0.25 only takes away: 0.8 * 0.75 = 0.6 is the floor and 0.8 the ceiling.
  // Pitch goes both ways, 0.1 around 1.
  EXPECT_GE(quietest, 0.8f * 0.75f - 1e-5f);
  EXPECT_LT(quietest, 0.8f * 0.85f);  // the spread is used, not just allowed
  EXPECT_GE(lowest, 0.9f - 1e-5f);
  EXPECT_LE(highest, 1.1f + 1e-5f);
  EXPECT_LT(lowest, 0.97f);
  EXPECT_GT(highest, 1.03f);
}

TEST_F(AudioTest, MutedPlaysNothingAndTracesNothingUntilUnmuted) {
  Sound hit{"sounds/hit"};
  audio().SetMuted(true);
  EXPECT_TRUE(deviceMuted);
  // RecordingDevice::Play records even while muted, so an empty list shows that the service itself
  // holds the sound back.
  audio().Play(hit);
  EXPECT_TRUE(played.empty());
  EXPECT_TRUE(traced.empty());
  audio().SetMuted(false);
  audio().Play(hit);
  EXPECT_EQ(played.size(), 1u);
  EXPECT_EQ(traced.size(), 1u);
  EXPECT_TRUE(warnings.empty());
}

TEST_F(AudioTest, LoopsStartOnceAndStop) {
  Sound ambient{"sounds/hit"};
  audio().PlayLoop(ambient);
  audio().PlayLoop(ambient);
  // The map is keyed by the number Load gave, so a single entry also shows that the second call
  // did not start the sound under another number.
  ASSERT_EQ(loops.size(), 1u);
  EXPECT_TRUE(loops.begin()->second);
  EXPECT_EQ(traced.size(), 1u);
  audio().StopLoop(ambient);
  EXPECT_FALSE(loops.begin()->second);
}

// A sound whose recording is missing, unreadable or outside the data folder stays silent with
// one warning, however often it is played; the game goes on.
TEST_F(AudioTest, ARecordingThatCannotBeHadWarnsOnceAndStaysSilent) {
  for (const char* clip : {"sounds/missing", "sounds/broken", "../sounds/hit"}) {
    warnings.clear();
    for (int i = 0; i < 3; ++i) audio().Play(Sound{clip});
    EXPECT_EQ(warnings.size(), 1u) << clip;
  }
  EXPECT_TRUE(played.empty());
}
