#pragma once
// The debug shapes of Tools::DebugDraw as the renderer's world-space lines.
#include <span>
#include <vector>

#include "engine/render/GlesRenderer.h"
#include "tools/DebugDraw.h"

namespace app {

/// Segments per circle of a debug sphere (three circles, one per axis plane).
inline constexpr int kDebugSphereSegments = 24;

/// Appends the lines of `shapes` to `out`: a line as itself, a box as its twelve edges (rotated
/// about its centre), a sphere as three great circles.
void AppendDebugLines(std::span<const Tools::DebugDraw::Shape> shapes,
                      std::vector<engine::render::GlesRenderer::Line>& out);

}  // namespace app
