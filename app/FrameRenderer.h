#pragma once
// FrameRenderer: what the app draws each frame: the 3D view, the debug shapes of the frame and
// the screen UI with the world labels over it. Needs the window's GL context current from Init to
// destruction.
#include <cstdint>
#include <filesystem>
#include <vector>

#include "engine/render/GlesRenderer.h"
#include "engine/render/ui/UiPass.h"
#include "engine/scene/World.h"

namespace app {

class FrameRenderer {
 public:
  FrameRenderer() = default;
  FrameRenderer(const FrameRenderer&) = delete;
  FrameRenderer& operator=(const FrameRenderer&) = delete;

  /// Builds the GL side; false after the renderer's error line.
  bool Init();
  /// Draws `world` at width × height drawable pixels, into the bound framebuffer.
  void Draw(engine::World& world, int width, int height);
  /// Frames go straight into the window's framebuffer where it allows, without a final copy
  /// (the window loop's choice; a screenshot keeps the copy it reads back).
  void SetPresentDirect(bool enable) { _renderer.SetPresentDirect(enable); }
  /// Times each pass of later frames, finishing the GPU after it (stats().passMs).
  void SetPassTiming(bool enable) { _renderer.SetPassTiming(enable); }
  /// The timing floor: a clear and one full-screen quad.
  void DrawFloor(int width, int height) { _renderer.RenderFloor(width, height); }
  const engine::render::RenderStats& stats() const { return _renderer.stats(); }
  /// Writes the last frame drawn as a PNG; false after an error line.
  bool CapturePng(const std::filesystem::path& file) { return _renderer.CapturePng(file); }
  /// RGBA8 pixels of the last frame drawn, top row first; false when there is none.
  bool ReadPixels(std::vector<std::uint8_t>& rgba, int& width, int& height) {
    return _renderer.ReadPixels(rgba, width, height);
  }

 private:
  engine::render::GlesRenderer _renderer;
  engine::render::UiPass _ui;
  std::vector<engine::render::GlesRenderer::Line> _lines;
};

}  // namespace app
