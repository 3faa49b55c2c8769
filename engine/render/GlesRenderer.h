#pragma once
// GlesRenderer: draws one world's main camera view into the current GLES 3.0 context.
//
// A frame: shadow map (High) → the 3D scene into an off-screen target at the quality's
// resolution scale: opaque items, debug lines, the full-screen passes whose material queue is
// below the transparent band, transparent items back to front, particles → the other
// full-screen passes (PostProcess) → upscaled into a full-size frame target → the overlay pass →
// copied to the framebuffer that was bound when Render was called. The frame target outlives
// the frame, so ReadPixels and CapturePng work until the next Render. With SetPresentDirect the
// upscale and the overlay go straight into the bound framebuffer instead (where it is
// single-sampled), which saves the full-screen copy: on software GL a few milliseconds a frame.
// A quality that draws at full size, in a frame with no full-screen pass, draws the 3D scene
// straight into the frame target (or the screen) with no upscale.
//
// Draw items outside the view are left out (at High, unless they may shadow it); runs of equal
// mesh and alike material (equal but for "_Color") draw as one instanced call.
//
// GPU copies of meshes and textures are cached by the engine object (GpuCache). Destroy the
// renderer while its context is current.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/OverlayPass.h"

namespace engine {
class World;
}

namespace engine::render {

/// The stretches of a frame that pass timing measures, in frame order.
enum class RenderPass {
  Prepare,      // culling, sorting, batching and the instance upload (CPU)
  Shadow,       // the shadow map (High)
  Opaque,       // the scene's clear, opaque items and debug lines
  Transparent,  // transparent items and particles
  Post,         // the full-screen passes
  Upscale,      // the scene drawn up to full size (a scene drawn smaller than the frame)
  Overlay,      // world labels and the screen UI
  Present,      // the frame target copied to the window (frames not drawn there directly)
};
inline constexpr int kRenderPassCount = 8;
inline constexpr const char* kRenderPassNames[kRenderPassCount] = {
    "prepare", "shadow", "opaque", "transparent", "post", "upscale", "overlay", "present"};

struct RenderStats {
  /// Every draw call of the frame (shadow map, scene, particles, lines, full-screen passes).
  int drawCalls = 0;
  /// Draws that took more than one instance of a mesh.
  int instancedBatches = 0;
  /// Triangles of the scene pass (shadow map not counted).
  int triangles = 0;
  /// Particles drawn, after the quality's budget.
  int particles = 0;
  /// Milliseconds each pass took, the GPU finished after each (SetPassTiming); zeros without it.
  std::array<double, kRenderPassCount> passMs{};
  /// The process's CPU time over each pass, every thread's (software GL's rasterizer threads
  /// too): on a shared machine a steadier measure of the work than the time on the clock.
  std::array<double, kRenderPassCount> passCpuMs{};
};

/// The scene's light: no light component exists, so the renderer holds one; code may change it.
struct SceneLighting {
  /// The way the light travels (need not be unit length).
  glm::vec3 lightDirection{0.35f, -1.0f, 0.45f};
  glm::vec3 lightColor{1.0f, 0.96f, 0.9f};
  /// Hemispherical ambient: what faces up gets the sky's, what faces down the ground's.
  glm::vec3 ambientSky{0.52f, 0.62f, 0.78f};
  glm::vec3 ambientGround{0.42f, 0.36f, 0.3f};
  /// What the scene is cleared to (the camera has no background colour of its own).
  glm::vec4 skyColor{0.53f, 0.74f, 0.92f, 1.0f};
};

/// The CPU time this process has used so far, every thread's, in milliseconds.
double ProcessCpuMs();

class GlesRenderer {
 public:
  GlesRenderer();
  ~GlesRenderer();
  GlesRenderer(const GlesRenderer&) = delete;
  GlesRenderer& operator=(const GlesRenderer&) = delete;

  SceneLighting lighting;

  /// Compiles the programs and makes the fixed buffers. Needs a current context; false with one
  /// error line on failure (the renderer then draws nothing).
  bool Init();
  /// Draws the frame at drawableWidth × drawableHeight pixels (each at least 1).
  void Render(engine::World& world, int drawableWidth, int drawableHeight);
  /// Draws later frames straight into the framebuffer bound at Render, with no frame target and
  /// no final copy, whenever that framebuffer is single-sampled (else as before). ReadPixels then
  /// reads that framebuffer, so only until it is presented (swapped). Off by default.
  void SetPresentDirect(bool enable);
  /// Finishes the GPU's work after each pass of later frames and times it into stats().passMs
  /// (timing only: the waits cost the overlap of CPU and GPU work). Off by default.
  void SetPassTiming(bool enable);
  /// The least a frame can cost, for timing baselines: clears the bound framebuffer at
  /// drawableWidth × drawableHeight and draws one full-screen textured quad.
  void RenderFloor(int drawableWidth, int drawableHeight);
  /// Waits until the GPU has carried out every command so far (timing only; a game frame never
  /// needs to).
  static void Finish();
  /// The current context's GL_RENDERER string ("" without a context).
  static std::string ContextRendererName();
  /// Reads the last rendered frame back and writes a PNG (stb_image_write; rows flipped so the
  /// image is upright). False + error line when it cannot.
  bool CapturePng(const std::filesystem::path& file);
  /// RGBA8 pixels of the last frame, top row first (tests read colours from it).
  bool ReadPixels(std::vector<std::uint8_t>& rgba, int& width, int& height);

  /// Debug lines drawn on top of the 3D scene this frame only (world space, one colour per line).
  struct Line {
    glm::vec3 a, b;
    glm::vec4 color;
  };
  /// Copied; drawn by the next Render only; empty = none.
  void SetDebugLines(std::span<const Line> lines);
  /// The 2D pass (world labels, screen UI), called at the end of each frame; nullptr = none. Not
  /// owned.
  void SetOverlay(IOverlayPass* overlay);

  /// Of the last frame.
  const RenderStats& stats() const;
  /// Pixel size the 3D scene was drawn at in the last frame (the drawable size × the quality's
  /// resolution scale).
  glm::ivec2 sceneSize() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> _impl;
};

}  // namespace engine::render
