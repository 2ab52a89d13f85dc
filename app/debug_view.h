#pragma once
// --debug-view: what a level holds that the player never sees, drawn over it in the window and
// its screenshots, for a designer to check a station at a glance.

namespace platform {
class Engine;
}

namespace app {

/// From now on each frame draws, for the level in play, the walkable surfaces switched on (the
/// rats' green, the character's walkway blue), the links as arrows the ways they may be taken
/// (one way orange, both ways yellow), the link modules (cyan) and the other trigger zones
/// (magenta) as see-through boxes, and each active rat's way to where it is heading (red);
/// topDown looks at it from straight above the room of the current station.
void ShowDebugView(platform::Engine& engine, bool topDown);

}  // namespace app
