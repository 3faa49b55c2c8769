/*
 * Checks all three axes before storing anything, so a refused size leaves the old one whole; zero
 * passes, NaN does not.
 */
#include "engine/physics/BoxCollider.h"

#include <cmath>

#include "engine/core/Log.h"

namespace engine {

void BoxCollider::SetSize(const glm::vec3& value) {
  for (int i = 0; i < 3; ++i) {
    if (!std::isfinite(value[i]) || value[i] < 0.0f) {
      Log::Error("BoxCollider on '" + name() +
                 "': SetSize refused a size that is negative or not finite");
      return;
    }
  }
  size = value;
  Refresh();
}

}  // namespace engine
