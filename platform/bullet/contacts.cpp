// Contact pairs: which colliders started or stopped touching in a step, told to both sides.

#include "platform/bullet/contacts.h"

#include <algorithm>

#include "platform/bullet/world.h"

namespace platform::bullet {

namespace {

Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }

// The smaller serial fills the high half, so the order of the arguments does not matter: serials 7
// and 3 give 3 << 32 | 7 either way. Keys therefore sort by the lower serial first, then by the
// higher.
uint64_t PairKey(uint32_t a, uint32_t b) { return (uint64_t{std::min(a, b)} << 32) | std::max(a, b); }

}  // namespace

// Collecting finishes before any handler runs, so the manifolds are read while they are still
// those of the step. A handler that removes a collider dispatches a list of its own, not _events.
void Contacts::AfterStep(btCollisionDispatcher& dispatcher) {
  _events.clear();
  Collect(dispatcher, _events);
  Dispatch(_events);
}

// Appends the leaves in key order, then the enters in key order. Solid pairs are entered in
// _touching here, but trigger pairs join or leave _triggerPairs in Dispatch, at the moment they
// are told.
void Contacts::Collect(btCollisionDispatcher& dispatcher, std::vector<Event>& events) {
  _observations.clear();
  auto observe = [this](ColliderRecord* a, ColliderRecord* b, bool penetrating, const btPersistentManifold* m,
                        int point) {
    bool trigger = a->trigger || b->trigger;
    bool moving = (a->body && !a->body->kinematic) || (b->body && !b->body->kinematic);
    // Two solids that are each static or kinematic report nothing; a trigger reports whatever it
    // meets.
    if (!trigger && !moving) return;
    // a is the lower serial, so that pairs and their contacts have one orientation.
    bool aIsBody0 = a->serial < b->serial;
    if (!aIsBody0) std::swap(a, b);
    _observations.push_back({PairKey(a->serial, b->serial), a, b, aIsBody0, penetrating, m, point});
  };
  int manifolds = dispatcher.getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    int points = m->getNumContacts();
    if (points == 0) continue;
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    // In a compound the point's index names the child, so the points of one manifold may belong to
    // different colliders and are observed one by one. Otherwise the whole manifold is one
    // observation with point -1.
    bool compound = (o0->getUserIndex() == kBodyProxy && static_cast<BodyRecord*>(o0->getUserPointer())->compound) ||
                    (o1->getUserIndex() == kBodyProxy && static_cast<BodyRecord*>(o1->getUserPointer())->compound);
    if (!compound) {
      ColliderRecord* a = World::Resolve(o0, -1);
      ColliderRecord* b = World::Resolve(o1, -1);
      if (!a || !b) continue;
      bool penetrating = false;
      for (int p = 0; p < points; ++p) penetrating = penetrating || m->getContactPoint(p).getDistance() <= 0;
      observe(a, b, penetrating, m, -1);
      continue;
    }
    for (int p = 0; p < points; ++p) {
      const btManifoldPoint& pt = m->getContactPoint(p);
      ColliderRecord* a = World::Resolve(o0, pt.m_index0);
      ColliderRecord* b = World::Resolve(o1, pt.m_index1);
      if (a && b && a != b) observe(a, b, pt.getDistance() <= 0, m, p);
    }
  }
  // Grouping below needs equal keys side by side. Stability keeps the points of a pair in manifold
  // order.
  std::stable_sort(_observations.begin(), _observations.end(),
                   [](const Observation& x, const Observation& y) { return x.key < y.key; });

  // Pairs present now; a pair starts when its surfaces overlap and lasts while the manifold
  // keeps any point, so that a resting contact does not flicker.
  std::vector<Event>& enters = _enters;
  std::vector<uint64_t>& present = _present;
  enters.clear();
  present.clear();
  // All counts go up first and the pairs seen below go back to 0. Seen, missed, seen reads 0, 1, 0
  // and stays one contact; missed twice reads 2 and is erased at the end.
  for (auto& pair : _touching) ++pair.second;
  for (size_t i = 0; i < _observations.size();) {
    size_t end = i;
    bool penetrating = false;
    for (; end < _observations.size() && _observations[end].key == _observations[i].key; ++end)
      penetrating = penetrating || _observations[end].penetrating;
    // The first observation stands for its group: equal keys mean the same a and b, already in the
    // same orientation.
    const Observation& o = _observations[i];
    auto side = [](const ColliderRecord* r) {
      ObjectId bodyObject;
      if (r->body && &r->body->rigidbody->gameObject() != &r->collider->gameObject())
        bodyObject = r->body->rigidbody->gameObject().id();
      return Side{r->id, r->serial, bodyObject};
    };
    if (o.a->trigger || o.b->trigger) {
      // A listed trigger pair stays present on any point, even across a small gap; a new one needs
      // an overlap. Keys are appended in ascending order, as the binary search below requires.
      if (_triggerPairs.contains(o.key) || penetrating) present.push_back(o.key);
      if (!_triggerPairs.contains(o.key) && penetrating)
        enters.push_back({Event::TriggerEnter, o.key, side(o.a), side(o.b), {}});
    } else if (auto touching = _touching.find(o.key); touching != _touching.end()) {
      touching->second = 0;
    } else if (penetrating) {
      _touching.emplace(o.key, 0);
      Event e{Event::CollisionEnter, o.key, side(o.a), side(o.b), {}};
      // An observation of point 2 covers the range 2 to 3; one of point -1 on a manifold of four
      // points covers 0 to 4.
      for (size_t k = i; k < end; ++k) {
        const Observation& part = _observations[k];
        int first = part.point >= 0 ? part.point : 0;
        int last = part.point >= 0 ? part.point + 1 : part.manifold->getNumContacts();
        for (int p = first; p < last; ++p) {
          const btManifoldPoint& pt = part.manifold->getContactPoint(p);
          Vector3 normal = FromBt(pt.m_normalWorldOnB);
          // The place is midway between the two surfaces. Bullet's normal points from its second
          // object towards its first, so it is flipped when a is the second; stored normals then
          // point from b to a.
          e.contacts.push_back({FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f),
                                part.aIsBody0 ? normal : -normal, pt.getDistance()});
        }
      }
      enters.push_back(std::move(e));
    }
    i = end;
  }
  // Pairs no longer present end: trigger pairs with a leave, solid ones quietly once missed
  // for a second step in a row.
  for (const auto& [key, pair] : _triggerPairs)
    if (!std::binary_search(present.begin(), present.end(), key))
      events.push_back({Event::TriggerLeave, key, pair.a, pair.b, {}});
  std::erase_if(_touching, [](const auto& pair) { return pair.second > 1; });
  for (Event& e : enters) events.push_back(std::move(e));
}

// Trigger pairs stay listed until the returned leaves are dispatched. Solid pairs are dropped at
// once and without an event.
std::vector<Contacts::Event> Contacts::EndPairsOf(const ColliderRecord& r) {
  std::vector<Event> leaves;
  for (const auto& [key, pair] : _triggerPairs)
    if (pair.a.serial == r.serial || pair.b.serial == r.serial)
      leaves.push_back({Event::TriggerLeave, key, pair.a, pair.b, {}});
  std::erase_if(_touching, [&r](const auto& pair) {
    return (pair.first >> 32) == r.serial || (pair.first & 0xffffffffu) == r.serial;
  });
  return leaves;
}

// The id alone is not enough: a collider taken out and added again keeps its id but gets a new
// serial, and events of its earlier stay must not reach it.
ColliderRecord* Contacts::Live(const Side& side) const {
  auto* c = static_cast<Collider*>(Object::Find(side.collider));
  return c && c->_record.value && c->_record.value->serial == side.serial ? c->_record.value : nullptr;
}

bool Contacts::StillOn(const Event& e) const {
  switch (e.kind) {
    case Event::TriggerLeave:
      // The collider that ended the pair may be out of the simulation, but it still exists.
      return Object::Find(e.a.collider) && Object::Find(e.b.collider);
    case Event::TriggerEnter: return _triggerPairs.contains(e.key) && Live(e.a) && Live(e.b);
    case Event::CollisionEnter: return Live(e.a) && Live(e.b);
  }
  return false;
}

void Contacts::Dispatch(std::vector<Event>& events) {
  for (Event& e : events) {
    if (e.kind == Event::TriggerEnter) {
      if (!Live(e.a) || !Live(e.b)) continue;
      auto [it, inserted] = _triggerPairs.emplace(e.key, TriggerPair{e.a, e.b});
      if (!inserted) continue;
      // Set before the call, so that a handler ending the pair has the leave told to this side.
      // The other side, not told yet, then hears neither enter nor leave.
      it->second.toldA = true;
      Tell(e.a, e.b, e, false);
      // The handler may have erased the pair, which would leave the first iterator dangling.
      auto again = _triggerPairs.find(e.key);
      if (again == _triggerPairs.end()) continue;
      again->second.toldB = true;
      Tell(e.b, e.a, e, true);
    } else if (e.kind == Event::TriggerLeave) {
      // A pair stays listed until its leave is told: a handler that removes one of its
      // colliders before then has the leave told at once, while that collider still exists.
      auto it = _triggerPairs.find(e.key);
      if (it == _triggerPairs.end()) continue;
      // Copied and erased before telling, so a handler that removes a collider of this pair cannot
      // have the same leave told twice.
      TriggerPair pair = it->second;
      _triggerPairs.erase(it);
      if (pair.toldA) Tell(e.a, e.b, e, false);
      if (pair.toldB) Tell(e.b, e.a, e, true);
    } else {
      Tell(e.a, e.b, e, false);
      Tell(e.b, e.a, e, true);
    }
  }
}

void Contacts::Tell(const Side& self, const Side& other, const Event& e, bool reversed) {
  if (!StillOn(e)) return;
  // Ids are gathered first, because a handler may destroy components or change the list being
  // walked.
  std::vector<ObjectId> recipients;
  auto* mine = static_cast<Collider*>(Object::Find(self.collider));
  for (GameObject* o : {&mine->gameObject(), static_cast<GameObject*>(Object::Find(self.bodyObject))})
    if (o)
      for (auto& c : o->components()) recipients.push_back(c->id());
  Collision collision;
  for (ObjectId id : recipients) {
    auto* c = static_cast<Component*>(Object::Find(id));
    if (!c || !c->isActiveAndEnabled()) continue;
    // Asked again before each call: the previous handler may have ended the pair, and the lookup
    // below is dereferenced without a test.
    if (!StillOn(e)) return;
    auto& theirs = *static_cast<Collider*>(Object::Find(other.collider));
    switch (e.kind) {
      case Event::TriggerEnter: c->OnTriggerEnter(theirs); break;
      case Event::TriggerLeave: c->OnTriggerLeave(theirs); break;
      case Event::CollisionEnter:
        // Built per call: a handler may have changed the body it names.
        collision.thisCollider = static_cast<Collider*>(Object::Find(self.collider));
        collision.collider = &theirs;
        collision.rigidbody = theirs.attachedRigidbody();
        // A copy for each recipient, so neither the flip below nor a handler's edits reach the
        // next one.
        collision.contacts = e.contacts;
        if (reversed)
          for (ContactPoint& p : collision.contacts) p.normal = -p.normal;
        c->OnCollisionEnter(collision);
        break;
    }
  }
}

}  // namespace platform::bullet
