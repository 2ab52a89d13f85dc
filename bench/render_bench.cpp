// Drawing time of the game's look: the bot plays a bundled level in a 540x960 window, and every
// frame is drawn twice, once with the whole look and once with every mesh in its flat colour,
// so that the ratio of the two says what light, shadow and materials cost on top of just
// filling the screen. The two draws of a frame follow each other, so that what the machine's
// other load still costs falls on both alike; medians keep its spikes out. Needs a display; under Xvfb with
// LIBGL_ALWAYS_SOFTWARE=1 it measures the software renderer, which is fill-bound as a phone's
// GPU is.
//
// Usage: xvfb-run -s '-screen 0 1280x1280x24' bench_render [LEVEL [FRAMES]]; prints one JSON
// line.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "app/autoplay.h"
#include "bench/bundled_game.h"
#include "platform/render.h"
#include "platform/window.h"

namespace {

// The walk to the first station and the aiming pose, before anything is timed. [Units: frames]
constexpr int kWarmUpFrames = 420;

double Median(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int level = argc > 1 ? std::atoi(argv[1]) : 1;
  const int frames = argc > 2 ? std::atoi(argv[2]) : 300;
  if (level < 1 || frames < 1) {
    std::fprintf(stderr, "usage: bench_render [LEVEL [FRAMES]], both 1 or more\n");
    return 2;
  }
  // One rasterising thread, so that the figures do not hang on how busy the other cores are.
  setenv("LP_NUM_THREADS", "1", 0);
  if (const char* display = std::getenv("DISPLAY"); !display || !*display) {
    std::fprintf(stderr, "bench_render: no display; run it under xvfb-run\n");
    return 1;
  }
  platform::Engine engine;
  platform::Window window(engine, {});
  if (!window.isOpen()) {
    std::fprintf(stderr, "bench_render: %s\n", window.error().c_str());
    return 1;
  }
  // The bot hears the game start, as it does in the game.
  std::unique_ptr<app::Autoplay> bot;
  if (!bench::StartBundledGame(engine, [&] { bot = std::make_unique<app::Autoplay>(engine, level, level); })) {
    std::fprintf(stderr, "bench_render: the bundled game does not start\n");
    return 1;
  }
  platform::Renderer& renderer = engine.Service<platform::Renderer>();
  // The game steps untimed; the drawing (the step's last phase) and the showing are timed in
  // the process's processor time, which the machine's other load does not stretch as it does
  // the clock's.
  auto cpuMs = [] {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
  };
  auto draw = [&](bool flat) {
    renderer.flatShading = flat;
    double start = cpuMs();
    renderer.Render();
    window.Present();
    return cpuMs() - start;
  };
  std::vector<double> look, flat;
  platform::Renderer::FrameStats drawn;
  for (int i = 0; i < kWarmUpFrames + frames; ++i) {
    window.PumpEvents();
    bot->BeforeStep();
    engine.Step(platform::Engine::kHeadlessDeltaTime);
    double lookMs = draw(false);
    drawn = renderer.lastFrame();
    double flatMs = draw(true);
    if (i < kWarmUpFrames) continue;
    look.push_back(lookMs);
    flat.push_back(flatMs);
  }
  double lookMs = Median(look), flatMs = Median(flat);
  std::printf(
      "{\"level\": %d, \"frames\": %d, \"ms_per_frame\": %.3f, \"flat_ms_per_frame\": %.3f, \"flat_ratio\": %.3f, "
      "\"draw_calls\": %d, \"triangles\": %d}\n",
      level, frames, lookMs, flatMs, lookMs / flatMs, drawn.drawCalls, drawn.triangles);
  return 0;
}
