#pragma once
// Shattered glass: a copy of a shards template that joins the level, fades piece by piece and
// goes away after a while. Props that break and scripted windows share it.

#include <functional>

#include "platform/physics.h"
#include "platform/scene.h"

/// The shards are destroyed this many seconds after they appear, faded or not.
inline constexpr float kShardLifetime = 4.5f;
/// Range of a shard's fade to clear, in seconds.
inline constexpr float kShortestShardFade = 2.25f;
inline constexpr float kLongestShardFade = 5;

/// Spawns glassObj under spawnParent (its local placement taken relative to it), moves the copy
/// under the loaded level keeping its world placement, fades every piece's own material to
/// clear and destroys the copy kShardLifetime later. Each piece with a body is handed to push
/// after its fade starts; a piece without a MeshRenderer is left as it is, with a warning.
platform::GameObject& SpawnGlassShards(const platform::Component& caller, const platform::Template& glassObj,
                                       platform::Transform* spawnParent,
                                       const std::function<void(platform::Rigidbody&)>& push = {});
