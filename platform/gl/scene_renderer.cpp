#include "platform/gl/scene_renderer.h"

#include "platform/gl/shader.h"
#include "platform/gl/vertex_array.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace platform::gl {
namespace {

constexpr const char* kLitVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
uniform mat4 uViewProj;
uniform mat4 uModel;
uniform mat3 uNormal;
out vec3 vNormal;
out vec3 vWorld;
void main() {
  vec4 world = uModel * vec4(aPosition, 1.0);
  vWorld = world.xyz;
  vNormal = uNormal * aNormal;
  gl_Position = uViewProj * world;
}
)";

constexpr const char* kLitFragment = R"(
in vec3 vNormal;
in vec3 vWorld;
uniform vec4 uColor;
uniform vec3 uLightDirection;  // towards the light
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uCameraPosition;
out vec4 fragColor;
void main() {
  vec3 n = normalize(gl_FrontFacing ? vNormal : -vNormal);
  float diffuse = max(dot(n, uLightDirection), 0.0);
  vec3 toEye = normalize(uCameraPosition - vWorld);
  float highlight = diffuse > 0.0 ? pow(max(dot(n, normalize(uLightDirection + toEye)), 0.0), 32.0) : 0.0;
  vec3 lit = uColor.rgb * (uAmbient + uLightColor * diffuse) + uLightColor * (0.15 * highlight);
  fragColor = vec4(lit, uColor.a);
}
)";

constexpr const char* kBillboardVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aUv;
uniform mat4 uViewProj;
out vec4 vColor;
out vec2 vUv;
void main() {
  vColor = aColor;
  vUv = aUv;
  gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

// Round, soft-edged dots; a trail has u fixed at the middle, so only its edges soften.
constexpr const char* kBillboardFragment = R"(
in vec4 vColor;
in vec2 vUv;
out vec4 fragColor;
void main() {
  float edge = clamp(1.0 - length(vUv - vec2(0.5)) * 2.0, 0.0, 1.0);
  fragColor = vec4(vColor.rgb, vColor.a * smoothstep(0.0, 0.5, edge));
}
)";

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
  bool Sees(Vector3 centre, float radius) const {
    for (const Vector4& p : planes)
      if (p.x * centre.x + p.y * centre.y + p.z * centre.z + p.w < -radius) return false;
    return true;
  }
};

void Put(float* out, Vector3 v) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
}

}  // namespace

SceneRenderer::SceneRenderer(Log& log) : _log(log) {
  _lit.id = LinkProgram(kLitVertex, kLitFragment, log);
  _billboard.id = LinkProgram(kBillboardVertex, kBillboardFragment, log);
  for (Program* p : {&_lit, &_billboard}) {
    p->viewProj = glGetUniformLocation(p->id, "uViewProj");
    p->model = glGetUniformLocation(p->id, "uModel");
    p->normal = glGetUniformLocation(p->id, "uNormal");
    p->color = glGetUniformLocation(p->id, "uColor");
    p->lightDirection = glGetUniformLocation(p->id, "uLightDirection");
    p->lightColor = glGetUniformLocation(p->id, "uLightColor");
    p->ambient = glGetUniformLocation(p->id, "uAmbient");
    p->cameraPosition = glGetUniformLocation(p->id, "uCameraPosition");
  }
  for (int shape = 0; shape < 5; ++shape)
    _primitives[shape] = Upload(render::BuildPrimitive(static_cast<PrimitiveShape>(shape)));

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
  for (auto& [key, entry] : _models) drop(entry.second);
  glDeleteVertexArrays(1, &_billboardVao);
  glDeleteBuffers(1, &_billboardVbo);
  glDeleteFramebuffers(1, &_keptFramebuffer);
  glDeleteTextures(1, &_keptColor);
  glDeleteProgram(_lit.id);
  glDeleteProgram(_billboard.id);
}

SceneRenderer::Mesh SceneRenderer::Upload(const render::MeshData& data) {
  Mesh m;
  m.indexCount = static_cast<int>(data.indices.size());
  for (const render::MeshVertex& v : data.vertices) m.radius = std::max(m.radius, v.position.magnitude());
  MakeVertexArray(m.vao, m.vbo, sizeof(render::MeshVertex),
                  {{3, offsetof(render::MeshVertex, position)}, {3, offsetof(render::MeshVertex, normal)}});
  glBufferData(GL_ARRAY_BUFFER, data.vertices.size() * sizeof(render::MeshVertex), data.vertices.data(),
               GL_STATIC_DRAW);
  glGenBuffers(1, &m.ebo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, data.indices.size() * sizeof(uint32_t), data.indices.data(), GL_STATIC_DRAW);
  glBindVertexArray(0);
  return m;
}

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

Renderer::FrameStats SceneRenderer::Draw(Scene& scene, const Camera* camera, int widthPx, int heightPx,
                                         Quaternion kick) {
  Renderer::FrameStats stats;
  glViewport(0, 0, widthPx, heightPx);
  Color clear = camera ? camera->backgroundColor : Color::black();
  glClearColor(clear.r, clear.g, clear.b, 1);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (!camera || !_lit.id || !_billboard.id) {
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

  // Without a light the scene still reads: a sun from above, over the default ambient.
  Vector3 toLight = -(Quaternion::Euler(50, -30, 0) * Vector3::forward());
  Color sun = Color::white(), ambient = DirectionalLight::kDefaultAmbient;
  float intensity = 1;
  if (const DirectionalLight* light = scene.FindFirst<DirectionalLight>()) {
    toLight = -light->transform().forward();
    sun = light->color;
    ambient = light->ambientColor;
    intensity = std::max(light->intensity, 0.0f);
  }

  struct Item {
    const Mesh* mesh;
    Matrix4x4 model;
    float normal[9];
    Color color;
    float depth;
  };
  std::vector<Item> solid, clearItems;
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
    if (!frustum.Sees(centre, reach)) continue;
    Item item{&mesh, t.localToWorldMatrix(), {}, color, Vector3::Dot(centre - eyePosition, eyeForward)};
    // Normals go through the rotation and the inverse scale (no skew in our hierarchy).
    Matrix4x4 rotation = Matrix4x4::TRS({}, t.rotation(), Vector3::one());
    for (int column = 0; column < 3; ++column)
      for (int row = 0; row < 3; ++row) item.normal[column * 3 + row] = rotation.at(row, column) / scale[column];
    (color.a < 1 ? clearItems : solid).push_back(item);
  }
  std::sort(solid.begin(), solid.end(), [](const Item& a, const Item& b) { return a.mesh < b.mesh; });
  std::sort(clearItems.begin(), clearItems.end(), [](const Item& a, const Item& b) { return a.depth > b.depth; });
  stats.solidMeshes = static_cast<int>(solid.size());
  stats.transparentMeshes = static_cast<int>(clearItems.size());

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);  // left-handed world: fronts wind clockwise on screen
  glUseProgram(_lit.id);
  glUniformMatrix4fv(_lit.viewProj, 1, GL_FALSE, viewProj.m);
  glUniform3f(_lit.lightDirection, toLight.x, toLight.y, toLight.z);
  glUniform3f(_lit.lightColor, sun.r * intensity, sun.g * intensity, sun.b * intensity);
  glUniform3f(_lit.ambient, ambient.r, ambient.g, ambient.b);
  glUniform3f(_lit.cameraPosition, eyePosition.x, eyePosition.y, eyePosition.z);
  auto drawItems = [&](const std::vector<Item>& items) {
    const Mesh* bound = nullptr;
    for (const Item& item : items) {
      if (item.mesh != bound) glBindVertexArray((bound = item.mesh)->vao);
      glUniformMatrix4fv(_lit.model, 1, GL_FALSE, item.model.m);
      glUniformMatrix3fv(_lit.normal, 1, GL_FALSE, item.normal);
      glUniform4f(_lit.color, item.color.r, item.color.g, item.color.b, item.color.a);
      glDrawElements(GL_TRIANGLES, item.mesh->indexCount, GL_UNSIGNED_INT, nullptr);
    }
  };
  glDisable(GL_BLEND);
  drawItems(solid);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  drawItems(clearItems);

  // Particles and trails: camera-facing quads built on the CPU each frame.
  const Vector3 right = eyeRotation * Vector3::right(), up = eyeRotation * Vector3::up();
  _blended.clear();
  _added.clear();
  auto quad = [](std::vector<BillboardVertex>& out, const Vector3(&p)[4], const Color(&c)[4], const float(&u)[4][2]) {
    for (int i : {0, 1, 2, 0, 2, 3}) {
      BillboardVertex v;
      Put(v.position, p[i]);
      v.color[0] = c[i].r, v.color[1] = c[i].g, v.color[2] = c[i].b, v.color[3] = c[i].a;
      v.uv[0] = u[i][0], v.uv[1] = u[i][1];
      out.push_back(v);
    }
  };
  static constexpr float kDotUv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  scene.FindAll(_bursts);
  for (ParticleBurst* burst : _bursts) {
    auto& out = burst->additive ? _added : _blended;
    for (const Particle& p : burst->particles()) {
      float t = Clamp01(p.age / p.lifetime);
      float half = 0.5f * LerpUnclamped(burst->startSize, burst->endSize, t);
      Color c = Color::Lerp(burst->startColor, burst->endColor, t);
      Vector3 r = right * half, u = up * half;
      quad(out, {p.position - r - u, p.position + r - u, p.position + r + u, p.position - r + u}, {c, c, c, c}, kDotUv);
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
      quad(_blended, {a - side0, a + side0, b + side1, b - side1}, {color0, color0, color1, color1}, kRibbonUv);
      ++stats.trailSegments;
      side0 = side1;
      color0 = color1;
    }
  }
  glDisable(GL_CULL_FACE);
  glUseProgram(_billboard.id);
  glUniformMatrix4fv(_billboard.viewProj, 1, GL_FALSE, viewProj.m);
  DrawBillboards(_blended, false);
  DrawBillboards(_added, true);

  SetOverlayState();
  return stats;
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

void SceneRenderer::DrawBillboards(const std::vector<BillboardVertex>& vertices, bool additive) {
  if (vertices.empty()) return;
  glBlendFunc(GL_SRC_ALPHA, additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
  glBindVertexArray(_billboardVao);
  glBindBuffer(GL_ARRAY_BUFFER, _billboardVbo);
  glBufferData(GL_ARRAY_BUFFER, vertices.size() * sizeof(BillboardVertex), vertices.data(), GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size()));
}

}  // namespace platform::gl
