/*
 * Reduces every debug shape to line, box and sphere records on one list. The larger shapes compute
 * their corners or rims and pass them to the basic routines, so those do the recording. Each
 * record copies the colour in force at the call, which is how ColorScope affects only shapes made
 * while it is open. The list grows until Clear is called.
 */
#include "tools/DebugDraw.h"

#include <cmath>

namespace Tools {

void DebugDraw::Line(const glm::vec3& from, const glm::vec3& to) {
  if (!enabled) return;
  _shapes.push_back({Kind::Line, from, to, glm::quat(1.0f, 0.0f, 0.0f, 0.0f), color});
}

void DebugDraw::Ray(const glm::vec3& origin, const glm::vec3& direction) {
  Line(origin, origin + direction);
}

void DebugDraw::Arrow(const glm::vec3& from, const glm::vec3& to, float headLength) {
  if (!enabled) return;
  Line(from, to);
  const glm::vec3 dir = to - from;
  const float length = glm::length(dir);
  // A zero-length arrow keeps its line but gets no head, since the division below would have no
  // direction to work with.
  if (length <= 1e-5f) return;
  const glm::vec3 back = -dir / length;
  glm::vec3 side = glm::cross(back, glm::vec3(0, 1, 0));
  // A vertical arrow is parallel to the y axis and gives a zero cross product, so the x axis steps
  // in.
  if (glm::length(side) <= 1e-5f) side = glm::cross(back, glm::vec3(1, 0, 0));
  side = glm::normalize(side);
  // For an arrow from (0,0,0) to (2,0,0) with headLength 0.25, the two strokes end at (1.75, 0,
  // -0.125) and (1.75, 0, 0.125).
  Line(to, to + (back + side * 0.5f) * headLength);
  Line(to, to + (back - side * 0.5f) * headLength);
}

void DebugDraw::Box(const glm::vec3& center, const glm::vec3& size, const glm::quat& rotation) {
  if (!enabled) return;
  _shapes.push_back({Kind::Box, center, size, rotation, color});
}

void DebugDraw::Sphere(const glm::vec3& center, float radius) {
  if (!enabled) return;
  _shapes.push_back(
      {Kind::Sphere, center, glm::vec3(radius, 0, 0), glm::quat(1.0f, 0.0f, 0.0f, 0.0f), color});
}

void DebugDraw::Circle(const glm::vec3& center, const glm::vec3& normal, float radius,
                       int segments) {
  // Fewer than three segments enclose nothing, and a zero normal cannot be normalized.
  if (!enabled || segments < 3 || glm::length(normal) <= 1e-5f) return;
  const glm::vec3 n = glm::normalize(normal);
  glm::vec3 u = glm::cross(n, glm::vec3(0, 1, 0));
  if (glm::length(u) <= 1e-5f) u = glm::cross(n, glm::vec3(1, 0, 0));
  u = glm::normalize(u);
  const glm::vec3 v = glm::cross(n, u);
  auto point = [&](int i) {
    const float angle = 6.2831853f * static_cast<float>(i) / static_cast<float>(segments);
    return center + (u * std::cos(angle) + v * std::sin(angle)) * radius;
  };
  // The last line ends at point(segments), a full turn, which closes the circle. With 4 segments
  // each step is a quarter turn.
  for (int i = 0; i < segments; ++i)
    Line(point(i), point(i + 1));
}

ColorScope::ColorScope(DebugDraw& draw, const glm::vec4& color)
    : oldColor(draw.color), _draw(draw) {
  const glm::vec4 d = color;
  // The test includes alpha: opaque black has a dot product of 1 and is applied, while (0,0,0,0)
  // is skipped.
  if (glm::dot(d, d) >= 1e-10f) _draw.color = color;
}

ColorScope::~ColorScope() {
  // Also overwrites a colour assigned directly inside the scope. Nested scopes close in reverse
  // order, so each restores its outer one.
  _draw.color = oldColor;
}

namespace {
// Two unit axes at right angles to `axis` (any pair will do for a wire shape).
void Perpendiculars(const glm::vec3& axis, glm::vec3& u, glm::vec3& v) {
  // Callers must rule out a zero axis first. For (0,0,2) the result is u = (1,0,0) and v =
  // (0,1,0).
  const glm::vec3 n = glm::normalize(axis);
  u = glm::normalize(
      glm::cross(std::abs(n.y) < 0.99f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0), n));
  v = glm::cross(n, u);
}
}  // namespace

// Two circles and four side lines, so 16 segments give 36 records. Below three segments only the
// side lines remain.
void DebugDraw::Cylinder(const glm::vec3& from, const glm::vec3& to, float radius, int segments) {
  if (!enabled || glm::length(to - from) < 1e-6f) return;
  glm::vec3 u, v;
  Perpendiculars(to - from, u, v);
  Circle(from, to - from, radius, segments);
  Circle(to, to - from, radius, segments);
  for (const glm::vec3& side : {u, -u, v, -v})
    Line(from + side * radius, to + side * radius);
}

void DebugDraw::Cone(const glm::vec3& apex, const glm::vec3& baseCenter, float radius,
                     int segments) {
  if (!enabled || glm::length(baseCenter - apex) < 1e-6f) return;
  glm::vec3 u, v;
  Perpendiculars(baseCenter - apex, u, v);
  Circle(baseCenter, baseCenter - apex, radius, segments);
  for (const glm::vec3& side : {u, -u, v, -v})
    Line(apex, baseCenter + side * radius);
}

void DebugDraw::Capsule(const glm::vec3& from, const glm::vec3& to, float radius) {
  if (!enabled) return;
  Sphere(from, radius);
  Sphere(to, radius);
  // Checked after the spheres, so a capsule with coinciding centres still shows as a sphere.
  if (glm::length(to - from) < 1e-6f) return;
  glm::vec3 u, v;
  Perpendiculars(to - from, u, v);
  for (const glm::vec3& side : {u, -u, v, -v})
    Line(from + side * radius, to + side * radius);
}

void DebugDraw::Plane(const glm::vec3& point, const glm::vec3& normal, float size) {
  if (!enabled || glm::length(normal) < 1e-6f) return;
  glm::vec3 u, v;
  Perpendiculars(normal, u, v);
  const float h = size * 0.5f;
  // The corners run round the edge, so each neighbouring pair is a side and the modulo joins the
  // last to the first. A size of 2 puts them 1 from the point along each axis.
  const glm::vec3 c[4] = {point + (-u - v) * h, point + (u - v) * h, point + (u + v) * h,
                          point + (-u + v) * h};
  for (int i = 0; i < 4; ++i)
    Line(c[i], c[(i + 1) % 4]);
  Ray(point, glm::normalize(normal) * h);
}

void DebugDraw::BoxCast(const glm::vec3& center, const glm::vec3& size, const glm::vec3& direction,
                        float distance, const glm::quat& rotation) {
  if (!enabled) return;
  // Normalizing makes `distance` the full travel whatever the length of `direction`. A zero
  // direction gives no travel, so both boxes coincide.
  const glm::vec3 offset =
      glm::length(direction) < 1e-6f ? glm::vec3(0.0f) : glm::normalize(direction) * distance;
  Box(center, size, rotation);
  Box(center + offset, size, rotation);
  const glm::vec3 h = size * 0.5f;
  for (int i = 0; i < 8; ++i) {
    // The three low bits of i pick the signs of x, y and z: i = 5 gives (+x, -y, +z). The corner
    // is turned about the centre with the box's own rotation.
    const glm::vec3 corner =
        center + rotation * glm::vec3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z);
    Line(corner, corner + offset);
  }
}

void DebugDraw::Frustum(const glm::vec3 (&corners)[8]) {
  if (!enabled) return;
  // Draws the near and far outlines; for face 1 and i = 3 the line joins corners 7 and 4. The loop
  // after it links corner i to corner i + 4, which relies on both faces using the same corner
  // order.
  for (int face = 0; face < 2; ++face) {
    for (int i = 0; i < 4; ++i)
      Line(corners[face * 4 + i], corners[face * 4 + (i + 1) % 4]);
  }
  for (int i = 0; i < 4; ++i)
    Line(corners[i], corners[4 + i]);
}

}  // namespace Tools
