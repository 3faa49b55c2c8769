/*
 * Breaks debug shapes down into coloured world-space line segments and appends them to the
 * caller's list, which is not cleared first. The meaning of a shape's `b` depends on its kind: end
 * point, full box size or, in x, sphere radius.
 */
#include "app/DebugLines.h"

#include <cmath>

#include <glm/gtc/constants.hpp>

namespace app {
namespace {

using Line = engine::render::GlesRenderer::Line;

void AppendBox(const Tools::DebugDraw::Shape& box, std::vector<Line>& out) {
  const glm::vec3 half = box.b * 0.5f;
  glm::vec3 corners[8];
  // Bit 0 picks +x, bit 1 +y, bit 2 +z.
  for (int i = 0; i < 8; ++i) {
    // Corner 5 is binary 101, so it lies at +x, -y, +z. The offset is rotated before the centre is
    // added, which turns the box about its centre.
    const glm::vec3 local{(i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y,
                          (i & 4) ? half.z : -half.z};
    corners[i] = box.a + box.rotation * local;
  }
  // Eight corners with three bits each name every edge twice; keeping the clear-bit end leaves 12.
  for (int i = 0; i < 8; ++i) {
    for (int bit = 1; bit < 8; bit <<= 1) {
      // Each edge once: from the corner without the bit to the one with it.
      if ((i & bit) == 0) out.push_back({corners[i], corners[i | bit], box.color});
    }
  }
}

void AppendSphere(const Tools::DebugDraw::Shape& sphere, std::vector<Line>& out) {
  const float radius = sphere.b.x;
  const glm::vec3 axes[3][2] = {
      {{1, 0, 0}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, 1}}, {{0, 0, 1}, {1, 0, 0}}};
  for (const auto& plane : axes) {
    glm::vec3 previous = sphere.a + plane[0] * radius;
    // Starts at 1 because `previous` already holds angle 0. The last step reaches a full turn and
    // closes the circle, so a sphere adds 3 * 24 = 72 lines.
    for (int s = 1; s <= kDebugSphereSegments; ++s) {
      const float angle =
          glm::two_pi<float>() * static_cast<float>(s) / static_cast<float>(kDebugSphereSegments);
      const glm::vec3 point =
          sphere.a + (plane[0] * std::cos(angle) + plane[1] * std::sin(angle)) * radius;
      out.push_back({previous, point, sphere.color});
      previous = point;
    }
  }
}

}  // namespace

void AppendDebugLines(std::span<const Tools::DebugDraw::Shape> shapes, std::vector<Line>& out) {
  for (const Tools::DebugDraw::Shape& shape : shapes) {
    switch (shape.kind) {
      case Tools::DebugDraw::Kind::Line:
        out.push_back({shape.a, shape.b, shape.color});
        break;
      case Tools::DebugDraw::Kind::Box:
        AppendBox(shape, out);
        break;
      case Tools::DebugDraw::Kind::Sphere:
        AppendSphere(shape, out);
        break;
    }
  }
}

}  // namespace app
