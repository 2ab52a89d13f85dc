#include "platform/gl/scene_renderer.h"

#include "platform/gl/scene_shaders.h"
#include "platform/gl/shader.h"
#include "platform/gl/vertex_array.h"
#include "platform/render/patterns.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace platform::gl {
namespace {

// The first attribute location of an instance, after the mesh's position and normal.
constexpr GLuint kInstanceLocation = 2;
// Shadow map sides. The small one is a phone's, whose GPU has less memory and fill to spare,
// and any screen's as small as a phone's: there one of its texels already covers about two
// pixels at the near view's middle. [Units: texels]
constexpr int kLargeShadowSize = 2048, kSmallShadowSize = 1024;
// A drawable whose longer side is more than this gets the large map. [Units: px]
constexpr int kLargeScreen = 1280;
// How far along the view the shadow map reaches; beyond it nothing is shadowed. [Units: m]
constexpr float kShadowReach = 16;
// How far towards the light a caster outside the view may stand and still shadow it. [Units: m]
constexpr float kCasterReach = 20;
// Props and rats under this size catch the rim light; rooms would glow at grazing angles. [Units: m]
constexpr float kRimSize = 1.5f;
constexpr float kRimStrength = 0.35f;
constexpr float kBounce = 1.5f;
// Shapes that look smaller than this from the eye are drawn coarse. [Units: radians]
constexpr float kCoarseAngle = 0.015f;
// Casters smaller than this (an eye, a nose) would shadow a few texels. [Units: m]
constexpr float kTinyCaster = 0.04f;
// What lies this near the eye is held in the hands. [Units: m]
constexpr float kHeldReach = 1.2f;
// Anything wider than this is the room's floor, walls or ceiling. [Units: m]
constexpr float kShellHalfWidth = 2.5f;
// Boxes at least this tall darken towards their foot, as the walls of a room do. [Units: m]
constexpr float kFootHeight = 0.5f;
static_assert(static_cast<int>(SurfacePattern::Glass) == 9, "the lit shader knows glass by its layer");

// The state handed to whatever draws after the scene: no depth test or culling, ordinary alpha
// blending, nothing bound. It also turns depth writes back on, which Draw switches off for its
// transparent stages.
void SetOverlayState() {
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_TRUE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glBindVertexArray(0);
  glUseProgram(0);
}

// The six planes of the view volume, inward, from the rows of the clip matrix.
struct Frustum {
  Vector4 planes[6];
  // A point is inside when -w <= x <= w in clip space, and likewise for y and z, so each axis
  // gives two planes, w + a and w - a. Dividing by the length of the plane's normal makes the
  // plane equation yield a distance in world units, which Sees compares with a radius.
  explicit Frustum(const Matrix4x4& clip) {
    auto row = [&](int r) { return Vector4{clip.at(r, 0), clip.at(r, 1), clip.at(r, 2), clip.at(r, 3)}; };
    Vector4 w = row(3);
    int i = 0;
    for (int axis = 0; axis < 3; ++axis) {
      Vector4 a = row(axis);
      for (float sign : {1.0f, -1.0f}) {
        Vector4 p{w.x + sign * a.x, w.y + sign * a.y, w.z + sign * a.z, w.w + sign * a.w};
        float length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
        planes[i++] = length > 0 ? Vector4{p.x / length, p.y / length, p.z / length, p.w / length} : p;
      }
    }
  }
  // Tests a sphere against each plane in turn. With radius 3, a centre 2 units outside a plane
  // gives -2, which is not below -3, so it stays; at 4 units outside it is rejected. A sphere just
  // past a corner of the volume may still pass, which costs a draw but hides nothing.
  bool Sees(Vector3 centre, float radius) const {
    for (const Vector4& p : planes)
      if (p.x * centre.x + p.y * centre.y + p.z * centre.z + p.w < -radius) return false;
    return true;
  }
};

// The key light's view: a box around a sphere of the near view, its centre snapped to whole
// texels so that shadow edges stay put while the camera turns.
struct ShadowView {
  Matrix4x4 viewProj;  // world to clip
  Matrix4x4 toMap;     // world to the map's texture coordinates and depth
  Matrix4x4 lightView;
  Vector3 centre;  // in the light's view [Units: m]
  float radius = 0, nearZ = 0, farZ = 0;
  float texel = 0;  // [Units: m]

  ShadowView(Vector3 lightForward, Vector3 eye, Vector3 eyeForward, const CameraLens& lens, float aspect, int size) {
    // The sphere of the view from the near plane to kShadowReach: its radius depends on the lens
    // alone, so that turning the camera never rescales the map.
    float tanY = std::tan(0.5f * lens.fieldOfView * kDeg2Rad), spread = tanY * tanY * (1 + aspect * aspect);
    float nearClip = lens.nearClipPlane, farClip = std::max(std::min(lens.farClipPlane, kShadowReach), nearClip + 1);
    float along = std::min(0.5f * (farClip + nearClip) * (1 + spread), farClip);
    radius = std::max(std::sqrt((farClip - along) * (farClip - along) + farClip * farClip * spread),
                      std::sqrt((along - nearClip) * (along - nearClip) + nearClip * nearClip * spread));
    Vector3 up = std::fabs(lightForward.y) > 0.99f ? Vector3::forward() : Vector3::up();
    lightView = Matrix4x4::TRS({}, Quaternion::LookRotation(lightForward, up), Vector3::one()).inverse();
    centre = lightView.MultiplyPoint(eye + eyeForward * along);
    texel = 2 * radius / static_cast<float>(size);
    centre.x = std::floor(centre.x / texel) * texel;
    centre.y = std::floor(centre.y / texel) * texel;
    nearZ = centre.z - radius - kCasterReach;
    farZ = centre.z + radius;
    Matrix4x4 box;
    box.at(0, 0) = 1 / radius, box.at(0, 3) = -centre.x / radius;
    box.at(1, 1) = 1 / radius, box.at(1, 3) = -centre.y / radius;
    box.at(2, 2) = 2 / (farZ - nearZ), box.at(2, 3) = -(farZ + nearZ) / (farZ - nearZ);
    viewProj = box * lightView;
    Matrix4x4 halve;
    for (int i = 0; i < 3; ++i) halve.at(i, i) = 0.5f, halve.at(i, 3) = 0.5f;
    toMap = halve * viewProj;
  }

  bool Reaches(Vector3 worldCentre, float reach) const {
    Vector3 p = lightView.MultiplyPoint(worldCentre);
    return std::fabs(p.x - centre.x) <= radius + reach && std::fabs(p.y - centre.y) <= radius + reach &&
           p.z + reach >= nearZ && p.z - reach <= farZ;
  }

  // The texels a world box covers, inside a border of one texel that always stays lit.
  TexelRect Covers(Vector3 worldCentre, Vector3 halfSize, int size) const {
    Vector3 p = lightView.MultiplyPoint(worldCentre);
    float reachX = 0, reachY = 0;
    for (int axis = 0; axis < 3; ++axis) {
      reachX += std::fabs(lightView.at(0, axis)) * halfSize[axis];
      reachY += std::fabs(lightView.at(1, axis)) * halfSize[axis];
    }
    auto texels = [&](float at, float origin, bool up) {
      float t = (at - (origin - radius)) / texel;
      return std::clamp(static_cast<int>(up ? std::ceil(t) : std::floor(t)), 1, size - 1);
    };
    return {texels(p.x - reachX, centre.x, false), texels(p.y - reachY, centre.y, false),
            texels(p.x + reachX, centre.x, true), texels(p.y + reachY, centre.y, true)};
  }
};

// Whether a box shows the eye a face that turns to the light. Where it does not (a ceiling, a
// wall with the light behind it) every face it shows is lit by the fill alone, and its pixels
// need not look the shadow map up.
bool ShowsLitFace(const Matrix4x4& world, Vector3 eye, Vector3 toLight) {
  const Vector3 c[3] = {{world.at(0, 0), world.at(1, 0), world.at(2, 0)},
                        {world.at(0, 1), world.at(1, 1), world.at(2, 1)},
                        {world.at(0, 2), world.at(1, 2), world.at(2, 2)}};
  const Vector3 centre{world.at(0, 3), world.at(1, 3), world.at(2, 3)};
  for (int axis = 0; axis < 3; ++axis) {
    // As the lit shader turns normals: by the cofactors.
    const Vector3 normal = Vector3::Cross(c[(axis + 1) % 3], c[(axis + 2) % 3]);
    for (float sign : {-1.0f, 1.0f}) {
      const Vector3 n = normal * sign, face = centre + c[axis] * (0.5f * sign);
      if (Vector3::Dot(n, toLight) > 0 && Vector3::Dot(n, eye - face) > 0) return true;
    }
  }
  return false;
}

// Rectangles that overlap are joined into the one around them, until none overlap: the parts
// of a rat or a table would otherwise be wiped over one another.
void JoinOverlaps(std::vector<TexelRect>& rects) {
  for (size_t i = 0; i < rects.size(); ++i)
    for (size_t j = i + 1; j < rects.size(); ++j)
      if (rects[i].Meets(rects[j])) {
        rects[i] = rects[i].Union(rects[j]);
        rects[j] = rects.back();
        rects.pop_back();
        j = i;  // the grown one may now meet those before
      }
}

float LargestFace(Vector3 halfSize) {
  return std::max({halfSize.x * halfSize.y, halfSize.y * halfSize.z, halfSize.z * halfSize.x});
}

float Linear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }
Color Linear(Color c) { return {Linear(c.r), Linear(c.g), Linear(c.b), c.a}; }

void Put(float* out, Vector3 v) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
}

void Uniform(int location, Color c, float scale = 1) { glUniform3f(location, c.r * scale, c.g * scale, c.b * scale); }
void Uniform(int location, Vector3 v) { glUniform3f(location, v.x, v.y, v.z); }

}  // namespace

bool TexelRect::Meets(const TexelRect& other) const {
  return x0 < other.x1 && other.x0 < x1 && y0 < other.y1 && other.y0 < y1;
}

TexelRect TexelRect::Union(const TexelRect& other) const {
  if (empty()) return other;
  if (other.empty()) return *this;
  return {std::min(x0, other.x0), std::min(y0, other.y0), std::max(x1, other.x1), std::max(y1, other.y1)};
}

SceneRenderer::Program SceneRenderer::Locate(unsigned id) {
  Program p;
  p.id = id;
  auto at = [id](const char* name) { return glGetUniformLocation(id, name); };
  p.viewProj = at("uViewProj"), p.shadowMatrix = at("uShadowMatrix"), p.eye = at("uEye");
  p.toLight = at("uToLight"), p.normalOffset = at("uNormalOffset");
  p.fogDensity = at("uFogDensity"), p.sun = at("uSun"), p.sky = at("uSky"), p.ground = at("uGround");
  p.fogColor = at("uFogColor"), p.shadowMap = at("uShadowMap");
  p.patterns = at("uPatterns");
  return p;
}

SceneRenderer::SceneRenderer(Log& log) : _log(log) {
  LinkScenePrograms();
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  _phone = version && std::strncmp(version, "OpenGL ES", 9) == 0;
  MakePatterns();
  glGenBuffers(1, &_instanceBuffer);
  for (int shape = 0; shape < 5; ++shape) {
    _primitives[shape] = Upload(render::BuildPrimitive(static_cast<PrimitiveShape>(shape)));
    _coarsePrimitives[shape] = Upload(
        render::BuildPrimitive(static_cast<PrimitiveShape>(shape), render::Detail::Coarse));
  }
  MakeVertexArray(_billboardVao, _billboardVbo, sizeof(BillboardVertex),
                  {{3, offsetof(BillboardVertex, position)},
                   {4, offsetof(BillboardVertex, color)},
                   {2, offsetof(BillboardVertex, uv)}});
  glBindVertexArray(0);
}

SceneRenderer::~SceneRenderer() {
  auto drop = [](Mesh& m) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ebo);
  };
  for (Mesh& m : _primitives) drop(m);
  for (Mesh& m : _coarsePrimitives) drop(m);
  for (auto& [key, entry] : _models) drop(entry.second);
  glDeleteBuffers(1, &_instanceBuffer);
  glDeleteFramebuffers(1, &_shadowFramebuffer);
  glDeleteTextures(1, &_shadowMap);
  glDeleteTextures(1, &_patterns);
  glDeleteVertexArrays(1, &_billboardVao);
  glDeleteBuffers(1, &_billboardVbo);
  glDeleteFramebuffers(1, &_keptFramebuffer);
  glDeleteTextures(1, &_keptColor);
  for (Program& p : _lit) glDeleteProgram(p.id);
  for (Program* p : {&_flat, &_shadow, &_billboard, &_sky}) glDeleteProgram(p->id);
}

void SceneRenderer::LinkScenePrograms() {
  auto instanced = [](const char* body) { return std::string(kInstanceInputs) + body; };
  for (int shader = 0; shader < 4; ++shader) {
    std::string defines = std::string(shader & kPatterned ? "#define PATTERNED\n" : "") +
                          (shader & kShadowed ? "#define SHADOWED\n" : "");
    _lit[shader] = Locate(
        LinkProgram((defines + instanced(kLitVertex)).c_str(), (defines + kLitFragment).c_str(), _log));
  }
  _flat = Locate(LinkProgram(instanced(kFlatVertex).c_str(), kPlainFragment, _log));
  _shadow = Locate(LinkProgram(instanced(kShadowVertex).c_str(), kShadowFragment, _log));
  _billboard = Locate(LinkProgram(kBillboardVertex, kBillboardFragment, _log));
  _sky = Locate(LinkProgram(kBillboardVertex, kPlainFragment, _log));
  for (const Program& p : _lit) {
    glUseProgram(p.id);
    glUniform1i(p.patterns, 0);
    glUniform1i(p.shadowMap, 1);
  }
  glUseProgram(0);
}

void SceneRenderer::MakeShadowMap(int size) {
  glDeleteFramebuffers(1, &_shadowFramebuffer);
  glDeleteTextures(1, &_shadowMap);
  _shadowSize = size;
  _shadowDrawn.clear();
  glGenTextures(1, &_shadowMap);
  glBindTexture(GL_TEXTURE_2D, _shadowMap);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, _shadowSize, _shadowSize, 0, GL_DEPTH_COMPONENT,
               GL_UNSIGNED_SHORT, nullptr);
  // Filtered comparisons: each tap blends the four texels around it.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glBindTexture(GL_TEXTURE_2D, 0);
  glGenFramebuffers(1, &_shadowFramebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, _shadowFramebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, _shadowMap, 0);
  const GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    _log.Warning("GL: no shadow map on this device; the scene is drawn without shadows");
    glDeleteFramebuffers(1, &_shadowFramebuffer);
    _shadowFramebuffer = 0;
  } else {
    glClear(GL_DEPTH_BUFFER_BIT);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void SceneRenderer::MakePatterns() {
  glGenTextures(1, &_patterns);
  glBindTexture(GL_TEXTURE_2D_ARRAY, _patterns);
  glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA8, render::kPatternSize, render::kPatternSize, render::kPatternCount, 0,
               GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  for (int layer = 0; layer < render::kPatternCount; ++layer) {
    std::vector<uint8_t> pixels = render::BuildPattern(static_cast<SurfacePattern>(layer));
    glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, layer, render::kPatternSize, render::kPatternSize, 1, GL_RGBA,
                    GL_UNSIGNED_BYTE, pixels.data());
  }
  glGenerateMipmap(GL_TEXTURE_2D_ARRAY);
  // One level's bilinear sample, not two: a third of the fetches for a change hardly seen.
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
}

SceneRenderer::Mesh SceneRenderer::Upload(const render::MeshData& data) {
  Mesh m;
  m.indexCount = static_cast<int>(data.indices.size());
  for (const render::MeshVertex& v : data.vertices) {
    m.radius = std::max(m.radius, v.position.magnitude());
    m.extent = Vector3::Max(m.extent, {std::fabs(v.position.x), std::fabs(v.position.y), std::fabs(v.position.z)});
  }
  MakeVertexArray(m.vao, m.vbo, sizeof(render::MeshVertex),
                  {{3, offsetof(render::MeshVertex, position)}, {3, offsetof(render::MeshVertex, normal)}});
  glBufferData(GL_ARRAY_BUFFER, data.vertices.size() * sizeof(render::MeshVertex), data.vertices.data(),
               GL_STATIC_DRAW);
  for (GLuint i = 0; i < 5; ++i) {
    glEnableVertexAttribArray(kInstanceLocation + i);
    glVertexAttribDivisor(kInstanceLocation + i, 1);
  }
  glGenBuffers(1, &m.ebo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, data.indices.size() * sizeof(uint32_t), data.indices.data(), GL_STATIC_DRAW);
  glBindVertexArray(0);
  return m;
}

// Returns the shared primitive, or the model's mesh, uploaded the first time it is asked for. The
// cache goes by the model's address, so later edits to the same model are not uploaded, and bad
// indices are warned about once per model, naming the object that was met first.
const SceneRenderer::Mesh& SceneRenderer::MeshFor(const MeshRenderer& renderer) {
  if (!renderer.model) return _primitives[static_cast<int>(renderer.primitive)];
  auto it = _models.find(renderer.model.get());
  if (it == _models.end()) {
    int skipped = 0;
    Mesh mesh = Upload(render::BuildModel(*renderer.model, skipped));
    if (skipped > 0)
      _log.Warning("renderer: model on '" + renderer.gameObject().path() + "' has " + std::to_string(skipped) +
                   " triangle(s) with vertex indices out of range; they are not drawn");
    // The entry holds the model, so that its address is not reused while the mesh is cached.
    it = _models.emplace(renderer.model.get(), std::make_pair(renderer.model, mesh)).first;
  }
  return it->second.second;
}

void SceneRenderer::AddBatches(const std::vector<Item>& items, bool keepOrder, std::vector<Batch>& batches) {
  batches.clear();
  if (keepOrder) {
    for (const Item& item : items) {
      if (batches.empty() || batches.back().mesh != item.mesh || batches.back().shader != item.shader)
        batches.push_back({item.mesh, item.shader, item.shellFace > 0, static_cast<int>(_instances.size()), 0});
      _instances.push_back(item.instance);
      ++batches.back().count;
    }
    return;
  }
  // Few meshes: one pass over the items for each.
  auto same = [](const Item& item, const Batch& b) {
    return b.mesh == item.mesh && b.shader == item.shader && b.shell == (item.shellFace > 0);
  };
  for (const Item& first : items) {
    if (std::any_of(batches.begin(), batches.end(), [&](const Batch& b) { return same(first, b); })) continue;
    Batch batch{first.mesh, first.shader, first.shellFace > 0, static_cast<int>(_instances.size()), 0};
    for (const Item& item : items)
      if (same(item, batch)) {
        _instances.push_back(item.instance);
        ++batch.count;
      }
    batches.push_back(batch);
  }
}

void SceneRenderer::DrawBatches(const std::vector<Batch>& batches, bool lit, Renderer::FrameStats& stats) {
  for (const Batch& batch : batches) {
    if (lit) glUseProgram(_lit[batch.shader].id);
    glBindVertexArray(batch.mesh->vao);
    glBindBuffer(GL_ARRAY_BUFFER, _instanceBuffer);
    const size_t base = static_cast<size_t>(batch.first) * sizeof(Instance);
    for (GLuint row = 0; row < 3; ++row)
      glVertexAttribPointer(kInstanceLocation + row, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                            reinterpret_cast<const void*>(base + offsetof(Instance, rows) + row * 4 * sizeof(float)));
    glVertexAttribPointer(kInstanceLocation + 3, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                          reinterpret_cast<const void*>(base + offsetof(Instance, color)));
    glVertexAttribPointer(kInstanceLocation + 4, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                          reinterpret_cast<const void*>(base + offsetof(Instance, surface)));
    glDrawElementsInstanced(GL_TRIANGLES, batch.mesh->indexCount, GL_UNSIGNED_INT, nullptr, batch.count);
    ++stats.drawCalls;
    stats.triangles += batch.mesh->indexCount / 3 * batch.count;
  }
}

Renderer::FrameStats SceneRenderer::Draw(Scene& scene, const Camera* camera, int widthPx, int heightPx, Quaternion kick,
                                         bool flat) {
  Renderer::FrameStats stats;
  // Without a light the scene still reads: a sun from above, over the default fill.
  Vector3 toLight = -(Quaternion::Euler(50, -30, 0) * Vector3::forward());
  Color sun = Color::white(), sky = DirectionalLight::kDefaultAmbient, ground = DirectionalLight::kDefaultGround;
  Color fogColor = DirectionalLight::kDefaultFog;
  float intensity = 1, fogDensity = 0;
  if (const DirectionalLight* light = scene.FindFirst<DirectionalLight>()) {
    toLight = -light->transform().forward();
    sun = light->color;
    intensity = std::max(light->intensity, 0.0f);
    sky = light->ambientColor;
    ground = light->groundColor;
    fogColor = light->fogColor;
    fogDensity = std::max(light->fogDensity, 0.0f);
  }

  glViewport(0, 0, widthPx, heightPx);
  Color clear = camera ? camera->backgroundColor : Color::black();
  glClearColor(clear.r, clear.g, clear.b, 1);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  const bool linked = std::all_of(std::begin(_lit), std::end(_lit), [](const Program& p) { return p.id != 0; }) &&
                      _flat.id && _shadow.id && _billboard.id && _sky.id;
  if (!camera || !linked) {
    SetOverlayState();
    return stats;
  }

  const Transform& eye = camera->transform();
  const Vector3 eyePosition = eye.position();
  const Quaternion eyeRotation = eye.rotation() * kick;
  const Vector3 eyeForward = eyeRotation * Vector3::forward();
  const Matrix4x4 viewProj = camera->projectionMatrix() *
                             Matrix4x4::TRS(eyePosition, eyeRotation, Vector3::one()).inverse();
  const Frustum frustum(viewProj);
  const int mapSize = _phone || std::max(widthPx, heightPx) <= kLargeScreen ? kSmallShadowSize : kLargeShadowSize;
  if (mapSize != _shadowSize) MakeShadowMap(mapSize);
  const bool shadows = !flat && _shadowFramebuffer;
  const ShadowView shadowView(-toLight, eyePosition, eyeForward, camera->lens,
                              static_cast<float>(widthPx) / static_cast<float>(heightPx), _shadowSize);

  _casters.clear();
  TexelRect shadowed;
  _solid.clear();
  _clear.clear();
  scene.FindAll(_meshRenderers);
  for (MeshRenderer* r : _meshRenderers) {
    Color color = r->material.color;
    if (color.a <= 0) continue;
    const Transform& t = r->transform();
    Vector3 scale = t.lossyScale();
    if (std::fabs(scale.x) < 1e-6f || std::fabs(scale.y) < 1e-6f || std::fabs(scale.z) < 1e-6f) continue;
    const Mesh& mesh = MeshFor(*r);
    Vector3 centre = t.position();
    float reach = std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)}) * mesh.radius;
    bool seen = frustum.Sees(centre, reach);
    const Matrix4x4 world = t.localToWorldMatrix();
    // The world box around the mesh: half its height and its widest horizontal half.
    auto half = [&](int row) {
      return std::fabs(world.at(row, 0)) * mesh.extent.x + std::fabs(world.at(row, 1)) * mesh.extent.y +
             std::fabs(world.at(row, 2)) * mesh.extent.z;
    };
    const Vector3 halfSize{half(0), half(1), half(2)};
    const float halfHeight = halfSize.y, halfWidth = std::max(halfSize.x, halfSize.z);
    // The room's shell would shut the key light out of a closed room (as if through a window).
    // What the eye holds neither casts nor takes shadows: so near, a texel of the map would show
    // as a blotch.
    const bool held = Vector3::Distance(centre, eyePosition) <= kHeldReach;
    const bool shell = halfWidth > kShellHalfWidth;
    bool casts = shadows && !held && color.a >= 1 && reach >= kTinyCaster && !shell &&
                 shadowView.Reaches(centre, reach);
    if (!seen && !casts) continue;
    SurfacePattern pattern = r->material.pattern;
    Item item{&mesh,
              !flat && render::HasGrain(pattern) ? kPatterned : 0,
              {},
              Vector3::Dot(centre - eyePosition, eyeForward),
              shadowView.Covers(centre, halfSize, _shadowSize),
              r->model || r->primitive != PrimitiveShape::Box || ShowsLitFace(world, eyePosition, toLight),
              shell ? LargestFace(halfSize) : 0};
    // A small or far curved shape shows no facets at the coarse cut either.
    if (!r->model && reach < kCoarseAngle * item.depth) item.mesh = &_coarsePrimitives[static_cast<int>(r->primitive)];
    for (int row = 0; row < 3; ++row)
      for (int column = 0; column < 4; ++column) item.instance.rows[row * 4 + column] = world.at(row, column);
    Color linear = flat ? color : Linear(color);
    std::copy_n(&linear.r, 4, item.instance.color);
    bool foot = !r->model && r->primitive == PrimitiveShape::Box && 2 * halfHeight >= kFootHeight;
    item.instance.surface[0] = static_cast<float>(pattern);
    item.instance.surface[1] = 1 / render::PatternRepeat(pattern);
    item.instance.surface[2] = reach < kRimSize ? kRimStrength : 0;
    item.instance.surface[3] = foot ? 1 : 0;
    if (casts) {
      Item caster = item;
      if (!r->model) caster.mesh = &_coarsePrimitives[static_cast<int>(r->primitive)];
      // One program draws every caster: a patterned box and a plain one share a batch.
      caster.shader = 0;
      _casters.push_back(caster);
      // The map is drawn only where casters fall.
      shadowed = shadowed.Union(item.texels);
    }
    if (seen) (color.a < 1 ? _clear : _solid).push_back(item);
  }
  // Only what lies under a caster, as the light sees it, looks the shadow map up.
  for (std::vector<Item>* items : {&_solid, &_clear})
    for (Item& item : *items)
      if (item.showsLitFace && item.texels.Meets(shadowed) &&
          std::any_of(_casters.begin(), _casters.end(), [&](const Item& c) { return c.texels.Meets(item.texels); }))
        item.shader |= kShadowed;
  // Near solids first, so that the depth test spares the pixels they cover; the shell after
  // everything in the room, its smaller pieces first: a station's floor lies over the building's,
  // a beam under the ceiling, and the ground outside under them all, whichever centre is nearer.
  std::sort(_solid.begin(), _solid.end(), [](const Item& a, const Item& b) {
    return a.shellFace != b.shellFace ? a.shellFace < b.shellFace : a.depth < b.depth;
  });
  std::sort(_clear.begin(), _clear.end(), [](const Item& a, const Item& b) { return a.depth > b.depth; });
  stats.solidMeshes = static_cast<int>(_solid.size());
  stats.transparentMeshes = static_cast<int>(_clear.size());
  _instances.clear();
  AddBatches(_casters, false, _shadowBatches);
  AddBatches(_solid, false, _solidBatches);
  AddBatches(_clear, true, _clearBatches);
  glBindBuffer(GL_ARRAY_BUFFER, _instanceBuffer);
  glBufferData(GL_ARRAY_BUFFER, _instances.size() * sizeof(Instance), _instances.data(), GL_STREAM_DRAW);

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);  // left-handed world: fronts wind clockwise on screen
  glDisable(GL_BLEND);
  if (shadows) {
    glBindFramebuffer(GL_FRAMEBUFFER, _shadowFramebuffer);
    glViewport(0, 0, _shadowSize, _shadowSize);
    // Only where last frame's casters fell is the map not clear: those patches are wiped by
    // drawing the far depth over them, far cheaper than a clear of the rectangle around them.
    _shadowWipe.clear();
    const float toClip = 2.0f / static_cast<float>(_shadowSize);
    static const Color kUnusedColor[4] = {};
    static constexpr float kUnusedUv[4][2] = {};
    for (const TexelRect& r : _shadowDrawn) {
      float x0 = r.x0 * toClip - 1, y0 = r.y0 * toClip - 1, x1 = r.x1 * toClip - 1, y1 = r.y1 * toClip - 1;
      const Vector3 corners[4] = {{x0, y0, 1}, {x1, y0, 1}, {x1, y1, 1}, {x0, y1, 1}};
      AddQuad(_shadowWipe, corners, kUnusedColor, kUnusedUv);
    }
    _shadowDrawn.clear();
    for (const Item& caster : _casters) _shadowDrawn.push_back(caster.texels);
    JoinOverlaps(_shadowDrawn);
    glDisable(GL_CULL_FACE);
    glDepthFunc(GL_ALWAYS);
    glUseProgram(_sky.id);
    glUniformMatrix4fv(_sky.viewProj, 1, GL_FALSE, Matrix4x4::identity().m);
    DrawBillboards(_shadowWipe, false, stats);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2);
    glUseProgram(_shadow.id);
    glUniformMatrix4fv(_shadow.viewProj, 1, GL_FALSE, shadowView.viewProj.m);
    DrawBatches(_shadowBatches, false, stats);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, widthPx, heightPx);
  }

  if (flat) {
    glUseProgram(_flat.id);
    glUniformMatrix4fv(_flat.viewProj, 1, GL_FALSE, viewProj.m);
  } else {
    for (const Program& lit : _lit) {
      const Program* p = &lit;
      glUseProgram(p->id);
      glUniformMatrix4fv(p->viewProj, 1, GL_FALSE, viewProj.m);
      // Without shadows every point maps before the map's near side, which counts as lit.
      Matrix4x4 toMap = shadowView.toMap;
      if (!shadows)
        for (int column = 0; column < 4; ++column) toMap.at(2, column) = column == 3 ? -1.0f : 0.0f;
      glUniformMatrix4fv(p->shadowMatrix, 1, GL_FALSE, toMap.m);
      Uniform(p->eye, eyePosition);
      Uniform(p->toLight, toLight);
      Uniform(p->sun, Linear(sun), intensity);
      // The fills stand for all the light the room throws back as well: half as much again.
      Uniform(p->sky, Linear(sky), kBounce);
      Uniform(p->ground, Linear(ground), kBounce);
      Uniform(p->fogColor, fogColor);
      glUniform1f(p->fogDensity, fogDensity * 1.442695f);
      glUniform1f(p->normalOffset, 1.5f * shadowView.texel);
    }
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, _shadowMap);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D_ARRAY, _patterns);
  }
  DrawBatches(_solidBatches, !flat, stats);

  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  if (!flat) {
    glUseProgram(_sky.id);
    glUniformMatrix4fv(_sky.viewProj, 1, GL_FALSE, viewProj.m);
    BuildSky(viewProj.inverse(), eyePosition, camera->backgroundColor, fogColor, camera->lens.farClipPlane);
    DrawBillboards(_skyBand, false, stats);
  }
  glEnable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  DrawBatches(_clearBatches, !flat, stats);

  // Particles and trails: camera-facing quads built on the CPU each frame.
  const Vector3 right = eyeRotation * Vector3::right(), up = eyeRotation * Vector3::up();
  _blended.clear();
  _added.clear();
  static constexpr float kDotUv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  scene.FindAll(_bursts);
  for (ParticleBurst* burst : _bursts) {
    auto& out = burst->additive ? _added : _blended;
    for (const Particle& p : burst->particles()) {
      float t = Clamp01(p.age / p.lifetime);
      float half = 0.5f * LerpUnclamped(burst->startSize, burst->endSize, t);
      Color c = Color::Lerp(burst->startColor, burst->endColor, t);
      Vector3 r = right * half, u = up * half;
      AddQuad(out, {p.position - r - u, p.position + r - u, p.position + r + u, p.position - r + u}, {c, c, c, c},
              kDotUv);
      ++stats.particles;
    }
  }
  static constexpr float kRibbonUv[4][2] = {{0.5f, 0}, {0.5f, 1}, {0.5f, 1}, {0.5f, 0}};
  scene.FindAll(_trails);
  for (Trail* trail : _trails) {
    auto points = trail->points();
    if (points.size() < 2) continue;
    auto edge = [&](size_t i, Vector3& side, Color& color) {
      const Trail::Point& p = points[i];
      Vector3 along = i + 1 < points.size() ? points[i + 1].position - p.position : p.position - points[i - 1].position;
      float age = trail->AgeFraction(p);
      side = Vector3::Cross(along, eyePosition - p.position).normalized() *
             (0.5f * LerpUnclamped(trail->startWidth, trail->endWidth, age));
      color = Color::Lerp(trail->startColor, trail->endColor, age);
    };
    Vector3 side0, side1;
    Color color0, color1;
    edge(0, side0, color0);
    for (size_t i = 1; i < points.size(); ++i) {
      edge(i, side1, color1);
      Vector3 a = points[i - 1].position, b = points[i].position;
      AddQuad(_blended, {a - side0, a + side0, b + side1, b - side1}, {color0, color0, color1, color1}, kRibbonUv);
      ++stats.trailSegments;
      side0 = side1;
      color0 = color1;
    }
  }
  glDisable(GL_CULL_FACE);
  glUseProgram(_billboard.id);
  glUniformMatrix4fv(_billboard.viewProj, 1, GL_FALSE, viewProj.m);
  DrawBillboards(_blended, false, stats);
  DrawBillboards(_added, true, stats);

  SetOverlayState();
  return stats;
}

void SceneRenderer::AddQuad(std::vector<BillboardVertex>& out, const Vector3 (&p)[4], const Color (&c)[4],
                            const float (&uv)[4][2]) {
  for (int i : {0, 1, 2, 0, 2, 3}) {
    BillboardVertex v;
    Put(v.position, p[i]);
    v.color[0] = c[i].r, v.color[1] = c[i].g, v.color[2] = c[i].b, v.color[3] = c[i].a;
    v.uv[0] = uv[i][0], v.uv[1] = uv[i][1];
    out.push_back(v);
  }
}

void SceneRenderer::BuildSky(const Matrix4x4& inverseViewProj, Vector3 eye, Color sky, Color haze, float far) {
  // Rows of the screen from the bottom up, each vertex coloured by how far above the horizon its
  // ray looks; below it the floor covers the clear colour, and the haze is gone higher up.
  constexpr int kRows = 16;
  constexpr float kHazeRise = 0.5f;  // sine of the angle over the horizon where the haze is gone
  _skyBand.clear();
  float rise[kRows + 1][2];
  Vector3 at[kRows + 1][2];
  for (int row = 0; row <= kRows; ++row)
    for (int side = 0; side < 2; ++side) {
      Vector3 ray = inverseViewProj.MultiplyPoint({side ? 1.0f : -1.0f, -1 + 2.0f * row / kRows, 1}) - eye;
      float length = std::max(ray.magnitude(), 1e-6f);
      rise[row][side] = ray.y / length;
      at[row][side] = eye + ray * (0.5f * far / length);
    }
  auto shade = [&](float up) {
    float t = Clamp01(up / kHazeRise);
    return Color::Lerp(haze, sky, t * t * (3 - 2 * t));
  };
  auto hazy = [&](int row) {
    return std::max(rise[row][0], rise[row][1]) > 0 && std::min(rise[row][0], rise[row][1]) < kHazeRise;
  };
  static constexpr float kUnused[4][2] = {};
  for (int row = 0; row < kRows; ++row) {
    if (!hazy(row) && !hazy(row + 1)) continue;
    const Vector3 corners[4] = {at[row][0], at[row][1], at[row + 1][1], at[row + 1][0]};
    const Color colors[4] = {shade(rise[row][0]), shade(rise[row][1]), shade(rise[row + 1][1]),
                             shade(rise[row + 1][0])};
    AddQuad(_skyBand, corners, colors, kUnused);
  }
}

void SceneRenderer::KeepPicture(int widthPx, int heightPx) {
  if (!_keptFramebuffer) {
    glGenFramebuffers(1, &_keptFramebuffer);
    glGenTextures(1, &_keptColor);
  }
  if (widthPx != _keptWidth || heightPx != _keptHeight) {
    glBindTexture(GL_TEXTURE_2D, _keptColor);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, widthPx, heightPx, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, _keptFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _keptColor, 0);
    _keptWidth = widthPx;
    _keptHeight = heightPx;
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, _keptFramebuffer);
  glBlitFramebuffer(0, 0, widthPx, heightPx, 0, 0, widthPx, heightPx, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

bool SceneRenderer::ShowKeptPicture(int widthPx, int heightPx) {
  if (!_keptFramebuffer || widthPx != _keptWidth || heightPx != _keptHeight) return false;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, _keptFramebuffer);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glBlitFramebuffer(0, 0, widthPx, heightPx, 0, 0, widthPx, heightPx, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, widthPx, heightPx);
  SetOverlayState();
  return true;
}

void SceneRenderer::DrawBillboards(const std::vector<BillboardVertex>& vertices, bool additive,
                                   Renderer::FrameStats& stats) {
  if (vertices.empty()) return;
  glBlendFunc(GL_SRC_ALPHA, additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
  glBindVertexArray(_billboardVao);
  glBindBuffer(GL_ARRAY_BUFFER, _billboardVbo);
  glBufferData(GL_ARRAY_BUFFER, vertices.size() * sizeof(BillboardVertex), vertices.data(), GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size()));
  ++stats.drawCalls;
  stats.triangles += static_cast<int>(vertices.size()) / 3;
}

}  // namespace platform::gl
