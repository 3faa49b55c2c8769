#include "app/FrameRenderer.h"

#include <algorithm>

#include "app/DebugLines.h"
#include "tools/DebugDraw.h"

namespace app {

bool FrameRenderer::Init() {
  if (!_renderer.Init()) return false;
  _renderer.SetOverlay(&_ui);
  return true;
}

void FrameRenderer::Draw(engine::World& world, int width, int height) {
  _lines.clear();
  // Shapes are recorded during the frame; once drawn they are done, enabled or not.
  if (auto* debug = world.FindService<Tools::DebugDraw>()) {
    if (debug->enabled) AppendDebugLines(debug->shapes(), _lines);
    debug->Clear();
  }
  _renderer.SetDebugLines(_lines);
  _renderer.Render(world, std::max(width, 1), std::max(height, 1));
}

}  // namespace app
