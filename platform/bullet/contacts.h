#pragma once
// Contact pairs over the steps: a pair of colliders starts when their surfaces overlap and
// lasts while the manifold keeps any point, or lost them for one step only; its start and end
// are told to the components of both sides, in a fixed order, after the step.

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <map>
#include <vector>

#include "platform/physics.h"

namespace platform::bullet {

struct ColliderRecord;

class Contacts {
 public:
  // One side of a pair, by id: handlers may remove either collider at any time.
  struct Side {
    ObjectId collider;
    uint32_t serial;
    ObjectId bodyObject;  // the body's object when it is not the collider's own
  };
  struct Event {
    enum Kind { TriggerLeave, TriggerEnter, CollisionEnter } kind;
    uint64_t key;
    Side a, b;
    std::vector<ContactPoint> contacts;  // as seen from a
  };

  /// Pairs the step's manifolds started and ended, told to both sides.
  void AfterStep(btCollisionDispatcher& dispatcher);
  /// Ends the pairs of a collider leaving the simulation; the leaves are told by Dispatch.
  std::vector<Event> EndPairsOf(const ColliderRecord& record);
  void Dispatch(std::vector<Event>& events);

  int triggerPairs() const { return int(_triggerPairs.size()); }
  int touchingPairs() const { return int(_touching.size()); }

 private:
  struct TriggerPair {
    Side a, b;  // a has the lower serial
    bool toldA = false, toldB = false;
  };
  struct Observation {
    uint64_t key;
    ColliderRecord* a;  // lower serial
    ColliderRecord* b;
    bool aIsBody0;  // a is the manifold's first object
    bool penetrating;
    const btPersistentManifold* manifold;
    int point;  // one point of the manifold, or -1 for all of them
  };

  void Collect(btCollisionDispatcher& dispatcher, std::vector<Event>& events);
  ColliderRecord* Live(const Side& side) const;
  bool StillOn(const Event& event) const;
  void Tell(const Side& self, const Side& other, const Event& event, bool reversed);

  std::map<uint64_t, TriggerPair> _triggerPairs;  // overlapping, or leave not told yet
  // Solid pairs in contact, each with the steps in a row it has not been seen (0 or 1): Bullet
  // drops a small body's points when the surfaces part by a millimetre, and a step of that is
  // not a new contact.
  std::map<uint64_t, int> _touching;
  // Scratch of the step, kept so that a step allocates nothing once the level has settled.
  std::vector<Observation> _observations;
  std::vector<Event> _events, _enters;
  std::vector<uint64_t> _present;
};

}  // namespace platform::bullet
