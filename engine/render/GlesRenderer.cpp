// The frame, in pass order, and the renderer's public operations. Each pass is a file of its
// own (ShadowPass, OpaquePass, SkinnedPass, TransparentPass, FullScreenPass, PresentPass);
// GlesRendererState holds what they share.
#include "engine/render/GlesRenderer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <time.h>

#include <stb_image_write.h>

#include "engine/camera/Camera.h"
#include "engine/core/Log.h"
#include "engine/render/GlesRendererState.h"
#include "engine/scene/World.h"

namespace engine::render {

void GlesRenderer::Impl::Render(World& world, int width, int height) {
  stats = RenderStats{};
  if (timePasses) {
    glFinish();
    passMark = std::chrono::steady_clock::now();
    passCpuMark = ProcessCpuMs();
  }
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
      EndPass(RenderPass::Post);
      Upscale(*result, out, width, height);
      EndPass(RenderPass::Upscale);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, out);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    overlayViewProj = camera->GetGPUProjectionMatrix(false) * camera->worldToCameraMatrix();
  }
  lines.clear();
  ResetState();
  glViewport(0, 0, width, height);
  DrawOverlay(world, overlayViewProj, out, width, height);
  EndPass(RenderPass::Overlay);
  if (!direct) Present(static_cast<GLuint>(screenFbo), width, height);
  EndPass(RenderPass::Present);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(screenFbo));
  hasFrame = true;
#ifndef NDEBUG
  CheckGlErrors();
#endif
}

void GlesRenderer::Impl::RenderScene(World& world, Camera& camera) {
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
  const Frustum view(viewProj);
  CullAndSort(view, shadows);
  BuildBatches();
  CollectParticles(world, camera);
  if (shadows == ShadowKind::Blob) {
    CollectBlobs(registry, camera, view);
  } else {
    blobs.clear();
    blobShades.clear();
  }
  Upload(instanceBuffer, instanceCapacity, instances.data(),
         instances.size() * sizeof(InstanceData));
  EndPass(RenderPass::Prepare);
  if (shadows == ShadowKind::Map) RenderShadowMap();
  EndPass(RenderPass::Shadow);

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
  EndPass(RenderPass::Opaque);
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
  EndPass(RenderPass::Post);
  DrawTransparent(camera);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  EndPass(RenderPass::Transparent);
}

void GlesRenderer::Impl::EndPass(RenderPass pass) {
  if (!timePasses) return;
  glFinish();
  const auto now = std::chrono::steady_clock::now();
  stats.passMs[static_cast<std::size_t>(pass)] +=
      std::chrono::duration<double, std::milli>(now - passMark).count();
  passMark = now;
  const double cpu = ProcessCpuMs();
  stats.passCpuMs[static_cast<std::size_t>(pass)] += cpu - passCpuMark;
  passCpuMark = cpu;
}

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

double ProcessCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

void GlesRenderer::SetPassTiming(bool enable) {
  _impl->timePasses = enable;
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
