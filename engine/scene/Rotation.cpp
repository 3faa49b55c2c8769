#include "engine/scene/Rotation.h"

#include <cmath>

namespace engine {
namespace {
float Wrap360(float degrees) {
  float d = std::fmod(degrees, 360.0f);
  if (d < 0.0f) d += 360.0f;
  if (d >= 360.0f) d -= 360.0f;  // fmod of a tiny negative can round up to 360
  return d;
}
}  // namespace

glm::quat Euler(const glm::vec3& degrees) {
  const glm::vec3 r = glm::radians(degrees);
  return glm::angleAxis(r.y, kUp) * glm::angleAxis(r.x, kRight) * glm::angleAxis(r.z, kForward);
}

glm::vec3 EulerAngles(const glm::quat& rotation) {
  // R = Ry * Rx * Rz, so R[row 1][col 2] = -sin(x). glm matrices are m[column][row].
  const glm::mat3 m = glm::mat3_cast(glm::normalize(rotation));
  // atan2, not asin: asin loses half its digits near +-90.
  const float cosX = std::sqrt(m[2][0] * m[2][0] + m[2][2] * m[2][2]);
  const float x = std::atan2(-m[2][1], cosX);
  // Gimbal lock: y and z turn about the same axis; put it all in y.
  const float y = cosX > 1e-6f ? std::atan2(m[2][0], m[2][2]) : std::atan2(-m[0][2], m[0][0]);
  // z from what y and x leave of the matrix: near the lock y is noisy and z must make up for it.
  const glm::mat3 rest =
      glm::transpose(glm::mat3_cast(glm::angleAxis(y, kUp) * glm::angleAxis(x, kRight))) * m;
  const float z = std::atan2(rest[0][1], rest[0][0]);
  return {Wrap360(glm::degrees(x)), Wrap360(glm::degrees(y)), Wrap360(glm::degrees(z))};
}

glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up) {
  const float length = glm::length(forward);
  if (!(length > 1e-6f)) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  const glm::vec3 z = forward / length;
  glm::vec3 x = glm::cross(up, z);
  if (glm::length(x) < 1e-6f) {
    // Looking straight along up: any right-angle axis will do.
    x = glm::cross(std::abs(z.y) < 0.9f ? kUp : kForward, z);
  }
  x = glm::normalize(x);
  const glm::vec3 y = glm::cross(z, x);
  return glm::normalize(glm::quat_cast(glm::mat3(x, y, z)));
}

}  // namespace engine
