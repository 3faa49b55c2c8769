/*
 * Stores a sphere's new radius and then calls Refresh; a refused value returns before either, and
 * zero passes.
 */
#include "engine/physics/SphereCollider.h"

#include <cmath>

#include "engine/core/Log.h"

namespace engine {

void SphereCollider::SetRadius(float value) {
  if (!std::isfinite(value) || value < 0.0f) {
    Log::Error("SphereCollider on '" + name() +
               "': SetRadius refused a radius that is negative or not finite");
    return;
  }
  radius = value;
  Refresh();
}

}  // namespace engine
