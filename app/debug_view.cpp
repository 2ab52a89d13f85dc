/*
 * Draws a level's hidden parts as coloured objects in the scene, from one subsystem that
 * ShowDebugView fetches and that works in LateUpdate. The walkable surfaces, links and trigger
 * boxes are kept under one root object, which is thrown away and built again when the level, its
 * station or the number of surfaces or links found changes. The rats' ways are worked out anew
 * each frame and put into a part made along with that root, so the level has to be drawn before
 * them. With topDown set, the camera is placed last.
 */
#include "app/debug_view.h"

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "base/names.h"
#include "enemies/insect.h"
#include "level/level_manager.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/navigation.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/transform.h"

namespace app {

namespace {

using platform::Color;
using platform::GameObject;
using platform::Vector3;

const Color kRatSurface{0.2f, 0.9f, 0.3f, 0.55f};  // strong enough to read over any floor
const Color kWalkway{0.2f, 0.5f, 1.0f, 0.3f};
const Color kOneWayLink{1.0f, 0.55f, 0.1f};
const Color kTwoWayLink{1.0f, 0.95f, 0.2f};
const Color kLinkModule{0.2f, 0.9f, 0.9f, 0.25f};
const Color kZone{0.9f, 0.2f, 0.9f, 0.25f};
const Color kRatWay{1.0f, 0.2f, 0.2f};

constexpr float kLift = 0.03f;          // above the surface, so that it does not flicker through [Units: m]
constexpr float kBar = 0.04f;           // thickness of a link's arrow [Units: m]
constexpr float kArrowHead = 0.25f;     // [Units: m]
constexpr float kWayHalfWidth = 0.03f;  // [Units: m]
// The top-down view stands over the middle of a room, high enough to take in its width.
constexpr float kRoomAhead = 6;   // [Units: m]
constexpr float kTopHeight = 12;  // [Units: m]
// The rooms are closed: the top-down view cuts them off this high, below their ceilings and beams.
constexpr float kCutHeight = 3;  // [Units: m]

// Triangles seen from both sides: the view is looked at from anywhere.
void AddTwoSided(platform::Model& model, Vector3 a, Vector3 b, Vector3 c) {
  // Each call adds three corners of its own, so their indices start at the vertex count from
  // before the insert. With 6 vertices present the triangles are 6, 7, 8 and 6, 8, 7: the same
  // face wound both ways.
  const int first = static_cast<int>(model.vertices.size());
  model.vertices.insert(model.vertices.end(), {a, b, c});
  model.triangles.insert(model.triangles.end(), {first, first + 1, first + 2, first, first + 2, first + 1});
}

// Any direction across dir, level where it can be.
Vector3 Across(Vector3 dir) {
  // The cross product with up is level, but shrinks to zero as dir turns vertical; right() then
  // serves, being across any vertical line.
  Vector3 side = Vector3::Cross(Vector3::up(), dir);
  return side.magnitude() > 1e-4f ? side.normalized() : Vector3::right();
}

class DebugView final : public platform::Subsystem {
 public:
  explicit DebugView(platform::Engine& engine) : Subsystem(platform::SubsystemOrder::kDebugView), _engine(engine) {}

  void LateUpdate(float) override {
    LevelManager* level = LevelManager::Current(_engine);
    if (!level) return;
    // The station's parts come on half a second after the last is cleared: drawn again then.
    const std::pair<size_t, size_t> switchedOn{
        level->gameObject().GetComponentsInChildren<platform::NavSurface>().size(),
        level->gameObject().GetComponentsInChildren<platform::NavLink>().size()};
    // An empty _root covers the first frame. The two counts stand for the parts switched on, which
    // spares a rebuild on each frame.
    if (!_root || _level != level || switchedOn != _switchedOn || _station != level->currentStationIndex) {
      // Every part is made under the root, so removing the root clears the whole drawing.
      if (GameObject* old = _root.get()) _engine.scene().Destroy(*old);
      _root = &_engine.scene().CreateObject("DebugView");
      _level = level;
      _switchedOn = switchedOn;
      _station = level->currentStationIndex;
      DrawLevel(*level);
    }
    DrawRatWays(*level);
    if (topDown) LookDown(*level);
  }

  bool topDown = false;

 private:
  GameObject& Part(const char* name, Color color, platform::PrimitiveShape shape = platform::PrimitiveShape::Box) {
    GameObject& part = _engine.scene().CreateObject(name, &_root->transform());
    auto& mesh = part.AddComponent<platform::MeshRenderer>();
    mesh.primitive = shape;
    mesh.material.color = color;
    return part;
  }

  void Bar(Vector3 from, Vector3 to, Color color) {
    const Vector3 along = to - from;
    if (along.magnitude() < 1e-4f) return;
    GameObject& bar = Part("Bar", color);
    // The box is turned with its z axis along the line and centred on the midpoint, so z takes the
    // length: from (0, 0, 0) to (0, 0, 2) gives position (0, 0, 1) and scale (0.04, 0.04, 2).
    bar.transform().SetPositionAndRotation((from + to) * 0.5f, platform::Quaternion::LookRotation(along));
    bar.transform().SetLocalScale({kBar, kBar, along.magnitude()});
  }

  void Arrow(Vector3 from, Vector3 to, bool twoWay) {
    const Color color = twoWay ? kTwoWayLink : kOneWayLink;
    Bar(from, to, color);
    // Two bars run back from the tip, each ending 0.25 m behind it and 0.125 m to one side; back
    // only gives the direction.
    auto head = [&](Vector3 tip, Vector3 back) {
      const Vector3 dir = (tip - back).normalized();
      const Vector3 side = Across(dir) * (kArrowHead * 0.5f);
      Bar(tip, tip - dir * kArrowHead + side, color);
      Bar(tip, tip - dir * kArrowHead - side, color);
    };
    head(to, from);
    if (twoWay) head(from, to);
  }

  void Surfaces(int agentType, Color color) {
    const std::vector<Vector3> corners = _engine.Service<platform::Navigation>().WalkableTriangles(agentType);
    if (corners.empty()) return;
    auto model = std::make_shared<platform::Model>();
    const Vector3 lift{0, kLift, 0};
    // The corners come three to a triangle. Testing i + 2 keeps the last read in range even if the
    // count were not a multiple of three.
    for (size_t i = 0; i + 2 < corners.size(); i += 3)
      AddTwoSided(*model, corners[i] + lift, corners[i + 1] + lift, corners[i + 2] + lift);
    Part("Surfaces", color).GetComponent<platform::MeshRenderer>()->model = std::move(model);
  }

  void DrawLevel(LevelManager& level) {
    Surfaces(0, kRatSurface);
    Surfaces(1, kWalkway);
    for (platform::NavLink* link : level.gameObject().GetComponentsInChildren<platform::NavLink>())
      Arrow(link->startPosition(), link->endPosition(), link->bidirectional);
    for (platform::BoxCollider* box : level.gameObject().GetComponentsInChildren<platform::BoxCollider>()) {
      // Solid colliders are left out; only triggers are zones.
      if (!box->isTrigger) continue;
      const platform::Transform& at = box->transform();
      const bool module = box->gameObject().CompareTag(names::tag::kLinkModule);
      GameObject& shown = Part(module ? "Module" : "Zone", module ? kLinkModule : kZone);
      // The centre is given in the collider's own space, so it has to go through the whole
      // transform, not just be added to the position.
      shown.transform().SetPositionAndRotation(at.TransformPoint(box->center), at.rotation());
      const Vector3 scale = at.lossyScale();
      // The size is local too: 2 m wide under a scale of 3 shows as 6 m. This matches the collider
      // as long as _root itself is not scaled.
      shown.transform().SetLocalScale({box->size.x * scale.x, box->size.y * scale.y, box->size.z * scale.z});
    }
    _ways = &Part("RatWays", kRatWay);
  }

  // Where each rat is heading, as the navigation would walk it now.
  void DrawRatWays(LevelManager& level) {
    auto* mesh = _ways ? _ways->GetComponent<platform::MeshRenderer>() : nullptr;
    if (!mesh) return;
    // A fresh model each frame also drops the ways of rats that are gone or whose agent is
    // switched off.
    auto model = std::make_shared<platform::Model>();
    auto& navigation = _engine.Service<platform::Navigation>();
    for (Insect* insect : level.gameObject().GetComponentsInChildren<Insect>()) {
      const platform::NavAgent* agent = insect->agent.get();
      if (!agent || !agent->isActiveAndEnabled()) continue;
      const std::vector<Vector3> way = navigation.FindPath(agent->transform().position(), agent->destination(),
                                                           {agent->areaMask, agent->agentTypeID});
      // Twice the lift of the surfaces, 0.06 m against 0.03 m, so the ways lie on top of the
      // green.
      const Vector3 lift{0, 2 * kLift, 0};
      // Comparing i + 1 with the size keeps an empty path out of the loop, where size() - 1 would
      // wrap round. A path of n points gives up to n - 1 strips.
      for (size_t i = 0; i + 1 < way.size(); ++i) {
        const Vector3 along = way[i + 1] - way[i];
        if (along.magnitude() < 1e-4f) continue;
        const Vector3 side = Across(along.normalized()) * kWayHalfWidth;
        const Vector3 a = way[i] + lift, b = way[i + 1] + lift;
        // The two triangles share the diagonal from a - side to b + side and together make a flat
        // strip 6 cm wide.
        AddTwoSided(*model, a - side, a + side, b + side);
        AddTwoSided(*model, a - side, b + side, b - side);
      }
    }
    mesh->model = std::move(model);
  }

  // Over the room the station faces, after the camera rig has placed the view.
  void LookDown(LevelManager& level) {
    const GlobalConstants::Station* station = level.CurrentStation();
    const platform::Transform* point = station ? station->pointFps.get() : nullptr;
    platform::Camera* camera = _engine.Service<platform::CameraRig>().OutputCamera();
    if (!point || !camera) return;
    Vector3 ahead = point->forward();
    // Only the heading counts: a stand point that looks up or down must not shift the view or tilt
    // it.
    ahead.y = 0;
    ahead = ahead.magnitude() > 1e-4f ? ahead.normalized() : Vector3::forward();
    // The view direction is straight down, parallel to the world's up, so ahead is passed as the
    // up vector and the room's far side lands at the top of the picture.
    camera->transform().SetPositionAndRotation(point->position() + ahead * kRoomAhead + Vector3{0, kTopHeight, 0},
                                               platform::Quaternion::LookRotation(Vector3{0, -1, 0}, ahead));
    // The camera hangs 12 m over the stand point and starts drawing 9 m below itself, so what lies
    // more than 3 m above that point is cut away.
    camera->lens.nearClipPlane = kTopHeight - kCutHeight;
  }

  platform::Engine& _engine;
  platform::Ref<GameObject> _root;
  platform::Ref<GameObject> _ways;
  platform::Ref<LevelManager> _level;
  std::pair<size_t, size_t> _switchedOn;
  int _station = -1;
};

}  // namespace

void ShowDebugView(platform::Engine& engine, bool topDown) { engine.Service<DebugView>().topDown = topDown; }

}  // namespace app
