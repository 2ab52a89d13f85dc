#pragma once
// The OpenGL side of the renderer; only the adapters include this.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/camera.h"
#include "platform/render.h"
#include "platform/render/meshes.h"

namespace platform::gl {

/// Texels of the shadow map, x0 and y0 included, x1 and y1 not.
struct TexelRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  bool Meets(const TexelRect& other) const;
  TexelRect Union(const TexelRect& other) const;
};

/// Draws the 3D scene with OpenGL 3.3 core or OpenGL ES 3.0; needs a current context for its
/// whole life. One pass draws the key light's shadow map, one the scene: every mesh instanced,
/// solids front to back, then the sky where nothing covers it, then see-through meshes back to
/// front, then the particles.
class SceneRenderer {
 public:
  explicit SceneRenderer(Log& log);
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  /// Clears the drawable and draws the scene as the camera sees it, turned further by kick
  /// (just the clear colour without a camera), flat in plain colours when asked; leaves the
  /// state the overlays expect.
  Renderer::FrameStats Draw(Scene& scene, const Camera* camera, int widthPx, int heightPx,
                            Quaternion kick = Quaternion::identity(), bool flat = false);
  /// Copies the picture drawn so far, to be shown again in place of the scene.
  void KeepPicture(int widthPx, int heightPx);
  /// Draws the kept picture over the whole drawable; false when none of this size is kept.
  bool ShowKeptPicture(int widthPx, int heightPx);

 private:
  struct Mesh {
    unsigned vao = 0, vbo = 0, ebo = 0;
    int indexCount = 0;
    float radius = 0;  // of a sphere about the local origin holding every vertex [Units: m]
    Vector3 extent;    // half the size of the box about the local origin holding every vertex [Units: m]
  };
  // One drawn copy of a mesh, as the instanced shaders read it.
  struct Instance {
    float rows[12];    // the local-to-world matrix's top three rows
    float color[4];    // linear
    float surface[4];  // pattern layer, repeats per metre, rim strength, foot darkening (1 or 0)
  };
  // Which lit program draws a mesh: bits of kPatterned and kShadowed.
  static constexpr int kPatterned = 1, kShadowed = 2;
  struct Item {
    const Mesh* mesh;
    int shader;
    Instance instance;
    float depth;        // along the view [Units: m]
    TexelRect texels;   // of the shadow map under it
    bool showsLitFace;  // whether a face the eye may see turns to the key light
    float shellFace;    // the largest face of a piece of the room's shell, 0 for the rest [Units: m²]
  };
  // Instances of one mesh and shader side by side in the frame's instance buffer.
  struct Batch {
    const Mesh* mesh;
    int shader;
    bool shell;
    int first, count;
  };
  struct Program {
    unsigned id = 0;
    int viewProj = -1, shadowMatrix = -1, eye = -1, toLight = -1, normalOffset = -1;
    int fogDensity = -1, sun = -1, sky = -1, ground = -1, fogColor = -1;
    int shadowMap = -1, patterns = -1;
  };
  struct BillboardVertex {
    float position[3];
    float color[4];
    float uv[2];
  };

  static Program Locate(unsigned id);
  Mesh Upload(const render::MeshData& data);
  const Mesh& MeshFor(const MeshRenderer& renderer);
  void LinkScenePrograms();
  // Makes the shadow map anew at that size, leaving it clear.
  void MakeShadowMap(int size);
  void MakePatterns();
  // Appends the items to the frame's instances: opaque ones one batch per mesh and shader, in
  // the order those first appear; see-through ones in their own order, a batch per run.
  void AddBatches(const std::vector<Item>& items, bool keepOrder, std::vector<Batch>& batches);
  // Draws with the program bound, or with the lit ones when lit.
  void DrawBatches(const std::vector<Batch>& batches, bool lit, Renderer::FrameStats& stats);
  static void AddQuad(std::vector<BillboardVertex>& out, const Vector3 (&corners)[4], const Color (&colors)[4],
                      const float (&uv)[4][2]);
  // The haze where the view looks just over the horizon: the fog's colour on it, fading into
  // the camera's sky colour (the clear colour) higher up, far off so that anything covers it.
  void BuildSky(const Matrix4x4& inverseViewProj, Vector3 eye, Color sky, Color haze, float far);
  void DrawBillboards(const std::vector<BillboardVertex>& vertices, bool additive, Renderer::FrameStats& stats);

  Log& _log;
  Program _lit[4], _flat, _shadow, _billboard, _sky;
  Mesh _primitives[5];
  Mesh _coarsePrimitives[5];  // for the shadow pass and what looks small
  std::unordered_map<const Model*, std::pair<std::shared_ptr<const Model>, Mesh>> _models;
  unsigned _instanceBuffer = 0;
  unsigned _shadowFramebuffer = 0, _shadowMap = 0;
  bool _phone = false;                  // OpenGL ES
  int _shadowSize = 0;                  // [Units: texels]
  std::vector<TexelRect> _shadowDrawn;  // where the map holds last frame's casters
  unsigned _patterns = 0;
  unsigned _billboardVao = 0, _billboardVbo = 0;
  std::vector<BillboardVertex> _skyBand, _shadowWipe, _blended, _added;  // reused each frame
  unsigned _keptFramebuffer = 0, _keptColor = 0;                         // the kept picture, made on first use
  int _keptWidth = 0, _keptHeight = 0;                                   // [Units: px]
  // What the scene has to draw, read from its lists into storage reused each frame.
  std::vector<MeshRenderer*> _meshRenderers;
  std::vector<ParticleBurst*> _bursts;
  std::vector<Trail*> _trails;
  std::vector<Item> _casters, _solid, _clear;
  std::vector<Instance> _instances;
  std::vector<Batch> _shadowBatches, _solidBatches, _clearBatches;
};

/// Reads the drawable's pixels and writes them as a PNG; false with a message on failure.
bool SaveFramebufferPng(const std::string& path, int widthPx, int heightPx, std::string& error);

}  // namespace platform::gl
