#pragma once
// Rotation conventions: left-handed, +x right, +y up, +z forward; Euler angles in degrees,
// applied z first, then x, then y.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

inline constexpr glm::vec3 kRight{1.0f, 0.0f, 0.0f};
inline constexpr glm::vec3 kUp{0.0f, 1.0f, 0.0f};
inline constexpr glm::vec3 kForward{0.0f, 0.0f, 1.0f};

/// The rotation of Euler angles (degrees): z, then x, then y.
glm::quat Euler(const glm::vec3& degrees);
/// Euler angles (degrees, each in [0, 360)) of a rotation; Euler(EulerAngles(q)) equals q.
glm::vec3 EulerAngles(const glm::quat& rotation);
/// The rotation that turns +z to `forward` and +y as near `up` as it can. A zero forward gives
/// the identity; an up parallel to forward is replaced by another axis.
glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up = kUp);

}  // namespace engine
