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

/// Draws the 3D scene with OpenGL 3.3 core; needs a current context for its whole life.
class SceneRenderer {
 public:
  explicit SceneRenderer(Log& log);
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  /// Clears the drawable and draws the scene as the camera sees it, turned further by kick
  /// (just the clear colour without a camera); leaves the state the overlays expect.
  Renderer::FrameStats Draw(Scene& scene, const Camera* camera, int widthPx, int heightPx,
                            Quaternion kick = Quaternion::identity());
  /// Copies the picture drawn so far, to be shown again in place of the scene.
  void KeepPicture(int widthPx, int heightPx);
  /// Draws the kept picture over the whole drawable; false when none of this size is kept.
  bool ShowKeptPicture(int widthPx, int heightPx);

 private:
  struct Mesh {
    unsigned vao = 0, vbo = 0, ebo = 0;
    int indexCount = 0;
    float radius = 0;  // of a sphere about the local origin holding every vertex [Units: m]
  };
  struct Program {
    unsigned id = 0;
    int viewProj = -1, model = -1, normal = -1, color = -1;
    int lightDirection = -1, lightColor = -1, ambient = -1, cameraPosition = -1;
  };
  struct BillboardVertex {
    float position[3];
    float color[4];
    float uv[2];
  };

  Mesh Upload(const render::MeshData& data);
  const Mesh& MeshFor(const MeshRenderer& renderer);
  void DrawBillboards(const std::vector<BillboardVertex>& vertices, bool additive);

  Log& _log;
  Program _lit;
  Program _billboard;
  Mesh _primitives[5];
  std::unordered_map<const Model*, std::pair<std::shared_ptr<const Model>, Mesh>> _models;
  unsigned _billboardVao = 0, _billboardVbo = 0;
  std::vector<BillboardVertex> _blended, _added;  // reused each frame
  unsigned _keptFramebuffer = 0, _keptColor = 0;  // the kept picture, made on first use
  int _keptWidth = 0, _keptHeight = 0;            // [Units: px]
  // What the scene has to draw, read from its lists into storage reused each frame.
  std::vector<MeshRenderer*> _meshRenderers;
  std::vector<ParticleBurst*> _bursts;
  std::vector<Trail*> _trails;
};

/// Reads the drawable's pixels and writes them as a PNG; false with a message on failure.
bool SaveFramebufferPng(const std::string& path, int widthPx, int heightPx, std::string& error);

}  // namespace platform::gl
