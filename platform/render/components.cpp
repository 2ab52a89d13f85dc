/*
 * Keeps the particle bursts, trails and view effects up to date as plain data, and registers the
 * render types at the end. A burst fills its particle list when enabled, then moves, expires and
 * tops it up in OnFrame(); a trail drops its old points and adds new ones from its transform in
 * OnAfterFrame(). Both run on the engine's game time, while ViewFeel counts only the real time
 * handed to Advance(). The registration blocks tie public fields to names, units, limits and
 * meanings.
 */
#include <algorithm>
#include <cmath>

#include "platform/registry.h"
#include "platform/render.h"
#include "platform/trace.h"

namespace platform {

void ParticleBurst::OnEnable() {
  // Seeded from the object, so that two bursts of the same effect do not look alike.
  _random.Seed(id().index * 2654435761u + id().generation);
  // A fraction owed from an earlier run must not leak into the new stream.
  _streamCarry = 0;
  Emit(count);
  engine().Service<Trace>().Emit({"effect", {{"name", gameObject().name}, {"position", transform().position()}}});
}

void ParticleBurst::OnDisable() { _particles.clear(); }

// Particles start at the transform's present position and keep world coordinates, so moving the
// object later does not drag them along.
void ParticleBurst::Emit(int n) {
  // The cap trims the request: with 1990 alive, a call for 30 adds 10, and the other 20 are
  // dropped rather than owed.
  n = std::min(std::max(n, 0), kMaxParticles - static_cast<int>(_particles.size()));
  if (n <= 0) return;
  const Vector3 origin = transform().position();
  const Quaternion rotation = transform().rotation();
  // The angle is measured from the object's up axis to the cone's edge: 90 gives a cosine of 0,
  // the upper half, and 180 gives -1, the full sphere.
  const float cosCone = std::cos(Clamp(coneAngle, 0.0f, 180.0f) * kDeg2Rad);
  const float life = std::max(lifetime, 1e-3f);
  for (int i = 0; i < n; ++i) {
    // Drawing the cosine instead of the angle spreads directions evenly over the cap; drawing the
    // angle would crowd them around the axis.
    float cosTheta = _random.Range(cosCone, 1.0f);
    float sinTheta = std::sqrt(std::max(0.0f, 1 - cosTheta * cosTheta));
    float phi = _random.Range(0.0f, 2 * kPi);
    Vector3 direction = rotation * Vector3(sinTheta * std::cos(phi), cosTheta, sinTheta * std::sin(phi));
    // The spread only slows particles down: speed 3 with spread 0.5 gives 1.5 to 3 m/s.
    float s = speed * (1 - Clamp01(speedSpread) * _random.Value());
    // Lives vary from three quarters to the whole, so that a burst thins out instead of vanishing
    // in one frame.
    _particles.push_back({origin, direction * s, 0, life * _random.Range(0.75f, 1.0f)});
  }
}

void ParticleBurst::OnFrame() {
  const float dt = engine().time().deltaTime;
  const Vector3 gravity{0, -9.81f * gravityScale, 0};
  for (Particle& p : _particles) {
    p.age += dt;
    // Velocity changes before position, so the move already uses this frame's gravity.
    p.velocity += gravity * dt;
    p.position += p.velocity * dt;
  }
  // Expired particles go before the stream emits, which frees their places under the cap; new ones
  // first move on the next frame.
  std::erase_if(_particles, [](const Particle& p) { return p.age >= p.lifetime; });
  if (rate > 0) {
    // At rate 50 and a 0.016 s frame, 0.8 is owed and nothing comes out; the next frame makes 1.6,
    // emits one and keeps 0.6.
    _streamCarry += rate * dt;
    int n = static_cast<int>(_streamCarry);
    _streamCarry -= static_cast<float>(n);
    Emit(n);
  }
}

void ViewFeel::Hold(float seconds) {
  // Written as a negated test so that NaN is turned away along with zero and negatives.
  if (!(seconds > 0)) return;
  // Must run before _holdLeft changes, since isHolding() reads it; lengthening a hold keeps its
  // number.
  if (!isHolding()) ++_holds;
  _holdLeft = std::max(_holdLeft, seconds);
}

void ViewFeel::Kick(float degrees, float duration) {
  if (!(duration > 0)) return;
  // What remains of the old kick, falling linearly: 4 degrees over 0.5 s counts as 2 after 0.25 s,
  // so a kick of 1.5 is ignored and one of 2 takes over. Signs do not matter in the comparison.
  float left = _kickAge < _kickDuration ? _kickDegrees * (1 - _kickAge / _kickDuration) : 0;
  if (std::fabs(degrees) < std::fabs(left)) return;
  _kickDegrees = degrees;
  _kickDuration = duration;
  _kickAge = 0;
}

Quaternion ViewFeel::kickRotation() const {
  // Also covers the state before the first kick, where dividing by a zero duration would give NaN.
  if (!(_kickAge < _kickDuration)) return Quaternion::identity();
  float fade = 1 - _kickAge / _kickDuration;
  // The squared fade leaves a quarter of the swing at half time, 1 degree of 4.
  float a = _kickDegrees * fade * fade;
  float phase = 2 * kPi * kKickFrequency * _kickAge;
  // Up first, as a blow throws the head back, then a shake in pitch and yaw out of step; never a
  // roll, which would tilt the horizon of a picture that is held still around it.
  return Quaternion::Euler(-a * std::cos(phase), 0.6f * a * std::sin(1.3f * phase), 0);
}

void ViewFeel::Advance(float realDeltaTime) {
  if (!(realDeltaTime > 0)) return;
  // The whole frame is charged to the hold, even if it ends partway through; the kick starts
  // ageing on the next call.
  if (isHolding()) {
    _holdLeft -= realDeltaTime;
    return;
  }
  if (_kickAge < _kickDuration) _kickAge += realDeltaTime;
}

float Trail::AgeFraction(const Point& point) const {
  // Subtracts in double before narrowing, so that small ages survive a large game time. The floor
  // on time avoids a division by zero.
  return Clamp01(static_cast<float>((engine().time().time - point.birth) / std::max(time, 1e-3f)));
}

// Old points would otherwise join the place where the trail was switched off to the one where it
// starts again.
void Trail::OnEnable() { _points.clear(); }

void Trail::OnAfterFrame() {
  const double now = engine().time().time;
  // Runs even when not emitting, so that a stopped trail still fades out. Erasing keeps the order
  // from oldest to newest.
  std::erase_if(_points, [&](const Point& p) { return now - p.birth >= time; });
  Vector3 position = transform().position();
  // Distance is measured from the last stored point, not the last frame, so slow motion adds up:
  // at 0.02 m a frame and a 0.05 m minimum, every third frame adds a point. An empty list takes
  // one at any distance.
  if (emitting && (_points.empty() || Vector3::Distance(_points.back().position, position) >= minVertexDistance))
    _points.push_back({position, now});
}

SLING_RECORD(Material, Material) {
  type.Field("color", &Material::color,
             {.meaning = "surface colour; alpha below 1 draws it see-through, after the solid meshes"})
      .Field("pattern", &Material::pattern, {.meaning = "the grain drawn over the colour, laid in world space"});
}

// A pattern added to the enum needs its own row here to be registered under a name.
SLING_ENUM(SurfacePattern, SurfacePattern) {
  type.Value("Plain", SurfacePattern::Plain)
      .Value("Wood", SurfacePattern::Wood)
      .Value("Planks", SurfacePattern::Planks)
      .Value("Tiles", SurfacePattern::Tiles)
      .Value("Plaster", SurfacePattern::Plaster)
      .Value("Brick", SurfacePattern::Brick)
      .Value("Stone", SurfacePattern::Stone)
      .Value("Metal", SurfacePattern::Metal)
      .Value("Cardboard", SurfacePattern::Cardboard)
      .Value("Glass", SurfacePattern::Glass)
      .Value("Pegboard", SurfacePattern::Pegboard)
      .Value("Moss", SurfacePattern::Moss);
}

SLING_ENUM(PrimitiveShape, PrimitiveShape) {
  type.Value("Box", PrimitiveShape::Box)
      .Value("Sphere", PrimitiveShape::Sphere)
      .Value("Capsule", PrimitiveShape::Capsule)
      .Value("Cylinder", PrimitiveShape::Cylinder)
      .Value("Plane", PrimitiveShape::Plane);
}

SLING_ASSET(Model, Model) {
  type.Field("vertices", &Model::vertices, {.units = "m", .meaning = "the vertices the triangles share"})
      .Field("triangles", &Model::triangles,
             {.meaning = "three vertex indices a triangle, clockwise seen from the front"})
      .Field("normals", &Model::normals,
             {.meaning = "one a vertex for smooth shading; without them each triangle is shaded flat"})
      .Check([](const Model& model, DataCheck& check) {
        // Four vertices with three normals are reported, while an empty list passes as flat
        // shading. Triangle indices are not checked here; BuildModel() skips the bad ones.
        if (!model.normals.empty() && model.normals.size() != model.vertices.size())
          check.Error("normals", "one normal a vertex, or none");
      });
}

SLING_COMPONENT(MeshRenderer) {
  type.Field("primitive", &MeshRenderer::primitive, {.meaning = "the built-in mesh drawn when no model is set"})
      .Field("model", &MeshRenderer::model, {.meaning = "drawn instead of the primitive when set"})
      .Field("material", &MeshRenderer::material,
             {.meaning = "this renderer's own material: changing it (a fade) changes this object alone"});
}

SLING_COMPONENT(DirectionalLight) {
  type.Field("color", &DirectionalLight::color, {.meaning = "colour of the light"})
      .Field("intensity", &DirectionalLight::intensity, {.limit = AtLeast(0), .meaning = "brightness of the light"})
      .Field("ambientColor", &DirectionalLight::ambientColor,
             {.meaning =
                  "light that reaches every surface from above (the sky's share); the first light's is the scene's"})
      .Field("groundColor", &DirectionalLight::groundColor,
             {.meaning = "light that reaches every surface from below (the floor's share)"})
      .Field("fogColor", &DirectionalLight::fogColor, {.meaning = "colour that far things fade into"})
      .Field("fogDensity", &DirectionalLight::fogDensity,
             {.units = "1/m", .limit = InRange(0, 1), .meaning = "how fast things fade with distance; 0 is no fog"});
}

// The upper limit of count is the cap that Emit() applies to all living particles together. Emit()
// clamps the cone, spread and lifetime again, since code can set these public fields directly.
SLING_COMPONENT(ParticleBurst) {
  type.Field("count", &ParticleBurst::count,
             {.limit = InRange(0, ParticleBurst::kMaxParticles), .meaning = "particles at each start"})
      .Field("rate", &ParticleBurst::rate,
             {.limit = AtLeast(0), .meaning = "particles per second after the burst, while enabled"})
      .Field("lifetime", &ParticleBurst::lifetime,
             {.units = "s", .limit = Above(0), .meaning = "how long a particle lives"})
      .Field("speed", &ParticleBurst::speed, {.units = "m/s", .meaning = "speed of a particle at its start"})
      .Field("speedSpread", &ParticleBurst::speedSpread,
             {.limit = InRange(0, 1), .meaning = "share of the speed that is random"})
      .Field("coneAngle", &ParticleBurst::coneAngle,
             {.units = "degrees", .meaning = "spread around the object's up; 180 sprays everywhere"})
      .Field("gravityScale", &ParticleBurst::gravityScale, {.meaning = "times 9.81 m/s² downwards"})
      .Field("startSize", &ParticleBurst::startSize, {.units = "m", .meaning = "size of a particle at its start"})
      .Field("endSize", &ParticleBurst::endSize, {.units = "m", .meaning = "size at the end of its life"})
      .Field("startColor", &ParticleBurst::startColor, {.meaning = "colour of a particle at its start"})
      .Field("endColor", &ParticleBurst::endColor, {.meaning = "colour at the end of its life"})
      .Field("additive", &ParticleBurst::additive,
             {.meaning = "adds light instead of covering what is behind (fire, sparks)"});
}

// A minVertexDistance of 0 adds a point at each update while emitting, even when the object stands
// still.
SLING_COMPONENT(Trail) {
  type.Field("time", &Trail::time, {.units = "s", .limit = Above(0), .meaning = "how long a point lasts"})
      .Field("minVertexDistance", &Trail::minVertexDistance,
             {.units = "m", .meaning = "least distance between two points"})
      .Field("startWidth", &Trail::startWidth, {.units = "m", .meaning = "width at the head"})
      .Field("endWidth", &Trail::endWidth, {.units = "m", .meaning = "width at the tail"})
      .Field("startColor", &Trail::startColor, {.meaning = "colour at the head"})
      .Field("endColor", &Trail::endColor, {.meaning = "colour at the tail"})
      .Field("emitting", &Trail::emitting, {.meaning = "points are added while on"});
}

}  // namespace platform
