// The state the passes share: render targets, programs, the fixed buffers, binding a material
// and drawing one batch.
#include "engine/render/GlesRendererState.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/Log.h"
#include "engine/fx/Material.h"
#include "engine/fx/Mesh.h"

namespace engine::render {
namespace detail {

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

int ColorId() {
  static const int id = Material::PropertyToID("_Color");
  return id;
}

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

namespace {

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

}  // namespace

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

void ProgramInfo::Lookup() {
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

}  // namespace detail

void GlesRenderer::Impl::Release() {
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

bool GlesRenderer::Impl::BuildProgram(ProgramInfo& p, const std::string& name,
                                      const std::string& defines, const char* vertex,
                                      const char* fragment, const Shader* shader, int tier) {
  p.shader = shader;
  p.tier = tier;
  if (!p.program.Build(name, defines + vertex, defines + fragment)) return false;
  p.Lookup();
  return true;
}

bool GlesRenderer::Impl::BuildPrograms() {
  meshPrograms.clear();
  meshPrograms.reserve(3 * 2 * kTierCount + 2);
  for (const char* name : {"Standard", "Standard cutout", "Nail"}) {
    const bool nail = std::strcmp(name, "Nail") == 0;
    const bool cutout = std::strcmp(name, "Standard cutout") == 0;
    for (int t = 0; t < kTierCount; ++t) {
      const QualityTier& q = kTiers[t];
      for (const bool unshaded : {false, true}) {
        if (unshaded && q.shadows == ShadowKind::None) continue;
        const ShadowKind shadows = unshaded ? ShadowKind::None : q.shadows;
        std::string defines = std::string(nail ? "#define NAIL\n" : "") +
                              (cutout ? "#define CUTOUT\n" : "") +
                              (q.specular ? "#define SPECULAR\n" : "") +
                              (shadows == ShadowKind::Map ? "#define SHADOW_MAP\n" : "") +
                              "#define SHADOWS " + std::to_string(static_cast<int>(shadows)) + "\n";
        ProgramInfo& p = meshPrograms.emplace_back();
        p.cutout = cutout;
        p.unshaded = unshaded;
        if (!BuildProgram(p,
                          std::string(name) + " (" + EngineSettings::kQualityNames[t] +
                              (unshaded ? ", unshaded" : "") + ")",
                          defines, kMeshVertex, kLitFragment,
                          Shader::Find(nail ? "Nail" : "Standard"), t))
          return false;
      }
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
  return BuildProgram(depthProgram, "ShadowDepth", "", kMeshVertex, kDepthFragment, nullptr, -1) &&
         BuildProgram(particleProgram, "Particle", "", kParticleVertex, kParticleFragment,
                      Shader::Find("Sprite"), -1) &&
         BuildProgram(lineProgram, "DebugLine", "", kLineVertex, kLineFragment, nullptr, -1) &&
         BuildProgram(copyProgram, "Copy", "", kFullScreenVertex, kCopyFragment, nullptr, -1) &&
         BuildProgram(upscaleProgram, "Upscale", "#define FLIP\n", kFullScreenVertex, kCopyFragment,
                      nullptr, -1) &&
         BuildProgram(fogProgram, "HeightFog", "", kFullScreenVertex, kHeightFogFragment, fogShader,
                      -1);
}

const ProgramInfo* GlesRenderer::Impl::MeshProgram(const Material& material, bool shaded) const {
  static const int kMode = Material::PropertyToID("_Mode");
  const Shader& shader = material.shader();
  // _Mode 1 is the Standard shader's alpha test.
  const float mode = material.GetFloat(kMode);
  const bool cutout = shader.name == "Standard" && mode > 0.5f && mode < 1.5f;
  for (const ProgramInfo& p : meshPrograms) {
    if (p.shader == &shader && (p.tier < 0 || p.tier == tier) && p.cutout == cutout &&
        (p.tier < 0 || p.unshaded == !shaded || kTiers[tier].shadows == ShadowKind::None))
      return &p;
  }
  return nullptr;
}

void GlesRenderer::Impl::Upload(GLuint buffer, std::size_t& capacity, const void* data,
                                std::size_t bytes) {
  if (bytes == 0) return;
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  capacity = std::max(bytes, capacity);
  // Orphaned each frame: the driver hands out fresh storage instead of waiting for the GPU
  // to finish the last frame's draws from it.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
}

bool GlesRenderer::Impl::MakeBuffers() {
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

void GlesRenderer::Impl::UseProgram(const ProgramInfo& p) {
  if (boundProgram == &p) return;
  p.program.Use();
  boundProgram = &p;
}

/// colorFromInstances: "_Color" is white, the instances' tint carries each one's colour.
void GlesRenderer::Impl::ApplyMaterial(const ProgramInfo& p, const Material& m,
                                       const Texture* mainOverride, bool colorFromInstances) {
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

void GlesRenderer::Impl::SetFrameUniforms(const ProgramInfo& p, const glm::mat4& vp) {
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
  }
}

void GlesRenderer::Impl::PointInstances(int start) {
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
bool GlesRenderer::Impl::DrawBatch(const Batch& b, const ProgramInfo& p, bool shadowPass,
                                   bool textureTarget) {
  const GpuMesh* mesh = cache.MeshFor(*b.mesh);
  if (mesh == nullptr) return false;
  const SubMesh& sub = b.mesh->subMeshes()[static_cast<std::size_t>(
      std::min<int>(b.subMesh, static_cast<int>(b.mesh->subMeshes().size()) - 1))];
  glBindVertexArray(mesh->vao);
  PointInstances(b.instanceStart);
  SetSkin(b, p, *mesh);
  if (!shadowPass) {
    const bool noMap = kTiers[tier].shadows == ShadowKind::Map && shadowMapFailed;
    glUniform1i(p.receiveShadows, b.receiveShadows && !noMap ? 1 : 0);
    // Our meshes wind clockwise from the front; the texture target's flipped y turns that
    // counter-clockwise on screen, and a mirroring matrix turns it back.
    glFrontFace((textureTarget != b.mirrored) ? GL_CCW : GL_CW);
  }
  glDrawElementsInstanced(GL_TRIANGLES, sub.indexCount, GL_UNSIGNED_INT,
                          reinterpret_cast<const void*>(
                              static_cast<std::uintptr_t>(sub.indexStart) * sizeof(std::uint32_t)),
                          b.instanceCount);
  ++stats.drawCalls;
  if (!shadowPass) {
    if (b.instanceCount > 1) ++stats.instancedBatches;
    stats.triangles += sub.indexCount / 3 * b.instanceCount;
  }
  return true;
}

void GlesRenderer::Impl::SetBlend(const Material& m, bool transparent) {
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

void GlesRenderer::Impl::ResetState() {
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

void GlesRenderer::Impl::CheckGlErrors() {
  for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
    if (reportedGlErrors.insert(e).second)
      Log::Error("GlesRenderer: GL error " + std::to_string(e) + " during a frame");
  }
}
}  // namespace engine::render
