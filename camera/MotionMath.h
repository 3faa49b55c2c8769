#pragma once
// Small rotation helpers shared by the motion components.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace Helpers {

/// Normalised linear blend from `from` to `to` by `t` (0..1), along the shorter way.
inline glm::quat NlerpShortest(const glm::quat& from, glm::quat to, float t) {
  if (glm::dot(from, to) < 0.0f) to = -to;
  return glm::normalize(from * (1.0f - t) + to * t);
}

/// The shortest turn that takes unit direction `from` onto unit direction `to`.
inline glm::quat FromToRotation(const glm::vec3& from, const glm::vec3& to) {
  const float cosine = glm::dot(from, to);
  if (cosine < -0.999999f) {
    // Opposite directions: any axis at right angles to `from` will do.
    glm::vec3 axis = glm::cross(glm::vec3(1.0f, 0.0f, 0.0f), from);
    if (glm::dot(axis, axis) < 1e-6f) axis = glm::cross(glm::vec3(0.0f, 0.0f, 1.0f), from);
    return glm::angleAxis(glm::pi<float>(), glm::normalize(axis));
  }
  const glm::vec3 axis = glm::cross(from, to);
  return glm::normalize(glm::quat(1.0f + cosine, axis.x, axis.y, axis.z));
}

}  // namespace Helpers
