#pragma once
// DebugDraw: records debug shapes (lines, rays, boxes, spheres, circles, arrows) for a renderer to
// draw later. While `enabled` is off every routine records nothing; it has no effect on the game.
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/scene/World.h"

namespace Tools {

class DebugDraw final : public engine::WorldService {
 public:
  enum class Kind { Line, Box, Sphere };
  struct Shape {
    Kind kind = Kind::Line;
    /// Line: from and to. Box: centre and size. Sphere: centre and (radius, 0, 0).
    glm::vec3 a{0.0f};
    glm::vec3 b{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec4 color{1.0f};
  };

  explicit DebugDraw(engine::World& /*world*/) {}

  bool enabled = false;
  /// The colour new shapes get (ColorScope changes it for a while).
  glm::vec4 color{1.0f};

  void Line(const glm::vec3& from, const glm::vec3& to);
  void Ray(const glm::vec3& origin, const glm::vec3& direction);
  /// A line with a two-stroke head at `to`.
  void Arrow(const glm::vec3& from, const glm::vec3& to, float headLength = 0.25f);
  void Box(const glm::vec3& center, const glm::vec3& size,
           const glm::quat& rotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  void Sphere(const glm::vec3& center, float radius);
  /// A circle of `segments` lines around `normal`.
  void Circle(const glm::vec3& center, const glm::vec3& normal, float radius, int segments = 24);

  const std::vector<Shape>& shapes() const { return _shapes; }
  /// Forgets what was recorded (the renderer calls it once it has drawn a frame).
  void Clear() { _shapes.clear(); }

 private:
  std::vector<Shape> _shapes;
};

/// Makes `color` the debug colour until the scope closes; the all-zero colour keeps the current
/// one. Closing restores the colour in force when the scope opened.
class ColorScope {
 public:
  ColorScope(DebugDraw& draw, const glm::vec4& color);
  ~ColorScope();
  ColorScope(const ColorScope&) = delete;
  ColorScope& operator=(const ColorScope&) = delete;

  glm::vec4 oldColor;

 private:
  DebugDraw& _draw;
};

}  // namespace Tools
