// Design notes:
// - Orientation: the scene is drawn with the camera's texture-target projection (y flipped),
//   which is the space the full-screen passes' "_Matrix_Inv_VP" inverts; the upscale into the
//   frame target flips it back, so the frame target, the overlay and ReadPixels are all y up.
//   A scene drawn in place (full size, no full-screen pass) uses the upright projection and
//   winding instead: nothing reads it as a texture.
// - One upload per frame: every instance of every batch goes into one buffer before the first
//   draw; batches then point their per-instance attributes at their slice of it.
// - Nothing here allocates once warm: every list is a member kept for its capacity.
#include "engine/render/GlesRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_set>

#include <GLES3/gl3.h>
#include <stb_image_write.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/camera/Camera.h"
#include "engine/core/Log.h"
#include "engine/fx/Material.h"
#include "engine/fx/Mesh.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/fx/PostProcess.h"
#include "engine/fx/Renderer.h"
#include "engine/fx/RendererRegistry.h"
#include "engine/fx/SkinnedMeshRenderer.h"
#include "engine/fx/SpriteRenderer.h"
#include "engine/fx/Texture.h"
#include "engine/render/GlProgram.h"
#include "engine/render/GpuCache.h"
#include "engine/render/ShaderSources.h"
#include "engine/scene/Transform.h"
#include "engine/scene/World.h"

namespace engine::render {
namespace {

using namespace detail;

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
constexpr QualityTier kTiers[] = {
    {0.6f, 500, ShadowKind::None, false},
    {0.8f, 2000, ShadowKind::Blob, true},
    {1.0f, 8000, ShadowKind::Map, true},
};
constexpr int kTierCount = 3;

constexpr int kShadowMapSize = 1024;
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
  // Alpha-tested: the only lit variant that may discard. The others never do, so the depth test
  // can run before they shade (a shader that might discard is depth-tested after, on every
  // fragment it covers).
  bool cutout = false;
  std::vector<Prop> props;
  GLint viewProj = -1, skinned = -1, bones = -1, lightDir = -1, lightColor = -1, ambientSky = -1,
        ambientGround = -1, cameraPos = -1, receiveShadows = -1, shadowMap = -1, shadowMatrix = -1,
        shadowTexel = -1, blobs = -1, blobCount = -1, right = -1, up = -1, source = -1,
        depthTexture = -1, worldCameraPos = -1;

  void Lookup() {
    program.Use();
    viewProj = program.Uniform("u_viewProj");
    skinned = program.Uniform("u_skinned");
    bones = program.Uniform("u_bones");
    lightDir = program.Uniform("u_lightDir");
    lightColor = program.Uniform("u_lightColor");
    ambientSky = program.Uniform("u_ambientSky");
    ambientGround = program.Uniform("u_ambientGround");
    cameraPos = program.Uniform("u_cameraPos");
    receiveShadows = program.Uniform("u_receiveShadows");
    shadowMap = program.Uniform("u_shadowMap");
    shadowMatrix = program.Uniform("u_shadowMatrix");
    shadowTexel = program.Uniform("u_shadowTexel");
    blobs = program.Uniform("u_blobs");
    blobCount = program.Uniform("u_blobCount");
    right = program.Uniform("u_right");
    up = program.Uniform("u_up");
    source = program.Uniform("u_source");
    depthTexture = program.Uniform("_CameraDepthTexture");
    worldCameraPos = program.Uniform("_WorldSpaceCameraPos");
    glUniform1i(shadowMap, kShadowUnit);
    glUniform1i(depthTexture, kDepthUnit);
    glUniform1i(source, 0);
    props.clear();
    if (shader == nullptr) return;
    int unit = 0;
    for (const ShaderProperty& p : shader->properties) {
      const GLint location = program.Uniform(p.name.c_str());
      if (location < 0) continue;
      Prop prop{&p, location, -1};
      if (p.kind == ShaderPropertyKind::Texture && unit < kMaterialUnitLimit) {
        prop.unit = unit++;
        glUniform1i(location, prop.unit);
      }
      props.push_back(prop);
    }
  }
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
};

struct ParticleBatch {
  const Material* material = nullptr;
  int start = 0;
  int count = 0;
  float distance = 0.0f;
};

struct BlobCandidate {
  glm::vec4 blob;  // x, bottom y, z, radius
  float distance;
};

GLenum BlendFactor(float value) {
  // The numbering of the Standard shader's _SrcBlend and _DstBlend.
  switch (static_cast<int>(std::lround(value))) {
    case 0:
      return GL_ZERO;
    case 1:
      return GL_ONE;
    case 2:
      return GL_DST_COLOR;
    case 3:
      return GL_SRC_COLOR;
    case 4:
      return GL_ONE_MINUS_DST_COLOR;
    case 5:
      return GL_SRC_ALPHA;
    case 6:
      return GL_ONE_MINUS_SRC_COLOR;
    case 7:
      return GL_DST_ALPHA;
    case 8:
      return GL_ONE_MINUS_DST_ALPHA;
    case 9:
      return GL_SRC_ALPHA_SATURATE;
    case 10:
      return GL_ONE_MINUS_SRC_ALPHA;
    default:
      return GL_ONE;
  }
}

bool IsMirrored(const glm::mat4& m) {
  return glm::determinant(glm::mat3(m)) < 0.0f;
}

// Instancing across materials: renderers that took their own copy of a material only to
// recolour it draw together, their "_Color" going in as the per-instance tint. Two materials
// draw alike when everything but "_Color" matches; the signature sorts them side by side and
// SameLookExceptColor confirms it (a signature can collide).
std::uint64_t Mix(std::uint64_t h, std::uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  return h;
}

std::uint64_t MixFloats(std::uint64_t h, const float* v, int n) {
  for (int i = 0; i < n; ++i) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &v[i], sizeof bits);
    h = Mix(h, bits);
  }
  return h;
}

int ColorId() {
  static const int id = Material::PropertyToID("_Color");
  return id;
}

std::uint64_t LookSignature(const Material& m) {
  std::uint64_t h = Mix(0, reinterpret_cast<std::uintptr_t>(&m.shader()));
  h = Mix(h, static_cast<std::uint64_t>(m.renderQueue()));
  for (const std::string& k : m.keywords())
    h = Mix(h, std::hash<std::string>{}(k));
  for (const ShaderProperty& p : m.shader().properties) {
    if (p.id == ColorId()) continue;
    switch (p.kind) {
      case ShaderPropertyKind::Float: {
        const float f = m.GetFloat(p.id);
        h = MixFloats(h, &f, 1);
        break;
      }
      case ShaderPropertyKind::Color:
      case ShaderPropertyKind::Vector: {
        const glm::vec4 v = m.GetVector(p.id);
        h = MixFloats(h, glm::value_ptr(v), 4);
        break;
      }
      case ShaderPropertyKind::Texture:
        h = Mix(h, reinterpret_cast<std::uintptr_t>(m.GetTexture(p.id)));
        break;
      case ShaderPropertyKind::Matrix: {
        const glm::mat4 v = m.GetMatrix(p.id);
        h = MixFloats(h, glm::value_ptr(v), 16);
        break;
      }
    }
  }
  return h;
}

bool SameLookExceptColor(const Material& a, const Material& b) {
  if (&a == &b) return true;
  if (&a.shader() != &b.shader() || a.renderQueue() != b.renderQueue() ||
      a.keywords() != b.keywords())
    return false;
  for (const ShaderProperty& p : a.shader().properties) {
    if (p.id == ColorId()) continue;
    switch (p.kind) {
      case ShaderPropertyKind::Float:
        if (a.GetFloat(p.id) != b.GetFloat(p.id)) return false;
        break;
      case ShaderPropertyKind::Color:
      case ShaderPropertyKind::Vector:
        if (a.GetVector(p.id) != b.GetVector(p.id)) return false;
        break;
      case ShaderPropertyKind::Texture:
        if (a.GetTexture(p.id) != b.GetTexture(p.id)) return false;
        break;
      case ShaderPropertyKind::Matrix:
        if (a.GetMatrix(p.id) != b.GetMatrix(p.id)) return false;
        break;
    }
  }
  return true;
}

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
};

void DeleteTarget(Target& t) {
  const glm::ivec2 failed = t.failedSize;
  if (t.fbo != 0) glDeleteFramebuffers(1, &t.fbo);
  if (t.color != 0) glDeleteTextures(1, &t.color);
  if (t.depth != 0) {
    if (t.depthIsTexture) {
      glDeleteTextures(1, &t.depth);
    } else {
      glDeleteRenderbuffers(1, &t.depth);
    }
  }
  t = Target{};
  t.failedSize = failed;
}

GLuint MakeTexture(GLenum internalFormat, GLenum format, GLenum type, int w, int h, GLenum filter) {
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), w, h, 0, format, type,
               nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(filter));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(filter));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return id;
}

enum class TargetKind { Scene, ColorOnly, Frame, Shadow };

/// Makes `t` a w × h target of `kind` unless it already is one. False, with one error line per
/// refused size, when the driver cannot make it.
bool EnsureTarget(Target& t, TargetKind kind, int w, int h) {
  if (t.fbo != 0 && t.width == w && t.height == h) return true;
  if (t.failedSize == glm::ivec2(w, h)) return false;
  DeleteTarget(t);
  t.width = w;
  t.height = h;
  glGenFramebuffers(1, &t.fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
  if (kind != TargetKind::Shadow) {
    t.color = MakeTexture(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, w, h, GL_LINEAR);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
  }
  if (kind == TargetKind::Scene || kind == TargetKind::Shadow) {
    // Depth textures sample unfiltered in GLES 3.0 unless compared (the shadow map is).
    t.depth = MakeTexture(GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, w, h,
                          kind == TargetKind::Shadow ? GL_LINEAR : GL_NEAREST);
    if (kind == TargetKind::Shadow) {
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
      const GLenum none = GL_NONE;
      glDrawBuffers(1, &none);
      glReadBuffer(GL_NONE);
    }
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, t.depth, 0);
  } else if (kind == TargetKind::Frame) {
    // The overlay may clip with the stencil; it gets one.
    t.depthIsTexture = false;
    glGenRenderbuffers(1, &t.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              t.depth);
  }
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    Log::Error("GlesRenderer: cannot make a " + std::to_string(w) + "x" + std::to_string(h) +
               " render target (framebuffer status " + std::to_string(status) + ")");
    DeleteTarget(t);
    t.failedSize = {w, h};
    // The refused sizes leave errors queued; they are told above, not by the next frame's check.
    while (glGetError() != GL_NO_ERROR) {
    }
    return false;
  }
  return true;
}

}  // namespace

struct GlesRenderer::Impl {
  bool ready = false;
  bool reportedNotReady = false;
  std::uint64_t frame = 0;
  RenderStats stats;
  IOverlayPass* overlay = nullptr;
  const GlesRenderer* owner = nullptr;

  // Programs.
  std::vector<ProgramInfo> meshPrograms;  // Standard and Nail per tier, Unlit, Sprite
  ProgramInfo depthProgram, particleProgram, lineProgram, copyProgram, fogProgram;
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

  void Release() {
    cache.Release();
    DeleteTarget(scene);
    DeleteTarget(post[0]);
    DeleteTarget(post[1]);
    DeleteTarget(frameTarget);
    DeleteTarget(shadow);
    const GLuint vaos[] = {emptyVao, particleVao, lineVao};
    const GLuint buffers[] = {instanceBuffer, particleCorners, particleBuffer, lineBuffer};
    if (ready) {
      glDeleteVertexArrays(3, vaos);
      glDeleteBuffers(4, buffers);
      if (floorTexture != 0) glDeleteTextures(1, &floorTexture);
    }
    floorTexture = 0;
    ready = false;
  }

  // Programs -------------------------------------------------------------------------------------
  bool BuildProgram(ProgramInfo& p, const std::string& name, const std::string& defines,
                    const char* vertex, const char* fragment, const Shader* shader, int tier) {
    p.shader = shader;
    p.tier = tier;
    if (!p.program.Build(name, defines + vertex, defines + fragment)) return false;
    p.Lookup();
    return true;
  }

  bool BuildPrograms() {
    meshPrograms.clear();
    meshPrograms.reserve(3 * kTierCount + 2);
    for (const char* name : {"Standard", "Standard cutout", "Nail"}) {
      const bool nail = std::strcmp(name, "Nail") == 0;
      const bool cutout = std::strcmp(name, "Standard cutout") == 0;
      for (int t = 0; t < kTierCount; ++t) {
        const QualityTier& q = kTiers[t];
        std::string defines = std::string(nail ? "#define NAIL\n" : "") +
                              (cutout ? "#define CUTOUT\n" : "") +
                              (q.specular ? "#define SPECULAR\n" : "") + "#define SHADOWS " +
                              std::to_string(static_cast<int>(q.shadows)) + "\n";
        ProgramInfo& p = meshPrograms.emplace_back();
        p.cutout = cutout;
        if (!BuildProgram(p, std::string(name) + " (" + EngineSettings::kQualityNames[t] + ")",
                          defines, kMeshVertex, kLitFragment,
                          Shader::Find(nail ? "Nail" : "Standard"), t))
          return false;
      }
    }
    ProgramInfo& unlit = meshPrograms.emplace_back();
    if (!BuildProgram(unlit, "Unlit", "", kMeshVertex, kUnlitFragment, Shader::Find("Unlit"), -1))
      return false;
    ProgramInfo& sprite = meshPrograms.emplace_back();
    if (!BuildProgram(sprite, "Sprite", "#define SPRITE\n", kMeshVertex, kUnlitFragment,
                      Shader::Find("Sprite"), -1))
      return false;
    fogShader = Shader::Find("HeightFog");
    return BuildProgram(depthProgram, "ShadowDepth", "", kMeshVertex, kDepthFragment, nullptr,
                        -1) &&
           BuildProgram(particleProgram, "Particle", "", kParticleVertex, kParticleFragment,
                        Shader::Find("Sprite"), -1) &&
           BuildProgram(lineProgram, "DebugLine", "", kLineVertex, kLineFragment, nullptr, -1) &&
           BuildProgram(copyProgram, "Copy", "", kFullScreenVertex, kCopyFragment, nullptr, -1) &&
           BuildProgram(fogProgram, "HeightFog", "", kFullScreenVertex, kHeightFogFragment,
                        fogShader, -1);
  }

  const ProgramInfo* MeshProgram(const Material& material) const {
    static const int kMode = Material::PropertyToID("_Mode");
    const Shader& shader = material.shader();
    // _Mode 1 is the Standard shader's alpha test.
    const float mode = material.GetFloat(kMode);
    const bool cutout = shader.name == "Standard" && mode > 0.5f && mode < 1.5f;
    for (const ProgramInfo& p : meshPrograms) {
      if (p.shader == &shader && (p.tier < 0 || p.tier == tier) && p.cutout == cutout) return &p;
    }
    return nullptr;
  }

  // Buffers --------------------------------------------------------------------------------------
  static void Upload(GLuint buffer, std::size_t& capacity, const void* data, std::size_t bytes) {
    if (bytes == 0) return;
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    capacity = std::max(bytes, capacity);
    // Orphaned each frame: the driver hands out fresh storage instead of waiting for the GPU
    // to finish the last frame's draws from it.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
  }

  bool MakeBuffers() {
    glGenVertexArrays(1, &emptyVao);
    glGenBuffers(1, &instanceBuffer);
    glGenVertexArrays(1, &particleVao);
    glGenBuffers(1, &particleCorners);
    glGenBuffers(1, &particleBuffer);
    glGenVertexArrays(1, &lineVao);
    glGenBuffers(1, &lineBuffer);

    glBindVertexArray(particleVao);
    const float corners[] = {-0.5f, -0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
    glBindBuffer(GL_ARRAY_BUFFER, particleCorners);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, particleBuffer);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribDivisor(1, 1);
    glVertexAttribDivisor(2, 1);

    glBindVertexArray(lineVao);
    glBindBuffer(GL_ARRAY_BUFFER, lineBuffer);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glBindVertexArray(0);

    // A soft disc: what particles show when their material names no texture.
    constexpr int kSide = 32;
    particleTexture = Texture(kSide, kSide);
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        const glm::vec2 d = (glm::vec2(x, y) + 0.5f) / (kSide * 0.5f) - 1.0f;
        const float a = std::clamp(1.0f - glm::length(d), 0.0f, 1.0f);
        particleTexture.SetPixel(x, y, {255, 255, 255, static_cast<std::uint8_t>(a * a * 255)});
      }
    }
    particleTexture.SetName("particle");
    particleTexture.SetWrapMode(WrapMode::Clamp);
    return true;
  }

  // Frame ----------------------------------------------------------------------------------------
  void BuildBatches() {
    batches.clear();
    instances.clear();
    for (std::size_t i = 0; i < keyed.size(); ++i) {
      const DrawItem& item = keyed[i].item;
      const auto* sprite = dynamic_cast<const SpriteRenderer*>(item.renderer);
      const auto* skinned = dynamic_cast<const SkinnedMeshRenderer*>(item.renderer);
      const bool transparent = i >= transparentStart;
      const bool mirrored = IsMirrored(item.matrix);
      const bool isSkinned = skinned != nullptr && item.mesh->hasSkin();
      const Texture* spriteTexture = sprite != nullptr ? sprite->sprite : nullptr;
      Batch* last = batches.empty() ? nullptr : &batches.back();
      const bool joins = last != nullptr && !isSkinned && !last->skinned &&
                         last->mesh == item.mesh && last->subMesh == item.subMesh &&
                         last->sprite == spriteTexture &&
                         SameLookExceptColor(*last->material, *item.material) &&
                         last->transparent == transparent && last->mirrored == mirrored &&
                         last->castShadows == item.renderer->castShadows &&
                         last->receiveShadows == item.renderer->receiveShadows;
      if (!joins) {
        Batch b;
        b.mesh = item.mesh;
        b.subMesh = item.subMesh;
        b.material = item.material;
        b.renderer = item.renderer;
        b.sprite = spriteTexture;
        b.instanceStart = static_cast<int>(instances.size());
        b.transparent = transparent;
        b.castShadows = item.renderer->castShadows;
        b.receiveShadows = item.renderer->receiveShadows;
        b.mirrored = mirrored;
        b.skinned = isSkinned;
        b.renderQueue = item.renderQueue;
        b.sortingOrder = item.sortingOrder;
        b.index = static_cast<int>(batches.size());
        batches.push_back(b);
        last = &batches.back();
      }
      const glm::vec4 tint = item.material->color();
      instances.push_back({item.matrix, sprite != nullptr ? sprite->color * tint : tint});
      ++last->instanceCount;
      last->size = std::max(last->size, keyed[i].size);
    }
    // Small things first: they stand on and in front of the large ones (ground, backdrop), whose
    // hidden fragments the depth test then turns away before they are shaded. On software GL the
    // ground drawn first and shaded again under everything on it cost a third of the opaque
    // pass. Within a queue and sorting order only; equal sizes keep their batching order (not
    // stable_sort: it takes a scratch buffer every frame).
    const auto opaqueEnd =
        std::find_if(batches.begin(), batches.end(), [](const Batch& b) { return b.transparent; });
    std::sort(batches.begin(), opaqueEnd, [](const Batch& a, const Batch& b) {
      if (a.renderQueue != b.renderQueue) return a.renderQueue < b.renderQueue;
      if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
      if (a.size != b.size) return a.size < b.size;
      return a.index < b.index;
    });
  }

  void CollectParticles(World& world, const Camera& camera) {
    particleInstances.clear();
    particleBatches.clear();
    particleMeshBatches.clear();
    particleSystems.clear();
    ParticleSystem::GetEnabled(world, particleSystems);
    int budget = kTiers[tier].particleBudget;
    for (ParticleSystem* system : particleSystems) {
      if (budget <= 0) break;
      if (!system->isActiveAndEnabled() || system->particleCount() == 0) continue;
      const ParticleRenderer& pr = system->renderer;
      const Material* material =
          pr.material != nullptr ? pr.material : &Material::Default("Sprite");
      const std::span<const Particle> all = system->particles();
      const int count = std::min(static_cast<int>(all.size()), budget);
      budget -= count;
      const glm::mat4 toWorld = system->simulationToWorldMatrix();
      stats.particles += count;
      if (pr.renderMode == ParticleRenderMode::Mesh && pr.mesh != nullptr &&
          !pr.mesh->subMeshes().empty()) {
        Batch b;
        b.mesh = pr.mesh;
        b.material = material;
        b.instanceStart = static_cast<int>(instances.size());
        b.instanceCount = count;
        b.transparent = material->renderQueue() >= kRenderQueueTransparent;
        b.castShadows = false;
        for (int i = 0; i < count; ++i) {
          const Particle& p = all[static_cast<std::size_t>(i)];
          const glm::mat4 m = glm::scale(glm::translate(toWorld, p.position), glm::vec3(p.size));
          instances.push_back({m, p.color * pr.tint * material->color()});
        }
        b.mirrored = IsMirrored(toWorld);
        particleMeshBatches.push_back(b);
        continue;
      }
      ParticleBatch b;
      b.material = material;
      b.start = static_cast<int>(particleInstances.size());
      b.count = count;
      b.distance = glm::distance(glm::vec3(toWorld[3]), camera.transform().position());
      for (int i = 0; i < count; ++i) {
        const Particle& p = all[static_cast<std::size_t>(i)];
        particleInstances.push_back(
            {glm::vec4(glm::vec3(toWorld * glm::vec4(p.position, 1.0f)), p.size),
             p.color * pr.tint});
      }
      particleBatches.push_back(b);
    }
    // Whole systems back to front; inside a system particles stay in age order.
    std::sort(
        particleBatches.begin(), particleBatches.end(),
        [](const ParticleBatch& a, const ParticleBatch& b) { return a.distance > b.distance; });
    // Neighbours in that order sharing a material draw as one call: the instances go in the
    // same order, so the picture is the same with fewer draws (a level's bursts share a sprite).
    particleSorted.clear();
    std::size_t merged = 0;
    for (std::size_t i = 0; i < particleBatches.size(); ++i) {
      ParticleBatch b = particleBatches[i];
      const auto first = particleInstances.begin() + b.start;
      b.start = static_cast<int>(particleSorted.size());
      particleSorted.insert(particleSorted.end(), first, first + b.count);
      if (merged > 0 && particleBatches[merged - 1].material == b.material) {
        particleBatches[merged - 1].count += b.count;
      } else {
        particleBatches[merged++] = b;
      }
    }
    particleBatches.resize(merged);
    particleInstances.swap(particleSorted);
  }

  void CollectBlobs(const RendererRegistry* registry, const Camera& camera, const Frustum& view) {
    blobs.clear();
    blobCandidates.clear();
    if (registry == nullptr) return;
    const glm::vec3 focus =
        camera.transform().position() + camera.transform().forward() * kShadowFocusDistance;
    for (const Renderer* r : registry->renderers()) {
      if (!r->castShadows || r->drawMesh() == nullptr) continue;
      const Bounds b = r->bounds();
      const float radius = std::max(b.extents.x, b.extents.z) * 1.2f;
      if (radius <= 0.0f || radius > kMaxBlobRadius) continue;
      // Every fragment pays for every blob: one that shades nothing in view is left out. The
      // shade reaches the radius across and fades out four radii below the caster.
      const float bottom = b.min().y;
      Bounds shade;
      shade.center = {b.center.x, bottom - 2.0f * radius + 0.01f, b.center.z};
      shade.extents = {radius, 2.0f * radius + 0.01f, radius};
      if (!view.Touches(shade)) continue;
      // The shader takes the inverse radius: multiplies instead of divisions per fragment.
      blobCandidates.push_back({glm::vec4(b.center.x, bottom, b.center.z, 1.0f / radius),
                                glm::distance(b.center, focus)});
    }
    const std::size_t keep = std::min<std::size_t>(blobCandidates.size(), kMaxBlobs);
    std::partial_sort(blobCandidates.begin(), blobCandidates.begin() + static_cast<long>(keep),
                      blobCandidates.end(), [](const BlobCandidate& a, const BlobCandidate& b) {
                        return a.distance < b.distance;
                      });
    for (std::size_t i = 0; i < keep; ++i)
      blobs.push_back(blobCandidates[i].blob);
  }

  void ComputeShadowMatrix(const Camera& camera) {
    const glm::vec3 focus =
        camera.transform().position() + camera.transform().forward() * kShadowFocusDistance;
    glm::vec3 dir = owner->lighting.lightDirection;
    dir = glm::length(dir) > 1e-6f ? glm::normalize(dir) : glm::vec3(0.0f, -1.0f, 0.0f);
    const glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    const glm::mat4 view = glm::lookAtLH(focus - dir * (kShadowDepth * 0.5f), focus, up);
    const glm::mat4 proj = glm::orthoLH_NO(-kShadowHalfSize, kShadowHalfSize, -kShadowHalfSize,
                                           kShadowHalfSize, 0.0f, kShadowDepth);
    shadowMatrix = proj * view;
    // Snap the map to whole texels so shadow edges hold still while the camera glides.
    const float halfTexels = kShadowMapSize * 0.5f;
    const glm::vec4 origin = shadowMatrix * glm::vec4(0.0f, 0.0f, 0.0f, 1.0f) * halfTexels;
    const glm::vec2 snap = (glm::round(glm::vec2(origin)) - glm::vec2(origin)) / halfTexels;
    shadowMatrix = glm::translate(glm::mat4(1.0f), glm::vec3(snap, 0.0f)) * shadowMatrix;
  }

  void UseProgram(const ProgramInfo& p) {
    if (boundProgram == &p) return;
    p.program.Use();
    boundProgram = &p;
  }

  /// colorFromInstances: "_Color" is white, the instances' tint carries each one's colour.
  void ApplyMaterial(const ProgramInfo& p, const Material& m, const Texture* mainOverride,
                     bool colorFromInstances = false) {
    static const int kMainTex = Material::PropertyToID("_MainTex");
    for (const ProgramInfo::Prop& prop : p.props) {
      const int id = prop.property->id;
      switch (prop.property->kind) {
        case ShaderPropertyKind::Color:
          if (colorFromInstances && id == ColorId()) {
            glUniform4f(prop.location, 1.0f, 1.0f, 1.0f, 1.0f);
          } else {
            glUniform4fv(prop.location, 1, glm::value_ptr(m.GetColor(id)));
          }
          break;
        case ShaderPropertyKind::Vector:
          glUniform4fv(prop.location, 1, glm::value_ptr(m.GetVector(id)));
          break;
        case ShaderPropertyKind::Float:
          glUniform1f(prop.location, m.GetFloat(id));
          break;
        case ShaderPropertyKind::Matrix:
          glUniformMatrix4fv(prop.location, 1, GL_FALSE, glm::value_ptr(m.GetMatrix(id)));
          break;
        case ShaderPropertyKind::Texture: {
          if (prop.unit < 0) break;
          const Texture* t = m.GetTexture(id);
          if (id == kMainTex && mainOverride != nullptr) t = mainOverride;
          glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(prop.unit));
          glBindTexture(GL_TEXTURE_2D, cache.TextureOrDefault(t, prop.property->defaultTexture));
          break;
        }
      }
    }
    glActiveTexture(GL_TEXTURE0);
  }

  void SetFrameUniforms(const ProgramInfo& p, const glm::mat4& vp) {
    const SceneLighting& l = owner->lighting;
    glm::vec3 dir = l.lightDirection;
    dir = glm::length(dir) > 1e-6f ? glm::normalize(dir) : glm::vec3(0.0f, -1.0f, 0.0f);
    glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, glm::value_ptr(vp));
    glUniform3fv(p.lightDir, 1, glm::value_ptr(dir));
    glUniform3fv(p.lightColor, 1, glm::value_ptr(l.lightColor));
    glUniform3fv(p.ambientSky, 1, glm::value_ptr(l.ambientSky));
    glUniform3fv(p.ambientGround, 1, glm::value_ptr(l.ambientGround));
    glUniform3fv(p.cameraPos, 1, glm::value_ptr(cameraPos));
    if (kTiers[tier].shadows == ShadowKind::Map) {
      // From world space to the map's 0..1 texture and depth range.
      const glm::mat4 bias = glm::translate(glm::mat4(1.0f), glm::vec3(0.5f)) *
                             glm::scale(glm::mat4(1.0f), glm::vec3(0.5f));
      const glm::mat4 m = bias * shadowMatrix;
      glUniformMatrix4fv(p.shadowMatrix, 1, GL_FALSE, glm::value_ptr(m));
      glUniform1f(p.shadowTexel, 1.0f / kShadowMapSize);
    }
    if (p.blobCount >= 0) {
      glUniform1i(p.blobCount, static_cast<GLint>(blobs.size()));
      if (!blobs.empty())
        glUniform4fv(p.blobs, static_cast<GLsizei>(blobs.size()), glm::value_ptr(blobs[0]));
    }
  }

  void PointInstances(int start) {
    const std::uintptr_t base = static_cast<std::uintptr_t>(start) * sizeof(InstanceData);
    const GLsizei stride = sizeof(InstanceData);
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    for (int c = 0; c < 4; ++c) {
      glVertexAttribPointer(
          static_cast<GLuint>(kAttribModel + c), 4, GL_FLOAT, GL_FALSE, stride,
          reinterpret_cast<const void*>(base + sizeof(glm::vec4) * static_cast<unsigned>(c)));
    }
    glVertexAttribPointer(kAttribTint, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(base + offsetof(InstanceData, tint)));
  }

  /// Draws one batch; false when its mesh cannot be drawn.
  bool DrawBatch(const Batch& b, const ProgramInfo& p, bool shadowPass, bool textureTarget) {
    const GpuMesh* mesh = cache.MeshFor(*b.mesh);
    if (mesh == nullptr) return false;
    const SubMesh& sub = b.mesh->subMeshes()[static_cast<std::size_t>(
        std::min<int>(b.subMesh, static_cast<int>(b.mesh->subMeshes().size()) - 1))];
    glBindVertexArray(mesh->vao);
    PointInstances(b.instanceStart);
    const bool skin = b.skinned && mesh->skinned;
    glUniform1i(p.skinned, skin ? 1 : 0);
    if (skin) {
      static_cast<const SkinnedMeshRenderer*>(b.renderer)->GetSkinMatrices(skinMatrices);
      const std::size_t n = std::min<std::size_t>(skinMatrices.size(), kMaxBones);
      if (n > 0)
        glUniformMatrix4fv(p.bones, static_cast<GLsizei>(n), GL_FALSE,
                           glm::value_ptr(skinMatrices[0]));
    }
    if (!shadowPass) {
      const bool noMap = kTiers[tier].shadows == ShadowKind::Map && shadowMapFailed;
      glUniform1i(p.receiveShadows, b.receiveShadows && !noMap ? 1 : 0);
      // Our meshes wind clockwise from the front; the texture target's flipped y turns that
      // counter-clockwise on screen, and a mirroring matrix turns it back.
      glFrontFace((textureTarget != b.mirrored) ? GL_CCW : GL_CW);
    }
    glDrawElementsInstanced(
        GL_TRIANGLES, sub.indexCount, GL_UNSIGNED_INT,
        reinterpret_cast<const void*>(static_cast<std::uintptr_t>(sub.indexStart) *
                                      sizeof(std::uint32_t)),
        b.instanceCount);
    ++stats.drawCalls;
    if (!shadowPass) {
      if (b.instanceCount > 1) ++stats.instancedBatches;
      stats.triangles += sub.indexCount / 3 * b.instanceCount;
    }
    return true;
  }

  void SetBlend(const Material& m, bool transparent) {
    if (!transparent) {
      glDisable(GL_BLEND);
      glDepthMask(GL_TRUE);
      return;
    }
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    static const int kMode = Material::PropertyToID("_Mode");
    static const int kSrc = Material::PropertyToID("_SrcBlend");
    static const int kDst = Material::PropertyToID("_DstBlend");
    // A Standard material in fade or transparent mode says how it blends; the rest blend by
    // alpha.
    if (m.shader().name == "Standard" && m.GetFloat(kMode) >= 1.5f) {
      glBlendFunc(BlendFactor(m.GetFloat(kSrc)), BlendFactor(m.GetFloat(kDst)));
    } else {
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
  }

  void DrawBatches(const std::vector<Batch>& list, bool transparent) {
    for (const Batch& b : list) {
      if (b.transparent != transparent) continue;
      const ProgramInfo* p = MeshProgram(*b.material);
      if (p == nullptr) {
        cache.ReportOnce(b.material, [&] {
          return "GlesRenderer: material '" + b.material->name() + "' uses shader " +
                 b.material->shader().name + ", which draws only as a full-screen pass; not drawn";
        });
        continue;
      }
      const bool changed = boundProgram != p;
      UseProgram(*p);
      if (changed) SetFrameUniforms(*p, viewProj);
      ApplyMaterial(*p, *b.material, b.sprite, true);
      SetBlend(*b.material, transparent);
      // Sprites show from both sides (a flipped sprite is a mirrored quad).
      if (b.material->shader().name == "Sprite") {
        glDisable(GL_CULL_FACE);
      } else {
        glEnable(GL_CULL_FACE);
      }
      DrawBatch(b, *p, false, sceneFlipped);
    }
  }

  void RenderShadowMap() {
    if (shadowMapFailed) return;
    // A driver that cannot make the map draws High without shadows (said once, by MakeTarget).
    if (!EnsureTarget(shadow, TargetKind::Shadow, kShadowMapSize, kShadowMapSize)) {
      shadowMapFailed = true;
      return;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, shadow.fbo);
    glViewport(0, 0, kShadowMapSize, kShadowMapSize);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    // Both faces: thin and open meshes cast too; the offset keeps lit faces out of their own
    // shadow.
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(2.0f, 4.0f);
    UseProgram(depthProgram);
    glUniformMatrix4fv(depthProgram.viewProj, 1, GL_FALSE, glm::value_ptr(shadowMatrix));
    for (const Batch& b : batches) {
      if (b.transparent || !b.castShadows) continue;
      DrawBatch(b, depthProgram, true, false);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
  }

  void DrawLines() {
    if (lines.empty()) return;
    lineVertices.clear();
    for (const GlesRenderer::Line& l : lines) {
      lineVertices.push_back({l.a, l.color});
      lineVertices.push_back({l.b, l.color});
    }
    glBindVertexArray(lineVao);
    Upload(lineBuffer, lineCapacity, lineVertices.data(), lineVertices.size() * sizeof(LineVertex));
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(LineVertex), nullptr);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(LineVertex),
                          reinterpret_cast<const void*>(offsetof(LineVertex, color)));
    UseProgram(lineProgram);
    glUniformMatrix4fv(lineProgram.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(lineVertices.size()));
    ++stats.drawCalls;
    glDisable(GL_BLEND);
  }

  void DrawParticles(const Camera& camera) {
    if (!particleMeshBatches.empty()) {
      DrawBatches(particleMeshBatches, false);
      DrawBatches(particleMeshBatches, true);
    }
    if (particleBatches.empty()) return;
    glBindVertexArray(particleVao);
    Upload(particleBuffer, particleCapacity, particleInstances.data(),
           particleInstances.size() * sizeof(ParticleInstance));
    UseProgram(particleProgram);
    glUniformMatrix4fv(particleProgram.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform3fv(particleProgram.right, 1, glm::value_ptr(camera.transform().right()));
    glUniform3fv(particleProgram.up, 1, glm::value_ptr(camera.transform().up()));
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    static const int kMainTex = Material::PropertyToID("_MainTex");
    for (const ParticleBatch& b : particleBatches) {
      const Texture* main = b.material->GetTexture(kMainTex);
      ApplyMaterial(particleProgram, *b.material, main != nullptr ? main : &particleTexture);
      const std::uintptr_t base = static_cast<std::uintptr_t>(b.start) * sizeof(ParticleInstance);
      glBindBuffer(GL_ARRAY_BUFFER, particleBuffer);
      glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance),
                            reinterpret_cast<const void*>(base));
      glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance),
                            reinterpret_cast<const void*>(base + sizeof(glm::vec4)));
      glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, b.count);
      ++stats.drawCalls;
    }
    glDepthMask(GL_TRUE);
  }

  /// Runs the full-screen passes over the scene image; returns the target holding the result.
  /// Runs the full-screen passes of one group over the scene image: those whose material's
  /// queue is below the transparent band (`underTransparent`: they see only opaque depth, so the
  /// transparent layer goes over them), or the rest. Returns the target holding the result.
  const Target* RunPostPasses(World& world, const Camera& camera, bool underTransparent) {
    const Target* source = &scene;
    PostProcess* passes = world.FindService<PostProcess>();
    if (passes == nullptr || passes->passes().empty()) return source;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDepthMask(GL_FALSE);
    glBindVertexArray(emptyVao);
    int next = 0;
    for (std::size_t i = 0; i < passes->passes().size(); ++i) {
      const PostProcess::Pass& pass = passes->passes()[i];
      if (pass.material == nullptr) continue;
      if ((pass.material->renderQueue() < kRenderQueueTransparent) != underTransparent) continue;
      if (&pass.material->shader() != fogShader) {
        cache.ReportOnce(pass.material, [&] {
          return "GlesRenderer: full-screen material '" + pass.material->name() + "' uses shader " +
                 pass.material->shader().name + ", which has no full-screen pass; skipped";
        });
        continue;
      }
      if (pass.beforeDraw) pass.beforeDraw();
      Target& out = post[next];
      if (!EnsureTarget(out, TargetKind::ColorOnly, scene.width, scene.height)) return source;
      glBindFramebuffer(GL_FRAMEBUFFER, out.fbo);
      glViewport(0, 0, out.width, out.height);
      UseProgram(fogProgram);
      ApplyMaterial(fogProgram, *pass.material, nullptr);
      glUniform3fv(fogProgram.worldCameraPos, 1, glm::value_ptr(camera.transform().position()));
      // The image so far replaces _MainTex (unit 0).
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, source->color);
      glActiveTexture(GL_TEXTURE0 + kDepthUnit);
      glBindTexture(GL_TEXTURE_2D, scene.depth);
      glActiveTexture(GL_TEXTURE0);
      glDrawArrays(GL_TRIANGLES, 0, 3);
      ++stats.drawCalls;
      source = &out;
      next = 1 - next;
    }
    return source;
  }

  void DrawFullScreenCopy(GLuint texture) {
    glBindVertexArray(emptyVao);
    UseProgram(copyProgram);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
  }

  void ResetState() {
    // The overlay may leave clipping on; the copy to the screen must not be clipped.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glFrontFace(GL_CCW);
    glBindVertexArray(0);
    boundProgram = nullptr;
  }

  void CheckGlErrors() {
    for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
      if (reportedGlErrors.insert(e).second)
        Log::Error("GlesRenderer: GL error " + std::to_string(e) + " during a frame");
    }
  }

  // Whether a frame may go straight into the bound framebuffer: a blit into a multisampled one
  // is refused, so that one gets the frame target and a copy.
  static bool TakesDirectFrames() {
    GLint sampleBuffers = 0;
    glGetIntegerv(GL_SAMPLE_BUFFERS, &sampleBuffers);
    return sampleBuffers == 0;
  }

  void Render(World& world, int width, int height) {
    stats = RenderStats{};
    ++frame;
    cache.BeginFrame(frame);
    boundProgram = nullptr;
    width = std::max(1, width);
    height = std::max(1, height);
    GLint screenFbo = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &screenFbo);
    tier = std::clamp(world.settings().qualityLevel, 0, kTierCount - 1);
    const QualityTier& q = kTiers[tier];

    direct = presentDirect && TakesDirectFrames();
    GLuint out = static_cast<GLuint>(screenFbo);
    if (direct) {
      outWidth = width;
      outHeight = height;
      if (frameTarget.fbo != 0) DeleteTarget(frameTarget);
    } else {
      if (!EnsureTarget(frameTarget, TargetKind::Frame, width, height)) {
        hasFrame = false;
        return;
      }
      out = frameTarget.fbo;
    }
    outFbo = out;
    const glm::vec4 sky = owner->lighting.skyColor;
    Camera* camera = Camera::main(world);
    glm::mat4 overlayViewProj{1.0f};
    if (camera == nullptr) {
      glBindFramebuffer(GL_FRAMEBUFFER, out);
      glViewport(0, 0, width, height);
      glClearColor(sky.r, sky.g, sky.b, sky.a);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    } else {
      const int sw = std::max(1, static_cast<int>(std::lround(width * q.resolutionScale)));
      const int sh = std::max(1, static_cast<int>(std::lround(height * q.resolutionScale)));
      if (sw == width && sh == height && !HasPostPasses(world) && HasFullDepth(out)) {
        // Full size and nothing reads the scene back: draw it in place, upright, and skip the
        // copy (a full-screen pass: on software GL about 3 ms a frame).
        sceneFbo = out;
        sceneFlipped = false;
        sceneWidth = width;
        sceneHeight = height;
        RenderScene(world, *camera);
      } else {
        if (!EnsureTarget(scene, TargetKind::Scene, sw, sh)) {
          hasFrame = false;
          return;
        }
        sceneFbo = scene.fbo;
        sceneFlipped = true;
        sceneWidth = sw;
        sceneHeight = sh;
        RenderScene(world, *camera);
        const Target* result = RunPostPasses(world, *camera, false);
        // Upscale into the frame target (or the screen), turning the texture-target image
        // upright.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, result->fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, out);
        glBlitFramebuffer(0, 0, result->width, result->height, 0, height, width, 0,
                          GL_COLOR_BUFFER_BIT, GL_LINEAR);
      }
      glBindFramebuffer(GL_FRAMEBUFFER, out);
      glDepthMask(GL_TRUE);
      glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
      overlayViewProj = camera->GetGPUProjectionMatrix(false) * camera->worldToCameraMatrix();
    }
    lines.clear();
    ResetState();
    glViewport(0, 0, width, height);
    if (overlay != nullptr) {
      overlay->Draw(world, overlayViewProj, width, height);
      glBindFramebuffer(GL_FRAMEBUFFER, out);
      ResetState();
    }
    if (!direct) {
      // Present by drawing, not blitting: the window's framebuffer may be multisampled.
      glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(screenFbo));
      glViewport(0, 0, width, height);
      DrawFullScreenCopy(frameTarget.color);
      ResetState();
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(screenFbo));
    hasFrame = true;
#ifndef NDEBUG
    CheckGlErrors();
#endif
  }

  static bool HasPostPasses(World& world) {
    const PostProcess* passes = world.FindService<PostProcess>();
    return passes != nullptr && !passes->passes().empty();
  }

  // Whether `fbo` has a depth buffer as fine as the scene target's, so the scene drawn into it
  // looks the same.
  static bool HasFullDepth(GLuint fbo) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    const GLenum attachment = fbo == 0 ? GL_DEPTH : GL_DEPTH_ATTACHMENT;
    GLint type = GL_NONE;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    if (type == GL_NONE) return false;  // asking its size would be an error
    GLint bits = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment,
                                          GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &bits);
    return bits >= 24;
  }

  void RenderFloor(int width, int height) {
    stats = RenderStats{};
    if (floorTexture == 0) {
      const std::uint8_t grey[4] = {128, 128, 128, 255};
      glGenTextures(1, &floorTexture);
      glBindTexture(GL_TEXTURE_2D, floorTexture);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, grey);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    const glm::vec4 sky = owner->lighting.skyColor;
    ResetState();
    glViewport(0, 0, std::max(1, width), std::max(1, height));
    glClearColor(sky.r, sky.g, sky.b, sky.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    DrawFullScreenCopy(floorTexture);
    ResetState();
  }

  void RenderScene(World& world, Camera& camera) {
    cameraPos = camera.transform().position();
    viewProj = camera.GetGPUProjectionMatrix(sceneFlipped) * camera.worldToCameraMatrix();
    const RendererRegistry* registry = world.FindService<RendererRegistry>();
    if (registry != nullptr) {
      registry->CollectDrawItems(items);
    } else {
      items.clear();
    }
    const ShadowKind shadows = kTiers[tier].shadows;
    if (shadows == ShadowKind::Map) ComputeShadowMatrix(camera);
    // Items outside the view are left out, unless they may throw a shadow into it.
    const Frustum view(viewProj);
    const Frustum shadowBox(shadowMatrix);
    keyed.clear();
    for (const DrawItem& d : items) {
      const Bounds box =
          d.mesh->hasSkin() ? d.renderer->bounds() : TransformBounds(d.mesh->bounds(), d.matrix);
      const bool casts = shadows == ShadowKind::Map && d.renderer->castShadows &&
                         d.renderQueue < kRenderQueueTransparent;
      if (!view.Touches(box) && !(casts && shadowBox.Touches(box))) continue;
      keyed.push_back({d, d.renderQueue < kRenderQueueTransparent ? LookSignature(*d.material) : 0,
                       glm::length(box.extents)});
    }
    // Opaque items: alike materials side by side, then by mesh. Transparent items: back to
    // front inside their queue and sorting order.
    const auto firstTransparent = std::partition_point(
        keyed.begin(), keyed.end(),
        [](const KeyedItem& k) { return k.item.renderQueue < kRenderQueueTransparent; });
    transparentStart = static_cast<std::size_t>(firstTransparent - keyed.begin());
    std::sort(keyed.begin(), firstTransparent, [](const KeyedItem& ka, const KeyedItem& kb) {
      const DrawItem& a = ka.item;
      const DrawItem& b = kb.item;
      if (a.renderQueue != b.renderQueue) return a.renderQueue < b.renderQueue;
      if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
      if (ka.look != kb.look) return ka.look < kb.look;
      if (a.mesh->uniqueId() != b.mesh->uniqueId()) return a.mesh->uniqueId() < b.mesh->uniqueId();
      if (a.subMesh != b.subMesh) return a.subMesh < b.subMesh;
      return a.material->uniqueId() < b.material->uniqueId();
    });
    const glm::vec3 eye = cameraPos;
    std::sort(firstTransparent, keyed.end(), [eye](const KeyedItem& ka, const KeyedItem& kb) {
      const DrawItem& a = ka.item;
      const DrawItem& b = kb.item;
      if (a.renderQueue != b.renderQueue) return a.renderQueue < b.renderQueue;
      if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
      const glm::vec3 da = glm::vec3(a.matrix[3]) - eye;
      const glm::vec3 db = glm::vec3(b.matrix[3]) - eye;
      return glm::dot(da, da) > glm::dot(db, db);
    });
    BuildBatches();
    CollectParticles(world, camera);
    if (shadows == ShadowKind::Blob) {
      CollectBlobs(registry, camera, view);
    } else {
      blobs.clear();
    }
    Upload(instanceBuffer, instanceCapacity, instances.data(),
           instances.size() * sizeof(InstanceData));
    if (shadows == ShadowKind::Map) RenderShadowMap();

    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
    glViewport(0, 0, sceneWidth, sceneHeight);
    const glm::vec4 sky = owner->lighting.skyColor;
    glClearColor(sky.r, sky.g, sky.b, sky.a);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glCullFace(GL_BACK);
    if (shadows == ShadowKind::Map && shadow.depth != 0) {
      glActiveTexture(GL_TEXTURE0 + kShadowUnit);
      glBindTexture(GL_TEXTURE_2D, shadow.depth);
      glActiveTexture(GL_TEXTURE0);
    }
    boundProgram = nullptr;
    DrawBatches(batches, false);
    DrawLines();
    if (const Target* under = RunPostPasses(world, camera, true); under != &scene) {
      // Back into the scene target, whose depth the transparent layer still tests against.
      glBindFramebuffer(GL_READ_FRAMEBUFFER, under->fbo);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, scene.fbo);
      glBlitFramebuffer(0, 0, scene.width, scene.height, 0, 0, scene.width, scene.height,
                        GL_COLOR_BUFFER_BIT, GL_NEAREST);
      glBindFramebuffer(GL_FRAMEBUFFER, scene.fbo);
      glViewport(0, 0, scene.width, scene.height);
      glEnable(GL_DEPTH_TEST);
      glDepthMask(GL_TRUE);
      boundProgram = nullptr;
    }
    DrawBatches(batches, true);
    DrawParticles(camera);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }

  bool ReadPixels(std::vector<std::uint8_t>& rgba, int& width, int& height) {
    if (!ready || !hasFrame) {
      Log::Error("GlesRenderer: no frame to read (Render has not drawn one)");
      return false;
    }
    width = direct ? outWidth : frameTarget.width;
    height = direct ? outHeight : frameTarget.height;
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    rgba.resize(row * static_cast<std::size_t>(height));
    GLint previous = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, outFbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
    // GL reads the bottom row first.
    std::vector<std::uint8_t> swap(row);
    for (int y = 0; y < height / 2; ++y) {
      std::uint8_t* top = rgba.data() + row * static_cast<std::size_t>(y);
      std::uint8_t* bottom = rgba.data() + row * static_cast<std::size_t>(height - 1 - y);
      std::memcpy(swap.data(), top, row);
      std::memcpy(top, bottom, row);
      std::memcpy(bottom, swap.data(), row);
    }
    return true;
  }
};

GlesRenderer::GlesRenderer() : _impl(std::make_unique<Impl>()) {
  _impl->owner = this;
}

GlesRenderer::~GlesRenderer() = default;

bool GlesRenderer::Init() {
  Impl& r = *_impl;
  if (r.ready) return true;
  const GLubyte* version = glGetString(GL_VERSION);
  if (version == nullptr) {
    Log::Error("GlesRenderer: no current GL context");
    return false;
  }
  while (glGetError() != GL_NO_ERROR) {
  }
  if (!r.BuildPrograms() || !r.MakeBuffers()) return false;
  r.ready = true;
  if (const GLenum e = glGetError(); e != GL_NO_ERROR) {
    Log::Error("GlesRenderer: GL error " + std::to_string(e) + " while starting");
    r.Release();
    return false;
  }
  return true;
}

void GlesRenderer::Render(engine::World& world, int drawableWidth, int drawableHeight) {
  Impl& r = *_impl;
  if (!r.ready) {
    if (!r.reportedNotReady) Log::Error("GlesRenderer: Render before a successful Init");
    r.reportedNotReady = true;
    return;
  }
  r.Render(world, drawableWidth, drawableHeight);
}

bool GlesRenderer::ReadPixels(std::vector<std::uint8_t>& rgba, int& width, int& height) {
  return _impl->ReadPixels(rgba, width, height);
}

bool GlesRenderer::CapturePng(const std::filesystem::path& file) {
  std::vector<std::uint8_t> rgba;
  int width = 0;
  int height = 0;
  if (!ReadPixels(rgba, width, height)) return false;
  if (stbi_write_png(file.string().c_str(), width, height, 4, rgba.data(), width * 4) == 0) {
    Log::Error("GlesRenderer: cannot write screenshot " + file.string());
    return false;
  }
  return true;
}

void GlesRenderer::RenderFloor(int drawableWidth, int drawableHeight) {
  if (_impl->ready) _impl->RenderFloor(drawableWidth, drawableHeight);
}

void GlesRenderer::SetPresentDirect(bool enable) {
  _impl->presentDirect = enable;
}

void GlesRenderer::Finish() {
  glFinish();
}

std::string GlesRenderer::ContextRendererName() {
  const GLubyte* name = glGetString(GL_RENDERER);
  return name != nullptr ? reinterpret_cast<const char*>(name) : "";
}

void GlesRenderer::SetDebugLines(std::span<const Line> lines) {
  _impl->lines.assign(lines.begin(), lines.end());
}

void GlesRenderer::SetOverlay(IOverlayPass* overlay) {
  _impl->overlay = overlay;
}

const RenderStats& GlesRenderer::stats() const {
  return _impl->stats;
}

glm::ivec2 GlesRenderer::sceneSize() const {
  return {_impl->sceneWidth, _impl->sceneHeight};
}

}  // namespace engine::render
