/*
 * Turns a shot at a prop into its effect in two steps: the prop first enters itself in the hit,
 * and a later GetHit call picks the reaction from objectType. A breakable prop plays its sound,
 * spawns shards with random impulses and switches its object off. The movable and explosive kinds
 * share one push on objectBody. The registration at the end exposes the fields and reactions to
 * level data and checks that each kind has what its reaction uses.
 */
#include "enemies/interactable_objects.h"

#include "base/checked.h"
#include "enemies/glass_shards.h"
#include "platform/data_check.h"
#include "platform/engine.h"
#include "platform/registry.h"

using platform::Vector3;

// Nothing breaks or moves here; the reaction waits for GetHit.
void InteractableObjects::GetHitted(Hit& hit) { hit.interactableObject = this; }

// There is no default case, so a kind added to the enum does nothing when shot until it gets a
// case here.
void InteractableObjects::GetHit(Vector3 hitPoint) {
  switch (objectType) {
    case ObjectType::Breakable: BreakableObject(hitPoint); break;
    case ObjectType::Moveable: MoveableObject(hitPoint); break;
    case ObjectType::Explosive: ExplosiveObject(hitPoint); break;
  }
}

void InteractableObjects::BreakableObject(Vector3 /*hitPoint*/) {
  engine().Service<platform::AudioService>().Play(shatterSound);
  if (glassObj) {
    auto& random = engine().random();
    SpawnGlassShards(*this, *glassObj, glassSpawnObj.get(), [this, &random](platform::Rigidbody& body) {
      // Sideways draws are symmetric about zero and the upward draw starts at minForce, so pieces
      // scatter evenly while rising. With the defaults 1.2 and 2.7, x and z fall in -2.7..2.7 and
      // y in 1.2..2.7.
      const float x = random.Range(-maxForce, maxForce);
      const float y = random.Range(minForce, maxForce);
      const float z = random.Range(-maxForce, maxForce);
      body.AddForce({x, y, z}, platform::ForceMode::Impulse);
    });
  } else {
    engine().log().Error("InteractableObjects: glassObj of '" + gameObject().path() + "' is not set");
  }
  // Reached in both branches, so a prop without a shards template still disappears.
  gameObject().SetActive(false);
}

void InteractableObjects::MoveableObject(Vector3 hitPoint) { Push(hitPoint); }

void InteractableObjects::ExplosiveObject(Vector3 hitPoint) { Push(hitPoint); }

// The sound plays before the body is looked up, so a prop with no body is heard but stays put.
void InteractableObjects::Push(Vector3 hitPoint) {
  engine().Service<platform::AudioService>().Play(pushSound);
  platform::Rigidbody* body = Checked(*this, objectBody, "objectBody");
  if (!body) return;
  const Vector3 p = transform().position();
  // The second term points from the prop's position towards the hit point and grows with their
  // distance. With upForce 750, hitDirection (0, 1, 0) and a hit 0.5 m along +x, the force is
  // (110, 750, 0) N.
  body->AddForce(upForce * hitDirection - kHitPull * (p - hitPoint), platform::ForceMode::Force);
}

SLING_ENUM(ObjectType, InteractableObjects::ObjectType) {
  using enum InteractableObjects::ObjectType;
  type.Value("Breakable", Breakable).Value("Moveable", Moveable).Value("Explosive", Explosive);
}

SLING_COMPONENT(InteractableObjects) {
  type.Base<InsectBase>()
      .Field("hitDirection", &InteractableObjects::hitDirection,
             {.meaning = "direction of the fixed part of a push (movable and explosive props)"})
      .Field("objectType", &InteractableObjects::objectType, {.meaning = "how the prop takes a shot"})
      .Field("objectBody", &InteractableObjects::objectBody,
             {.meaning = "the body that receives the pushes (movable and explosive props)"})
      .Field("upForce", &InteractableObjects::upForce,
             {.units = "N", .limit = platform::AtLeast(0), .meaning = "strength of the fixed part of a push"})
      .Field("glassObj", &InteractableObjects::glassObj,
             {.meaning = "the shards of a breakable prop: a root whose children, the pieces, each have a MeshRenderer "
                         "and a Rigidbody"})
      .Field("glassSpawnObj", &InteractableObjects::glassSpawnObj, {.meaning = "where the shards appear"})
      .Field("minForce", &InteractableObjects::minForce, {.units = "N s", .meaning = "least upward impulse of a shard"})
      .Field("maxForce", &InteractableObjects::maxForce,
             {.units = "N s", .meaning = "most upward impulse of a shard, and bound of its sideways ones"})
      .Field("pushSound", &InteractableObjects::pushSound, {.meaning = "a movable or explosive prop taking a push"})
      .Field("shatterSound", &InteractableObjects::shatterSound, {.meaning = "a breakable prop shattering"})
      .Check([](const InteractableObjects& prop, platform::DataCheck& check) {
        if (prop.objectType == InteractableObjects::ObjectType::Breakable) {
          if (!prop.glassObj) check.Error("glassObj", "a breakable prop needs its shards template");
        } else if (!prop.objectBody.get()) {
          check.Error("objectBody", "a movable or explosive prop needs the body that its pushes move");
        }
        // Written as a negated comparison so that a NaN in either field is reported too.
        if (!(prop.minForce <= prop.maxForce)) check.Error("minForce", "minForce must not exceed maxForce");
      })
      .Operation("GetHit", &InteractableObjects::GetHit)
      .Operation("BreakableObject", &InteractableObjects::BreakableObject)
      .Operation("MoveableObject", &InteractableObjects::MoveableObject)
      .Operation("ExplosiveObject", &InteractableObjects::ExplosiveObject);
}
