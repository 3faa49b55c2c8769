#pragma once
// The renderer's shared GL state, for its passes only (each pass is a .cpp of its own):
// targets, programs, fixed buffers, the frame's scratch lists and the state every pass starts
// from. Not part of the engine's interface; include GlesRenderer.h instead.
//
// Design notes:
// - Orientation: the scene is drawn with the camera's texture-target projection (y flipped),
//   which is the space the full-screen passes' "_Matrix_Inv_VP" inverts; the upscale into the
//   frame target flips it back, so the frame target, the overlay and ReadPixels are all y up.
//   A scene drawn in place (full size, no full-screen pass) uses the upright projection and
//   winding instead: nothing reads it as a texture.
// - One upload per frame: every instance of every batch goes into one buffer before the first
//   draw; batches then point their per-instance attributes at their slice of it.
// - Nothing here allocates once warm: every list is a member kept for its capacity.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include <GLES3/gl3.h>
#include <glm/glm.hpp>

#include "engine/core/Bounds.h"
#include "engine/fx/RendererRegistry.h"
#include "engine/fx/Texture.h"
#include "engine/render/GlProgram.h"
#include "engine/render/GlesRenderer.h"
#include "engine/render/GpuCache.h"
#include "engine/render/ShaderSources.h"

namespace engine {
class Camera;
class Material;
class Mesh;
class ParticleSystem;
class Renderer;
struct Shader;
struct ShaderProperty;
}  // namespace engine

namespace engine::render {
namespace detail {

enum class ShadowKind { None, Blob, Map };

struct QualityTier {
  float resolutionScale;
  int particleBudget;
  ShadowKind shadows;
  bool specular;
};

// Per EngineSettings::qualityLevel. Low keeps weak phones at frame rate: 60 % resolution, no
// highlights, no shadows. Mid adds highlights and a soft blob shade under casters; High draws at
// full resolution with a shadow map. The budget caps the particles drawn per frame over every
// system together (systems past it lose their newest particles first: the list is in age order).
#ifndef __EMSCRIPTEN__
constexpr QualityTier kTiers[] = {
    {0.6f, 500, ShadowKind::None, false},
    {0.8f, 2000, ShadowKind::Blob, true},
    {1.0f, 8000, ShadowKind::Map, true},
};
#else
// The page's: its pixels are already capped (engine/window/DrawingBuffer.h), and Mid keeps the
// shadow map at its lower resolution instead of the blob shade. The blobs' per-fragment loop
// costs more than the map's lookup, most of all in software WebGL, where a Mid of blobs drew
// slower than High and a page that stepped down got slower.
constexpr QualityTier kTiers[] = {
    {0.6f, 500, ShadowKind::None, false},
    {0.8f, 2000, ShadowKind::Map, true},
    {1.0f, 8000, ShadowKind::Map, true},
};
#endif
constexpr int kTierCount = 3;

// Texels of 0.1 units across the shadow box: one filtered lookup then gives edges a ramp of about
// 0.1 units, as four taps half a texel apart did over a map twice as fine, at a quarter of the
// lookups and of the map's fill.
constexpr int kShadowMapSize = 512;
// The shadow map covers a box of this half side around a point this far down the view: the
// track ahead of a portrait camera, where shadows are looked at.
constexpr float kShadowHalfSize = 25.0f;
constexpr float kShadowFocusDistance = 12.0f;
constexpr float kShadowDepth = 60.0f;
// Casters wider than this are ground, not things standing on it; they get no blob.
constexpr float kMaxBlobRadius = 6.0f;
constexpr int kMaterialUnitLimit = 5;  // units 0..4 take material textures
constexpr int kDepthUnit = 5;
constexpr int kShadowUnit = 6;

struct InstanceData {
  glm::mat4 model;
  glm::vec4 tint;
};

struct ParticleInstance {
  glm::vec4 centerSize;
  glm::vec4 color;
};

struct LineVertex {
  glm::vec3 position;
  glm::vec4 color;
};

struct Target {
  /// A size MakeTarget could not make, so it is not tried (and reported) again every frame.
  glm::ivec2 failedSize{0, 0};
  GLuint fbo = 0;
  GLuint color = 0;
  GLuint depth = 0;  // a texture (scene, shadow map) or a renderbuffer (frame target)
  bool depthIsTexture = true;
  int width = 0;
  int height = 0;
};

/// One linked program and where the material properties and the renderer's own inputs go.
struct ProgramInfo {
  struct Prop {
    const ShaderProperty* property;
    GLint location;
    int unit;  // textures only
  };
  GlProgram program;
  const Shader* shader = nullptr;  // the engine shader whose properties it takes
  int tier = -1;                   // -1: the same for every quality
  // Built without the tier's shade, for what draws none (SHADOWS 0): the shade's work is a
  // large share of each fragment on software GL.
  bool unshaded = false;
  // Alpha-tested: the only lit variant that may discard. The others never do, so the depth test
  // can run before they shade (a shader that might discard is depth-tested after, on every
  // fragment it covers).
  bool cutout = false;
  std::vector<Prop> props;
  GLint viewProj = -1, skinned = -1, bones = -1, lightDir = -1, lightColor = -1, ambientSky = -1,
        ambientGround = -1, cameraPos = -1, receiveShadows = -1, shadowMap = -1, shadowMatrix = -1,
        blobs = -1, blobCount = -1, right = -1, up = -1, source = -1, depthTexture = -1,
        worldCameraPos = -1;

  /// Finds the uniforms and points the samplers at their units; leaves the program in use.
  void Lookup();
};

/// A run of draw items (or particles in Mesh mode) drawn with one instanced call.
struct Batch {
  const Mesh* mesh = nullptr;
  int subMesh = 0;
  const Material* material = nullptr;
  const Renderer* renderer = nullptr;  // the first item's; nullptr for particles
  const Texture* sprite = nullptr;     // replaces _MainTex (sprites)
  int instanceStart = 0;
  int instanceCount = 0;
  bool transparent = false;
  bool castShadows = true;
  bool receiveShadows = true;
  bool mirrored = false;  // negative scale: the winding flips
  bool skinned = false;
  int renderQueue = 0;
  int sortingOrder = 0;
  /// The largest item's size (KeyedItem::size): opaque batches draw smallest first.
  float size = 0.0f;
  /// Its place in the batching order.
  int index = 0;
  /// The world box of its items, where known (not for skinned or particle batches): the
  /// shades that cannot reach it are left out of its draw.
  Bounds bounds;
  bool hasBounds = false;
};

struct ParticleBatch {
  const Material* material = nullptr;
  int start = 0;
  int count = 0;
  float distance = 0.0f;
};

struct BlobCandidate {
  glm::vec4 blob;  // x, bottom y, z, 1 / radius
  Bounds shade;    // where it can darken anything
  float distance;
};

GLenum BlendFactor(float value);
bool IsMirrored(const glm::mat4& m);
/// The id of "_Color", which instances of alike materials carry as their tint.
int ColorId();

/// The six planes of a view-projection's clip volume (inside: dot(plane, point) >= 0).
struct Frustum {
  glm::vec4 planes[6];

  explicit Frustum(const glm::mat4& m) {
    const auto row = [&m](int i) { return glm::vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
    for (int axis = 0; axis < 3; ++axis) {
      planes[axis * 2] = row(3) + row(axis);
      planes[axis * 2 + 1] = row(3) - row(axis);
    }
  }
  bool Touches(const Bounds& b) const {
    for (const glm::vec4& p : planes) {
      const glm::vec3 n(p);
      if (glm::dot(n, b.center) + p.w + glm::dot(glm::abs(n), b.extents) < 0.0f) return false;
    }
    return true;
  }
};

struct KeyedItem {
  DrawItem item;
  std::uint64_t look = 0;
  /// Half the diagonal of the item's world box.
  float size = 0.0f;
  Bounds box;
};

enum class TargetKind { Scene, ColorOnly, Frame, Shadow };

void DeleteTarget(Target& t);
/// Makes `t` a w × h target of `kind` unless it already is one. False, with one error line per
/// refused size, when the driver cannot make it.
bool EnsureTarget(Target& t, TargetKind kind, int w, int h);

}  // namespace detail

using namespace detail;

struct GlesRenderer::Impl {
  bool ready = false;
  bool reportedNotReady = false;
  std::uint64_t frame = 0;
  RenderStats stats;
  IOverlayPass* overlay = nullptr;
  const GlesRenderer* owner = nullptr;

  // Programs.
  std::vector<ProgramInfo> meshPrograms;  // Standard and Nail per tier, Unlit, Sprite
  ProgramInfo depthProgram, particleProgram, lineProgram, copyProgram, upscaleProgram, fogProgram;
  const Shader* fogShader = nullptr;

  // Fixed buffers.
  GLuint emptyVao = 0;
  GLuint instanceBuffer = 0;
  std::size_t instanceCapacity = 0;
  GLuint particleVao = 0, particleCorners = 0, particleBuffer = 0;
  std::size_t particleCapacity = 0;
  GLuint lineVao = 0, lineBuffer = 0;
  std::size_t lineCapacity = 0;

  // Targets.
  Target scene, post[2], frameTarget, shadow;
  bool hasFrame = false;
  // Frames go straight into the caller's framebuffer where it allows (presentDirect asked);
  // `direct` says whether the last one did, and outFbo is where it went.
  bool presentDirect = false;
  bool direct = false;
  GLuint outFbo = 0;
  int outWidth = 0, outHeight = 0;
  GLuint floorTexture = 0;
  bool shadowMapFailed = false;
  bool timePasses = false;
  std::chrono::steady_clock::time_point passMark;
  double passCpuMark = 0.0;
  // Where RenderScene draws: the scene target (y flipped), or straight into the output (upright)
  // when the quality draws at full size and no full-screen pass needs the scene's textures.
  GLuint sceneFbo = 0;
  int sceneWidth = 0, sceneHeight = 0;
  bool sceneFlipped = true;

  // Caches.
  GpuCache cache;
  Texture particleTexture;
  std::unordered_set<unsigned> reportedGlErrors;

  // Per-frame scratch, kept for its capacity.
  std::vector<DrawItem> items;
  std::vector<KeyedItem> keyed;
  std::vector<Batch> batches;
  std::vector<InstanceData> instances;
  std::vector<ParticleInstance> particleInstances;
  std::vector<ParticleInstance> particleSorted;  // particleInstances in drawing order
  std::vector<ParticleBatch> particleBatches;
  std::vector<Batch> particleMeshBatches;
  std::vector<ParticleSystem*> particleSystems;
  std::vector<glm::mat4> skinMatrices;
  std::vector<BlobCandidate> blobCandidates;
  std::vector<glm::vec4> blobs;
  std::vector<Bounds> blobShades;  // blobs' shade boxes, in the same order
  std::vector<glm::vec4> batchBlobs;
  std::vector<GlesRenderer::Line> lines;
  std::vector<LineVertex> lineVertices;
  std::size_t transparentStart = 0;

  // Frame values.
  int tier = 2;
  glm::mat4 viewProj{1.0f};
  glm::mat4 shadowMatrix{1.0f};
  glm::vec3 cameraPos{0.0f};
  const ProgramInfo* boundProgram = nullptr;

  ~Impl() { Release(); }

  void Release();

  // Shared state (GlesRendererState.cpp).
  bool BuildProgram(ProgramInfo& p, const std::string& name, const std::string& defines,
                    const char* vertex, const char* fragment, const Shader* shader, int tier);
  bool BuildPrograms();
  const ProgramInfo* MeshProgram(const Material& material, bool shaded) const;
  /// Whether `b` may be darkened by the tier's shade (shadow map or blobs); at Mid, fills
  /// batchBlobs with the blobs that can reach it.
  bool ShadeFor(const Batch& b);
  static void Upload(GLuint buffer, std::size_t& capacity, const void* data, std::size_t bytes);
  bool MakeBuffers();
  void UseProgram(const ProgramInfo& p);
  /// colorFromInstances: "_Color" is white, the instances' tint carries each one's colour.
  void ApplyMaterial(const ProgramInfo& p, const Material& m, const Texture* mainOverride,
                     bool colorFromInstances = false);
  void SetFrameUniforms(const ProgramInfo& p, const glm::mat4& vp);
  void PointInstances(int start);
  /// Draws one batch; false when its mesh cannot be drawn.
  bool DrawBatch(const Batch& b, const ProgramInfo& p, bool shadowPass, bool textureTarget);
  void SetBlend(const Material& m, bool transparent);
  void ResetState();
  void CheckGlErrors();

  // The frame (GlesRenderer.cpp).
  void Render(World& world, int width, int height);
  /// With pass timing: waits for the GPU and books the time since the last mark to `pass`.
  void EndPass(RenderPass pass);
  void RenderScene(World& world, Camera& camera);

  // Shadows (ShadowPass.cpp).
  void CollectBlobs(const RendererRegistry* registry, const Camera& camera, const Frustum& view);
  void ComputeShadowMatrix(const Camera& camera);
  void RenderShadowMap();

  // Opaque items and debug lines (OpaquePass.cpp).
  void CullAndSort(const Frustum& view, ShadowKind shadows);
  void BuildBatches();
  void DrawBatches(const std::vector<Batch>& list, bool transparent);
  void DrawLines();

  // Skinned meshes (SkinnedPass.cpp).
  /// Says whether the batch is skinned and, if so, uploads its bones.
  void SetSkin(const Batch& b, const ProgramInfo& p, const GpuMesh& mesh);

  // Transparent items and particles (TransparentPass.cpp).
  void CollectParticles(World& world, const Camera& camera);
  void DrawTransparent(const Camera& camera);
  void DrawParticles(const Camera& camera);

  // Full-screen passes (FullScreenPass.cpp).
  const Target* RunPostPasses(World& world, const Camera& camera, bool underTransparent);
  void DrawFullScreenCopy(GLuint texture);
  static bool HasPostPasses(World& world);

  // Upscale, overlay and present (PresentPass.cpp).
  void Upscale(const Target& result, GLuint out, int width, int height);
  void DrawOverlay(World& world, const glm::mat4& viewProjection, GLuint out, int width,
                   int height);
  void Present(GLuint screenFbo, int width, int height);
  static bool TakesDirectFrames();
  static bool HasFullDepth(GLuint fbo);
  void RenderFloor(int width, int height);
  bool ReadPixels(std::vector<std::uint8_t>& rgba, int& width, int& height);
};

}  // namespace engine::render
