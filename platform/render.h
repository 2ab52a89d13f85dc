#pragma once
// What the renderer draws: lit meshes with their materials, one directional light with the
// ambient light, particle bursts and trails; and the renderer service that draws them through
// the rendering camera, then the overlays (the interface) on top.
//
// Everything here works without a graphics context: the renderer makes its GPU resources on
// its first Render(), which only a windowed run calls.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/engine.h"
#include "platform/math.h"
#include "platform/random.h"
#include "platform/scene.h"

namespace platform {

/// The grain drawn over a material's colour, laid in world space so that a box of any size
/// shows it at the same scale.
enum class SurfacePattern {
  Plain,
  Wood,
  Planks,
  Tiles,
  Plaster,
  Brick,
  Stone,
  Metal,
  Cardboard,
  Glass,
  Pegboard,
  Moss
};

/// Surface look of a mesh. Alpha below 1 draws it see-through, after the solid meshes.
struct Material {
  Color color = Color::white();
  SurfacePattern pattern = SurfacePattern::Plain;
};

/// The built-in meshes, sized like unit props: Box 1 m cube; Sphere 1 m across; Capsule and
/// Cylinder 2 m tall along Y, 1 m across; Plane 10 m square in XZ facing +Y. All centred.
enum class PrimitiveShape { Box, Sphere, Capsule, Cylinder, Plane };

/// A simple model asset: triangles over shared vertices, clockwise seen from the front;
/// shaded flat, one normal per triangle, unless every vertex has its normal. A part of a glTF
/// binary loads as one ("models/hands#FistLeft", platform/tinygltf/).
struct Model {
  std::vector<Vector3> vertices;
  std::vector<int> triangles;
  std::vector<Vector3> normals;  // one a vertex, for smooth shading; or none
};

/// Draws a primitive, or a model when one is set, at its transform.
class MeshRenderer final : public Component {
 public:
  PrimitiveShape primitive = PrimitiveShape::Box;
  std::shared_ptr<const Model> model;
  Material material;
};

/// The sun: lights every mesh from its transform's forward direction.
class DirectionalLight final : public Component {
 public:
  Color color = Color::white();
  float intensity = 1;
  static constexpr Color kDefaultAmbient{0.38f, 0.40f, 0.45f, 1};
  Color ambientColor = kDefaultAmbient;
  static constexpr Color kDefaultGround{0.30f, 0.27f, 0.24f, 1};
  Color groundColor = kDefaultGround;
  static constexpr Color kDefaultFog{0.75f, 0.80f, 0.88f, 1};
  Color fogColor = kDefaultFog;
  float fogDensity = 0;  // [Units: 1/m]
};

/// One particle of a burst, in world space.
struct Particle {
  Vector3 position;    // m
  Vector3 velocity;    // m/s
  float age = 0;       // s
  float lifetime = 1;  // s
};

/// A burst of camera-facing dots each time it is enabled (blood, explosion, shards), with an
/// optional steady stream after it while it stays enabled (flame). Runs on game time. Each start
/// goes into the trace: {"kind": "effect", "name": its object's name, "position": [x, y, z]}.
class ParticleBurst final : public Component {
 public:
  int count = 30;
  float rate = 0;
  float lifetime = 0.8f;
  float speed = 3;
  float speedSpread = 0.5f;
  float coneAngle = 180;
  float gravityScale = 1;
  float startSize = 0.15f;
  float endSize = 0;
  Color startColor = Color::white();
  Color endColor{1, 1, 1, 0};
  bool additive = false;

  static constexpr int kMaxParticles = 2000;

  std::span<const Particle> particles() const { return _particles; }

  void OnEnable() override;
  void OnDisable() override;
  void OnFrame() override;

 private:
  void Emit(int n);

  std::vector<Particle> _particles;
  float _streamCarry = 0;  // fraction of a particle owed to the stream
  Random _random;          // its own, so that effects never shift the game's random sequence
};

/// A ribbon left behind by its moving transform, facing the camera.
class Trail final : public Component {
 public:
  float time = 0.3f;
  float minVertexDistance = 0.05f;
  float startWidth = 0.1f;
  float endWidth = 0;
  Color startColor = Color::white();
  Color endColor{1, 1, 1, 0};
  bool emitting = true;

  struct Point {
    Vector3 position;
    double birth;  // game time, s
  };
  /// Points from the oldest to the newest.
  std::span<const Point> points() const { return _points; }
  /// 0 at the head, 1 at the end of its life.
  float AgeFraction(const Point& point) const;

  void OnEnable() override;
  void OnAfterFrame() override;

 private:
  std::vector<Point> _points;
};

/// What the drawn picture does for effect alone: a short hold of the 3D view (the beat of a
/// kill) and a jolt of it (a kill's kick, a blast's shake). Neither touches the scene or its
/// cameras, so that play and aim go on exactly as without them; headless runs keep the requests
/// and draw nothing. Both count drawn time (real, unscaled), not game time.
class ViewFeel {
 public:
  explicit ViewFeel(Engine& /*engine*/) {}

  /// Keeps the 3D view as it is now drawn for this long; a hold under way is only lengthened.
  void Hold(float seconds);  // [Units: s] [Limit: >= 0]
  /// Shakes the view in pitch and yaw, amplitude dying away to nothing over duration; a weaker
  /// kick than the one under way is lost in it.
  void Kick(float degrees, float duration);  // [Units: degrees, s]

  bool isHolding() const { return _holdLeft > 0; }
  /// Counts the holds begun; a new number is a new picture to keep.
  int holdNumber() const { return _holds; }
  /// The kick's turn of the view now, after the camera's own rotation.
  Quaternion kickRotation() const;
  /// One drawn frame of real time went by; a kick waits out a hold.
  void Advance(float realDeltaTime);

  /// How fast a kick shakes. [Units: Hz]
  static constexpr float kKickFrequency = 11;

 private:
  float _holdLeft = 0;  // [Units: s]
  int _holds = 0;
  float _kickDegrees = 0;
  float _kickDuration = 0;  // [Units: s]
  float _kickAge = 0;       // [Units: s]
};

/// Something drawn over the 3D scene each frame, in screen pixels (the interface).
/// The renderer calls it with depth testing and face culling off, alpha blending on and the
/// viewport covering the whole drawable.
class Overlay {
 public:
  virtual void DrawOverlay(int widthPx, int heightPx) = 0;
  /// Frees its GPU resources while their context still exists; the next draw makes them anew.
  virtual void DropGraphics() {}

 protected:
  ~Overlay() = default;
};

namespace gl {
class SceneRenderer;
}

/// Draws the scene through the rendering camera, then every overlay (phase 10).
class Renderer final : public Subsystem {
 public:
  explicit Renderer(Engine& engine);
  ~Renderer() override;

  /// Overlays draw in the order they were added; the caller keeps them alive until removed.
  void AddOverlay(Overlay* overlay);
  void RemoveOverlay(Overlay* overlay);

  struct FrameStats {
    int solidMeshes = 0;
    int transparentMeshes = 0;
    int particles = 0;
    int trailSegments = 0;
    int drawCalls = 0;
    int triangles = 0;  // of every pass
  };
  /// What the last Render() drew.
  const FrameStats& lastFrame() const { return _stats; }
  /// Draws every mesh in its plain colour, without light, shadow or sky: the baseline that
  /// says what the look costs.
  bool flatShading = false;

  void Render() override;
  /// Frees the GPU resources, the overlays' too, while their context still exists (the window
  /// closing); the next Render() makes them anew.
  void DropGraphics();

 private:
  Engine& _engine;
  std::vector<Overlay*> _overlays;
  FrameStats _stats;
  int _keptHold = 0;                       // the hold whose picture the renderer keeps
  std::unique_ptr<gl::SceneRenderer> _gl;  // made on the first Render()
};

}  // namespace platform
