#pragma once
#include <glm/glm.hpp>

#include "engine/physics/Collider.h"

namespace engine {

/// A box around `center`, `size` long on the object's local axes.
class BoxCollider final : public Collider {
 public:
  /// Local size on each axis (0 or more), scaled by the object's lossy scale.
  glm::vec3 size{1.0f};

  BoxCollider() : Collider(Shape::Box) {}

  /// Sets `size`; a negative or non-finite component is refused with an error line.
  void SetSize(const glm::vec3& value);
};

}  // namespace engine
