#pragma once
#include "engine/physics/Collider.h"

namespace engine {

/// A sphere around `center`; its radius scales with the largest axis of the lossy scale.
class SphereCollider final : public Collider {
 public:
  /// Local radius (0 or more).
  float radius = 0.5f;

  SphereCollider() : Collider(Shape::Sphere) {}

  /// Sets `radius`; a negative or non-finite value is refused with an error line.
  void SetRadius(float value);
};

}  // namespace engine
