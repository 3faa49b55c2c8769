#pragma once
// DebugDraw: records debug shapes (lines, rays, arrows, boxes, spheres, circles, and the shapes
// built from them: cylinders, cones, capsules, planes, box casts, frustums) for a renderer to draw
// later. While `enabled` is off every routine records nothing; it has no effect on the game.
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

  /// A cylinder between the centres of its two end circles.
  void Cylinder(const glm::vec3& from, const glm::vec3& to, float radius, int segments = 16);
  /// A cone from its apex to the centre of its base circle.
  void Cone(const glm::vec3& apex, const glm::vec3& baseCenter, float radius, int segments = 16);
  /// A capsule between the centres of its two end spheres.
  void Capsule(const glm::vec3& from, const glm::vec3& to, float radius);
  /// A square patch of the plane through `point` facing `normal`, with the normal as a ray.
  void Plane(const glm::vec3& point, const glm::vec3& normal, float size = 1.0f);
  /// The box at the start and the end of a cast, and the lines its corners sweep.
  void BoxCast(const glm::vec3& center, const glm::vec3& size, const glm::vec3& direction,
               float distance, const glm::quat& rotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  /// The twelve edges of a view frustum given by its eight corners (near face first, then far,
  /// each in the order lower left, lower right, upper right, upper left).
  void Frustum(const glm::vec3 (&corners)[8]);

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
