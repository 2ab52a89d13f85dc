#pragma once
// The game in a window: the renderer draws the scene and the interface over it, the mouse and
// touch drive the pointer, and a script's input joins the user's.

#include <functional>
#include <vector>

namespace platform {
class Engine;
}

namespace app {

struct Options;

/// Plays until the window is closed, or for the frames asked for (then writes the screenshot,
/// if one was asked for); beforeStep, when set, adds a script's or the bot's input to each
/// frame, and a recording's frame times stand in for the clock's. 0, or 1 when the window or
/// the screenshot fails (the log says why).
int RunWindowed(platform::Engine& engine, std::function<void(float deltaTime)> beforeStep, const Options& options,
                std::vector<float> frameTimes);

}  // namespace app
