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
  if (length <= 1e-5f) return;
  const glm::vec3 back = -dir / length;
  glm::vec3 side = glm::cross(back, glm::vec3(0, 1, 0));
  if (glm::length(side) <= 1e-5f) side = glm::cross(back, glm::vec3(1, 0, 0));
  side = glm::normalize(side);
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
  for (int i = 0; i < segments; ++i)
    Line(point(i), point(i + 1));
}

ColorScope::ColorScope(DebugDraw& draw, const glm::vec4& color)
    : oldColor(draw.color), _draw(draw) {
  const glm::vec4 d = color;
  if (glm::dot(d, d) >= 1e-10f) _draw.color = color;
}

ColorScope::~ColorScope() {
  _draw.color = oldColor;
}

}  // namespace Tools
