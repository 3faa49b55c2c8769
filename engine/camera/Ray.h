#pragma once
#include <glm/glm.hpp>

namespace engine {

/// A half-line in world space: the points origin + direction × t for t ≥ 0.
struct Ray {
  glm::vec3 origin{0.0f};
  /// Unit length when made by a camera.
  glm::vec3 direction{0.0f, 0.0f, 1.0f};

  /// The point `distance` world units along the ray (times |direction|).
  glm::vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace engine
