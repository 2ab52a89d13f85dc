/*
 * Creates a shattered copy of a glass template, hands it over to the level and starts a fade on
 * its direct children. Each piece that passes the component test gets its own random fade time and
 * then the caller's optional push, and the whole copy is scheduled for destruction at the end.
 */
#include "enemies/glass_shards.h"

#include "base/game_flow.h"
#include "base/game_session.h"
#include "base/level_state.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/tween.h"

platform::GameObject& SpawnGlassShards(const platform::Component& caller, const platform::Template& glassObj,
                                       platform::Transform* spawnParent,
                                       const std::function<void(platform::Rigidbody&)>& push) {
  platform::Engine& engine = caller.engine();
  platform::GameObject& shards = caller.scene().Instantiate(glassObj, spawnParent);
  // With the level, so that leaving it takes them along; at the root when no level is loaded,
  // so that they do not vanish with whatever spawned them.
  LevelState* level = GameSession::Of(engine).currentLevel.get();
  shards.transform().SetParent(level ? &level->transform() : nullptr);
  auto& random = engine.random();
  for (platform::Transform* piece : shards.transform().children()) {
    auto* renderer = piece->gameObject().GetComponent<platform::MeshRenderer>();
    auto* body = piece->gameObject().GetComponent<platform::Rigidbody>();
    // A missing body matters only when there is a push to apply; pieces that merely fade can do
    // without one.
    if (!renderer || (push && !body)) {
      engine.log().Warning(std::string(caller.typeName()) + ": shard '" + piece->gameObject().path() + "' needs a " +
                           (renderer ? "Rigidbody" : "MeshRenderer") + "; it is left as it is");
      continue;
    }
    // The tween's callbacks run in later frames, so they capture this reference by value and not
    // the loop's local pointer.
    platform::Ref<platform::MeshRenderer> fading = renderer;
    engine.tweens().To([fading] { return fading->material.color.a; },
                       [fading](float a) { fading->material.color.a = a; }, 0.0f,
                       random.Range(kShortestShardFade, kLongestShardFade), fading);
    if (push) push(*body);
  }
  // A piece that drew a fade longer than 4.5 s goes before it is fully clear.
  caller.scene().Destroy(shards, kShardLifetime);
  return shards;
}
